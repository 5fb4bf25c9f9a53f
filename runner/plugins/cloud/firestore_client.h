#pragma once

#include "core/platform/account_cache.h"
#include "core/platform/cloud_session.h"
#include "core/platform/document_store.h"
#include "core/runtime/clock.h"
#include "plugins/cloud/cloud_config.h"
#include "plugins/cloud/http_transport.h"
#include "plugins/cloud/local_store.h"

#include <QObject>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <chrono>
#include <coroutine>
#include <functional>
#include <map>
#include <memory>

// The document store over the Firestore REST API (v1), with one local database per
// owner (LocalStore): reads and followed documents are cached, every write is queued
// and cached at once and sent in order under its own account; its task completes when
// the server confirmed it. Listeners poll. An account being erased holds its queue and
// then has its local database removed (AccountCache). Runs on the UI thread.
class FirestoreClient final : public DocumentStore, public AccountCache {
 public:
  // How often a listener asks the server: while the window is shown, and hidden.
  static constexpr std::chrono::milliseconds kPollShown{std::chrono::seconds(10)};
  static constexpr std::chrono::milliseconds kPollHidden{std::chrono::seconds(60)};
  // The longest wait before a queued write is tried again after a failed send.
  static constexpr std::chrono::milliseconds kMaxResendDelay{std::chrono::seconds(60)};
  // Spent write markers deleted in one commit once the queue is empty.
  static constexpr int kMarkersPerCommit = 200;

  FirestoreClient(CloudConfig config, HttpTransport& http, CloudSession& session, Clock& clock, Timers& timers,
                  QString cacheRoot);
  ~FirestoreClient() override;

  // The signed-in account changed (empty: nobody): the local database becomes that
  // owner's; nothing of the previous owner reaches the new one, and that owner's
  // queued writes wait for its return.
  void setOwner(const QString& uid);
  const QString& owner() const { return owner_; }
  // Sends what is queued now (at start, when the network comes back, and when the user
  // who had to sign in again did).
  void resumeSending();
  // Whether the window is shown (the poll interval).
  std::function<bool()> windowShown;
  // A queued write the server refused: it was dropped (path of its first document).
  std::function<void(const QString& path, const DocumentStoreError&)> onWriteRefused;
  // What the local database noted (damaged folder set aside, record skipped).
  QStringList notes;
  LocalStore* localStore() { return store_.get(); }
  int queuedCount();

  QCoro::Task<std::optional<Json>> getDocument(QString path) override;
  QCoro::Task<void> setDocument(QString path, Json data, bool merge) override;
  QCoro::Task<void> updateDocument(QString path, Json data) override;
  QCoro::Task<void> deleteDocument(QString path) override;
  QCoro::Task<std::vector<StoredDocument>> queryCollection(QString collectionPath) override;
  QCoro::Task<QString> addDocument(QString collectionPath, Json data) override;
  QCoro::Task<std::vector<StoredDocument>> runQuery(Query query) override;
  // The server's count (runAggregationQuery); no cached answer stands in for it offline.
  QCoro::Task<long long> countQuery(Query query) override;
  QCoro::Task<std::vector<std::optional<StoredDocument>>> batchGet(std::vector<QString> paths) override;
  QCoro::Task<void> commit(WriteBatch batch) override;
  QCoro::Task<void> runTransaction(std::function<QCoro::Task<void>(DocumentTransaction&)> body,
                                   int maxAttempts = 5) override;
  ListenerId listenDocument(QString path, QObject* context, DocumentListener onSnapshot,
                            ErrorListener onError = {}) override;
  ListenerId listenQuery(Query query, QObject* context, QueryListener onSnapshot, ErrorListener onError = {}) override;
  void stopListening(ListenerId id) override;

  // AccountCache
  QCoro::Task<void> holdWrites(QString uid) override;
  void releaseWrites(QString uid) override;
  QCoro::Task<void> forget(QString uid) override;
  bool holds(const QString& uid) const override;

  // The server's error answer as the store's code ("PERMISSION_DENIED" →
  // "permission-denied"; no answer → "unavailable").
  static DocumentStoreError errorFrom(const HttpResponse& response);
  // The structured query of the REST API.
  static Json encodeQuery(const Query& query, const QString& documentsRoot);
  // The count of a runAggregationQuery answer; a malformed one is "data-loss".
  static long long decodeCountAnswer(const QByteArray& body);
  // Decodes a runQuery answer; a document outside `collectionPath` is refused.
  static std::vector<StoredDocument> decodeQueryAnswer(const QByteArray& body, const QString& documentsRoot,
                                                       const QString& collectionPath,
                                                       QByteArray* transaction = nullptr);

  struct Waiter;
  struct Listener;

 private:
  friend class RestTransaction;
  // One REST call with the user's token; a 401 gets one token refresh and a retry.
  QCoro::Task<HttpResponse> _call(const char* method, QString pathAndVerb, Json body, bool retryable,
                                  QString query = {});
  QCoro::Task<void> _write(std::vector<DocumentWrite> writes);
  QCoro::Task<void> _pump();
  void _resolve(std::uint64_t seq, std::optional<DocumentStoreError> error);
  void _scheduleResend();
  void _poll(ListenerId id);
  QCoro::Task<void> _pollOnce(ListenerId id, std::uint64_t generation);
  void _schedulePoll(ListenerId id);
  QString _documentsUrlPath() const;
  void _openStore();
  void _dropWaiters(const DocumentStoreError& why);
  void _sendEnded(const QString& owner);

  CloudConfig config_;
  HttpTransport& http_;
  CloudSession& session_;
  Clock& clock_;
  Timers& timers_;
  QString cacheRoot_;
  QString owner_;
  std::uint64_t generation_ = 1;  // changes with the owner: older answers are ignored
  std::unique_ptr<LocalStore> store_;
  bool pumping_ = false;
  TimerId resendTimer_ = 0;
  int resendFailures_ = 0;
  std::map<std::uint64_t, std::vector<std::shared_ptr<Waiter>>> waiters_;
  std::map<ListenerId, std::shared_ptr<Listener>> listeners_;
  ListenerId nextListener_ = 0;
  std::unique_ptr<QObject> receiver_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  QSet<QString> held_;                                // owners whose queue is not sent
  QHash<QString, int> sending_;                       // writes on their way, by owner
  std::vector<std::coroutine_handle<>> idleWaiters_;  // holdWrites waiting for those
};
