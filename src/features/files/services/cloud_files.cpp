#include "features/files/services/cloud_files.h"

#include "core/utils/json.h"

namespace {
std::shared_ptr<CloudFiles>& slot() {
  static std::shared_ptr<CloudFiles> cloud;
  return cloud;
}
[[noreturn]] void notReached() { throw CloudFileException::notReached(); }
}  // namespace

QCoro::Task<void> CloudFiles::revokeShare(QString) {
  notReached();
  co_return;
}
QCoro::Task<Json> CloudFiles::openShare(QString) {
  notReached();
  co_return {};
}
QCoro::Task<Json> CloudFiles::sharedFile(QString, QString) {
  notReached();
  co_return {};
}
QCoro::Task<std::optional<QByteArray>> CloudFiles::fetchSharedFile(QString, QString, qint64) {
  notReached();
  co_return std::nullopt;
}
std::uint64_t CloudFiles::watchMyShares(QObject*, SharesListener, std::function<void(QString)> onError) {
  if (onError) onError(CloudFileException::notReached().message());
  return 0;
}
void CloudFiles::stopWatching(std::uint64_t) {}
QCoro::Task<CloudBackup> CloudFiles::appDataZip() {
  notReached();
  co_return {};
}

std::shared_ptr<CloudFiles> CloudFiles::installed() {
  if (!slot()) slot() = std::make_shared<UnreachableCloudFiles>();
  return slot();
}

void CloudFiles::install(std::shared_ptr<CloudFiles> cloud) { slot() = std::move(cloud); }

// clang-format off
QCoro::Task<CloudFile> UnreachableCloudFiles::upload(CloudUpload) { notReached(); co_return {}; }
QCoro::Task<QByteArray> UnreachableCloudFiles::download(CloudFile) { notReached(); co_return {}; }
QCoro::Task<QList<CloudFile>> UnreachableCloudFiles::listFiles() { notReached(); co_return {}; }
QCoro::Task<void> UnreachableCloudFiles::remove(CloudFile) { notReached(); co_return; }
QCoro::Task<void> UnreachableCloudFiles::createFolder(QString) { notReached(); co_return; }
QCoro::Task<void> UnreachableCloudFiles::renameFolder(QString, QString) { notReached(); co_return; }
QCoro::Task<void> UnreachableCloudFiles::deleteFolder(QString) { notReached(); co_return; }
QCoro::Task<void> UnreachableCloudFiles::moveToFolder(CloudFile, QString) { notReached(); co_return; }
QCoro::Task<void> UnreachableCloudFiles::rename(CloudFile, QString) { notReached(); co_return; }
QCoro::Task<void> UnreachableCloudFiles::setCategory(CloudFile, QString) { notReached(); co_return; }
QCoro::Task<void> UnreachableCloudFiles::createCategory(QString) { notReached(); co_return; }
QCoro::Task<void> UnreachableCloudFiles::deleteCategory(QString) { notReached(); co_return; }
QCoro::Task<QStringList> UnreachableCloudFiles::folders() { notReached(); co_return {}; }
QCoro::Task<QStringList> UnreachableCloudFiles::categories() { notReached(); co_return {}; }
QCoro::Task<QString> UnreachableCloudFiles::createShare(CloudShareRequest) { notReached(); co_return {}; }
// clang-format on
