#pragma once

#include "core/sheets/sheet_hub.h"
#include "features/files/services/cloud_files.h"
#include "features/files/services/local_store.h"
#include "features/files/services/zephyl_service.h"
#include "features/files/services/zephyl_sheet_store.h"
#include "support/run_until.h"

#include <QTemporaryDir>
#include <memory>

// The real device file store in a folder of the test's own behind the sheet hub, so that the
// controllers' mirrors write real sheet files; a cloud that is never reached.
struct DeviceSheetStore {
  QTemporaryDir dir;
  std::shared_ptr<IoLocalStore> device = std::make_shared<IoLocalStore>(dir.path());
  ZephylService service{device, std::make_shared<UnreachableCloudFiles>()};

  DeviceSheetStore() {
    ZephylService::setInstance(&service);
    ZephylSheetStore::install();
  }
  ~DeviceSheetStore() {
    settle(SheetHub::cloudCopies().drain());
    ZephylService::setInstance(nullptr);
  }
};
