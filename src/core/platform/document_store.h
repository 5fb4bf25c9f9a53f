#pragma once

#include "core/utils/json.h"

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

// A failure of the cloud document store. `code` is the store's own error code:
// "permission-denied", "unavailable", "not-found", "already-exists", "aborted",
// "unauthenticated", "deadline-exceeded", "invalid-argument", "failed-precondition",
// "resource-exhausted", "data-loss", "cancelled", "internal" and so on.
class DocumentStoreError : public std::runtime_error {
 public:
  DocumentStoreError(QString code, const QString& message)
      : std::runtime_error((code + ": " + message).toStdString()), code_(std::move(code)) {}
  const QString& code() const { return code_; }

 private:
  QString code_;
};

// Field values are plain JSON: text, booleans, null, lists, maps, 64-bit integers and
// doubles. The store's other types are one-member maps with a reserved key:
//   {"$timestamp": "2026-03-01T14:05:09.123Z"}   a point in time (UTC, RFC 3339)
//   {"$bytes": "<standard Base64>"}               bytes
//   {"$reference": "users/u1"}                     a document path
//   {"$geoPoint": [latitude, longitude]}
// and, in writes only, the transforms the server applies:
//   {"$serverTimestamp": true}, {"$increment": n}, {"$arrayUnion": [...]}, {"$arrayRemove": [...]}
struct StoredDocument {
  QString id;  // the last path segment
  Json data = Json::object();
  QString path{};        // "users/u1/mud_pumps/p1"; empty where the caller knows it
  QString updateTime{};  // the server's RFC 3339 update time; empty when not known
  bool operator==(const StoredDocument&) const = default;
};

// Where a snapshot came from.
struct SnapshotMetadata {
  bool fromCache = false;         // the local cache answered, the server was not asked (yet)
  bool hasPendingWrites = false;  // holds local writes the server has not confirmed
  bool operator==(const SnapshotMetadata&) const = default;
};

struct QueryFilter {
  enum class Op {
    equal,
    notEqual,
    less,
    lessOrEqual,
    greater,
    greaterOrEqual,
    arrayContains,
    arrayContainsAny,
    in,
    notIn
  };
  QString field;  // dotted path; "__name__" is the document id
  Op op = Op::equal;
  Json value;
  bool operator==(const QueryFilter&) const = default;
};

struct QueryOrder {
  QString field;
  bool descending = false;
  bool operator==(const QueryOrder&) const = default;
};

// The documents of one collection that pass every filter, in order, from a cursor.
struct Query {
  QString collectionPath;  // "users/u1/mud_pumps"
  std::vector<QueryFilter> filters{};
  std::vector<QueryOrder> orderBy{};
  std::optional<int> limit{};
  // Cursor: the order-by values of a document (one per orderBy field, in order);
  // startAfter skips that document, startAt includes it.
  std::vector<Json> startAfter{};
  std::vector<Json> startAt{};

  Query& where(QString field, QueryFilter::Op op, Json value) {
    filters.push_back({std::move(field), op, std::move(value)});
    return *this;
  }
  Query& order(QString field, bool descending = false) {
    orderBy.push_back({std::move(field), descending});
    return *this;
  }
  bool operator==(const Query&) const = default;
};

// One write of a batch or a transaction.
struct DocumentWrite {
  enum class Kind { set, update, remove };
  Kind kind = Kind::set;
  QString path;
  Json data = Json::object();
  bool merge = false;  // set only: fields not named stay
  bool operator==(const DocumentWrite&) const = default;
};

// Writes applied together: all of them or none.
struct WriteBatch {
  std::vector<DocumentWrite> writes;
  WriteBatch& set(QString path, Json data, bool merge = false) {
    writes.push_back({DocumentWrite::Kind::set, std::move(path), std::move(data), merge});
    return *this;
  }
  WriteBatch& update(QString path, Json data) {
    writes.push_back({DocumentWrite::Kind::update, std::move(path), std::move(data), false});
    return *this;
  }
  WriteBatch& remove(QString path) {
    writes.push_back({DocumentWrite::Kind::remove, std::move(path), Json::object(), false});
    return *this;
  }
};

// Reads and writes of one transaction: every read comes before the first write, the
// writes are sent together when the body returns.
class DocumentTransaction {
 public:
  virtual ~DocumentTransaction() = default;
  virtual QCoro::Task<std::optional<Json>> get(QString path) = 0;
  virtual QCoro::Task<std::vector<StoredDocument>> query(Query query) = 0;
  virtual void set(QString path, Json data, bool merge = false) = 0;
  virtual void update(QString path, Json data) = 0;
  virtual void remove(QString path) = 0;
};

struct DocumentSnapshot {
  QString path;
  std::optional<Json> data;  // none: the document does not exist
  SnapshotMetadata metadata;
};

struct DocumentChange {
  enum class Type { added, modified, removed };
  Type type = Type::added;
  StoredDocument document;  // for removed: the last data known
};

struct QuerySnapshot {
  std::vector<StoredDocument> documents;
  std::vector<DocumentChange> changes;  // against the listener's previous snapshot
  SnapshotMetadata metadata;
};

using ListenerId = std::uint64_t;

