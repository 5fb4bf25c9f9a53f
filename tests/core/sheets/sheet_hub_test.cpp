#include "core/sheets/sheet_hub.h"
#include "core/utils/json.h"

#include "sheets_env.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {
QStringList recordNames(const QList<SheetRecord>& records) {
  QStringList out;
  for (const auto& r : records) out << r.name;
  return out;
}
const QString kTrips = "Kestrove/Trip sheets";
}  // namespace

TEST(SheetKinds, TheTableInItsOrder) {
  QStringList rows;
  for (SheetKind k : SheetKind::all()) rows << k.name() + "|" + k.folder() + "|" + k.route() + "|" + k.category();
  EXPECT_EQ(rows, (QStringList{
                      "advancedKill|Kestrove/Kill sheets/Advanced|/kill_sheet/advanced|kill_sheet",
                      "liteKill|Kestrove/Kill sheets/Lite|/kill_sheet/general|kill_sheet",
                      "surfaceKill|Kestrove/Kill sheets/Surface|/kill_sheet/surface|kill_sheet",
                      "holeVolumes|Kestrove/Hole volumes|/volumes|",
                      "trip|Kestrove/Trip sheets|/trip_sheet|",
                      "bha|Kestrove/Tallies/BHA|/tallies/bha|tally",
                      "pipeTally|Kestrove/Tallies/Drill pipe|/tallies/drill_pipe|tally",
                      "casingTally|Kestrove/Tallies/Casing|/tallies/casing|tally",
                      "stringBuild|Kestrove/Tallies/Strings|/tallies/string|tally",
                      "inventory|Kestrove/Tallies/Inventory|/tallies/inventory|tally",
                      "dataSheets|Kestrove/Data sheets|/datasheets|",
                      "mudPumps|Kestrove/Mud pumps|/mud_pumps|",
                      "mudTanks|Kestrove/Mud tanks|/mud_tanks|",
                  }));
  EXPECT_EQ(SheetKind(SheetKind::trip).toString(), "SheetKind.trip");
  EXPECT_EQ(SheetKind::ofFolder("Kestrove/Tallies/BHA"), SheetKind(SheetKind::bha));
  EXPECT_EQ(SheetKind::ofFolder("Kestrove/tallies/bha"), std::nullopt);
  EXPECT_TRUE(SheetHub::isAppFolder("Kestrove"));
  EXPECT_TRUE(SheetHub::isAppFolder("Kestrove/Mud pumps"));
  EXPECT_FALSE(SheetHub::isAppFolder("KestroveX"));
  EXPECT_FALSE(SheetHub::isAppFolder("kestrove"));
  EXPECT_EQ(datedSheetName("Trip sheet", QDateTime(QDate(2024, 5, 1), QTime(23, 59), Qt::LocalTime)),
            "Trip sheet 2024-05-01");
}

TEST(SheetKinds, FileNames) {
  const std::pair<const char*, const char*> cases[] = {
      {" Well A/B #2 ", "Well A-B -2.json"},
      {"  a:b  ", "a-b.json"},
      {"[x]", "-x-.json"},
      {"Rig 7 / Well 3", "Rig 7 - Well 3.json"},
      {"a\\b*c?d\"e<f>g|h", "a-b-c-d-e-f-g-h.json"},
      {"..", "...json"},
  };
  for (const auto& [name, file] : cases) EXPECT_EQ(SheetHub::fileNameOf(QString::fromUtf8(name)), file) << name;
}

