#include "core/sheets/sheet_hub.h"
#include "core/utils/json.h"
#include "features/files/services/brain_settings.h"

#include "files_env.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

namespace {
const QString kTrips = "Kestrove/Trip sheets";

QStringList tripFiles(FilesEnv& env) {
  QStringList out;
  for (const BrainFile& f : settle(env.service.list()))
    if (f.folder() == kTrips) out << f.name() + (f.local ? "+device" : "") + (f.cloud ? "+cloud" : "");
  out.sort();
  return out;
}
}  // namespace

TEST(SheetStore, NamesakesInTheCloudGoInTheBackgroundWithTheNewCopyFollowing) {
  FilesEnv env;
  ZephylService::AddOptions both;
  both.folder = kTrips;
  both.where = BrainWhere::both;
  settle(env.service.add("test.json", R"({"old":1})", "application/json", both));
  ZephylService::AddOptions device;
  device.folder = kTrips;
  settle(env.service.add("TEST.json", R"({"old":22})", "application/json", device));  // another size: no pairing
  ASSERT_EQ(tripFiles(env), (QStringList{"TEST.json+device", "test.json+device+cloud"}));

  SheetHub hub(SheetKind::trip);
  settle(hub.write("Test", Json::object()));
  // The device-only namesake goes at once, the one with a cloud copy in the background
  // queue, which then copies the new file to the cloud.
  settle(SheetHub::cloudCopies().drain());
  EXPECT_EQ(tripFiles(env), (QStringList{"Test.json+device+cloud"}));
  const auto records = settle(hub.sheets());
  ASSERT_EQ(records.size(), 1);
  EXPECT_TRUE(records[0].file.inCloud);
}

TEST(SheetStore, WithoutAutomaticUploadNothingGoesToTheCloud) {
  FilesEnv env;
  settle(BrainSyncSettings::setAutoUpload(false));
  SheetHub hub(SheetKind::holeVolumes);
  settle(hub.write("V1", Json::object()));
  settle(SheetHub::cloudCopies().drain());
  EXPECT_FALSE(env.cloud->calls.join(",").contains("upload"));

  // A failed cloud copy is only logged; the device copy stays and the queue goes on.
  settle(BrainSyncSettings::setAutoUpload(true));
  LogCapture log;
  env.cloud->failWhen = [](const QString& op) -> std::optional<CloudFileException> {
    if (op == "upload") return CloudFileException::notReached();
    return std::nullopt;
  };
  settle(hub.write("V2", Json::object()));
  settle(hub.write("V3", Json::object()));
  settle(SheetHub::cloudCopies().drain());
  EXPECT_EQ(log.lines().filter("Zephyl cloud copy not made yet: Could not reach the Zephyl cloud.").size(), 2);
  EXPECT_EQ(settle(hub.sheets()).size(), 3);
}
