/*
 * Reads, writes, transactions and listeners over a REST document store, with a local database per
 * owner behind them. Network calls go through _call, which adds the token. Plain writes enter the
 * disk queue first; _pump sends them one batch at a time and wakes the waiting writer through
 * _resolve, while transactions skip the queue. Listeners are polled: _pollOnce fetches, compares
 * with the last snapshot and schedules the next round. setOwner and forget raise generation_, and
 * code that compares it after an await discards what belonged to the earlier owner.
 */
#include "plugins/cloud/firestore_client.h"

#include "core/platform/document_query_eval.h"
#include "core/utils/json.h"
#include "plugins/cloud/firestore_values.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMetaObject>
#include <QRandomGenerator>
#include <QUrlQuery>

namespace fv = firestore_values;

// One writer suspended in _write until its queue entry is settled. The handle stays null until the
// coroutine really suspends, so an entry settled before that needs no resume: WaitAwaiter finds
// done already true and goes straight on.
struct FirestoreClient::Waiter {
  std::coroutine_handle<> handle;
  bool done = false;
  std::optional<DocumentStoreError> error;
};

// State of one listener, shared between listeners_ and a running _pollOnce, so it outlives a
// stopListening made while a call is on its way.
struct FirestoreClient::Listener {
  bool isQuery = false;
  QString path;
  Query query;
  QPointer<QObject> context;
  // The QPointer is null both when no context was given and when the context was destroyed; this
  // flag tells the two apart, so a poll ends only a listener whose object is gone.
  bool hasContext = false;
  DocumentListener onDoc;
  QueryListener onQuery;
  ErrorListener onError;
  bool sent = false;
  // Makes the first good server answer go out after a cached snapshot even when the data is the
  // same, so the receiver learns that it is no longer cached.
  bool fromCacheSent = false;
  std::optional<StoredDocument> lastDoc;
  // The list the next answer is compared with. Unlike lastDoc it is also filled from the cached
  // snapshot, so the changes sent with the first server answer are relative to what the receiver
  // already has.
  std::vector<StoredDocument> lastDocs;
  TimerId timer = 0;
  // True while a call is out; _poll returns at once meanwhile, so a listener has one call at a
  // time.
  bool polling = false;
  std::uint64_t generation = 0;
};

namespace {

struct WaitAwaiter {
  std::shared_ptr<FirestoreClient::Waiter> waiter;
  bool await_ready() const noexcept { return waiter->done; }
  void await_suspend(std::coroutine_handle<> h) { waiter->handle = h; }
  void await_resume() {
    // Runs in the writer's coroutine once it goes on, so a refusal surfaces as an exception at its
    // co_await.
    if (waiter->error) throw *waiter->error;
  }
};

QString randomId() {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  QString id;
  // bounded(62) gives 0 to 61, which covers the 26 + 26 + 10 characters and stops short of the
  // array's closing zero. Twenty of them carry about 119 bits, enough for ids made without asking
  // the server not to meet in practice.
  for (int i = 0; i < 20; ++i) id += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(62)]);
  return id;
}

// "PERMISSION_DENIED" becomes "permission-denied", the form in which codes are compared
// throughout.
QString kebab(const std::string& status) {
  QString out = QString::fromStdString(status).toLower();
  out.replace(u'_', u'-');
  return out;
}

// A server's answer, through the depth-limited parser: malformed or too deeply nested
// answers come back discarded, and each call turns that into its own error.
Json parseBody(const QByteArray& body) {
  // A discarded value is neither an object nor a list, so type checks such as those in
  // decodeQueryAnswer reject it without a separate test.
  return json::parse(std::string_view(body.constData(), static_cast<size_t>(body.size())))
      .value_or(Json(Json::value_t::discarded));
}

// What a call answers when the signed-in user has no usable token and nothing was sent:
// the store's own "unauthenticated" answer, so every caller reads it as it reads the
// server's.
HttpResponse notSent(const QString& why) {
  HttpResponse r;
  r.status = 401;
  // errorFrom reads this shape like the server's: "UNAUTHENTICATED" becomes "unauthenticated",
  // which refusedForGood counts as worth sending again, so a queued write survives.
  r.body = QByteArray::fromStdString(
      Json{{"error",
            {{"code", 401},
             {"status", "UNAUTHENTICATED"},
             {"message", ("not sent: signed in without a usable token (" + why + "); sign in again").toStdString()}}}}
          .dump());
  return r;
}

// A write the server refused for good (as opposed to one to send again later).
bool refusedForGood(const DocumentStoreError& e) {
  // A listed code keeps the batch at the head of the queue; an unlisted one, such as
  // "permission-denied" or "not-found", drops it. A code added to errorFrom needs a decision here,
  // as leaving it out means the user's write is given up.
  static const QStringList again = {"unavailable", "deadline-exceeded", "resource-exhausted",
                                    "internal",    "unauthenticated",   "aborted",
                                    "cancelled",   "unknown",           "data-loss"};
  return !again.contains(e.code());
}

const char* opName(QueryFilter::Op op) {
  using Op = QueryFilter::Op;
  // With no default label the compiler can warn when an operator is added and not named here.
  switch (op) {
    case Op::equal: return "EQUAL";
    case Op::notEqual: return "NOT_EQUAL";
    case Op::less: return "LESS_THAN";
    case Op::lessOrEqual: return "LESS_THAN_OR_EQUAL";
    case Op::greater: return "GREATER_THAN";
    case Op::greaterOrEqual: return "GREATER_THAN_OR_EQUAL";
    case Op::arrayContains: return "ARRAY_CONTAINS";
    case Op::arrayContainsAny: return "ARRAY_CONTAINS_ANY";
    case Op::in: return "IN";
    case Op::notIn: return "NOT_IN";
  }
  return "EQUAL";
}

// Made outside the coroutines: GCC 12 loses brace-initialised temporaries in them.
StoredDocument makeDoc(const QString& path, const Json& data, const QString& updateTime) {
  StoredDocument d;
  // "users/u1" gives the id "u1".
  d.id = path.section(u'/', -1);
  d.data = data;
  d.path = path;
  d.updateTime = updateTime;
  return d;
}
DocumentSnapshot makeDocSnapshot(const QString& path, const std::optional<Json>& data, bool fromCache, bool pending) {
  DocumentSnapshot s;
  s.path = path;
  s.data = data;
  s.metadata.fromCache = fromCache;
  s.metadata.hasPendingWrites = pending;
  return s;
}
QuerySnapshot makeQuerySnapshot(const std::vector<StoredDocument>& docs, std::vector<DocumentChange> changes,
                                bool fromCache) {
  QuerySnapshot s;
  s.documents = docs;
  s.changes = std::move(changes);
  s.metadata.fromCache = fromCache;
  return s;
}

std::vector<DocumentWrite> oneWrite(DocumentWrite::Kind kind, const QString& path, Json data, bool merge) {
  DocumentWrite w;
  w.kind = kind;
  w.path = path;
  w.data = std::move(data);
  w.merge = merge;
  return {w};
}

// The marker a batch with an increment creates in the same commit.
DocumentWrite markerWrite(const QString& path) {
  // _pump looks only at whether the marker exists, not at what it holds.
  DocumentWrite w;
  w.path = path;
  w.data = Json::object();
  w.data["at"] = DocumentStore::serverTimestamp();
  return w;
}

QString fieldPath(const QString& dotted) {
  // "__name__" stands for the document's own name and goes unquoted. Elsewhere a dot separates
  // levels: "a.b" is b inside the map a, and the two parts are quoted one by one.
  if (dotted == QStringLiteral("__name__")) return dotted;
  QStringList parts;
  for (const QString& p : dotted.split(u'.')) parts << fv::quoteSegment(p);
  return parts.join(u'.');
}

}  // namespace

