/*
 * Reads and writes a signed-in user's records in the cloud store, and turns to the guest's records
 * on the device when no user path can be built. The record calls first await
 * FirebaseReady::unlessGuest(), then ask userSubcollection() for a path; without one, GuestData
 * answers. Store failures are logged and become an empty value, a flag or false. Claiming guest
 * work differs: it goes to the cloud only, for one named account, and stops waiting after a time
 * limit.
 */
#include "core/database/firestore_service.h"

#include "core/utils/error_text.h"
#include "core/utils/json.h"

#include "core/auth/guest_data.h"
#include "core/diagnostics/error_reporter.h"
#include "core/platform/document_store.h"
#include "core/runtime/clock.h"
#include "core/runtime/one_shot.h"
#include "core/cloud/firebase_ready.h"

#include <QDebug>
#include <QSet>
#include <exception>
#include <memory>

namespace {
void _storeLog(const QString& line) { qDebug().noquote() << line; }

// Throws when no store is registered. Its callers call it inside their try blocks, so a missing
// store is handled like a failed request.
DocumentStore& _store() {
  if (auto* s = DocumentStore::registered()) return *s;
  throw DocumentStoreError(QStringLiteral("unavailable"), QStringLiteral("the cloud document store is not available"));
}
}  // namespace

// Membership selects the longer path in _cloudSet, which reads the record first and may write
// twice.
bool FirestoreService::retriesRefusedCreate(const QString& collection) {
  static const QSet<QString> five{"kill_sheets", "volume_sheets", "trip_sheets", "mud_pumps", "mud_tanks"};
  return five.contains(collection);
}

std::optional<QString> FirestoreService::_userDoc() const {
  if (!FirebaseReady::isReady()) return std::nullopt;
  const auto user = FirebaseReady::currentUser();
  // An empty uid counts as nobody signed in; otherwise the path for "mud_pumps" would become
  // "users//mud_pumps".
  if (!user || user->uid.isEmpty()) {
    _storeLog(QStringLiteral("FirestoreService Error: No authenticated user found."));
    return std::nullopt;
  }
  return QStringLiteral("users/") + user->uid;
}

std::optional<QString> FirestoreService::userSubcollection(const QString& collection) const {
  const auto doc = _userDoc();
  if (!doc) return std::nullopt;
  return *doc + "/" + collection;
}

// A failed read and an empty collection both give an empty list here, so code that acts on absence
// needs tryGetCollectionData.
QCoro::Task<std::vector<Json>> FirestoreService::getCollectionData(QString collection) {
  auto read = tryGetCollectionData(std::move(collection));  // named: GCC 12 and awaited temporaries
  std::optional<std::vector<Json>> got = co_await read;
  std::vector<Json> out;
  if (got) out = std::move(*got);
  co_return out;
}

QCoro::Task<std::optional<std::vector<Json>>> FirestoreService::tryGetCollectionData(QString collection) {
  // Must come before the path is built: while Firebase is not ready userSubcollection() gives
  // none, and the call would go to the guest's records.
  co_await FirebaseReady::unlessGuest();
  const auto sub = userSubcollection(collection);
  if (!sub) co_return GuestData::list(collection);
  std::vector<Json> out;
  bool failed = false;
  try {
    auto query = _store().queryCollection(*sub);
    const auto docs = co_await query;
    for (const auto& d : docs) {
      // Data that is not an object is replaced by an empty one, so that "id" can be set. The
      // store's document id overwrites an "id" field in the data.
      Json r = d.data.is_object() ? d.data : Json::object();
      r["id"] = d.id.toStdString();
      out.push_back(std::move(r));
    }
  } catch (...) {
    _storeLog("Error getting " + collection + ": " + errorText(std::current_exception()));
    failed = true;
  }
  // A failure partway drops the records gathered so far: the caller gets the whole list or none.
  if (failed) co_return std::nullopt;
  co_return out;
}

QCoro::Task<std::optional<Json>> FirestoreService::getDocument(QString key) {
  auto read = readSetting(std::move(key));
  co_return (co_await read).document;
}

