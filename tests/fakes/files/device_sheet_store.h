#pragma once

#include "core/auth/app_owner.h"
#include "core/sheets/sheet_hub.h"
#include "core/sheets/sheet_workspace.h"
#include "fakes/data_layer_env.h"
#include "features/files/services/cloud_files.h"
#include "features/files/services/local_store.h"
#include "features/files/services/zephyl_service.h"
#include "features/files/services/zephyl_sheet_store.h"
#include "support/run_until.h"

#include <QStringList>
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

// The data layer with the saved sheets in the real device store in a folder of the test's
// own and the cloud documents in memory; signed in as "u1" unless told otherwise.
struct SheetStoreEnv {
  DataLayerEnv data;
  QTemporaryDir dir;
  std::shared_ptr<IoLocalStore> device = std::make_shared<IoLocalStore>(dir.path());
  ZephylService service{device, std::make_shared<UnreachableCloudFiles>()};
  DataLayerEnv::Cloud session;

  explicit SheetStoreEnv(bool signedIn = true) {
    if (signedIn) signIn();
    ZephylService::setInstance(&service);
    ZephylSheetStore::install();
  }
  ~SheetStoreEnv() {
    settle(SheetHub::cloudCopies().drain());
    ZephylService::setInstance(nullptr);
    AppOwner::set(AppOwner::kGuest);
  }
  SheetStoreEnv(const SheetStoreEnv&) = delete;
  SheetStoreEnv& operator=(const SheetStoreEnv&) = delete;

  void signIn() {
    session = data.signIn("u1");
    AppOwner::set("u1");
  }
};

// A workspace entry whose name is its identifier.
inline SavedSheetEntry savedEntry(const QString& name) {
  SavedSheetEntry e;
  e.identifier = e.name = name;
  return e;
}

// The names of the entries, in order.
inline QStringList entryNames(const QList<SavedSheetEntry>& entries) {
  QStringList out;
  for (const auto& e : entries) out << e.name;
  return out;
}