FirestoreClient::FirestoreClient(CloudConfig config, HttpTransport& http, CloudSession& session, Clock& clock,
                                 Timers& timers, QString cacheRoot)
    : config_(std::move(config)),
      http_(http),
      session_(session),
      clock_(clock),
      timers_(timers),
      cacheRoot_(std::move(cacheRoot)),
      receiver_(std::make_unique<QObject>()) {
  // With nobody signed in the owner is the empty uid, and _pump then sends only while nobody is
  // signed in. Writes queued in an earlier run are not sent from here: it takes resumeSending,
  // setOwner or a new write to start the pump.
  const auto user = session_.currentUser();
  owner_ = user ? user->uid : QString();
  _openStore();
}

// _pump, _pollOnce, holdWrites and the timer callbacks hold a weak pointer to alive_ and test it
// before touching the client, because they can be reached after it is gone. The timers capture
// this, so they are cancelled as well.
FirestoreClient::~FirestoreClient() {
  *alive_ = false;
  if (resendTimer_) timers_.cancel(resendTimer_);
  for (auto& [id, l] : listeners_)
    if (l->timer) timers_.cancel(l->timer);
}

void FirestoreClient::_openStore() {
  // The former database is released before the next one opens. With no cache root store_ stays
  // null: reads then go to the server without a cache, and _write throws "unavailable".
  store_.reset();
  if (cacheRoot_.isEmpty()) return;
  QStringList opened;
  store_ = LocalStore::open(LocalStore::ownerFolder(cacheRoot_, owner_), &opened);
  for (const QString& n : opened) qWarning().noquote() << "Cloud documents:" << n;
  notes << opened;
}

void FirestoreClient::_dropWaiters(const DocumentStoreError& why) {
  // The map is emptied first and the coroutines are resumed through the event loop, so no writer's
  // code runs in the middle of setOwner or forget. The queue entries themselves are not touched
  // here.
  auto waiting = std::move(waiters_);
  waiters_.clear();
  for (auto& [seq, list] : waiting)
    for (auto& w : list) {
      w->done = true;
      w->error = why;
      if (w->handle)
        QMetaObject::invokeMethod(
            receiver_.get(), [h = w->handle] { h.resume(); }, Qt::QueuedConnection);
    }
}

void FirestoreClient::setOwner(const QString& uid) {
  // The store_ test lets the same uid through when its database is closed, as it is after forget,
  // so that it is opened anew.
  if (uid == owner_ && store_) return;
  // The previous owner's writers hear that their writes wait for the account's return.
  _dropWaiters(
      DocumentStoreError("unauthenticated", "signed out; the write is kept and sent when the account signs in"));
  owner_ = uid;
  // A pump or poll of the former owner may still be suspended in a call. The new number makes it
  // stop on return, and since it then leaves pumping_ alone, the flag is cleared here for the new
  // owner's pump.
  ++generation_;
  pumping_ = false;
  resendFailures_ = 0;
  if (resendTimer_) timers_.cancel(resendTimer_);
  resendTimer_ = 0;
  // Listeners start over: no snapshot of the previous owner is compared or resent.
  for (auto& [id, l] : listeners_) {
    l->sent = false;
    l->fromCacheSent = false;
    l->lastDoc.reset();
    l->lastDocs.clear();
    l->generation = generation_;
  }
  _openStore();
  // Comes after _openStore, because _pump returns at once while there is no database.
  resumeSending();
}

int FirestoreClient::queuedCount() { return store_ ? store_->queuedCount() : 0; }

// Quiets one account's queue before it is erased: the mark keeps _pump from starting another call,
// then the coroutine waits for the calls already out to end. The mark stays until releaseWrites,
// which lets sending go on, or forget.
QCoro::Task<void> FirestoreClient::holdWrites(QString uid) {
  held_.insert(uid);
  std::weak_ptr<bool> alive = alive_;
  struct Idle {
    FirestoreClient* client;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) { client->idleWaiters_.push_back(h); }
    void await_resume() const noexcept {}
  };
  // _sendEnded wakes the idle waiters whatever uid they asked about, so the count is read again
  // after each resume. alive comes first in the test, so that sending_ is not read on a destroyed
  // client.
  while (alive.lock() && sending_.value(uid) > 0) {
    Idle idle{this};
    co_await idle;
  }
}

void FirestoreClient::releaseWrites(QString uid) {
  if (!held_.remove(uid)) return;
  // Another owner's queue needs no start now; setOwner starts it when that account returns.
  if (uid == owner_) resumeSending();
}

void FirestoreClient::_sendEnded(const QString& owner) {
  // This is a count per owner and not a flag, since calls can overlap. If a commit of u1 is out
  // while u1 signs out and in again, the new pump brings the count to 2, and waiters wake only
  // after both calls have ended.
  if (--sending_[owner] > 0) return;
  sending_.remove(owner);
  auto waiting = std::move(idleWaiters_);
  idleWaiters_.clear();
  for (auto h : waiting)
    QMetaObject::invokeMethod(
        receiver_.get(), [h] { h.resume(); }, Qt::QueuedConnection);
}

// Erases one account's local documents, whether or not it is the current owner. A folder that
// cannot be removed surfaces as an exception at the caller's co_await, and the folders after it in
// the list are then left in place.
QCoro::Task<void> FirestoreClient::forget(QString uid) {
  if (uid == owner_) {
    // The account's writers hear that their writes are gone with it; nothing of it is
    // read or sent again, and no database stays open for it.
    _dropWaiters(DocumentStoreError("cancelled", "the account was erased; its queued writes were dropped"));
    ++generation_;
    pumping_ = false;
    resendFailures_ = 0;
    if (resendTimer_) timers_.cancel(resendTimer_);
    resendTimer_ = 0;
    for (auto& [id, l] : listeners_) {
      l->sent = false;
      l->fromCacheSent = false;
      l->lastDoc.reset();
      l->lastDocs.clear();
      l->generation = generation_;
    }
    // The database is closed before its folder is deleted below. Until setOwner opens a new one,
    // _write throws and _pump returns at once.
    store_.reset();
  }
  held_.remove(uid);
  if (!cacheRoot_.isEmpty()) {
    const QString folder = LocalStore::ownerFolder(cacheRoot_, uid);
    const QFileInfo info(folder);
    QStringList gone;
    gone << folder;
    // Folders a damaged database was moved to are the account's too.
    for (const QString& name : info.dir().entryList({info.fileName() + QStringLiteral(".damaged-*")}, QDir::Dirs))
      gone << info.dir().filePath(name);
    for (const QString& f : gone)
      if (QDir(f).exists() && !QDir(f).removeRecursively())
        throw std::runtime_error("the account's local documents could not be removed");
  }
  co_return;
}

bool FirestoreClient::holds(const QString& uid) const {
  // A folder left on disk counts too, so the question can be asked about an account that is not
  // the current owner.
  if (uid == owner_ && store_) return true;
  if (cacheRoot_.isEmpty()) return false;
  return QDir(LocalStore::ownerFolder(cacheRoot_, uid)).exists();
}

QString FirestoreClient::_documentsUrlPath() const { return config_.firestore.path() + u'/' + config_.documentsRoot(); }

