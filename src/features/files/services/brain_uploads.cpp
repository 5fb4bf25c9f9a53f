#include "features/files/services/brain_uploads.h"

BrainUpload makeBrainUpload(QString name, QString mimeType, std::optional<qint64> size) {
  auto u = std::make_shared<BrainUploadState>();
  u->name = std::move(name);
  u->mimeType = std::move(mimeType);
  u->size = size;
  return u;
}

int BrainUploads::start(QList<BrainUpload> uploads) {
  list_ = std::move(uploads);
  notifyChanged();
  return ++generation_;
}

void BrainUploads::end(int generation) {
  if (generation != generation_ || list_.isEmpty()) return;
  list_.clear();
  notifyChanged();
}

void BrainUploads::reading(const BrainUpload& upload, std::optional<qint64> size) {
  if (!upload) return;
  if (size) upload->size = size;
  set(upload, FileProgress::reading());
}

void BrainUploads::sent(const BrainUpload& upload, qint64 sentBytes, qint64 totalBytes) {
  if (!upload) return;
  if (totalBytes > 0 && !upload->size) upload->size = totalBytes;
  upload->sending = true;
  set(upload, FileProgress::sent(sentBytes, totalBytes));
}

void BrainUploads::done(const BrainUpload& upload) {
  if (upload) set(upload, FileProgress::done());
}

void BrainUploads::failed(const BrainUpload& upload, const QString& error) {
  if (!upload) return;
  upload->error = error;
  set(upload, FileProgress::failed());
}

void BrainUploads::set(const BrainUpload& upload, const FileProgress& progress) {
  if (upload->progress && *upload->progress == progress) return;
  upload->progress = progress;
  notifyChanged();
}
