#pragma once

// Files attached to a tally or its rows: picked from the computer, kept in the file store
// in the kind's "Files" folder, found again by their record and handed to the system to
// open or share. The tally keeps only a TallyFile record per attachment.

#include "core/files/file_delivery.h"
#include "features/tallies/models/tally_file.h"
#include "features/tallies/services/tally_store.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

class AppLocalizations;

// One file chosen in the open dialog.
struct PickedFile {
  QString path;
  QByteArray bytes;
  QString mimeType;  // as the dialog reports it; may be empty
};

class TallyFiles {
 public:
  // Files larger than this are refused when the store sets no limit of its own.
  static constexpr qint64 kDefaultLimit = 100LL * 1024 * 1024;

  struct Kept {
    QList<TallyFile> files;  // in the order picked
    QStringList refused;     // names of files too large to keep
    qint64 limit = 0;        // the limit they broke, in bytes
  };

  explicit TallyFiles(TallyKind kind, TallyFileStore* store = nullptr) : kind_(kind), _store(store) {}

  // "Kestrove/" + the kind's folder label + "/Files".
  QString folder() const;
  // The files chosen in the system's open dialog; none when it was closed or failed.
  QCoro::Task<QList<QString>> pick() const;
  // Picks files and keeps them one after the other. A file larger than the store takes
  // is refused before it is read.
  QCoro::Task<Kept> pickAndKeep() const;
  QCoro::Task<TallyFile> keep(QString name, QByteArray bytes, QString mimeType) const;
  QCoro::Task<std::optional<QByteArray>> bytesOf(TallyFile file) const;
  // Hands the file to the share sheet (or saves it where there is none); none when the
  // store no longer has it.
  QCoro::Task<std::optional<DeliveryResult>> open(TallyFile file) const;

  static QString mimeOf(const QString& fileName);
  // The part of a picked path after its last "/" or "\".
  static QString baseNameOf(const QString& path);
  // The milliseconds of now in base 36, a blank and the name; never the same stamp twice.
  static QString storedNameOf(const QString& name);
  // The message for files refused as too large.
  static QString refusedMessage(const AppLocalizations& strings, const Kept& kept);
  qint64 limit() const;

 private:
  TallyFileStore& store() const { return _store ? *_store : TallyFileStore::instance(); }
  QCoro::Task<std::optional<TallyStoredFile>> find(TallyFile file) const;
  TallyKind kind_;
  TallyFileStore* _store;
};
