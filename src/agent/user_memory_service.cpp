/*
 * Reads and writes a user's remembered facts in the document store and reads the recent session
 * summaries, with both reads under a time limit. Facts also stay in one map per run, shared by
 * every service object and keyed by user id, so a second service for the same user can reuse them.
 * Turning facts or summaries into context text is left to MemoryContexts.
 */
#include "agent/user_memory_service.h"

#include "agent/memory_contexts.h"
#include "core/platform/document_store.h"
#include "core/runtime/clock.h"
#include "core/runtime/time_limit.h"
#include "core/utils/json.h"

#include <map>

namespace {

// The facts last read or written for each user during this run.
std::map<QString, Json>& session() {
  static std::map<QString, Json> facts;
  return facts;
}

// Both limited reads report a passed limit through this, so callers meet the same error type as
// for a failure of the store.
std::exception_ptr memoryTimedOut() {
  return std::make_exception_ptr(
      DocumentStoreError(QStringLiteral("deadline-exceeded"), QStringLiteral("no answer within 8 s")));
}

}  // namespace

UserMemoryService::UserMemoryService(DocumentStore& store, QString uid, Timers* timers)
    : store_(store), uid_(std::move(uid)), timers_(timers) {}

QString UserMemoryService::factsPath() const { return QStringLiteral("users/%1/agent_memory/facts").arg(uid_); }

QCoro::Task<Json> UserMemoryService::loadMemory(bool reuse) {
  if (reuse) {
    if (auto it = session().find(uid_); it != session().end()) co_return it->second;
  }
  Timers& timers = timers_ ? *timers_ : Timers::instance();
  const std::optional<Json> data =
      co_await withTimeLimit(store_.getDocument(factsPath()), kReadLimit, memoryTimedOut, timers);
  // A missing document becomes an empty object and is kept as well, so a later call with reuse
  // gets "no facts" without another read. A read that throws never gets here and leaves the kept
  // facts as they were.
  Json facts = data && data->is_object() ? *data : Json::object();
  session()[uid_] = facts;
  co_return facts;
}

QCoro::Task<void> UserMemoryService::saveFact(QString key, QString value) {
  Json merge = Json::object();
  merge[key.toStdString()] = value.toStdString();
  merge["_meta"] = Json{{"lastUpdatedAt", DocumentStore::serverTimestamp()}};
  co_await store_.setDocument(factsPath(), merge, true);
  // Updates just an entry that exists: a new one holding this single fact would pass for the
  // user's whole set on the next reuse.
  if (auto it = session().find(uid_); it != session().end() && it->second.is_object())
    it->second[key.toStdString()] = value.toStdString();
  Json record = Json::object();
  record["key"] = key.toStdString();
  record["value"] = value.toStdString();
  record["changedAt"] = DocumentStore::serverTimestamp();
  co_await store_.addDocument(factsPath() + QStringLiteral("/fact_history"), record);
}

QString UserMemoryService::buildMemoryContext(const Json& facts) { return MemoryContexts::buildMemoryContext(facts); }

void UserMemoryService::forget(const QString& uid) { session().erase(uid); }

void UserMemoryService::forgetAllForTesting() { session().clear(); }

SessionSummaryService::SessionSummaryService(DocumentStore& store, QString uid, Timers* timers)
    : store_(store), uid_(std::move(uid)), timers_(timers) {}

QCoro::Task<QStringList> SessionSummaryService::loadRecentSummaries() {
  Query query;
  query.collectionPath = QStringLiteral("users/%1/session_summaries").arg(uid_);
  // Newest first, so the limit cuts off the oldest summaries.
  query.order(QStringLiteral("createdAt"), true);
  query.limit = kRecent;
  Timers& timers = timers_ ? *timers_ : Timers::instance();
  const std::vector<StoredDocument> docs =
      co_await withTimeLimit(store_.runQuery(query), kReadLimit, memoryTimedOut, timers);
  QStringList texts;
  for (const StoredDocument& d : docs) {
    const auto it = d.data.find("summary");
    if (it == d.data.end() || !it->is_string())
      throw DocumentStoreError(QStringLiteral("invalid-argument"),
                               QStringLiteral("session summary %1 holds no summary text").arg(d.id));
    texts << QString::fromStdString(it->get<std::string>());
  }
  co_return texts;
}

QString SessionSummaryService::buildSummaryContext(const QStringList& newestFirst) {
  return MemoryContexts::buildSummaryContext(newestFirst);
}