// Looks at the transport failure first, then at the server's own error, then at the bare status.
// The server's word is more exact: a 400 that carries "FAILED_PRECONDITION" gives
// "failed-precondition", while a 400 with no readable body gives "invalid-argument".
DocumentStoreError FirestoreClient::errorFrom(const HttpResponse& r) {
  if (!r.answered()) {
    if (r.failure == HttpResponse::Failure::tooLarge) return DocumentStoreError("resource-exhausted", r.error);
    if (r.failure == HttpResponse::Failure::cancelled) return DocumentStoreError("cancelled", r.error);
    if (r.failure == HttpResponse::Failure::timeout) return DocumentStoreError("deadline-exceeded", r.error);
    return DocumentStoreError("unavailable", r.error.isEmpty() ? QStringLiteral("no answer") : r.error);
  }
  const Json body = parseBody(r.body);
  // Streaming calls such as runQuery and batchGet wrap even their error in a list, as in
  // [{"error": {...}}], so the first item is examined.
  const Json* err = body.is_array() && !body.empty() ? &body[0] : &body;
  if (err->is_object() && err->contains("error") && (*err)["error"].is_object()) {
    const Json& e = (*err)["error"];
    const QString message = e.contains("message") && e["message"].is_string()
                                ? QString::fromStdString(e["message"].get<std::string>()).left(300)
                                : QString();
    if (e.contains("status") && e["status"].is_string())
      return DocumentStoreError(kebab(e["status"].get<std::string>()), message);
  }
  switch (r.status) {
    case 400: return DocumentStoreError("invalid-argument", QStringLiteral("status 400"));
    case 401: return DocumentStoreError("unauthenticated", QStringLiteral("status 401"));
    case 403: return DocumentStoreError("permission-denied", QStringLiteral("status 403"));
    case 404: return DocumentStoreError("not-found", QStringLiteral("status 404"));
    case 409: return DocumentStoreError("aborted", QStringLiteral("status 409"));
    case 429: return DocumentStoreError("resource-exhausted", QStringLiteral("status 429"));
    case 503: return DocumentStoreError("unavailable", QStringLiteral("status 503"));
    default: break;
  }
  if (r.status >= 200 && r.status < 300)
    return DocumentStoreError("data-loss", QStringLiteral("the answer is not what the store sends"));
  // A 502 with a proxy's page as its body becomes "internal", and an unlisted 4xx becomes
  // "unknown"; the queue sends both again instead of dropping the write.
  return DocumentStoreError(r.status >= 500 ? "internal" : "unknown", QStringLiteral("status %1").arg(r.status));
}

// The parameters are taken by value because the coroutine goes on after its caller's temporaries
// are gone; a reference would dangle after the first suspension. The method is a plain pointer, as
// callers pass string literals.
QCoro::Task<HttpResponse> FirestoreClient::_call(const char* method, QString pathAndVerb, Json body, bool retryable,
                                                 QString query) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    HttpRequest req;
    req.method = method;
    QUrl url = config_.firestore;
    url.setPath(_documentsUrlPath() + pathAndVerb);
    if (!query.isEmpty()) url.setQuery(query);
    req.url = url;
    req.headers = {{"Content-Type", "application/json"}};
    // With nobody signed in the request goes out without an Authorization header.
    if (session_.currentUser()) {
      QString token;
      QString why = QStringLiteral("no token");
      try {
        // The argument is true only in the second round, after a 401. A second 401 goes back to
        // the caller, so a rejected account cannot keep the loop going.
        const IdTokenResult t = co_await session_.idToken(attempt > 0);
        token = t.token;
      } catch (const CloudAuthError& e) {
        // Not reaching the token service says nothing about the account, so the answer is shaped
        // like a dropped connection. errorFrom turns that into "unavailable": reads may use the
        // cache and the queue waits.
        if (e.code() == "network-request-failed") {
          HttpResponse offline;
          offline.failure = HttpResponse::Failure::dropped;
          offline.error = QStringLiteral("no token: offline");
          co_return offline;
        }
        why = e.code();
      }
      // Signed in without a usable token: nothing goes out. Sent without one, a write
      // would be refused for good and dropped while the user still looks signed in.
      if (token.isEmpty()) {
        HttpResponse none = notSent(why);
        co_return none;
      }
      req.headers.append({"Authorization", "Bearer " + token.toUtf8()});
    }
    if (!body.is_null()) req.body = QByteArray::fromStdString(body.dump());
    req.retryable = retryable;
    req.timeout = std::chrono::seconds(60);
    // 64 MiB, or 67,108,864 bytes; errorFrom reports a tooLarge failure as "resource-exhausted".
    req.maxResponseBytes = 64ll << 20;
    HttpResponse r = co_await http_.send(std::move(req));
    if (r.status == 401 && attempt == 0 && session_.currentUser()) continue;  // one refresh, one retry
    co_return r;
  }
  HttpResponse none;
  co_return none;
}

// ---- reads ----

QCoro::Task<std::optional<Json>> FirestoreClient::getDocument(QString path) {
  if (!isDocumentPath(path)) throw DocumentStoreError("invalid-argument", "not a document path: " + path);
  // Taken before the call and compared after it: by then store_ may be another account's database,
  // and an answer fetched for the former one must not enter it.
  const std::uint64_t gen = generation_;
  if (store_) {
    auto cached = store_->document(path);
    // A queued write is newer than what the server can tell, so it is answered without a call; a
    // queued deletion reads as a missing document.
    if (cached && cached->pending) co_return cached->exists ? std::optional(cached->data) : std::nullopt;
  }
  const QString target = u'/' + path;
  const HttpResponse r = co_await _call("GET", target, Json(), true);
  if (gen != generation_) throw DocumentStoreError("unauthenticated", "the account changed during the read");
  if (r.status == 404) {
    // The absence is passed to the cache too, so that a later offline read can answer "missing"
    // instead of failing.
    if (store_) store_->putFromServer(path, std::nullopt);
    co_return std::nullopt;
  }
  if (!r.ok()) {
    const DocumentStoreError e = errorFrom(r);
    // Only "unavailable" falls back to the cache; a timeout ("deadline-exceeded") or a refusal is
    // thrown. A document the cache has no entry for also ends in the error, as not knowing it is
    // no proof that it is missing.
    if (e.code() == "unavailable" && store_) {
      auto cached = store_->document(path);
      if (cached) co_return cached->exists ? std::optional(cached->data) : std::nullopt;
    }
    throw e;
  }
  const StoredDocument doc = fv::decodeDocument(parseBody(r.body), config_.documentsRoot());
  if (doc.path != path) throw DocumentStoreError("data-loss", "the server answered another document");
  if (store_) store_->putFromServer(path, doc);
  // Read again because a write may have been queued while the call was out; it then wins over the
  // answer.
  auto cached = store_ ? store_->document(path) : std::nullopt;
  if (cached && cached->pending) co_return cached->exists ? std::optional(cached->data) : std::nullopt;
  Json data = doc.data;
  co_return data;
}

QCoro::Task<std::vector<StoredDocument>> FirestoreClient::queryCollection(QString collectionPath) {
  if (!isCollectionPath(collectionPath))
    throw DocumentStoreError("invalid-argument", "not a collection path: " + collectionPath);
  const std::uint64_t gen = generation_;
  std::vector<StoredDocument> out;
  QString pageToken;
  // At most 50 pages of 300, so 15,000 documents, are gathered. The bound also ends the loop if
  // page tokens keep coming.
  for (int page = 0; page < 50; ++page) {
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("pageSize"), QStringLiteral("300"));
    if (!pageToken.isEmpty()) q.addQueryItem(QStringLiteral("pageToken"), pageToken);
    const QString target = u'/' + collectionPath;
    const QString query = q.toString(QUrl::FullyEncoded);
    const HttpResponse r = co_await _call("GET", target, Json(), true, query);
    if (gen != generation_) throw DocumentStoreError("unauthenticated", "the account changed during the read");
    if (!r.ok()) {
      const DocumentStoreError e = errorFrom(r);
      if (e.code() == "unavailable" && store_) {
        // Pages already fetched are given up: the caller gets the cached collection alone, not a
        // mix of the two.
        std::vector<StoredDocument> cached = store_->collection(collectionPath);
        co_return cached;
      }
      throw e;
    }
    const Json body = parseBody(r.body);
    if (!body.is_object()) throw DocumentStoreError("data-loss", "the answer is not a JSON object");
    if (body.contains("documents")) {
      if (!body["documents"].is_array()) throw DocumentStoreError("data-loss", "documents of the wrong type");
      for (const auto& d : body["documents"]) {
        StoredDocument doc = fv::decodeDocument(d, config_.documentsRoot());
        // "users/u1/notes/n1" without its last part is "users/u1/notes", which must equal the
        // collection asked for.
        if (doc.path.section(u'/', 0, -2) != collectionPath)
          throw DocumentStoreError("data-loss", "the answer holds a document outside " + collectionPath);
        out.push_back(std::move(doc));
      }
    }
    pageToken = body.contains("nextPageToken") && body["nextPageToken"].is_string()
                    ? QString::fromStdString(body["nextPageToken"].get<std::string>())
                    : QString();
    if (pageToken.isEmpty()) break;
  }
  if (store_) {
    for (const auto& d : out) store_->putFromServer(d.path, d);
    // The owner's own pending writes show over the server's answer.
    std::vector<StoredDocument> local = store_->collection(collectionPath);
    std::vector<StoredDocument> merged;
    // Say the server lists a and b, while b has a queued deletion and c a queued creation. a is
    // kept, b is left out here, and the next loop adds c, so the result is a, c.
    for (auto& d : out) {
      auto c = store_->document(d.path);
      if (c && c->pending) {
        if (c->exists) merged.push_back(makeDoc(d.path, c->data, d.updateTime));
      } else {
        merged.push_back(d);
      }
    }
    for (const auto& l : local) {
      auto c = store_->document(l.path);
      const bool known = std::any_of(out.begin(), out.end(), [&](const StoredDocument& d) { return d.path == l.path; });
      // A cached document that the server did not list and that has no queued write is left out:
      // the server's answer decides about it.
      if (!known && c && c->pending && c->exists) merged.push_back(l);
    }
    co_return merged;
  }
  co_return out;
}

