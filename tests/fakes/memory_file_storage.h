#pragma once

#include "core/platform/file_storage.h"

#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>

// The cloud file storage in memory, for the file store's tests. `failWhen` is asked
// before every call with the operation ("upload", "download", "metadata", "list",
// "remove") and the path, and answers a storage error code to throw, or none.
class MemoryFileStorage final : public FileStorage {
 public:
  QCoro::Task<StorageObject> upload(QString path, QByteArray bytes, QString contentType, TransferProgress progress = {},
                                    std::shared_ptr<TransferCancel> cancel = {}) override;
  QCoro::Task<StorageObject> uploadFile(QString path, QString localFile, QString contentType,
                                        TransferProgress progress = {},
                                        std::shared_ptr<TransferCancel> cancel = {}) override;
  QCoro::Task<QByteArray> download(QString path, long long maxBytes) override;
  QCoro::Task<StorageObject> downloadToFile(QString path, QString localFile, TransferProgress progress = {},
                                            std::shared_ptr<TransferCancel> cancel = {}) override;
  QCoro::Task<StorageObject> metadata(QString path) override;
  QCoro::Task<StorageListing> list(QString folder, int maxResults = 1000, QString pageToken = {}) override;
  QCoro::Task<void> remove(QString path) override;

  static std::shared_ptr<MemoryFileStorage> install();

  std::function<std::optional<QString>(const QString& op, const QString& path)> failWhen;
  std::map<QString, std::pair<StorageObject, QByteArray>> objects;
  QStringList calls;

 private:
  void _check(const QString& op, const QString& path);
};
