/*
 * Holds documents as JSON in a map by full path and runs reads, writes, queries, transactions and
 * listeners against it. A store call is logged and perhaps failed by _check, then waits on a hold
 * if its kind has one, and only then reads or changes docs_. Writes go through _apply, which
 * resolves transforms and stamps a version from one shared counter; _notify then brings the
 * listeners up to date. A transaction compares the versions it saw with the current ones before it
 * commits its batch.
 */
#include "fakes/memory_document_store.h"

#include "core/platform/document_query_eval.h"
#include "core/platform/plugin_registry.h"
#include "core/utils/json.h"

#include <stdexcept>

namespace {

// Turns transforms into plain values. `before` is the old value at the same place, or null when
// there is none to build on: {"$increment": 2} over 5 gives 7, over nothing or over a text gives
// 2.
Json _resolve(const Json& value, const Json* before, const QString& serverTime) {
  if (DocumentStore::isServerTimestamp(value)) return Json{{"$timestamp", serverTime.toStdString()}};
  if (value.is_object() && value.size() == 1) {
    const std::string key = value.begin().key();
    const Json& arg = value.begin().value();
    if (key == "$increment") {
      // Two integers are added as integers, so a counter stays one; any other pair of numbers
      // gives a double, as 5 and 0.5 give 5.5.
      if (before && before->is_number_integer() && arg.is_number_integer())
        return before->get<long long>() + arg.get<long long>();
      if (before && before->is_number()) return before->get<double>() + arg.get<double>();
      return arg;
    }
    if (key == "$arrayUnion" || key == "$arrayRemove") {
      // An old value that is not an array counts as an empty one.
      Json out = before && before->is_array() ? *before : Json::array();
      for (const auto& item : arg) {
        if (key == "$arrayUnion") {
          // Checked against the result so far, so an item repeated in the argument is added once:
          // [1,2] with [2,3,3] becomes [1,2,3].
          if (!document_query::contains(out, item)) out.push_back(item);
        } else {
          Json kept = Json::array();
          for (const auto& x : out)
            if (!document_query::equal(x, item)) kept.push_back(x);
          out = kept;
        }
      }
      return out;
    }
  }
  if (value.is_object()) {
    Json out = Json::object();
    for (auto it = value.begin(); it != value.end(); ++it) {
      // Each field is paired with its own old value, so a transform nested in a map works on the
      // right number or array.
      const Json* b = before && before->is_object() && before->contains(it.key()) ? &(*before)[it.key()] : nullptr;
      out[it.key()] = _resolve(it.value(), b, serverTime);
    }
    return out;
  }
  return value;
}

StoredDocument _stored(const QString& path, const Json& data) {
  return StoredDocument{path.section(u'/', -1), data, path, {}};
}

}  // namespace

// The transaction of the memory store: reads note the version they saw.
class MemoryTransaction final : public DocumentTransaction {
 public:
  explicit MemoryTransaction(MemoryDocumentStore& s) : store(s) {}
  QCoro::Task<std::optional<Json>> get(QString path) override {
    store._check("get", path);
    // 0 stands for "no version yet". Real versions start at 1, so a document created after this
    // read shows up as a conflict.
    seen[path] = store.versions_.count(path) ? store.versions_[path] : 0;
    co_return store.doc(path);
  }
  QCoro::Task<std::vector<StoredDocument>> query(Query q) override {
    store._check("runQuery", q.collectionPath);
    auto docs = document_query::run(q, store.documentsOf(q.collectionPath));
    // Only the documents answered are noted; one that begins to match later does not count as a
    // conflict.
    for (const auto& d : docs) seen[d.path] = store.versions_[d.path];
    co_return docs;
  }
  // Writes only gather in the batch, so get and query within the same body still see the store
  // without them.
  void set(QString path, Json data, bool merge) override { batch.set(path, data, merge); }
  void update(QString path, Json data) override { batch.update(path, data); }
  void remove(QString path) override { batch.remove(path); }