TEST(SheetHubTest, WriteAddsTheEnvelopeInPlaceAndReadFindsItByNameOrFileName) {
  SheetsEnv env;
  env.data.clock.setNow(QDateTime(QDate(2024, 5, 1), QTime(14, 3, 22, 517), Qt::LocalTime));
  SheetHub hub(SheetKind::trip);
  const Json map = Json::parse(R"({"b":1,"sheetName":"old","a":{"x":[1,2]}})");
  settle(hub.write("Rig 7 / Well 3", map));
  ASSERT_EQ(env.namesIn(kTrips), QStringList{"Rig 7 - Well 3.json"});
  const BrainFile file = settle(env.service.list()).first();
  EXPECT_EQ(file.mimeType(), "application/json");
  EXPECT_EQ(
      settle(env.service.bytesOf(file)),
      R"({"b":1,"sheetName":"Rig 7 / Well 3","a":{"x":[1,2]},"sheetKind":"trip","modifiedAt":"2024-05-01T14:03:22.517"})");
  const auto read = settle(hub.read("Rig 7 / Well 3"));
  ASSERT_TRUE(read);
  EXPECT_EQ((*read)["b"], 1);
  EXPECT_TRUE(settle(hub.read("Rig 7 - Well 3")));  // by its file name
  EXPECT_FALSE(settle(hub.read("rig 7 / well 3")));
  EXPECT_FALSE(settle(SheetHub(SheetKind::holeVolumes).read("Rig 7 / Well 3")));

  // Kept dates stay; a map without one gets none.
  settle(hub.write("Kept", Json::parse(R"({"modifiedAt":"2020-01-02T03:04:05.006"})"), true));
  settle(hub.write("Undated", Json::object(), true));
  const auto records = settle(hub.sheets());
  ASSERT_EQ(records.size(), 3);
  for (const auto& r : records) {
    if (r.name == "Kept") {
      EXPECT_EQ(r.modified, QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5, 6), Qt::LocalTime));
    }
    if (r.name == "Undated") {
      EXPECT_FALSE(r.data.contains("modifiedAt"));
      EXPECT_EQ(r.modified, r.file.savedAt);
    }
  }
  EXPECT_NE(thrown([&] { settle(hub.write("   ", Json::object())); }), "");
}

TEST(SheetHubTest, ListingSkipsWhatItCannotReadAndGoesOn) {
  SheetsEnv env;
  LogCapture log;
  env.put(kTrips, "Test.json", R"({"a":1})");
  env.put(kTrips, "test.json", R"({"a":2})");  // differs only in case: one of the two is read
  env.put(kTrips, "Blank.json", R"({"sheetName":"   "})");
  env.put(kTrips, "List.json", "[1,2]");
  env.put(kTrips, "Latin1.json", "{\"n\":\"caf\xe9\"}");
  env.put(kTrips, "NotText.json", R"({"sheetName":5})");
  env.put(kTrips, "Yesterday.json", R"({"modifiedAt":"yesterday"})");
  env.put(kTrips, "notes.txt", "x");
  env.put(kTrips, "Deep.json", QByteArray(100000, '[') + QByteArray(100000, ']'));
  env.put(kTrips, "Huge.json", "{\"x\":\"" + QByteArray(SheetHub::kMaxSheetBytes, 'x') + "\"}");
  env.put(kTrips, "Nul.json", QByteArray("{\"sheetName\":\"Half\"}\0{\"a\":2}", 28));  // not the part before the NUL
  env.put("Kestrove/Trip sheets/Old", "Nested.json", "{}");
  const auto records = settle(SheetHub(SheetKind::trip).sheets());
  QStringList names = recordNames(records);
  names.sort();
  // Of Test.json and test.json only the one listed first (the newer) is read.
  EXPECT_EQ(names, (QStringList{"Blank", "Yesterday", "test"}));
  for (const char* bad : {"List.json", "Latin1.json", "NotText.json", "Deep.json", "Huge.json", "Nul.json"})
    EXPECT_TRUE(log.contains(QString("Sheet %1 could not be read: ").arg(bad))) << bad;
  for (const auto& r : records)
    if (r.name == "Yesterday") {
      EXPECT_EQ(r.modified, r.file.savedAt);
    }
}