// The cloud document store as the app sees it. Paths are slash-separated:
// "users/<uid>" is a document, "users/<uid>/mud_pumps" a collection; an empty
// segment, "." or ".." is refused with "invalid-argument". Every operation fails with
// DocumentStoreError. A write's task completes when the server confirmed it; while
// offline it stays pending, the write already kept and visible to reads. The cloud
// client of the runner implements it, tests use MemoryDocumentStore. Registered in
// PluginRegistry. Runs on the UI thread.
class DocumentStore {
 public:
  virtual ~DocumentStore() = default;

  // The document's data, or none when it does not exist.
  virtual QCoro::Task<std::optional<Json>> getDocument(QString path) = 0;
  // Writes a document; with `merge` the fields not named in `data` stay.
  virtual QCoro::Task<void> setDocument(QString path, Json data, bool merge) = 0;
  // Changes the named fields of an existing document; fails with "not-found" otherwise.
  virtual QCoro::Task<void> updateDocument(QString path, Json data) = 0;
  // Deleting a document that does not exist succeeds.
  virtual QCoro::Task<void> deleteDocument(QString path) = 0;
  // Every document of a collection, in the store's order.
  virtual QCoro::Task<std::vector<StoredDocument>> queryCollection(QString collectionPath) = 0;
  // Adds a document with a generated identifier and answers that identifier.
  virtual QCoro::Task<QString> addDocument(QString collectionPath, Json data) = 0;

  virtual QCoro::Task<std::vector<StoredDocument>> runQuery(Query query) = 0;
  // How many documents the query selects (its limit applies). The cloud client has the
  // server count them without sending them; this default reads them and counts.
  // (Defined here: the runner's cloud client uses this header alone.)
  virtual QCoro::Task<long long> countQuery(Query query) {
    const std::vector<StoredDocument> docs = co_await runQuery(std::move(query));
    co_return static_cast<long long>(docs.size());
  }
  // The documents in the order asked; none for each that does not exist.
  virtual QCoro::Task<std::vector<std::optional<StoredDocument>>> batchGet(std::vector<QString> paths) = 0;
  virtual QCoro::Task<void> commit(WriteBatch batch) = 0;
  // Runs `body` in a transaction and commits its writes; when another writer got in
  // first, runs it again (at most `maxAttempts` times). A body that throws rolls the
  // transaction back and passes its failure on. (Inside a coroutine, name the body
  // before awaiting: GCC 12 destroys a lambda temporary in a co_await twice.)
  virtual QCoro::Task<void> runTransaction(std::function<QCoro::Task<void>(DocumentTransaction&)> body,
                                           int maxAttempts = 5) = 0;

  // Live listeners. The first snapshot comes from the cache when it holds the target,
  // then from the server; later ones on every change (deletions included). A listener
  // stops when `context` is destroyed or by stopListening. Errors end the listener.
  using DocumentListener = std::function<void(const DocumentSnapshot&)>;
  using QueryListener = std::function<void(const QuerySnapshot&)>;
  using ErrorListener = std::function<void(const DocumentStoreError&)>;
  virtual ListenerId listenDocument(QString path, QObject* context, DocumentListener onSnapshot,
                                    ErrorListener onError = {}) = 0;
  virtual ListenerId listenQuery(Query query, QObject* context, QueryListener onSnapshot,
                                 ErrorListener onError = {}) = 0;
  virtual void stopListening(ListenerId id) = 0;

  // Write transforms.
  static Json serverTimestamp() { return Json{{"$serverTimestamp", true}}; }
  static Json increment(long long by) { return Json{{"$increment", by}}; }
  static Json increment(double by) { return Json{{"$increment", by}}; }
  static Json arrayUnion(Json items) { return Json{{"$arrayUnion", std::move(items)}}; }
  static Json arrayRemove(Json items) { return Json{{"$arrayRemove", std::move(items)}}; }
  static bool isServerTimestamp(const Json& v) {
    return v.is_object() && v.size() == 1 && v.contains("$serverTimestamp");
  }
  // Typed values.
  static Json timestamp(const QDateTime& t) {
    return Json{{"$timestamp", t.toUTC().toString(Qt::ISODateWithMs).toStdString()}};
  }
  // The time of a {"$timestamp"} value, or an invalid QDateTime for anything else.
  static QDateTime timestampOf(const Json& v) {
    if (!v.is_object() || v.size() != 1 || !v.contains("$timestamp") || !v["$timestamp"].is_string()) return {};
    return QDateTime::fromString(QString::fromStdString(v["$timestamp"].get<std::string>()), Qt::ISODateWithMs);
  }

  // The segments of a path, or none when a segment is empty, "." or "..", or the path
  // starts or ends with "/".
  static std::optional<QStringList> segments(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    const QStringList parts = path.split(u'/');
    for (const QString& p : parts)
      if (p.isEmpty() || p == QStringLiteral(".") || p == QStringLiteral("..")) return std::nullopt;
    return parts;
  }
  static bool isDocumentPath(const QString& path) {
    auto s = segments(path);
    return s && s->size() % 2 == 0;
  }
  static bool isCollectionPath(const QString& path) {
    auto s = segments(path);
    return s && s->size() % 2 == 1;
  }

  // The registered store, or nullptr when the cloud client is not there.
  static DocumentStore* registered();
};