  MemoryDocumentStore& store;
  std::map<QString, long long> seen;
  WriteBatch batch;
};

void MemoryDocumentStore::_check(const QString& op, const QString& path) {
  // Logged before anything can throw, so failed calls are in the list too.
  calls << op + " " + path;
  const bool write = op == "set" || op == "update" || op == "add";
  std::optional<QString> code;
  if (write) {
    // Failed writes count as well, which keeps the rhythm: 2 and 4 fail, 3 passes. Deletes and
    // commits are not counted.
    ++writes;
    if (failEverySecondWrite && writes % 2 == 0) code = failEverySecondWrite;
  }
  // Not asked when the every-second rule has already failed the call.
  if (!code && failWhen) code = failWhen(op, path);
  if (!code) return;
  if (throwNonStoreError) throw std::logic_error(("not a store error: " + *code).toStdString());
  throw DocumentStoreError(*code, op + " " + path + " failed");
}

std::optional<Json> MemoryDocumentStore::doc(const QString& path) const {
  auto it = docs_.find(path);
  if (it == docs_.end()) return std::nullopt;
  return it->second;
}

void MemoryDocumentStore::put(const QString& path, Json data) {
  // Bypasses _check and the transforms: the data is stored as given and neither `calls` nor
  // `writes` changes. The new version still makes a transaction that read this path conflict.
  docs_[path] = std::move(data);
  versions_[path] = ++version_;
  _notify();
}

std::vector<StoredDocument> MemoryDocumentStore::documentsOf(const QString& collectionPath) const {
  std::vector<StoredDocument> out;
  const QString prefix = collectionPath + "/";
  for (const auto& [path, data] : docs_) {
    if (!path.startsWith(prefix)) continue;
    const QString rest = path.mid(prefix.size());
    // Keeps direct children only: for "a", "a/b" stays and "a/b/c/d" is skipped.
    if (rest.contains('/')) continue;
    out.push_back(_stored(path, data));
  }
  return out;
}

void MemoryDocumentStore::_apply(const DocumentWrite& w) {
  if (!isDocumentPath(w.path)) throw DocumentStoreError("invalid-argument", "not a document path: " + w.path);
  auto it = docs_.find(w.path);
  switch (w.kind) {
    case DocumentWrite::Kind::remove: docs_.erase(w.path); break;
    case DocumentWrite::Kind::update:
      // An update needs an existing document; past this check it shares the merge path of set.
      if (it == docs_.end()) throw DocumentStoreError("not-found", "no document " + w.path);
      [[fallthrough]];
    case DocumentWrite::Kind::set: {
      const bool mergeInto =
          (w.merge || w.kind == DocumentWrite::Kind::update) && it != docs_.end() && it->second.is_object();
      // Without a merge the transforms get no old value, so a plain set of {"$increment": 2} over
      // 5 stores 2.
      Json resolved = _resolve(w.data, mergeInto ? &it->second : nullptr, serverTime);
      if (mergeInto) {
        // Replaces whole top-level fields: updating {"a":{"x":1,"y":2}} with {"a":{"x":3}} leaves
        // {"a":{"x":3}}.
        for (auto f = resolved.begin(); f != resolved.end(); ++f) it->second[f.key()] = f.value();
      } else {
        docs_[w.path] = std::move(resolved);
      }
    }
  }
  // A removal gets a new version too, so a transaction that read the document notices it even if
  // it has been created again since.
  versions_[w.path] = ++version_;
}

QCoro::Task<std::optional<Json>> MemoryDocumentStore::getDocument(QString path) {
  _check("get", path);
  // The local copy keeps the hold alive during the wait, even if the test resets the member. The
  // document is looked up afterwards, so the answer is its state at that time.
  if (auto hold = holdReads) co_await *hold;
  co_return doc(path);
}

QCoro::Task<void> MemoryDocumentStore::setDocument(QString path, Json data, bool merge) {
  _check("set", path);
  // The call is already logged, and any failure already thrown, before the wait begins.
  if (auto hold = holdWrites) co_await *hold;
  _apply({DocumentWrite::Kind::set, path, std::move(data), merge});
  _notify();
  co_return;
}