QCoro::Task<FirestoreService::SettingRead> FirestoreService::readSetting(QString key) {
  co_await FirebaseReady::unlessGuest();
  const auto sub = userSubcollection(QStringLiteral("user_settings"));
  if (!sub) co_return SettingRead{GuestData::get(key), false};
  try {
    auto read = _store().getDocument(*sub + "/" + key);
    const auto data = co_await read;
    // A missing, non-object or empty record is reported as absent with failed still false, which
    // tells the caller that the read itself worked.
    if (!data || !data->is_object() || data->empty()) co_return SettingRead{};
    Json r = *data;
    r["id"] = key.toStdString();
    co_return SettingRead{std::move(r), false};
  } catch (...) {
    _storeLog("Error getting doc " + key + " in user_settings: " + errorText(std::current_exception()));
  }
  co_return SettingRead{std::nullopt, true};
}

QCoro::Task<FirestoreService::SetOutcome> FirestoreService::_trySet(DocumentStore* store, QString path, Json data) {
  // Every failure becomes an outcome: a write never throws to its caller.
  try {
    auto write = store->setDocument(path, data, true);
    co_await write;
    co_return SetOutcome::Written;
  } catch (const DocumentStoreError& e) {
    // Refused is returned without a log line because _cloudSet decides whether to retry, and logs
    // a refusal only once it is final. Other errors are logged here.
    if (e.code() == QStringLiteral("permission-denied")) co_return SetOutcome::Refused;
    _storeLog("Error setting " + path + ": " + QString::fromUtf8(e.what()));
  } catch (...) {
    _storeLog("Error setting " + path + ": " + errorText(std::current_exception()));
  }
  co_return SetOutcome::Failed;
}

// Other collections get one write. For the five, a refused write of a new record is tried once
// more after a token refresh: existed false, Refused, refresh, then Written gives true after two
// writes.
QCoro::Task<bool> FirestoreService::_cloudSet(DocumentStore* store, QString path, QString collection, Json data) {
  if (!retriesRefusedCreate(collection)) {
    try {
      auto write = store->setDocument(path, data, true);
      co_await write;
      co_return true;
    } catch (...) {
      _storeLog("Error setting doc in " + collection + ": " + errorText(std::current_exception()));
    }
    co_return false;
  }
  // Read before the write, since afterwards a new record could not be told from an old one. A
  // failed read counts as new, which leaves the retry open.
  bool existed = false;
  try {
    auto read = store->getDocument(path);
    existed = (co_await read).has_value();
  } catch (...) {
    existed = false;
  }
  auto first = _trySet(store, path, data);
  auto outcome = co_await first;
  if (outcome == SetOutcome::Written) co_return true;
  // Only a refusal is worth a fresh token; _trySet has already logged this failure.
  if (outcome == SetOutcome::Failed) co_return false;
  if (existed) {
    _storeLog("Error setting " + path + ": permission-denied");
    co_return false;
  }
  // A new record refused: the token may not carry the account's claims yet.
  try {
    // A failed refresh does not end the attempt: the second write still runs, and its outcome
    // decides the answer.
    if (auto* session = FirebaseReady::session()) co_await session->refreshIdToken();
  } catch (...) {
    _storeLog("Error refreshing the ID token: " + errorText(std::current_exception()));
  }
  auto second = _trySet(store, path, data);
  outcome = co_await second;
  if (outcome == SetOutcome::Refused) _storeLog("Error setting " + path + ": permission-denied");
  co_return outcome == SetOutcome::Written;
}

QCoro::Task<bool> FirestoreService::setDocument(QString collection, QString id, Json data) {
  try {
    co_await FirebaseReady::unlessGuest();
    const auto sub = userSubcollection(collection);
    if (!sub) co_return GuestData::set(collection, id, data);
    DocumentStore* store = DocumentStore::registered();
    if (!store) {
      _storeLog("Error setting doc in " + collection + ": the cloud document store is not available");
      co_return false;
    }
    // The full path has four parts, for example "users/u1/mud_pumps/7" for uid "u1" and id "7".
    auto write = _cloudSet(store, *sub + "/" + id, collection, data);
    co_return co_await write;
  } catch (...) {
    _storeLog("Error setting doc in " + collection + ": " + errorText(std::current_exception()));
  }
  co_return false;
}

