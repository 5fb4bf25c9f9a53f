#include "core/auth/app_owner.h"
#include "core/sheets/sheet_hub.h"
#include "core/utils/json.h"
#include "fakes/data_layer_env.h"
#include "features/files/services/cloud_files.h"
#include "features/files/services/local_store.h"
#include "features/files/services/zephyl_service.h"
#include "features/files/services/zephyl_sheet_store.h"
#include "features/mud_tanks/controllers/mud_tank_controller.h"
#include "features/mud_tanks/controllers/mud_type_provider.h"
#include "support/run_until.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace std::chrono_literals;

namespace {

// Signed in as "u1" with the real device file store in a temporary folder and a cloud of
// files that is never reached; the record mirror writes through the sheet hub.
struct MirrorEnv {
  DataLayerEnv data;
  QTemporaryDir dir;
  std::shared_ptr<IoLocalStore> device = std::make_shared<IoLocalStore>(dir.path());
  ZephylService service{device, std::make_shared<UnreachableCloudFiles>()};
  DataLayerEnv::Cloud session;

  MirrorEnv() {
    session = data.signIn("u1");
    AppOwner::set("u1");
    ZephylService::setInstance(&service);
    ZephylSheetStore::install();
  }
  ~MirrorEnv() {
    settle(SheetHub::cloudCopies().drain());
    ZephylService::setInstance(nullptr);
    AppOwner::set(AppOwner::kGuest);
  }
  // The mirror files of the tank feature, by sheet name.
  QMap<QString, Json> files() {
    QMap<QString, Json> out;
    for (const auto& r : settle(SheetHub(SheetKind::mudTanks).sheets())) out.insert(r.name, r.data);
    return out;
  }
  // Moves the clock and lets the mirror's writes run.
  void pass(std::chrono::milliseconds by) {
    data.clock.advance(by);
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
};

}  // namespace

TEST(TankMirrorFiles, EachSystemIsOneFileWrittenTwoSecondsAfterItsLastChange) {
  MirrorEnv env;
  MudTankController c;
  settle(c.idle());
  settle(c.addSystem("Pit System"));
  const QString id = c.systems()[0].id;
  env.pass(1s);
  settle(c.updateSystemGeneralInfo(id,
                                   GeneralInfo{"Oman", "W-1", "Rig 7", QDateTime(QDate(2026, 3, 1), QTime(8, 0)), ""}));
  env.pass(1999ms);
  EXPECT_TRUE(env.files().isEmpty());  // still within the quiet time of the last change
  env.pass(1ms);
  ASSERT_TRUE(runUntil([&] { return env.files().size() == 1; }, 5000));
  const Json file = env.files().value("Pit System");
  EXPECT_EQ(file["mirrorId"], id.toStdString());
  EXPECT_EQ(file["sheetKind"], "mudTanks");
  EXPECT_EQ(file["wellName"], "W-1");

  // A rename leaves the new file only.
  settle(c.updateSystemName(id, "Rig 7 pits"));
  env.pass(2s);
  ASSERT_TRUE(runUntil([&] { return env.files().contains("Rig 7 pits"); }, 5000));
  EXPECT_EQ(env.files().keys(), QStringList{"Rig 7 pits"});

  // The mud types sit beside them.
  MudTypeProvider types;
  types.saveType({"heavy_brine", "HEAVY BRINE", 0xFF00796B, false});
  env.pass(2s);
  ASSERT_TRUE(runUntil([&] { return env.files().contains("Mud types"); }, 5000));
  EXPECT_EQ(env.files().value("Mud types")["types"].size(), 7u);

  // A deleted system takes its file with it.
  settle(c.deleteSystem(id));
  env.pass(100ms);
  ASSERT_TRUE(runUntil([&] { return !env.files().contains("Rig 7 pits"); }, 5000));
}