// Shared by queries, counts, transactions and polls. Only the last part of the path goes into the
// body: "users/u1/notes" gives the collection id "notes", and callers put "users/u1" into the URL.
Json FirestoreClient::encodeQuery(const Query& q, const QString& root) {
  Json sq = Json::object();
  sq["from"] = Json::array({Json{{"collectionId", q.collectionPath.section(u'/', -1).toStdString()}}});
  auto value = [&](const QueryFilter& f, const Json& v) {
    // Callers name documents by their bare id, but the store compares full names. In
    // "users/u1/notes" the id "n1" becomes a reference that ends in "users/u1/notes/n1".
    if (f.field == QStringLiteral("__name__") && v.is_string())
      return Json{
          {"referenceValue",
           fv::fullName(root, q.collectionPath + u'/' + QString::fromStdString(v.get<std::string>())).toStdString()}};
    return fv::encodeValue(v, root);
  };
  Json filters = Json::array();
  for (const auto& f : q.filters) {
    Json v;
    // The items of a list are encoded one by one, so that ids in a "__name__" list become
    // references as well.
    if ((f.op == QueryFilter::Op::in || f.op == QueryFilter::Op::notIn || f.op == QueryFilter::Op::arrayContainsAny) &&
        f.value.is_array()) {
      Json values = Json::array();
      for (const auto& x : f.value) values.push_back(value(f, x));
      v = Json{{"arrayValue", Json{{"values", values}}}};
    } else {
      v = value(f, f.value);
    }
    filters.push_back(Json{
        {"fieldFilter",
         Json{{"field", Json{{"fieldPath", fieldPath(f.field).toStdString()}}}, {"op", opName(f.op)}, {"value", v}}}});
  }
  // One filter goes bare, several are joined by AND, and with none the key is left out.
  if (filters.size() == 1) sq["where"] = filters[0];
  else if (filters.size() > 1) sq["where"] = Json{{"compositeFilter", Json{{"op", "AND"}, {"filters", filters}}}};
  if (!q.orderBy.empty()) {
    Json order = Json::array();
    for (const auto& o : q.orderBy)
      order.push_back(Json{{"field", Json{{"fieldPath", fieldPath(o.field).toStdString()}}},
                           {"direction", o.descending ? "DESCENDING" : "ASCENDING"}});
    sq["orderBy"] = order;
  }
  auto cursor = [&](const std::vector<Json>& values, bool before) {
    Json list = Json::array();
    for (size_t i = 0; i < values.size(); ++i) {
      const bool name = i < q.orderBy.size() && q.orderBy[i].field == QStringLiteral("__name__");
      // Cursor values pair with orderBy by position, and the filter here only carries the field
      // name to value(). Ordered by "at" and "__name__", the cursor 5, "n7" sends 5 as a plain
      // value and "n7" as a document reference.
      QueryFilter f{name ? QStringLiteral("__name__") : QString(), QueryFilter::Op::equal, values[i]};
      list.push_back(value(f, values[i]));
    }
    return Json{{"values", list}, {"before", before}};
  };
  if (!q.startAt.empty()) sq["startAt"] = cursor(q.startAt, true);
  // Both cursors write the same key, so startAfter wins when both are set. With before true the
  // results start at the given values, with false just after them.
  if (!q.startAfter.empty()) sq["startAt"] = cursor(q.startAfter, false);
  if (q.limit) {
    if (*q.limit < 0) throw DocumentStoreError("invalid-argument", "a negative limit");
    sq["limit"] = *q.limit;
  }
  return sq;
}

// One bad item refuses the whole answer by an exception, so callers do not cache half of it. The
// documents keep the server's order.
std::vector<StoredDocument> FirestoreClient::decodeQueryAnswer(const QByteArray& body, const QString& root,
                                                               const QString& collectionPath, QByteArray* transaction) {
  const Json answer = parseBody(body);
  if (!answer.is_array()) throw DocumentStoreError("data-loss", "the query answer is not a JSON list");
  std::vector<StoredDocument> out;
  out.reserve(answer.size());
  for (const auto& item : answer) {
    if (!item.is_object()) throw DocumentStoreError("data-loss", "a query result is not an object");
    if (transaction && item.contains("transaction") && item["transaction"].is_string())
      *transaction = QByteArray::fromStdString(item["transaction"].get<std::string>());
    if (!item.contains("document")) continue;  // the read time alone
    StoredDocument doc = fv::decodeDocument(item["document"], root);
    if (doc.path.section(u'/', 0, -2) != collectionPath)
      throw DocumentStoreError("data-loss", "the answer holds a document outside " + collectionPath);
    out.push_back(std::move(doc));
  }
  return out;
}

QCoro::Task<std::vector<StoredDocument>> FirestoreClient::runQuery(Query query) {
  if (!isCollectionPath(query.collectionPath))
    throw DocumentStoreError("invalid-argument", "not a collection path: " + query.collectionPath);
  const std::uint64_t gen = generation_;
  Json body{{"structuredQuery", encodeQuery(query, config_.documentsRoot())}};
  const QString parent = query.collectionPath.section(u'/', 0, -2);
  // "users/u1/notes" is asked at "/users/u1:runQuery". A top-level "notes" has no parent, which
  // leaves ":runQuery" on the documents root.
  const QString target = (parent.isEmpty() ? QString() : u'/' + parent) + QStringLiteral(":runQuery");
  const HttpResponse r = co_await _call("POST", target, body, true);
  if (gen != generation_) throw DocumentStoreError("unauthenticated", "the account changed during the read");
  if (!r.ok()) {
    const DocumentStoreError e = errorFrom(r);
    if (e.code() == "unavailable" && store_) {
      // The query is run over the cached documents of the collection, so an offline result covers
      // only what this device holds.
      std::vector<StoredDocument> cached = document_query::run(query, store_->collection(query.collectionPath));
      co_return cached;
    }
    throw e;
  }
  std::vector<StoredDocument> docs = decodeQueryAnswer(r.body, config_.documentsRoot(), query.collectionPath);
  if (store_)
    for (const auto& d : docs) store_->putFromServer(d.path, d);
  co_return docs;
}