TEST(SheetHubTest, KeepReplacesNamesakesOfAnyCaseAndDeleteGoesByExactFileName) {
  SheetsEnv env;
  LogCapture log;
  SheetHub hub(SheetKind::trip);
  env.put(kTrips, "test.json", R"({"old":true})");
  env.put("Kestrove/Hole volumes", "Test.json", R"({"other":true})");
  settle(hub.write("Test", Json::object()));
  EXPECT_EQ(env.namesIn(kTrips), QStringList{"Test.json"});
  EXPECT_EQ(env.namesIn("Kestrove/Hole volumes"), QStringList{"Test.json"});
  // The cloud copy that automatic upload asks for is tried in the background and logged.
  settle(SheetHub::cloudCopies().drain());
  EXPECT_TRUE(log.contains("Zephyl cloud copy not made yet: Could not reach the Zephyl cloud."));
  settle(hub.remove("test"));  // the file name differs in case: nothing goes
  EXPECT_EQ(env.namesIn(kTrips), QStringList{"Test.json"});
  settle(hub.remove("Test"));
  EXPECT_EQ(env.namesIn(kTrips), QStringList());
}

TEST(SheetHubTest, ImportOnceWritesNewNamesOnceAndKeepsTheirDates) {
  SheetsEnv env;
  SheetHub hub(SheetKind::trip);
  int calls = 0;
  auto source = [&]() -> QCoro::Task<SheetHub::LegacyPairs> {
    ++calls;
    co_return SheetHub::LegacyPairs{{"A", Json::parse(R"({"n":1,"modifiedAt":"2021-06-01T10:00:00.000"})")},
                                    {"A", Json::parse(R"({"n":2})")},
                                    {"  ", Json::parse(R"({"n":3})")}};
  };
  settle(hub.importOnce(source));
  settle(hub.importOnce(source));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(env.data.prefs.getBool("sheet_hub_imported_trip_u1"), true);
  const auto records = settle(hub.sheets());
  ASSERT_EQ(records.size(), 1);
  EXPECT_EQ(records[0].data["n"], 1);
  EXPECT_EQ(records[0].data["modifiedAt"], "2021-06-01T10:00:00.000");

  // A failing source leaves the preference unset, so the import runs again.
  SheetHub volumes(SheetKind::holeVolumes);
  EXPECT_NE(thrown([&] {
              settle(volumes.importOnce([]() -> QCoro::Task<SheetHub::LegacyPairs> {
                throw std::runtime_error("cloud down");
                co_return SheetHub::LegacyPairs{};
              }));
            }),
            "");
  EXPECT_FALSE(env.data.prefs.contains("sheet_hub_imported_holeVolumes_u1"));
}

TEST(SheetHubTest, AGuestHasNoSavedSheetsAndCannotKeepAny) {
  SheetsEnv env(false);
  SheetHub hub(SheetKind::trip);
  EXPECT_TRUE(settle(hub.sheets()).isEmpty());
  EXPECT_FALSE(settle(hub.read("x")));
  settle(hub.remove("x"));
  EXPECT_EQ(thrown([&] { settle(hub.write("x", Json::object())); }), "Sign in to use Zephyl.");
  bool called = false;
  settle(hub.importOnce([&]() -> QCoro::Task<SheetHub::LegacyPairs> {
    called = true;
    co_return SheetHub::LegacyPairs{};
  }));
  EXPECT_FALSE(called);
}

TEST(SheetHubTest, OddNamesAreRecordFieldsNeverPaths) {
  SheetsEnv env;
  SheetHub hub(SheetKind::trip);
  const QString names[] = {"..", "CON", QString(10000, 'w'), "a\x01b\tc", "\u200F\u0628\u0626\u0631 7", "../../etc/x"};
  for (const QString& n : names) settle(hub.write(n, Json::object()));
  for (const QString& n : names) EXPECT_TRUE(settle(hub.read(n))) << n.left(20).toStdString();
  // Everything stayed inside the user's space: ids as file names and the index.
  QDir base(env.dir.path() + "/zephyl");
  EXPECT_EQ(base.entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"u1"});
  for (const QString& f : QDir(env.device->spaceFolder("u1")).entryList(QDir::Files))
    EXPECT_TRUE(IoLocalStore::isFileId(f) || f.startsWith("index.json") || f == ".lock") << f.toStdString();
}
