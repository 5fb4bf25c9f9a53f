#pragma once

#include "core/auth/app_owner.h"
#include "core/sheets/sheet_hub.h"
#include "fakes/data_layer_env.h"
#include "fakes/files/device_sheet_store.h"
#include "features/files/services/zephyl_service.h"
#include "features/files/services/zephyl_sheet_store.h"
#include "support/qt_print.h"
#include "support/run_until.h"

#include <QTemporaryDir>
#include <memory>

// The sheet frame over the real device store in a temporary folder, a cloud that is never
// reached, the fake clock and memory preferences; signed in as "u1" unless told.
struct SheetsEnv : SheetStoreEnv {
  using SheetStoreEnv::SheetStoreEnv;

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