// An item such as {"result": {"aggregateFields": {"n": {"integerValue": "42"}}}} gives 42. A plain
// JSON number is accepted too; a negative or unreadable count is an error.
long long FirestoreClient::decodeCountAnswer(const QByteArray& body) {
  const Json answer = parseBody(body);
  if (!answer.is_array()) throw DocumentStoreError("data-loss", "the count answer is not a list");
  for (const auto& item : answer) {
    if (!item.is_object() || !item.contains("result")) continue;  // the read time alone
    const Json& fields = item["result"].is_object() ? item["result"].value("aggregateFields", Json()) : Json();
    if (!fields.is_object() || !fields.contains("n") || !fields["n"].is_object())
      throw DocumentStoreError("data-loss", "the count answer has no count");
    const Json& n = fields["n"];
    // Integers travel as decimal text.
    if (n.contains("integerValue") && n["integerValue"].is_string()) {
      bool ok = false;
      const long long v = QString::fromStdString(n["integerValue"].get<std::string>()).toLongLong(&ok);
      if (ok && v >= 0) return v;
    }
    if (n.contains("integerValue") && n["integerValue"].is_number_integer() && n["integerValue"].get<long long>() >= 0)
      return n["integerValue"].get<long long>();
    throw DocumentStoreError("data-loss", "the count answer's count is not a whole number");
  }
  // An answer without a result is not taken for a count of zero.
  throw DocumentStoreError("data-loss", "the count answer has no result");
}

QCoro::Task<long long> FirestoreClient::countQuery(Query query) {
  if (!isCollectionPath(query.collectionPath))
    throw DocumentStoreError("invalid-argument", "not a collection path: " + query.collectionPath);
  const std::uint64_t gen = generation_;
  // The alias "n" is the key that decodeCountAnswer looks up; the two must change together.
  Json body{{"structuredAggregationQuery",
             Json{{"structuredQuery", encodeQuery(query, config_.documentsRoot())},
                  {"aggregations", Json::array({Json{{"alias", "n"}, {"count", Json::object()}}})}}}};
  const QString parent = query.collectionPath.section(u'/', 0, -2);
  const QString target = (parent.isEmpty() ? QString() : u'/' + parent) + QStringLiteral(":runAggregationQuery");
  const HttpResponse r = co_await _call("POST", target, body, true);
  if (gen != generation_) throw DocumentStoreError("unauthenticated", "the account changed during the read");
  // There is no answer from the cache here: offline, the count throws.
  if (!r.ok()) throw errorFrom(r);
  co_return decodeCountAnswer(r.body);
}

QCoro::Task<std::vector<std::optional<StoredDocument>>> FirestoreClient::batchGet(std::vector<QString> paths) {
  for (const auto& p : paths)
    if (!isDocumentPath(p)) throw DocumentStoreError("invalid-argument", "not a document path: " + p);
  // Slots follow the order of the paths, and answers are placed by path, not by the order they
  // arrive in. For a, b, c with only b found the result is empty, b, empty.
  std::vector<std::optional<StoredDocument>> out(paths.size());
  if (paths.empty()) co_return out;
  const std::uint64_t gen = generation_;
  Json names = Json::array();
  for (const auto& p : paths) names.push_back(fv::fullName(config_.documentsRoot(), p).toStdString());
  Json body{{"documents", names}};
  const QString target = QStringLiteral(":batchGet");
  const HttpResponse r = co_await _call("POST", target, body, true);
  if (gen != generation_) throw DocumentStoreError("unauthenticated", "the account changed during the read");
  if (!r.ok()) {
    const DocumentStoreError e = errorFrom(r);
    if (e.code() == "unavailable" && store_) {
      for (size_t i = 0; i < paths.size(); ++i) {
        auto c = store_->document(paths[i]);
        // Offline it is all or nothing. A document known to be missing leaves its slot empty, but
        // one never seen here would look just the same, so the call fails instead.
        if (!c) throw e;  // not all of them are known here
        if (c->exists) out[i] = makeDoc(paths[i], c->data, c->updateTime);
      }
      co_return out;
    }
    throw e;
  }
  const Json answer = parseBody(r.body);
  if (!answer.is_array()) throw DocumentStoreError("data-loss", "the answer is not a JSON list");
  for (const auto& item : answer) {
    if (!item.is_object()) throw DocumentStoreError("data-loss", "a result is not an object");
    if (item.contains("found")) {
      StoredDocument doc = fv::decodeDocument(item["found"], config_.documentsRoot());
      auto it = std::find(paths.begin(), paths.end(), doc.path);
      if (it == paths.end()) throw DocumentStoreError("data-loss", "the answer holds a document not asked for");
      if (store_) store_->putFromServer(doc.path, doc);
      out[static_cast<size_t>(it - paths.begin())] = std::move(doc);
    } else if (item.contains("missing") && item["missing"].is_string()) {
      const QString name = QString::fromStdString(item["missing"].get<std::string>());
      // The server gives the full name. Cutting the root and the slash after it leaves the path
      // used here: with a root of 10 characters the path starts at index 11.
      const QString path = name.mid(config_.documentsRoot().size() + 1);
      if (store_ && std::find(paths.begin(), paths.end(), path) != paths.end())
        store_->putFromServer(path, std::nullopt);
    }
  }
  co_return out;
}

// ---- writes ----

QCoro::Task<void> FirestoreClient::setDocument(QString path, Json data, bool merge) {
  std::vector<DocumentWrite> writes = oneWrite(DocumentWrite::Kind::set, path, std::move(data), merge);
  co_await _write(std::move(writes));
}

QCoro::Task<void> FirestoreClient::updateDocument(QString path, Json data) {
  std::vector<DocumentWrite> writes = oneWrite(DocumentWrite::Kind::update, path, std::move(data), false);
  co_await _write(std::move(writes));
}

QCoro::Task<void> FirestoreClient::deleteDocument(QString path) {
  std::vector<DocumentWrite> writes = oneWrite(DocumentWrite::Kind::remove, path, Json::object(), false);
  co_await _write(std::move(writes));
}

QCoro::Task<QString> FirestoreClient::addDocument(QString collectionPath, Json data) {
  if (!isCollectionPath(collectionPath))
    throw DocumentStoreError("invalid-argument", "not a collection path: " + collectionPath);
  // Made here and not by the server, so the document has its final path while it is still queued.
  // The caller gets the id only once the write is confirmed.
  const QString id = randomId();
  std::vector<DocumentWrite> writes =
      oneWrite(DocumentWrite::Kind::set, collectionPath + u'/' + id, std::move(data), false);
  co_await _write(std::move(writes));
  co_return id;
}

QCoro::Task<void> FirestoreClient::commit(WriteBatch batch) {
  // An empty batch must not be queued: _pump names a refused batch by its first write.
  if (batch.writes.empty()) co_return;
  co_await _write(std::move(batch.writes));
}

// The way of all writes outside transactions. The wait lasts until the server confirms or refuses
// the batch, or the owner changes or is forgotten; offline that can be long, with the entry
// already on disk. encodeWrite is called first only for the exception it throws.
QCoro::Task<void> FirestoreClient::_write(std::vector<DocumentWrite> writes) {
  // Refused before it is queued: a write the server could never take.
  for (const auto& w : writes) fv::encodeWrite(w, config_.documentsRoot());
  if (!store_) throw DocumentStoreError("unavailable", "the local database is not open");
  // A batch with an increment also creates a marker document, so that after a crash
  // mid-send the client can learn whether it landed before sending it again.
  QString marker;
  const bool increments = std::any_of(writes.begin(), writes.end(),
                                      [](const DocumentWrite& w) { return fv::hasNonIdempotentTransform(w); });
  const QString own = QStringLiteral("users/") + owner_ + u'/';
  // For the owner "u1" the marker lies under "users/u1/client_writes/". It is made only when the
  // batch has an increment, somebody owns the queue and the batch stays within "users/u1/".
  if (increments && !owner_.isEmpty() &&
      std::all_of(writes.begin(), writes.end(), [&](const DocumentWrite& w) { return w.path.startsWith(own); }))
    marker = own + QStringLiteral("client_writes/") + randomId();
  const std::uint64_t seq = store_->enqueue(writes, clock_.now(), marker);
  // Zero is how enqueue reports failure.
  if (!seq) throw DocumentStoreError("internal", "the write could not be kept on disk");
  auto waiter = std::make_shared<Waiter>();
  // Registered before the pump starts: a QCoro task runs at once up to its first suspension, so
  // the entry could be settled before the wait below begins.
  waiters_[seq].push_back(waiter);
  auto pump = _pump();
  (void)pump;
  WaitAwaiter wait{waiter};
  co_await wait;
}

