#pragma once

#include "core/auth/app_owner.h"
#include "core/sheets/sheet_hub.h"
#include "fakes/data_layer_env.h"
#include "features/files/services/zephyl_service.h"
#include "features/files/services/zephyl_sheet_store.h"
#include "support/qt_print.h"
#include "support/run_until.h"

#include <QTemporaryDir>
#include <memory>

// The sheet frame over the real device store in a temporary folder, a cloud that is never
// reached, the fake clock and memory preferences; signed in as "u1" unless told.
struct SheetsEnv {
  DataLayerEnv data;
  QTemporaryDir dir;
  std::shared_ptr<IoLocalStore> device = std::make_shared<IoLocalStore>(dir.path());
  ZephylService service{device, std::make_shared<UnreachableCloudFiles>()};
  DataLayerEnv::Cloud session;

  explicit SheetsEnv(bool signedIn = true) {
    if (signedIn) signIn();
    ZephylService::setInstance(&service);
    ZephylSheetStore::install();
  }
  ~SheetsEnv() {
    settle(SheetHub::cloudCopies().drain());
    ZephylService::setInstance(nullptr);
    AppOwner::set(AppOwner::kGuest);
  }
  void signIn() {
    session = data.signIn("u1");
    AppOwner::set("u1");
  }

  // A file put into the store as it stands, outside the hub.
  void put(const QString& folder, const QString& name, const QByteArray& bytes) {
    ZephylService::AddOptions o;
    o.folder = folder;
    settle(service.add(name, bytes, QStringLiteral("application/json"), o));
  }
  QStringList namesIn(const QString& folder) {
    QStringList out;
    for (const BrainFile& f : settle(service.list()))
      if (f.folder() == folder) out << f.name();
    return out;
  }
};