QCoro::Task<void> MemoryDocumentStore::updateDocument(QString path, Json data) {
  _check("update", path);
  if (auto hold = holdWrites) co_await *hold;
  _apply({DocumentWrite::Kind::update, path, std::move(data), false});
  _notify();
  co_return;
}

QCoro::Task<void> MemoryDocumentStore::deleteDocument(QString path) {
  _check("delete", path);
  _apply({DocumentWrite::Kind::remove, path, Json::object(), false});
  _notify();
  co_return;
}

QCoro::Task<std::vector<StoredDocument>> MemoryDocumentStore::queryCollection(QString collectionPath) {
  _check("query", collectionPath);
  if (auto hold = holdQueries) co_await *hold;
  co_return documentsOf(collectionPath);
}

QCoro::Task<QString> MemoryDocumentStore::addDocument(QString collectionPath, Json data) {
  _check("add", collectionPath);
  if (auto hold = holdWrites) co_await *hold;
  // The padding gives "doc0001", "doc0002" and so on, so ids sort in the order of creation up to
  // 9999.
  const QString id = QStringLiteral("doc%1").arg(++added_, 4, 10, QChar('0'));
  _apply({DocumentWrite::Kind::set, collectionPath + "/" + id, std::move(data), false});
  _notify();
  co_return id;
}

QCoro::Task<std::vector<StoredDocument>> MemoryDocumentStore::runQuery(Query query) {
  _check("runQuery", query.collectionPath);
  if (auto hold = holdRunQueries) co_await *hold;
  co_return document_query::run(query, documentsOf(query.collectionPath));
}

QCoro::Task<std::vector<std::optional<StoredDocument>>> MemoryDocumentStore::batchGet(std::vector<QString> paths) {
  // The whole batch is one call, known to failWhen by its first path only.
  _check("batchGet", paths.empty() ? QString() : paths.front());
  std::vector<std::optional<StoredDocument>> out;
  for (const auto& p : paths) {
    auto d = doc(p);
    out.push_back(d ? std::optional(_stored(p, *d)) : std::nullopt);
  }
  co_return out;
}

QCoro::Task<void> MemoryDocumentStore::commit(WriteBatch batch) {
  _check("commit", batch.writes.empty() ? QString() : batch.writes.front().path);
  if (auto hold = holdWrites) co_await *hold;
  // All or nothing: apply on a copy first.
  auto docs = docs_;
  // The copies are taken after the wait, so a rollback cannot undo writes that were applied while
  // this commit was held.
  auto versions = versions_;
  const auto version = version_;
  try {
    for (const auto& w : batch.writes) _apply(w);
  } catch (...) {
    docs_ = std::move(docs);
    versions_ = std::move(versions);
    version_ = version;
    throw;
  }
  // Listeners hear of the batch once, after its last write, and never see it half applied.
  _notify();
  co_return;
}

QCoro::Task<void> MemoryDocumentStore::runTransaction(std::function<QCoro::Task<void>(DocumentTransaction&)> body,
                                                      int maxAttempts) {
  for (int attempt = 1;; ++attempt) {
    // Each attempt is logged with its number in place of a path, as "transaction 1", so failWhen
    // can fail a chosen attempt.
    _check("transaction", QString::number(attempt));
    // A new object per attempt: versions and writes of a conflicting attempt must not leak into
    // the next.
    MemoryTransaction t(*this);
    co_await body(t);
    // Runs before the versions are compared, so a write made here to a document the body read
    // forces a retry.
    if (beforeTransactionCommit) beforeTransactionCommit(attempt);
    bool conflict = false;
    for (const auto& [path, v] : t.seen) {
      const long long now = versions_.count(path) ? versions_[path] : 0;
      if (now != v) conflict = true;
    }
    if (!conflict) {
      co_await commit(std::move(t.batch));
      co_return;
    }
    // With maxAttempts 5 the body runs at most five times; the fifth conflict throws.
    if (attempt >= maxAttempts) throw DocumentStoreError("aborted", "the transaction kept conflicting");
  }
}