void FirestoreClient::_resolve(std::uint64_t seq, std::optional<DocumentStoreError> error) {
  auto it = waiters_.find(seq);
  // Entries left from an earlier run have no writer waiting, so there is nobody to wake.
  if (it == waiters_.end()) return;
  auto list = std::move(it->second);
  waiters_.erase(it);
  // Writers are resumed through the event loop, so their code does not run inside _pump, between
  // two steps on the queue.
  for (auto& w : list) {
    w->done = true;
    w->error = error;
    if (w->handle)
      QMetaObject::invokeMethod(
          receiver_.get(), [h = w->handle] { h.resume(); }, Qt::QueuedConnection);
  }
}

// Can be called at any moment: _pump returns at once when one is already running or no database is
// open. Dropping the task does not stop it, as a QCoro coroutine runs on without its Task.
void FirestoreClient::resumeSending() {
  auto pump = _pump();
  (void)pump;
}

void FirestoreClient::_scheduleResend() {
  if (resendTimer_) return;
  ++resendFailures_;
  // The first failure waits 500 × 2 = 1000 ms, the second 2000, the third 4000, and from the
  // eighth on 128,000, each cut to kMaxResendDelay. A confirmed commit or an owner change sets the
  // count back to zero.
  const auto wait = std::min<std::chrono::milliseconds>(
      std::chrono::milliseconds(500) * (1 << std::min(resendFailures_, 8)), kMaxResendDelay);
  std::weak_ptr<bool> alive = alive_;
  resendTimer_ = timers_.singleShot(wait, [this, alive] {
    if (!alive.lock()) return;
    resendTimer_ = 0;
    resumeSending();
  });
}

// Sends the queue strictly in order: a batch that has to wait holds back those behind it, which
// may build on it. pumping_ keeps it to one run per owner, and each pass tests the conditions
// again because they can change during an await.
QCoro::Task<void> FirestoreClient::_pump() {
  if (pumping_ || !store_) co_return;
  pumping_ = true;
  const std::uint64_t gen = generation_;
  std::weak_ptr<bool> alive = alive_;
  for (;;) {
    if (gen != generation_ || !store_) break;
    if (held_.contains(owner_)) break;  // the account is being erased: nothing of it goes out
    // Only the owner's own account sends the owner's queue, and only with a usable token:
    // without one the queue waits for the same user's sign-in (onSignedInAgain).
    const auto user = session_.currentUser();
    // The session may move to another user before setOwner is called. Owner "u1" with "u2" signed
    // in stops here, and so does the empty owner with anybody signed in.
    if (owner_.isEmpty() ? user.has_value() : (!user || user->uid != owner_)) break;
    if (user && session_.needsSignIn()) break;
    const QString sendingOwner = owner_;
    // Only the head is read: the queue can be thousands of batches long.
    QStringList skipped;
    const std::optional<QueuedWrite> head = store_->head(&skipped);
    for (const QString& n : skipped) qWarning().noquote() << "Cloud documents:" << n;
    notes << skipped;
    if (!head) {
      // The queue is empty: the markers of confirmed batches are deleted on the server.
      const QStringList markers = store_->spentMarkers(kMarkersPerCommit);
      if (markers.isEmpty()) break;
      Json deletes = Json::array();
      for (const QString& m : markers) {
        DocumentWrite w;
        w.kind = DocumentWrite::Kind::remove;
        w.path = m;
        deletes.push_back(fv::encodeWrite(w, config_.documentsRoot()));
      }
      Json body{{"writes", deletes}};
      const QString target = QStringLiteral(":commit");
      ++sending_[sendingOwner];
      const HttpResponse r = co_await _call("POST", target, body, false);
      // The order matters: _sendEnded touches the client, so alive is tested first. The count is
      // lowered before the generation test, because the call has ended whoever the owner is now.
      if (!alive.lock()) co_return;
      _sendEnded(sendingOwner);
      if (gen != generation_) break;
      // A refusal forgets the markers as well; otherwise the same deletion would be tried whenever
      // the queue ran empty.
      const bool refused = !r.ok() && refusedForGood(errorFrom(r));
      if (r.ok() || refused) {
        if (refused) qWarning().noquote() << "Cloud documents: the server refused to delete spent write markers";
        store_->forgetMarkers(markers);
        continue;
      }
      _scheduleResend();
      break;
    }
    const QueuedWrite next = *head;

    // This also holds after a commit that failed in this run: a timeout can hide a success, so the
    // next pass asks for the marker before it sends again.
    if (next.inFlight && !next.markerPath.isEmpty()) {
      // It was being sent when the client stopped: did it land?
      const QString target = u'/' + next.markerPath;
      ++sending_[sendingOwner];
      const HttpResponse check = co_await _call("GET", target, Json(), true);
      if (!alive.lock()) co_return;
      _sendEnded(sendingOwner);
      if (gen != generation_) co_return;
      // The marker and the batch are one commit, so if one is there the other is too. A counter
      // raised by 5 from 10 already stands at 15, and sending again would make it 20.
      if (check.ok()) {
        store_->confirmed(next.seq);
        _resolve(next.seq, std::nullopt);
        continue;
      }
      // Only a 404 shows that the batch did not land. Another failure leaves the question open, so
      // it is asked again later.
      if (check.status != 404) {
        _scheduleResend();
        break;
      }
    }
    // Only a batch with a marker needs to be known as sent: the others are sent again as
    // they are (the same writes), so no synced write is spent on them.
    if (!next.markerPath.isEmpty()) store_->markInFlight(next.seq);
    Json writes = Json::array();
    for (const auto& w : next.writes) writes.push_back(fv::encodeWrite(w, config_.documentsRoot()));
    // Added to the same commit, so that the batch and its marker land together or not at all.
    if (!next.markerPath.isEmpty())
      writes.push_back(fv::encodeWrite(markerWrite(next.markerPath), config_.documentsRoot()));
    Json body{{"writes", writes}};
    const QString target = QStringLiteral(":commit");
    ++sending_[sendingOwner];
    const HttpResponse r = co_await _call("POST", target, body, false);
    if (!alive.lock()) co_return;
    _sendEnded(sendingOwner);
    // The loop is left without touching the entry, because store_ may already be another owner's
    // database, with sequence numbers of its own.
    if (gen != generation_) break;  // the owner changed: the entry stays in flight for its return
    if (r.ok()) {
      store_->confirmed(next.seq);
      resendFailures_ = 0;
      _resolve(next.seq, std::nullopt);
      continue;
    }
    const DocumentStoreError e = errorFrom(r);
    // No timer is set, since waiting does not bring a token; sending goes on when resumeSending is
    // next called.
    if (e.code() == "unauthenticated" && session_.needsSignIn()) {
      // Nothing went out: the write is kept until the same user signs in again.
      qDebug().noquote() << "Cloud documents: the queued writes wait for the user to sign in again";
      break;
    }
    if (refusedForGood(e)) {
      qWarning().noquote() << "Cloud documents: the server refused a queued write to" << next.writes.front().path
                           << "and it was dropped:" << e.code();
      // The entry leaves the queue before the handler and the writer hear of it, and the batches
      // behind it go on. next is a copy, so its path can still be read afterwards.
      store_->dropped(next.seq);
      if (onWriteRefused) onWriteRefused(next.writes.front().path, e);
      _resolve(next.seq, e);
      continue;
    }
    qDebug().noquote() << "Cloud documents: the queued writes wait:" << e.code();
    _scheduleResend();
    break;
  }
  // After an owner change the flag belongs to the newer pump; clearing it here would let another
  // one start beside that.
  if (alive.lock() && gen == generation_) pumping_ = false;
}

// ---- transactions ----

