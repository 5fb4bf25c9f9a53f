#pragma once

#include "core/platform/cloud_session.h"
#include "core/platform/file_storage.h"
#include "plugins/cloud/cloud_config.h"
#include "plugins/cloud/http_transport.h"

// The file storage over the Firebase Storage REST API (v0). Small uploads go in one
// call; large ones and files go resumable in chunks, and a dropped connection resumes
// from what the server says it received. Runs on the UI thread.
class StorageClient final : public FileStorage {
 public:
  static constexpr long long kChunkBytes = 8ll << 20;       // resumable chunk
  static constexpr long long kSimpleUploadMax = 4ll << 20;  // at or below: one call
  static constexpr int kResumeAttempts = 5;                 // drops tolerated per chunk

  StorageClient(CloudConfig config, HttpTransport& http, CloudSession& session);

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

  static StorageError errorFrom(const HttpResponse& r);
  static StorageObject objectFrom(const Json& j);

 private:
  struct Source;
  QCoro::Task<HttpResponse> _send(HttpRequest req);  // with the token; one refresh after a 401
  QCoro::Task<StorageObject> _resumable(QString path, std::shared_ptr<Source> src, QString contentType,
                                        TransferProgress progress, std::shared_ptr<TransferCancel> cancel);
  QUrl _objectUrl(const QString& path) const;
  QUrl _bucketUrl() const;

  CloudConfig config_;
  HttpTransport& http_;
  CloudSession& session_;
};
