#include "features/files/services/zephyl_sheet_store.h"

#include "features/files/services/brain_settings.h"
#include "features/files/services/zephyl_record_views.h"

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

BrainFile ZephylSheetStore::pairOf(const SheetStoreFile& file) { return zephylrecords::fileIn(file.record); }

QCoro::Task<QList<SheetStoreFile>> ZephylSheetStore::list() {
  auto listing = zephylrecords::listAs(&ZephylSheetStore::fileOf);
  co_return co_await listing;
}

QCoro::Task<QByteArray> ZephylSheetStore::bytesOf(SheetStoreFile file) {
  auto reading = ZephylService::instance().bytesOf(pairOf(file));
  co_return co_await reading;
}

QCoro::Task<SheetStoreFile> ZephylSheetStore::add(QString name, QByteArray bytes, QString mimeType, QString folder,
                                                  QString category) {
  auto adding = zephylrecords::add(name, bytes, mimeType, folder, category, BrainWhere::device);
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
