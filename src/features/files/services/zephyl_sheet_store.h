#pragma once

#include "core/sheets/sheet_file_store.h"
#include "features/files/models/brain_file.h"

// The file store as the sheet hub reaches it: ZephylService::instance() behind the core's
// SheetFileStore. The record of each SheetStoreFile is its BrainFile.
class ZephylSheetStore final : public SheetFileStore {
 public:
  QCoro::Task<QList<SheetStoreFile>> list() override;
  QCoro::Task<QByteArray> bytesOf(SheetStoreFile file) override;
  QCoro::Task<SheetStoreFile> add(QString name, QByteArray bytes, QString mimeType, QString folder,
                                  QString category) override;
  QCoro::Task<void> remove(SheetStoreFile file) override;
  QCoro::Task<void> copyToCloud(SheetStoreFile file) override;
  QCoro::Task<bool> autoUpload() override;

  static SheetStoreFile fileOf(const BrainFile& file);
  static BrainFile pairOf(const SheetStoreFile& file);  // throws when the record is not a BrainFile

  // Makes it the hub's store for the life of the process.
  static void install();
};
