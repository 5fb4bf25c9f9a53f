/*
 * Checks the saved unit lengths and row counts against a real JSON file. TripPrefs answers from a
 * static copy that load() fills from the current Preferences instance, so a value written to the
 * store shows in the getters only after a load. Both the instance and the copy outlive a test,
 * which is why the fixture resets them before and after each one.
 */
#include "core/platform/preferences.h"
#include "core/utils/json.h"
#include "features/trip_sheet/services/trip_prefs.h"
#include "trip_test_env.h"

#include <QDir>
#include <QTemporaryDir>

using namespace triptest;

namespace {

constexpr auto DP = TripComponentKind::drillPipe;
constexpr auto CSG = TripComponentKind::casing;

// The preferences on their real file in a folder of the test's own.
class TripPrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    file = std::make_unique<JsonFilePreferences>(QDir(dir.path()).filePath("prefs.json"));
    Preferences::setInstance(file.get());
    TripPrefs::resetForTesting();
  }
  void TearDown() override {
    // Points the global instance away from file before the fixture's members are destroyed.
    prefs().install();
    TripPrefs::resetForTesting();
  }
  void store(const char* key, Json value) {
    file->setValue(QString::fromLatin1(key), std::move(value));
    TripPrefs::load();
  }

  QTemporaryDir dir;
  // Declared after dir, so it is destroyed first, while the folder still exists.
  std::unique_ptr<JsonFilePreferences> file;
};

}  // namespace

TEST_F(TripPrefsTest, BuiltInLengthsWhenNothingIsSaved) {
  EXPECT_EQ(TripPrefs::cachedUnitLength(DP, TripUnit::stand), 93);
  EXPECT_EQ(TripPrefs::cachedUnitLength(DP, TripUnit::joint), 40);
  EXPECT_EQ(TripPrefs::cachedUnitLength(DP, TripUnit::tool), 40);
  // Derived from the stand, 93 / 3, and so different from the built-in joint length of 40.
  EXPECT_EQ(TripPrefs::jointLength(DP, 3), 31);
  EXPECT_EQ(TripPrefs::rowUnits(DP), 5);
  EXPECT_EQ(TripPrefs::rowUnits(TripComponentKind::hwdp), 3);
}

TEST_F(TripPrefsTest, SavedLengthsByKind) {
  store("agent_pref:trip.dp.length_ft", "31");
  // One saved figure serves every unit, and its size tells which unit it meant: 31 is taken as a
  // joint and gives 3 × 31 = 93, while 95 below is taken as a stand.
  EXPECT_EQ(TripPrefs::cachedUnitLength(DP, TripUnit::stand), 93);  // a joint of a three-joint stand
  EXPECT_EQ(TripPrefs::cachedUnitLength(DP, TripUnit::joint), 31);
  store("agent_pref:trip.dp.length_ft", "95");
  EXPECT_EQ(TripPrefs::cachedUnitLength(DP, TripUnit::stand), 95);
  EXPECT_DOUBLE_EQ(TripPrefs::cachedUnitLength(DP, TripUnit::joint), 95.0 / 3);
  EXPECT_EQ(TripPrefs::jointLength(DP, 2), 47.5);
  EXPECT_EQ(TripPrefs::cachedUnitLength(DP, TripUnit::tool), 95);
  store("agent_pref:trip.csg.length_ft", 42);  // a number as the assistant may store it
  EXPECT_EQ(TripPrefs::cachedUnitLength(CSG, TripUnit::joint), 42);
  EXPECT_EQ(TripPrefs::cachedUnitLength(CSG, TripUnit::stand), 126);
  store("agent_pref:trip.csg.length_ft", "20");
  EXPECT_EQ(TripPrefs::cachedUnitLength(CSG, TripUnit::joint), 20);
}

TEST_F(TripPrefsTest, TextsThatAreNotPlainNumbersCountAsNotSaved) {
  // 93 is the built-in stand length, so it marks a fallback; the padded 96 is accepted.
  const std::pair<const char*, double> lengths[] = {{"93 ft", 93}, {"93,5", 93}, {"-95", 93},  {"inf", 93},
                                                    {"1e400", 93}, {"nan", 93},  {"  96 ", 96}};
  for (const auto& [text, stand] : lengths) {
    store("agent_pref:trip.dp.length_ft", text);
    EXPECT_EQ(TripPrefs::cachedUnitLength(DP, TripUnit::stand), stand) << text;
  }
  // 2.5 rounds to 3, but 0.5 is below one and falls back to the built-in 5 instead of rounding up.
  const std::pair<const char*, int> perRow[] = {{"2.5", 3}, {"0.5", 5}, {"many", 5}, {"1e400", 5}};
  for (const auto& [text, units] : perRow) {
    store("agent_pref:trip.dp.per_row", text);
    EXPECT_EQ(TripPrefs::rowUnits(DP), units) << text;
  }
}

TEST_F(TripPrefsTest, RememberWritesTheStoreAndTheCopy) {
  TripPrefs::rememberJoint(DP, 3, 5, 31);
  // Drill pipe is saved as a stand, 3 × 31, whereas casing below is saved as its single joint.
  EXPECT_EQ(file->getString("agent_pref:trip.dp.length_ft"), "93.0");
  EXPECT_EQ(file->getString("agent_pref:trip.dp.per_row"), "5");
  TripPrefs::rememberJoint(CSG, 3, 0, 40);
  EXPECT_EQ(file->getString("agent_pref:trip.csg.length_ft"), "40.0");
  // A row count of 0 is not written at all.
  EXPECT_FALSE(file->contains("agent_pref:trip.csg.per_row"));
  EXPECT_EQ(TripPrefs::cachedUnitLength(CSG, TripUnit::joint), 40);
  // What is on the file reaches a fresh copy at the next load.
  TripPrefs::resetForTesting();
  JsonFilePreferences reread(file->path());
  Preferences::setInstance(&reread);
  TripPrefs::load();
  EXPECT_EQ(TripPrefs::rowUnits(DP), 5);
  EXPECT_EQ(TripPrefs::cachedUnitLength(DP, TripUnit::stand), 93);
  // reread is a local that ends with this body, before TearDown runs, so the instance must leave
  // it here.
  Preferences::setInstance(file.get());
}

TEST_F(TripPrefsTest, ARefusedWriteKeepsTheLengthInMemoryAndSkipsTheCount) {
  MemoryPreferences refusing;
  refusing.failWrites = true;
  refusing.install();
  TripPrefs::remember(DP, 4, 90);
  EXPECT_EQ(TripPrefs::cachedUnitLength(DP, TripUnit::stand), 90);
  EXPECT_EQ(TripPrefs::rowUnits(DP), 5);
  // The length is written first; once that fails, the count of 4 is neither tried nor kept.
  EXPECT_EQ(refusing.writes, 1);
  Preferences::setInstance(file.get());
}
