#pragma once

// What the assistant remembers of a signed-in user across chats: the saved facts
// ("users/<uid>/agent_memory/facts", one field per fact) with a history record per change,
// and the summaries of the recent sessions, which the cloud side writes and the app only reads.

#include "core/utils/json_fwd.h"

#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>
#include <chrono>

class DocumentStore;
class Timers;

class UserMemoryService {
 public:
  static constexpr std::chrono::seconds kReadLimit{8};

  UserMemoryService(DocumentStore& store, QString uid, Timers* timers = nullptr);

  // The user's facts ("_meta" included, as stored). With `reuse`, the facts already read or
  // written for this user during the run, without asking the cloud. A read is bounded by
  // 8 s; failures reach the caller.
  QCoro::Task<Json> loadMemory(bool reuse = false);
  // Merges key = value and the write time into the facts document, then adds a history
  // record; a failed merge adds none. No time limit: a write while offline stays pending.
  QCoro::Task<void> saveFact(QString key, QString value);

  static QString buildMemoryContext(const Json& facts);
  // Drops what this run holds of the user's facts.
  static void forget(const QString& uid);
  static void forgetAllForTesting();

  QString factsPath() const;

 private:
  DocumentStore& store_;
  QString uid_;
  Timers* timers_;
};

class SessionSummaryService {
 public:
  static constexpr std::chrono::seconds kReadLimit{8};
  static constexpr int kRecent = 5;

  SessionSummaryService(DocumentStore& store, QString uid, Timers* timers = nullptr);

  // The texts of the 5 newest summaries, newest first. A summary that is not a text fails
  // the whole read.
  QCoro::Task<QStringList> loadRecentSummaries();
  static QString buildSummaryContext(const QStringList& newestFirst);

 private:
  DocumentStore& store_;
  QString uid_;
  Timers* timers_;
};
