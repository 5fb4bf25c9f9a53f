#include "features/files/services/zephyl_sheet_store.h"

#include "features/files/services/brain_settings.h"
#include "features/files/services/zephyl_service.h"

#include <stdexcept>

SheetStoreFile ZephylSheetStore::fileOf(const BrainFile& f) {
  SheetStoreFile out;
  out.name = f.name();
  out.folder = f.folder();
  if (f.local) out.savedAt = f.local->savedAt.at;
  if (f.cloud) out.uploadedAt = f.cloud->uploadedAt;
  out.onDevice = f.local.has_value();
  out.inCloud = f.cloud.has_value();
  out.record = f;
  return out;
}

BrainFile ZephylSheetStore::pairOf(const SheetStoreFile& file) {
  if (const auto* pair = std::any_cast<BrainFile>(&file.record)) return *pair;
  throw std::invalid_argument("Not a file of the file store.");
}

QCoro::Task<QList<SheetStoreFile>> ZephylSheetStore::list() {
  auto listing = ZephylService::instance().list();
  const QList<BrainFile> files = co_await listing;
  QList<SheetStoreFile> out;
  out.reserve(files.size());
  for (const BrainFile& f : files) out.append(fileOf(f));
  co_return out;
}

QCoro::Task<QByteArray> ZephylSheetStore::bytesOf(SheetStoreFile file) {
  auto reading = ZephylService::instance().bytesOf(pairOf(file));
  co_return co_await reading;
}

QCoro::Task<SheetStoreFile> ZephylSheetStore::add(QString name, QByteArray bytes, QString mimeType, QString folder,
                                                  QString category) {
  ZephylService::AddOptions options;
  options.folder = folder;
  options.category = category;
  auto adding = ZephylService::instance().add(name, bytes, mimeType, options);
  const BrainFile made = co_await adding;
  co_return fileOf(made);
}

QCoro::Task<void> ZephylSheetStore::remove(SheetStoreFile file) {
  auto removing = ZephylService::instance().remove(pairOf(file));
  co_await removing;
}

QCoro::Task<void> ZephylSheetStore::copyToCloud(SheetStoreFile file) {
  auto copying = ZephylService::instance().copyToCloud(pairOf(file));
  co_await copying;
}

QCoro::Task<bool> ZephylSheetStore::autoUpload() {
  auto reading = BrainSyncSettings::autoUpload();
  co_return co_await reading;
}

void ZephylSheetStore::install() {
  static ZephylSheetStore store;
  SheetFileStore::setInstance(&store);
}
