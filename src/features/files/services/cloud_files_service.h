#pragma once

#include "core/platform/document_store.h"
#include "features/files/services/cloud_files.h"

#include <chrono>
#include <functional>

class CloudSession;
class FileStorage;
class Timers;

// The cloud half of the user's file store over the cloud client: the store's HTTPS
// functions hand out upload slots and change, delete and share files; the document store
// holds the file records ("user_files/<uid>/files"), the folder and category lists and
// the share records ("brain_shares"); cloud storage holds the bytes. It keeps no state
// between calls. Every call fails with "Sign in to use Zephyl." (std::logic_error)
// without a signed-in user, with CloudFileException for a function's failure, and passes
// document-store and storage failures on as the cloud client reports them.
class CloudFilesService final : public CloudFiles {
 public:
  // Where the service reaches the cloud client; each empty one is the registered plugin.
  struct Reach {
    std::function<CloudSession*()> session;
    std::function<DocumentStore*()> store;
    std::function<FileStorage*()> storage;
    Timers* timers = nullptr;  // null: Timers::instance()
  };
  struct Limits {
    std::chrono::milliseconds timeout{30000};  // a whole function call
    qint64 maxAnswerBytes = 256 * 1024;        // a function's answer
    int pageSize = 500;                        // file records read per query
    qint64 maxSharedFileBytes = 512ll << 20;   // a shared file fetched
  };

  CloudFilesService();
  CloudFilesService(Reach reach, Limits limits);

  QCoro::Task<CloudFile> upload(CloudUpload upload) override;
  QCoro::Task<QByteArray> download(CloudFile file) override;
  QCoro::Task<QList<CloudFile>> listFiles() override;
  QCoro::Task<void> remove(CloudFile file) override;
  QCoro::Task<void> createFolder(QString folder) override;
  QCoro::Task<void> renameFolder(QString folder, QString to) override;
  QCoro::Task<void> deleteFolder(QString folder) override;
  QCoro::Task<void> moveToFolder(CloudFile file, QString folder) override;
  QCoro::Task<void> rename(CloudFile file, QString name) override;
  QCoro::Task<void> setCategory(CloudFile file, QString category) override;
  QCoro::Task<void> createCategory(QString category) override;
  QCoro::Task<void> deleteCategory(QString category) override;
  QCoro::Task<QStringList> folders() override;
  QCoro::Task<QStringList> categories() override;
  QCoro::Task<QString> createShare(CloudShareRequest request) override;
  QCoro::Task<void> revokeShare(QString token) override;
  QCoro::Task<Json> openShare(QString token) override;
  QCoro::Task<Json> sharedFile(QString token, QString fileId) override;
  QCoro::Task<std::optional<QByteArray>> fetchSharedFile(QString token, QString fileId, qint64 size) override;
  std::uint64_t watchMyShares(QObject* context, SharesListener onShares, std::function<void(QString)> onError) override;
  void stopWatching(std::uint64_t id) override;
  QCoro::Task<CloudBackup> appDataZip() override;

  // Calls the named function with a JSON object body and answers the answer object.
  QCoro::Task<Json> post(QString function, Json body = Json::object());

  // A file record from its document: missing members take their defaults ("file",
  // "application/octet-stream", 0, "", none); a member of another type throws
  // std::runtime_error naming it.
  static CloudFile fromDoc(const StoredDocument& doc);
  // The backup's collections under "users/<uid>", in the archive's order.
  static const QStringList& backupCollections();
  // One collection as the archive holds it: a JSON array, two blanks of indent, each
  // document its "id" followed by its members, values JSON has no type for made plain.
  static QByteArray backupEntry(const std::vector<StoredDocument>& documents);
  // The own share records sorted newest first by "createdAt" (none counts as 0).
  static std::vector<Json> sharesOf(const std::vector<StoredDocument>& documents);

  static inline const QString kSignIn = QStringLiteral("Sign in to use Zephyl.");
  static inline const QString kUnavailable = QStringLiteral("The Zephyl cloud is not available right now.");

 private:
  CloudSession* session() const;
  DocumentStore& store() const;
  FileStorage& storage() const;
  QString uid() const;
  QCoro::Task<void> organize(Json body);
  QCoro::Task<QStringList> rootList(const char* member);

  Reach reach_;
  Limits limits_;
};
