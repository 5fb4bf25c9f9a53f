#pragma once

#include "core/utils/json.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

// A failure of the cloud file storage, with the storage's own code: "object-not-found",
// "unauthorized", "unauthenticated", "canceled", "download-size-exceeded",
// "invalid-argument", "retry-limit-exceeded", "quota-exceeded", "unknown".
class StorageError : public std::runtime_error {
 public:
  StorageError(QString code, const QString& message)
      : std::runtime_error((code + ": " + message).toStdString()), code_(std::move(code)) {}
  const QString& code() const { return code_; }

 private:
  QString code_;
};

// What the storage knows of one object.
struct StorageObject {
  QString path;  // "users/u1/files/report.pdf"
  long long size = 0;
  QString contentType;
  QDateTime updated;  // UTC
  QString md5Hash;    // Base64, as the storage gives it
  Json customMetadata = Json::object();
  bool operator==(const StorageObject&) const = default;
};

struct StorageListing {
  std::vector<StorageObject> items;
  std::vector<QString> prefixes;  // the "folders" directly below the listed one
  QString nextPageToken;          // empty on the last page
};

// Bytes moved so far and the whole count (0 when not known yet). Called on the UI thread.
using TransferProgress = std::function<void(long long done, long long total)>;

// A caller's handle to stop a transfer; the transfer then fails with "canceled".
class TransferCancel {
 public:
  void cancel() { cancelled_ = true; }
  bool isCancelled() const { return cancelled_; }

 private:
  std::atomic<bool> cancelled_{false};
};

// The cloud file storage of the signed-in user. Paths are object paths without a
// leading "/"; an empty segment, "." or ".." is refused with "invalid-argument".
// Every call fails with StorageError. The runner's cloud client implements it and
// registers it in PluginRegistry. Runs on the UI thread.
class FileStorage {
 public:
  virtual ~FileStorage() = default;

  // Uploads bytes or a local file as `path`; a large upload resumes where it stopped
  // after a dropped connection.
  virtual QCoro::Task<StorageObject> upload(QString path, QByteArray bytes, QString contentType,
                                            TransferProgress progress = {},
                                            std::shared_ptr<TransferCancel> cancel = {}) = 0;
  virtual QCoro::Task<StorageObject> uploadFile(QString path, QString localFile, QString contentType,
                                                TransferProgress progress = {},
                                                std::shared_ptr<TransferCancel> cancel = {}) = 0;
  // The object's bytes; fails with "download-size-exceeded" past `maxBytes`.
  virtual QCoro::Task<QByteArray> download(QString path, long long maxBytes) = 0;
  // Writes the object into `localFile` (through a temporary file beside it).
  virtual QCoro::Task<StorageObject> downloadToFile(QString path, QString localFile, TransferProgress progress = {},
                                                    std::shared_ptr<TransferCancel> cancel = {}) = 0;
  virtual QCoro::Task<StorageObject> metadata(QString path) = 0;
  // Objects and sub-folders directly under `folder` ("users/u1/files").
  virtual QCoro::Task<StorageListing> list(QString folder, int maxResults = 1000, QString pageToken = {}) = 0;
  // Fails with "object-not-found" when there is no such object.
  virtual QCoro::Task<void> remove(QString path) = 0;
};