QCoro::Task<bool> FirestoreService::deleteDocument(QString collection, QString id) {
  try {
    co_await FirebaseReady::unlessGuest();
    const auto sub = userSubcollection(collection);
    // A guest's deletion touches only the device and returns what GuestData reports.
    if (!sub) co_return GuestData::remove(collection, id);
    auto removal = _store().deleteDocument(*sub + "/" + id);
    co_await removal;
    co_return true;
  } catch (...) {
    _storeLog("Error deleting doc in " + collection + ": " + errorText(std::current_exception()));
  }
  co_return false;
}

// The message goes through ErrorReporter::scrub before it is stored. Failures end here, so
// reporting one error does not raise another; a permission refusal is not even logged.
QCoro::Task<void> FirestoreService::logGlobalError(QString message) {
  const auto user = FirebaseReady::currentUser();
  if (!user) co_return;
  try {
    Json record = Json::object();
    record["errorMessage"] = ErrorReporter::scrub(message).toStdString();
    record["feature"] = "KestroveAiScreen";
    record["userId"] = user->uid.toStdString();
    record["timestamp"] = DocumentStore::serverTimestamp();
    auto add = _store().addDocument(QStringLiteral("app_errors"), record);
    co_await add;
  } catch (...) {
    const QString text = errorText(std::current_exception());
    if (!text.contains(QStringLiteral("permission-denied"))) _storeLog("Error logging global error: " + text);
  }
}

std::function<QCoro::Task<bool>(QString, QString, Json)> FirestoreService::claimUpload(QString uid) {
  // This lambda is no coroutine: it passes copies to a static one, so a running upload does not
  // depend on the lambda or its captured uid staying alive.
  return [uid](QString collection, QString id, Json record) -> QCoro::Task<bool> {
    return _claimUploadStep(uid, std::move(collection), std::move(id), std::move(record));
  };
}

QCoro::Task<bool> FirestoreService::_claimUploadStep(QString uid, QString collection, QString id, Json record) {
  // Never falls back to the guest store: a record is claimed only into the cloud.
  const auto user = FirebaseReady::currentUser();
  // Checked at each upload, because the account may have changed since claimUpload() was called.
  if (!user || user->uid != uid) {
    _storeLog("Error setting doc in " + collection + ": account " + uid + " is not signed in");
    co_return false;
  }
  DocumentStore* store = DocumentStore::registered();
  if (!store) {
    _storeLog("Error setting doc in " + collection + ": the cloud document store is not available");
    co_return false;
  }
  // The write's task completes when the server confirmed it; offline it waits in the
  // client's queue, so the claim gives up waiting after a while and keeps the record.
  auto done = std::make_shared<OneShot>();
  // Stays empty until the write ends, which tells a timeout apart from a write that answered
  // false. It is shared because the write may outlive this call.
  auto result = std::make_shared<std::optional<bool>>();
  // Everything comes in as a parameter and nothing is captured: parameters are copied into the
  // coroutine's frame, while captures would vanish with this temporary lambda.
  auto runner = [](QCoro::Task<bool> write, QString collection, std::shared_ptr<OneShot> done,
                   std::shared_ptr<std::optional<bool>> result) -> QCoro::Task<void> {
    try {
      *result = co_await write;
    } catch (...) {
      _storeLog("Error setting doc in " + collection + ": " + errorText(std::current_exception()));
      *result = false;
    }
    done->complete();
  }(_cloudSet(store, "users/" + uid + "/" + collection + "/" + id, collection, record), collection, done, result);
  (void)runner;
  // The write and this timer both complete the same OneShot, and whichever comes first resumes the
  // wait below.
  const TimerId timer = Timers::instance().singleShot(kClaimConfirmWait, [done] { done->complete(); });
  co_await *done;
  Timers::instance().cancel(timer);
  // No result means the timer won. The write is not withdrawn and may still land later; claiming
  // the same collection and id again targets the same path.
  if (!result->has_value()) {
    _storeLog("Error setting doc in " + collection + ": not confirmed in time; the record stays on this device");
    co_return false;
  }
  co_return **result;
}