class RestTransaction final : public DocumentTransaction {
 public:
  // Handed to the body of runTransaction. Reads go to the server under the transaction's id and
  // neither use nor fill the cache. Writes are only collected, and runTransaction sends them in
  // the commit, so a body that fails has written nothing through it.
  RestTransaction(FirestoreClient& c, QByteArray id) : client(c), transaction(std::move(id)) {}
  QCoro::Task<std::optional<Json>> get(QString path) override {
    // Firestore asks for this order, and a read would not see the collected writes anyway.
    if (!writes.empty())
      throw DocumentStoreError("invalid-argument", "every read of a transaction comes before its writes");
    if (!DocumentStore::isDocumentPath(path))
      throw DocumentStoreError("invalid-argument", "not a document path: " + path);
    // Reads go through batchGet: a plain get with a transaction never answers on the emulator.
    Json body{{"documents", Json::array({fv::fullName(client.config_.documentsRoot(), path).toStdString()})},
              {"transaction", transaction.toStdString()}};
    const QString target = QStringLiteral(":batchGet");
    const HttpResponse r = co_await client._call("POST", target, body, false);
    // An "aborted" thrown here passes through the body to runTransaction, which may start over; a
    // body that swallows it prevents that.
    if (!r.ok()) throw FirestoreClient::errorFrom(r);
    const Json answer = parseBody(r.body);
    if (!answer.is_array()) throw DocumentStoreError("data-loss", "the answer is not a JSON list");
    for (const auto& item : answer) {
      if (item.is_object() && item.contains("found")) {
        StoredDocument doc = fv::decodeDocument(item["found"], client.config_.documentsRoot());
        if (doc.path != path) throw DocumentStoreError("data-loss", "the answer holds another document");
        Json data = doc.data;
        co_return data;
      }
    }
    // A list without a found document means that the document does not exist.
    co_return std::nullopt;
  }
  QCoro::Task<std::vector<StoredDocument>> query(Query q) override {
    if (!writes.empty())
      throw DocumentStoreError("invalid-argument", "every read of a transaction comes before its writes");
    if (!DocumentStore::isCollectionPath(q.collectionPath))
      throw DocumentStoreError("invalid-argument", "not a collection path: " + q.collectionPath);
    Json body{{"structuredQuery", FirestoreClient::encodeQuery(q, client.config_.documentsRoot())},
              {"transaction", transaction.toStdString()}};
    const QString parent = q.collectionPath.section(u'/', 0, -2);
    const QString target = (parent.isEmpty() ? QString() : u'/' + parent) + QStringLiteral(":runQuery");
    const HttpResponse r = co_await client._call("POST", target, body, false);
    if (!r.ok()) throw FirestoreClient::errorFrom(r);
    std::vector<StoredDocument> docs =
        FirestoreClient::decodeQueryAnswer(r.body, client.config_.documentsRoot(), q.collectionPath);
    co_return docs;
  }
  void set(QString path, Json data, bool merge) override {
    writes.push_back({DocumentWrite::Kind::set, std::move(path), std::move(data), merge});
  }
  void update(QString path, Json data) override {
    writes.push_back({DocumentWrite::Kind::update, std::move(path), std::move(data), false});
  }
  void remove(QString path) override {
    writes.push_back({DocumentWrite::Kind::remove, std::move(path), Json::object(), false});
  }

  FirestoreClient& client;
  QByteArray transaction;
  std::vector<DocumentWrite> writes;
};

// Begins a transaction, runs the body, then commits, or rolls back if the body failed. The body
// may run up to maxAttempts times, each time on a new RestTransaction, so it must not have effects
// that cannot be repeated.
QCoro::Task<void> FirestoreClient::runTransaction(std::function<QCoro::Task<void>(DocumentTransaction&)> body,
                                                  int maxAttempts) {
  QByteArray previous;
  for (int attempt = 1;; ++attempt) {
    Json options = Json{{"readWrite", Json::object()}};
    // Tells the server which aborted transaction this one retries.
    if (!previous.isEmpty()) options["readWrite"]["retryTransaction"] = previous.toStdString();
    Json beginBody{{"options", options}};
    const QString beginTarget = QStringLiteral(":beginTransaction");
    const HttpResponse begun = co_await _call("POST", beginTarget, beginBody, false);
    if (!begun.ok()) throw errorFrom(begun);
    const Json b = parseBody(begun.body);
    if (!b.is_object() || !b.contains("transaction") || !b["transaction"].is_string())
      throw DocumentStoreError("data-loss", "no transaction in the answer");
    RestTransaction t(*this, QByteArray::fromStdString(b["transaction"].get<std::string>()));
    std::exception_ptr failed;
    try {
      co_await body(t);
    } catch (...) {
      // C++ allows no co_await inside a catch handler, so the exception is kept and the rollback
      // is sent after the block.
      failed = std::current_exception();
    }
    if (failed) {
      // Always ended: a transaction left open blocks other writers of its documents.
      Json rollback{{"transaction", t.transaction.toStdString()}};
      const QString rollbackTarget = QStringLiteral(":rollback");
      // The rollback's own result is ignored: the caller needs the error that led to it.
      const HttpResponse rolled = co_await _call("POST", rollbackTarget, rollback, false);
      (void)rolled;
      bool retry = false;
      try {
        std::rethrow_exception(failed);
      } catch (const DocumentStoreError& e) {
        // With maxAttempts 5, "aborted" in rounds 1 to 4 starts over and in round 5 is thrown. An
        // exception of another type is not caught here and goes straight to the caller.
        retry = e.code() == "aborted" && attempt < maxAttempts;
        if (!retry) throw;
      }
      previous = t.transaction;
      continue;
    }
    Json writes = Json::array();
    try {
      for (const auto& w : t.writes) writes.push_back(fv::encodeWrite(w, config_.documentsRoot()));
    } catch (...) {
      failed = std::current_exception();
    }
    // A write that cannot be encoded is not tried again: the transaction is closed and the error
    // goes to the caller.
    if (failed) {
      Json rollback{{"transaction", t.transaction.toStdString()}};
      const QString rollbackTarget = QStringLiteral(":rollback");
      const HttpResponse rolled = co_await _call("POST", rollbackTarget, rollback, false);
      (void)rolled;
      std::rethrow_exception(failed);
    }
    Json commitBody{{"writes", writes}, {"transaction", t.transaction.toStdString()}};
    const QString commitTarget = QStringLiteral(":commit");
    const HttpResponse done = co_await _call("POST", commitTarget, commitBody, false);
    if (done.ok()) {
      // The cache follows what the transaction wrote.
      if (store_)
        for (const auto& w : t.writes) {
          auto before = store_->document(w.path);
          // The commit's answer is not read, so the result is worked out here from the cached
          // document and the local clock, and the update time stays empty. No result means that
          // the document is now missing.
          auto after = LocalStore::applyLocally(
              w, before && before->exists ? std::optional(before->data) : std::nullopt, clock_.now());
          std::optional<StoredDocument> written;
          if (after) written = makeDoc(w.path, *after, QString());
          store_->putFromServer(w.path, written);
        }
      co_return;
    }
    const DocumentStoreError e = errorFrom(done);
    // The same limit as for the body: only "aborted" is tried again, and the last round throws it.
    if (e.code() != "aborted" || attempt >= maxAttempts) throw e;
    previous = t.transaction;
  }
}

// ---- listeners ----

ListenerId FirestoreClient::listenDocument(QString path, QObject* context, DocumentListener onSnapshot,
                                           ErrorListener onError) {
  auto l = std::make_shared<Listener>();
  l->path = path;
  l->context = context;
  l->hasContext = context != nullptr;
  l->onDoc = std::move(onSnapshot);
  l->onError = std::move(onError);
  l->generation = generation_;
  const ListenerId id = ++nextListener_;
  listeners_[id] = l;
  if (!isDocumentPath(path)) {
    const DocumentStoreError e("invalid-argument", "not a document path: " + path);
    listeners_.erase(id);
    if (l->onError) l->onError(e);
    return 0;
  }
  if (context) {
    std::weak_ptr<bool> alive = alive_;
    // receiver_ is the connection's context object, so Qt removes the connection when the client
    // goes.
    QObject::connect(context, &QObject::destroyed, receiver_.get(), [this, id, alive] {
      if (alive.lock()) stopListening(id);
    });
  }
  // The first snapshot comes from the cache when it holds the document.
  if (store_) {
    if (auto c = store_->document(path)) {
      l->fromCacheSent = true;
      // Runs inside this call, before the caller has the id, so the callback must not depend on
      // it.
      l->onDoc(DocumentSnapshot{path, c->exists ? std::optional(c->data) : std::nullopt, {true, c->pending}});
    }
  }
  _poll(id);
  return id;
}

