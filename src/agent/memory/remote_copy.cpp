/*
 * Keeps a local copy of one cloud document: refresh() loads the stored copy once, returns early
 * while that copy is fresh, and otherwise reads the document under a time limit. The base class
 * holds the fetch time and the flags, while the derived class holds the values and gets them
 * through applyStored() or applyFetched(). What applyFetched() returns goes back to the
 * preferences beside "at", so the next start begins from it.
 */
#include "agent/memory/remote_copy.h"

#include "core/cloud/firebase_ready.h"
#include "core/platform/document_store.h"
#include "core/platform/preferences.h"
#include "core/runtime/clock.h"
#include "core/runtime/time_limit.h"
#include "core/utils/json.h"

#include <QDebug>

RemoteCopy::RemoteCopy(QString preferenceKey, QString documentPath, QString logPrefix)
    : preferenceKey_(std::move(preferenceKey)),
      documentPath_(std::move(documentPath)),
      logPrefix_(std::move(logPrefix)) {}

Clock& RemoteCopy::clock() const { return clock_ ? *clock_ : Clock::instance(); }
Timers& RemoteCopy::timers() const { return timers_ ? *timers_ : Timers::instance(); }

void RemoteCopy::log(const QString& error) const { qDebug().noquote() << logPrefix_ + error; }

// Only memory is reset. The preferences keep their copy, and the next refresh() reads it again
// because both fetchedAt_ and loaded_ are cleared.
void RemoteCopy::resetForTesting() {
  fetchedAt_.reset();
  loaded_ = false;
  busy_ = false;
  clear();
}

void RemoteCopy::loadLocal() {
  // Set before the read, so a missing or damaged copy is not tried again at every refresh.
  loaded_ = true;
  try {
    const auto stored = Preferences::instance().value(preferenceKey_);
    if (!stored) return;
    // The copy is JSON text; an older build or a damaged file may hold anything.
    std::optional<Json> map;
    if (stored->is_string()) map = json::parse(QString::fromStdString(stored->get<std::string>()));
    else map = *stored;
    if (!map || !map->is_object()) {
      log(QStringLiteral("the stored copy is not a JSON map"));
      return;
    }
    if (map->contains("at") && (*map)["at"].is_string()) {
      const QDateTime at =
          QDateTime::fromString(QString::fromStdString((*map)["at"].get<std::string>()), Qt::ISODateWithMs);
      // Without a valid time the values below are still applied, but fetchedAt_ stays empty and
      // the refresh goes on to the cloud.
      if (at.isValid()) fetchedAt_ = at;
    }
    applyStored(*map);
  } catch (const std::exception& e) {
    log(QString::fromUtf8(e.what()));
  }
}

QCoro::Task<void> RemoteCopy::refresh() {
  if (busy_) co_return;
  busy_ = true;
  // Cleared on every way out, a failure or a wait that never ends included.
  struct Clear {
    bool& flag;
    ~Clear() { flag = false; }
  } clearBusy{busy_};

  if (!fetchedAt_ && !loaded_) loadLocal();
  // Fetched at 08:00, a call at 13:59 finds 21,540,000 ms, less than the 21,600,000 of six hours,
  // and stops here; a call at 14:00 reads again.
  if (fetchedAt_ && fetchedAt_->msecsTo(clock().now()) < std::chrono::milliseconds(kMaxAge).count()) co_return;
  if (!FirebaseReady::isReady() || !FirebaseReady::currentUser()) co_return;
  DocumentStore* store = DocumentStore::registered();
  if (!store) co_return;

  std::optional<Json> data;
  try {
    data = co_await withTimeLimit(
        store->getDocument(documentPath_), kReadLimit,
        [] {
          return std::make_exception_ptr(
              DocumentStoreError(QStringLiteral("deadline-exceeded"), QStringLiteral("no answer within 8 s")));
        },
        timers());
  } catch (const std::exception& e) {
    log(QString::fromUtf8(e.what()));
    // fetchedAt_ is left as it was, so the next refresh tries again at once instead of waiting out
    // the maximum age.
    co_return;
  }
  try {
    // Runs before the time is set: a document refused by a throw leaves both the old time and the
    // stored copy in place.
    const Json values = applyFetched(data);
    const QDateTime now = clock().now();
    fetchedAt_ = now;
    Json stored = Json::object();
    stored["at"] = now.toString(Qt::ISODateWithMs).toStdString();
    // Copied after "at" is written, so a returned member of that name would replace the time.
    for (const auto& [k, v] : values.items()) stored[k] = v;
    Preferences::instance().setValue(preferenceKey_, stored);
  } catch (const std::exception& e) {
    log(QString::fromUtf8(e.what()));
  }
}
