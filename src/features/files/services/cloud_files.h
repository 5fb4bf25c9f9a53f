#pragma once

#include "features/files/models/cloud_file.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QObject>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/utils/json_fwd.h"

// What an upload sends.
struct CloudUpload {
  QString name;
  QByteArray bytes;
  QString category;
  QString folder;
  bool madeByVessio = false;
  QString mimeType;
  std::function<void(qint64 sent, qint64 total)> onProgress;  // may be empty
  QString text;
};

// A share link asked for.
struct CloudShareRequest {
  std::optional<int> days;
  QString fileId;
  QString folder;
  QString permission;
  QString scope;
  QString toEmail;
};

// The backup of the user's app data: a ZIP and the name it is stored under.
struct CloudBackup {
  QByteArray bytes;
  QString name;
};

// The cloud half of the file store as the facade (ZephylService) uses it: the signed-in
// user's cloud functions, file records and storage. Every call may fail with a
// CloudFileException, or with "Sign in to use Zephyl." when nobody is signed in.
class CloudFiles {
 public:
  virtual ~CloudFiles() = default;

  virtual QCoro::Task<CloudFile> upload(CloudUpload upload) = 0;
  virtual QCoro::Task<QByteArray> download(CloudFile file) = 0;
  // Every ready file, newest first.
  virtual QCoro::Task<QList<CloudFile>> listFiles() = 0;
  virtual QCoro::Task<void> remove(CloudFile file) = 0;

  virtual QCoro::Task<void> createFolder(QString folder) = 0;
  virtual QCoro::Task<void> renameFolder(QString folder, QString to) = 0;
  virtual QCoro::Task<void> deleteFolder(QString folder) = 0;
  virtual QCoro::Task<void> moveToFolder(CloudFile file, QString folder) = 0;
  virtual QCoro::Task<void> rename(CloudFile file, QString name) = 0;
  virtual QCoro::Task<void> setCategory(CloudFile file, QString category) = 0;
  virtual QCoro::Task<void> createCategory(QString category) = 0;
  virtual QCoro::Task<void> deleteCategory(QString category) = 0;
  virtual QCoro::Task<QStringList> folders() = 0;
  virtual QCoro::Task<QStringList> categories() = 0;

  virtual QCoro::Task<QString> createShare(CloudShareRequest request) = 0;

  // Share links and the backup. The defaults fail as not reached.
  virtual QCoro::Task<void> revokeShare(QString token);
  // The server's answer as it came (a JSON object).
  virtual QCoro::Task<Json> openShare(QString token);
  virtual QCoro::Task<Json> sharedFile(QString token, QString fileId);
  // The bytes of one shared file: the address "brainShareFile" gives, fetched once with a
  // cap of `size` + 1,024 bytes; none when the server answers another status than 200.
  virtual QCoro::Task<std::optional<QByteArray>> fetchSharedFile(QString token, QString fileId, qint64 size);
  // Follows the user's own share records, newest first; each is the document's members
  // with "token" set to its id. Stops when `context` goes or by stopWatching.
  using SharesListener = std::function<void(const std::vector<Json>& shares)>;
  virtual std::uint64_t watchMyShares(QObject* context, SharesListener onShares, std::function<void(QString)> onError);
  virtual void stopWatching(std::uint64_t id);
  virtual QCoro::Task<CloudBackup> appDataZip();

  // The cloud the app uses: the one installed at start, else one that is never reached.
  static std::shared_ptr<CloudFiles> installed();
  static void install(std::shared_ptr<CloudFiles> cloud);  // nullptr: back to unreachable
};

// The cloud while no cloud service is built in: every call fails as not reached.
class UnreachableCloudFiles final : public CloudFiles {
 public:
  QCoro::Task<CloudFile> upload(CloudUpload) override;
  QCoro::Task<QByteArray> download(CloudFile) override;
  QCoro::Task<QList<CloudFile>> listFiles() override;
  QCoro::Task<void> remove(CloudFile) override;
  QCoro::Task<void> createFolder(QString) override;
  QCoro::Task<void> renameFolder(QString, QString) override;
  QCoro::Task<void> deleteFolder(QString) override;
  QCoro::Task<void> moveToFolder(CloudFile, QString) override;
  QCoro::Task<void> rename(CloudFile, QString) override;
  QCoro::Task<void> setCategory(CloudFile, QString) override;
  QCoro::Task<void> createCategory(QString) override;
  QCoro::Task<void> deleteCategory(QString) override;
  QCoro::Task<QStringList> folders() override;
  QCoro::Task<QStringList> categories() override;
  QCoro::Task<QString> createShare(CloudShareRequest) override;
};
