#pragma once

// The refresh the lessons and the remote switches share: one process-wide copy, the
// stored copy in the preferences read once, a cloud read at most every 6 hours when the
// cloud client is ready and a user is signed in, bounded by 8 s, and the copy written
// back with its time. A refresh never fails and never leaves the store busy.

#include "core/utils/json_fwd.h"

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QString>
#include <chrono>
#include <optional>

class Clock;
class Timers;

class RemoteCopy {
 public:
  static constexpr std::chrono::hours kMaxAge{6};
  static constexpr std::chrono::seconds kReadLimit{8};

  virtual ~RemoteCopy() = default;

  QCoro::Task<void> refresh();
  bool busy() const { return busy_; }
  const std::optional<QDateTime>& fetchedAt() const { return fetchedAt_; }

  // Tests: the clock of the 6 hours and the timers of the 8 s limit.
  void setClock(Clock* clock, Timers* timers) {
    clock_ = clock;
    timers_ = timers;
  }
  void resetForTesting();

 protected:
  RemoteCopy(QString preferenceKey, QString documentPath, QString logPrefix);
  // The stored copy, a map; what it holds besides "at".
  virtual void applyStored(const Json& stored) = 0;
  // The document's data (none when it does not exist); throws to refuse it. Returns the
  // members to store beside "at".
  virtual Json applyFetched(const std::optional<Json>& data) = 0;
  virtual void clear() = 0;
  void log(const QString& error) const;

 private:
  void loadLocal();
  Clock& clock() const;
  Timers& timers() const;

  QString preferenceKey_, documentPath_, logPrefix_;
  std::optional<QDateTime> fetchedAt_;
  bool loaded_ = false;
  bool busy_ = false;
  Clock* clock_ = nullptr;
  Timers* timers_ = nullptr;
};
