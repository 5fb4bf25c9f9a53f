#pragma once

#include "core/platform/document_store.h"
#include "core/runtime/one_shot.h"
#include "fakes/fake_cloud_session.h"

#include <QPointer>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>

// The cloud document store in memory. Writes resolve the transforms (server time is
// `serverTime`), queries run with the client's own evaluator, transactions retry when
// a document they read was written meanwhile, and listeners hear every change at once.
// A test can make calls fail: `failWhen` is asked before every call with the
// operation ("get", "set", "update", "delete", "query", "add", "runQuery", "batchGet",
// "commit", "transaction", "listen") and the path, and answers an error code, or none.
class MemoryDocumentStore final : public DocumentStore {
 public:
  QCoro::Task<std::optional<Json>> getDocument(QString path) override;
  QCoro::Task<void> setDocument(QString path, Json data, bool merge) override;
  QCoro::Task<void> updateDocument(QString path, Json data) override;
  QCoro::Task<void> deleteDocument(QString path) override;
  QCoro::Task<std::vector<StoredDocument>> queryCollection(QString collectionPath) override;
  QCoro::Task<QString> addDocument(QString collectionPath, Json data) override;
  QCoro::Task<std::vector<StoredDocument>> runQuery(Query query) override;
  QCoro::Task<std::vector<std::optional<StoredDocument>>> batchGet(std::vector<QString> paths) override;
  QCoro::Task<void> commit(WriteBatch batch) override;
  QCoro::Task<void> runTransaction(std::function<QCoro::Task<void>(DocumentTransaction&)> body,
                                   int maxAttempts = 5) override;
  ListenerId listenDocument(QString path, QObject* context, DocumentListener onSnapshot,
                            ErrorListener onError = {}) override;
  ListenerId listenQuery(Query query, QObject* context, QueryListener onSnapshot, ErrorListener onError = {}) override;
  void stopListening(ListenerId id) override;

  // Registers a fresh store in PluginRegistry and answers it.
  static std::shared_ptr<MemoryDocumentStore> install();

  std::function<std::optional<QString>(const QString& op, const QString& path)> failWhen;
  // Every second write ("set", "update", "add") fails with this code: the 2nd, 4th, ...
  std::optional<QString> failEverySecondWrite;
  bool throwNonStoreError = false;  // failures throw std::logic_error instead
  QString serverTime = QStringLiteral("2026-01-01T00:00:00.000Z");
  // Called once per transaction attempt after the body ran, before the commit: a test
  // writes here to make the attempt conflict.
  std::function<void(int attempt)> beforeTransactionCommit;
  // While set and not completed, writes wait before they are applied: they stay
  // pending, as they do offline in the real client, until the test completes it.
  std::shared_ptr<OneShot> holdWrites;
  // The same for collection queries: they answer once it is completed, with the documents
  // as they are then (a slow read).
  std::shared_ptr<OneShot> holdQueries;
  // The same for structured queries (runQuery and countQuery).
  std::shared_ptr<OneShot> holdRunQueries;
  // The same for single-document reads.
  std::shared_ptr<OneShot> holdReads;

  std::optional<Json> doc(const QString& path) const;
  void put(const QString& path, Json data);
  // Documents directly under a collection, in id order.
  std::vector<StoredDocument> documentsOf(const QString& collectionPath) const;
  QStringList calls;  // "op path", in order
  int writes = 0;
  int listenerCount() const { return static_cast<int>(listeners_.size()); }

 private:
  void _check(const QString& op, const QString& path);
  void _apply(const DocumentWrite& w);  // throws "not-found" for an update of a missing document
  void _notify();
  struct Listener {
    bool isQuery = false;
    QString path;
    Query query;
    QPointer<QObject> context;
    bool hasContext = false;
    DocumentListener onDoc;
    QueryListener onQuery;
    std::vector<StoredDocument> last;
    std::optional<Json> lastDoc;
    bool sent = false;
  };
  void _deliver(Listener& l);
  std::map<QString, Json> docs_;
  std::map<QString, long long> versions_;
  long long version_ = 0;
  std::map<ListenerId, Listener> listeners_;
  ListenerId nextListener_ = 0;
  int added_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  friend class MemoryTransaction;
};
