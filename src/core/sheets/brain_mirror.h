#pragma once

#include "core/runtime/serial_queue.h"
#include "core/sheets/sheet_hub.h"
#include "core/sheets/sheet_kind.h"
#include "core/utils/json.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <chrono>
#include <memory>

// Keeps single app records that are not worksheets themselves (data-sheet rows, mud pumps,
// tank systems, mud types) as sheet files of their kind, listed beside the saved sheets.
// Each change of a record is written after 2 s of quiet, the writes of one mirror one
// after the other, and each file carries the record's id as "mirrorId". Writes still
// waiting for their quiet time are made when the mirror ends and when the app is paused
// or quits, so a change just before closing is kept too.
class BrainMirror {
 public:
  static constexpr std::chrono::milliseconds kQuiet{2000};

  struct Record {
    QString id;
    QString name;
    Json map;
  };

  explicit BrainMirror(SheetKind kind);
  virtual ~BrainMirror();
  BrainMirror(const BrainMirror&) = delete;
  BrainMirror& operator=(const BrainMirror&) = delete;

  // A mirror that acts only while a user is signed in; how the feature controllers get theirs.
  static std::unique_ptr<BrainMirror> forAccount(SheetKind kind);

  SheetKind kind() const;
  // Schedules the write of a record (its last state after 2 s of quiet).
  void put(QString id, QString name, Json map);
  // Drops a pending write of the record and schedules the removal of its files.
  void remove(QString id);
  // Writes every record once per kind and signed-in user.
  void copyAllOnce(QList<Record> records);
  // Makes the pending writes now; completes when everything asked so far is written.
  QCoro::Task<void> flush();
  // The same for every live mirror.
  static QCoro::Task<void> flushAll();
  // Completes when the writes queued so far have run (pending ones keep waiting).
  QCoro::Task<void> idle();
  // How many writes wait for their quiet time.
  int pendingCount() const;

  struct State;  // shared with the steps still queued when the mirror ends

 protected:
  virtual bool signedIn() const { return true; }

 private:
  std::shared_ptr<State> state_;
};