ListenerId FirestoreClient::listenQuery(Query query, QObject* context, QueryListener onSnapshot,
                                        ErrorListener onError) {
  auto l = std::make_shared<Listener>();
  l->isQuery = true;
  l->query = std::move(query);
  l->context = context;
  l->hasContext = context != nullptr;
  l->onQuery = std::move(onSnapshot);
  l->onError = std::move(onError);
  l->generation = generation_;
  const ListenerId id = ++nextListener_;
  if (!isCollectionPath(l->query.collectionPath)) {
    if (l->onError)
      l->onError(DocumentStoreError("invalid-argument", "not a collection path: " + l->query.collectionPath));
    return 0;
  }
  listeners_[id] = l;
  if (context) {
    std::weak_ptr<bool> alive = alive_;
    QObject::connect(context, &QObject::destroyed, receiver_.get(), [this, id, alive] {
      if (alive.lock()) stopListening(id);
    });
  }
  if (store_) {
    auto cached = document_query::run(l->query, store_->collection(l->query.collectionPath));
    // An empty result is not sent: it may only mean that nothing is cached yet, and would show as
    // an empty collection.
    if (!cached.empty()) {
      l->fromCacheSent = true;
      l->lastDocs = cached;
      QuerySnapshot s{cached, document_query::changes({}, cached), {true, false}};
      l->onQuery(s);
    }
  }
  _poll(id);
  return id;
}

// A call on its way is not cancelled: _pollOnce finds the id gone and drops the answer. Unknown
// ids are ignored, so stopping twice does nothing.
void FirestoreClient::stopListening(ListenerId id) {
  auto it = listeners_.find(id);
  if (it == listeners_.end()) return;
  if (it->second->timer) timers_.cancel(it->second->timer);
  listeners_.erase(it);
}

void FirestoreClient::_schedulePoll(ListenerId id) {
  auto it = listeners_.find(id);
  if (it == listeners_.end()) return;
  // The pace is chosen when the timer is set, so a change of visibility counts from the next
  // round. windowShown, when given, replaces the application state.
  const bool shown = windowShown ? windowShown() : QGuiApplication::applicationState() == Qt::ApplicationActive;
  std::weak_ptr<bool> alive = alive_;
  it->second->timer = timers_.singleShot(shown ? kPollShown : kPollHidden, [this, id, alive] {
    if (!alive.lock()) return;
    auto l = listeners_.find(id);
    if (l == listeners_.end()) return;
    l->second->timer = 0;
    _poll(id);
  });
}

void FirestoreClient::_poll(ListenerId id) {
  auto it = listeners_.find(id);
  if (it == listeners_.end() || it->second->polling) return;
  auto task = _pollOnce(id, generation_);
  (void)task;
}

QCoro::Task<void> FirestoreClient::_pollOnce(ListenerId id, std::uint64_t gen) {
  // This copy keeps the listener's state alive across the await, and while its own callback stops
  // it.
  std::shared_ptr<Listener> l = listeners_.count(id) ? listeners_[id] : nullptr;
  if (!l) co_return;
  if (l->hasContext && !l->context) {
    stopListening(id);
    co_return;
  }
  l->polling = true;
  std::weak_ptr<bool> alive = alive_;
  std::optional<DocumentStoreError> failure;
  if (!l->isQuery) {
    const QString path = l->path;
    const QString target = u'/' + path;
    const HttpResponse r = co_await _call("GET", target, Json(), true);
    if (!alive.lock()) co_return;
    l->polling = false;
    // Stopped meanwhile, or the owner changed while the answer was on its way.
    if (!listeners_.count(id) || gen != generation_ || l->generation != gen) {
      // After an owner change the listener is still wanted; the answer is dropped and the next
      // round asks for the new owner.
      if (listeners_.count(id)) _schedulePoll(id);
      co_return;
    }
    std::optional<StoredDocument> doc;
    // Nobody awaits this task, so an exception would be lost and the polling would end silently.
    // Errors are kept in failure and handled at the end.
    try {
      if (r.status == 404) {
        doc.reset();
      } else if (r.ok()) {
        doc = fv::decodeDocument(parseBody(r.body), config_.documentsRoot());
      } else {
        failure = errorFrom(r);
      }
    } catch (const DocumentStoreError& e) {
      failure = e;
    }
    if (!failure) {
      if (store_) store_->putFromServer(path, doc);
      auto cached = store_ ? store_->document(path) : std::nullopt;
      const bool pending = cached && cached->pending;
      // A queued write wins over the server's answer, so the receiver does not see its own change
      // undone while it waits to be sent.
      std::optional<Json> data = pending ? (cached->exists ? std::optional(cached->data) : std::nullopt)
                                         : (doc ? std::optional(doc->data) : std::nullopt);
      // True for the first server answer, for one after a cached snapshot, and when presence, data
      // or update time differ. The same document fetched again with the same update time sends
      // nothing.
      const bool changed =
          !l->sent || l->fromCacheSent != false || (l->lastDoc.has_value() != data.has_value()) ||
          (l->lastDoc && data && (l->lastDoc->data != *data || (doc && l->lastDoc->updateTime != doc->updateTime)));
      if (changed) {
        l->sent = true;
        l->fromCacheSent = false;
        l->lastDoc.reset();
        if (data) l->lastDoc = makeDoc(path, *data, doc ? doc->updateTime : QString());
        l->onDoc(makeDocSnapshot(path, data, false, pending));
      }
    }
  } else {
    const Query q = l->query;
    Json body{{"structuredQuery", encodeQuery(q, config_.documentsRoot())}};
    const QString parent = q.collectionPath.section(u'/', 0, -2);
    const QString target = (parent.isEmpty() ? QString() : u'/' + parent) + QStringLiteral(":runQuery");
    const HttpResponse r = co_await _call("POST", target, body, true);
    if (!alive.lock()) co_return;
    l->polling = false;
    if (!listeners_.count(id) || gen != generation_ || l->generation != gen) {
      if (listeners_.count(id)) _schedulePoll(id);
      co_return;
    }
    std::vector<StoredDocument> docs;
    try {
      if (r.ok()) docs = decodeQueryAnswer(r.body, config_.documentsRoot(), q.collectionPath);
      else failure = errorFrom(r);
    } catch (const DocumentStoreError& e) {
      failure = e;
    }
    if (!failure) {
      if (store_)
        for (const auto& d : docs) store_->putFromServer(d.path, d);
      auto changes = document_query::changes(l->lastDocs, docs);
      // The changes alone would not do: an empty collection has none, yet its first answer must be
      // reported.
      if (!l->sent || l->fromCacheSent || !changes.empty()) {
        l->sent = true;
        l->fromCacheSent = false;
        l->lastDocs = docs;
        l->onQuery(makeQuerySnapshot(docs, std::move(changes), false));
      }
    }
  }
  // The snapshot callback may have stopped the listener, which must not be scheduled again.
  if (!listeners_.count(id)) co_return;
  if (failure) {
    // Offline: the listener waits; anything else ends it.
    if (failure->code() != "unavailable" && failure->code() != "deadline-exceeded" &&
        failure->code() != "resource-exhausted") {
      auto onError = l->onError;
      // Removed before the handler runs, so the handler can start a new listener at once. A 403
      // without a readable body, "permission-denied", ends here, while a 429,
      // "resource-exhausted", goes on polling.
      stopListening(id);
      if (onError) onError(*failure);
      co_return;
    }
  }
  _schedulePoll(id);
}