void MemoryDocumentStore::_deliver(Listener& l) {
  if (l.isQuery) {
    auto docs = document_query::run(l.query, documentsOf(l.query.collectionPath));
    // After the first snapshot, an unchanged result is not sent again.
    if (l.sent && docs == l.last) return;
    QuerySnapshot s{docs, document_query::changes(l.last, docs), {}};
    l.last = std::move(docs);
    // The state is stored before the callback: a callback that writes comes back here through
    // _notify and must find this snapshot marked as sent.
    l.sent = true;
    l.onQuery(s);
  } else {
    auto d = doc(l.path);
    if (l.sent && d == l.lastDoc) return;
    l.lastDoc = d;
    l.sent = true;
    l.onDoc(DocumentSnapshot{l.path, d, {}});
  }
}

void MemoryDocumentStore::_notify() {
  // The ids are copied and looked up again one by one, because a callback may add or stop
  // listeners while the loop runs.
  std::vector<ListenerId> ids;
  for (const auto& [id, l] : listeners_) ids.push_back(id);
  for (ListenerId id : ids) {
    auto it = listeners_.find(id);
    if (it == listeners_.end()) continue;
    // A QPointer is null both for a destroyed context and for none given; hasContext tells them
    // apart, so listeners without a context stay.
    if (it->second.hasContext && !it->second.context) {
      listeners_.erase(it);
      continue;
    }
    _deliver(it->second);
  }
}

ListenerId MemoryDocumentStore::listenDocument(QString path, QObject* context, DocumentListener onSnapshot,
                                               ErrorListener onError) {
  // Only store errors go to onError; the std::logic_error of throwNonStoreError reaches the
  // caller. Ids start at 1, so 0 means that nothing was registered.
  try {
    _check("listen", path);
  } catch (const DocumentStoreError& e) {
    if (onError) onError(e);
    return 0;
  }
  const ListenerId id = ++nextListener_;
  Listener l;
  l.path = path;
  l.context = context;
  l.hasContext = context != nullptr;
  l.onDoc = std::move(onSnapshot);
  listeners_[id] = std::move(l);
  if (context)
    QObject::connect(context, &QObject::destroyed, [this, id, alive = std::weak_ptr<bool>(alive_)] {
      // The context may outlive the store; the weak pointer then keeps this from touching a store
      // that is gone.
      if (alive.lock()) listeners_.erase(id);
    });
  // The first snapshot arrives before the caller has the id, and also when the document is
  // missing.
  _deliver(listeners_[id]);
  return id;
}

ListenerId MemoryDocumentStore::listenQuery(Query query, QObject* context, QueryListener onSnapshot,
                                            ErrorListener onError) {
  try {
    _check("listen", query.collectionPath);
  } catch (const DocumentStoreError& e) {
    if (onError) onError(e);
    return 0;
  }
  const ListenerId id = ++nextListener_;
  Listener l;
  l.isQuery = true;
  l.query = std::move(query);
  l.context = context;
  l.hasContext = context != nullptr;
  l.onQuery = std::move(onSnapshot);
  listeners_[id] = std::move(l);
  if (context)
    QObject::connect(context, &QObject::destroyed, [this, id, alive = std::weak_ptr<bool>(alive_)] {
      if (alive.lock()) listeners_.erase(id);
    });
  // As with a document, the first snapshot is sent at once, even when the query finds nothing.
  _deliver(listeners_[id]);
  return id;
}

// An id that is unknown, already stopped or 0 does nothing.
void MemoryDocumentStore::stopListening(ListenerId id) { listeners_.erase(id); }

std::shared_ptr<MemoryDocumentStore> MemoryDocumentStore::install() {
  auto store = std::make_shared<MemoryDocumentStore>();
  PluginRegistry::instance().add<DocumentStore>("cloud_firestore", store);
  return store;
}
