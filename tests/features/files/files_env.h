#pragma once

#include "core/auth/app_owner.h"
#include "core/sheets/sheet_hub.h"
#include "features/files/services/zephyl_service.h"
#include "features/files/services/zephyl_sheet_store.h"
#include "fakes/data_layer_env.h"
#include "memory_cloud.h"
#include "support/run_until.h"

#include <QTemporaryDir>
#include <memory>

// A signed-in user "u1" with the real device store in a temporary folder, an in-memory
// cloud and the fake clock; the facade and the sheet hub's store point at them.
struct FilesEnv {
  DataLayerEnv data;
  QTemporaryDir dir;
  std::shared_ptr<IoLocalStore> device = std::make_shared<IoLocalStore>(dir.path());
  std::shared_ptr<MemoryCloud> cloud = std::make_shared<MemoryCloud>();
  ZephylService service{device, cloud};
  DataLayerEnv::Cloud session;

  explicit FilesEnv(bool signedIn = true) {
    ZephylService::resetIdsForTesting();
    if (signedIn) {
      session = data.signIn("u1");
      AppOwner::set("u1");
    }
    ZephylService::setInstance(&service);
    ZephylSheetStore::install();
  }
  ~FilesEnv() {
    settle(SheetHub::cloudCopies().drain());
    ZephylService::setInstance(nullptr);
    AppOwner::set(AppOwner::kGuest);
  }
  QString space() const { return device->spaceFolder("u1"); }
};
