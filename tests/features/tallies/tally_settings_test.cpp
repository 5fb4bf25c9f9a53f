/*
 * Checks how tally values are printed and parsed in the app's units, how the settings are read and
 * written as JSON, and how the store keeps them from one run to the next. A TallyFormat follows
 * units picked after it was built, so the checks on f depend on the picks above them. Reading
 * settings replaces unusable values with defaults, but a wrong JSON kind at certain keys throws
 * TallyFormatError, and the store answers that by staying on its defaults. The store tests need
 * their own preferences installed before load and taken out again before those objects go.
 */
#include "core/platform/preferences.h"
#include "core/utils/json.h"
#include "fakes/units_fixture.h"
#include "features/tallies/models/tally_format.h"
#include "features/tallies/models/tally_json.h"
#include "features/tallies/models/tally_settings.h"
#include "features/tallies/services/tally_settings_store.h"
#include "tally_fixtures.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tallytest;

namespace {

class TallyFormatTest : public UnitsFixture {};

TEST_F(TallyFormatTest, FixedDecimalsAndGrouping) {
  struct Case {
    double v;
    int d;
    const char* text;
  };
  // The nearest double to 1.005 lies just below it, so plain rounding would print 1.00; fixed has
  // to round the decimal value as written, away from zero on a tie. A result that rounds to zero
  // loses its minus sign, as with -0.001.
  for (const Case& c : {Case{1.005, 2, "1.01"}, Case{2.675, 2, "2.68"}, Case{-0.001, 2, "0.00"},
                        Case{-1.005, 2, "-1.01"}, Case{0, 0, "0"}, Case{-0.4, 0, "0"}})
    EXPECT_EQ(TallyFormat::fixed(c.v, c.d), c.text) << c.v;
  EXPECT_EQ(TallyFormat::grouped(999), "999");
  // Rounding comes before grouping: 999.5 becomes 1000 first and only then needs its comma.
  EXPECT_EQ(TallyFormat::grouped(999.5), "1,000");
  EXPECT_EQ(TallyFormat::grouped(-999.5), "-1,000");
  EXPECT_EQ(TallyFormat::grouped(1234567.4), "1,234,567");
}

TEST_F(TallyFormatTest, DisplayInTheAppsUnits) {
  const TallyFormat f;
  // No value prints as empty text, without a lone unit behind it.
  EXPECT_EQ(f.length(std::nullopt), "");
  EXPECT_EQ(f.lengthWithUnit(std::nullopt), "");
  EXPECT_EQ(f.lengthWithUnit(31.456), "31.46 ft");
  EXPECT_EQ(f.length(31.456, 3), "31.456");
  // 5.5 has a fraction form and prints as 5 1/2. 2.3754 matches none, so it falls back to three
  // decimals, and a whole size carries no decimals.
  EXPECT_EQ(f.size(5.5), "5 1/2");
  EXPECT_EQ(f.size(2.3754), "2.375");
  EXPECT_EQ(f.size(4), "4");
  EXPECT_EQ(f.weightPerFt(19.5), "19.50");
  EXPECT_EQ(f.weight(123456.6), "123,457");
  EXPECT_EQ(f.mud(1), "1.00");
  EXPECT_EQ(f.mudUnit(), "ppg");
  EXPECT_EQ(f.volume(12.345), "12.35");
  EXPECT_EQ(f.volumeUnit(), "bbl");

  TallySettings noFractions;
  noFractions.fractions = false;
  EXPECT_EQ(TallyFormat(noFractions).size(5.5), "5.5");

  // f was built before this pick, yet it prints cubic metres: the unit is looked up when a value
  // is formatted. One barrel is about 0.159 m³.
  pick("m3");
  EXPECT_EQ(f.volume(1), "0.159");
  pick("m");
  pick("mm");
  pick("kg_m");
  // The stored values stay in feet, inches and pounds and only the display converts: 100 × 0.3048
  // = 30.48 and 5.5 × 25.4 = 139.7. The parse calls below go the other way and must return the
  // stored values.
  EXPECT_EQ(f.length(100), "30.48");
  EXPECT_EQ(f.lengthUnit(), "m");
  EXPECT_EQ(f.size(5.5), "139.7");
  EXPECT_EQ(f.weightPerFt(19.5), "29.02");
  EXPECT_EQ(f.weight(1000), "454");
  EXPECT_NEAR(*f.parseLength("30.48"), 100, 1e-9);
  EXPECT_NEAR(*f.parseSize("139.7"), 5.5, 1e-9);

  struct Mud {
    const char* unit;
    const char* text;
    const char* label;
  };
  for (const Mud& m : {Mud{"pcf", "7.5", "pcf"}, Mud{"sg", "0.120", "SG"}, Mud{"kg_m3", "120", "kg/m\u00B3"},
                       Mud{"kg_l", "0.120", "SG"}, Mud{"g_cm3", "0.120", "SG"}}) {
    pick(m.unit);
    EXPECT_EQ(f.mud(1), m.text) << m.unit;
    EXPECT_EQ(f.mudUnit(), m.label) << m.unit;
    // The shown text is already rounded, so parsing it back cannot give exactly 1: 7.5 pcf is
    // about 1.003 ppg. Hence the wide tolerance.
    EXPECT_NEAR(*f.parseMud(m.text), 1, 0.01) << m.unit;
  }
  // This relies on the loop having ended with g_cm3 picked, which maps to the same mud unit as
  // specific gravity.
  EXPECT_EQ(TallySettings{}.withAppUnits().mudUnit, MudUnit::sg);
}

TEST_F(TallyFormatTest, ParsingRefusesWhatIsNotAFiniteNumber) {
  const TallyFormat f;
  // The flag turns on compact entry, where 305 means 3.05; without it the digits are taken as they
  // stand.
  EXPECT_EQ(f.parseLength("305", true), 3.05);
  EXPECT_EQ(f.parseLength("305"), 305);
  EXPECT_EQ(f.parseLength("31,25"), 31.25);
  EXPECT_EQ(f.parseSize("9 5/8\""), 9.625);
  // 1e999 is beyond the range of a double and 1/0 has no finite result, so they are refused just
  // like words and empty text.
  for (const char* bad : {"1e999", "-1e999", "Infinity", "NaN", "abc", "", "1/0"}) {
    EXPECT_FALSE(f.parseLength(bad)) << bad;
    EXPECT_FALSE(f.parseSize(bad)) << bad;
    EXPECT_FALSE(f.parseWeightPerFt(bad)) << bad;
    EXPECT_FALSE(f.parseMud(bad)) << bad;
    EXPECT_FALSE(TallyFormat::parseNumber(bad)) << bad;
  }
  // The check for a finite number has to come after the conversion: 1e308 / 0.3048 is about
  // 3.3e308, above the largest double of about 1.8e308.
  pick("m");
  EXPECT_FALSE(f.parseLength("1e308"));  // finite in metres, not in feet
}

TEST(TallySettingsJson, ReadingWithDefaults) {
  auto read = [](const char* text) { return TallySettings::fromJson(parse(text)); };
  // Decimals are cut to a whole number and held between 0 and 4, so 7 gives 4, -1 gives 0 and 2.9
  // gives 2.
  EXPECT_EQ(read(R"({"decimals":7})").decimals, 4);
  EXPECT_EQ(read(R"({"decimals":-1})").decimals, 0);
  EXPECT_EQ(read(R"({"decimals":2.9})").decimals, 2);
  // Comparing the complete JSON shows that the clamped value is what gets written back and that
  // the other settings kept their defaults.
  EXPECT_EQ(read(R"({"decimals":7})").toJson(), [] {
    TallySettings s;
    s.decimals = 4;
    return s.toJson();
  }());
  // A switch of the wrong kind does not fail the read. It takes its default, which is on for
  // fractions and off for compact entry.
  EXPECT_TRUE(read(R"({"fractions":"no"})").fractions);
  EXPECT_FALSE(read(R"({"fractions":false})").fractions);
  EXPECT_FALSE(read(R"({"compactEntry":"true"})").compactEntry);
  EXPECT_FALSE(read(R"({"showRibbon":"yes"})").showRibbon);
  EXPECT_EQ(read(R"({"showRibbon":false})").showRibbon, false);
  // A range whose min is not below its max is replaced by 27 to 32. The first case alone could
  // pass for a swap of the two ends; 30 to 30 shows that it is a replacement.
  EXPECT_EQ(read(R"({"drillPipeRange":{"min":32,"max":27}})").drillPipeRange, (JointRange{27, 32}));
  EXPECT_EQ(read(R"({"drillPipeRange":{"min":30,"max":30}})").drillPipeRange, (JointRange{27, 32}));
  EXPECT_EQ(read(R"({"casingRange":{"min":38,"max":44.5}})").casingRange, (JointRange{38, 44.5}));
  // The unknown length unit does not stop the mud unit beside it from being read.
  EXPECT_EQ(read(R"({"lengthUnit":"yd","mudUnit":"sg"})").mudUnit, MudUnit::sg);

  // Unknown names are dropped from a column list, and a list left with none, such as ["nope"] or
  // [], gives the default columns. Entry fields differ: an empty list is a valid choice and stays
  // empty.
  const TallySettings cols = read(R"({"columns":{"string":["item"],"bha":["nope"],"casing":["length","x","depth"],
    "drillPipe":[]},"entryFields":{"casing":[],"drillPipe":["sensorOffset","serial","number"],"string":["name"]}})");
  EXPECT_EQ(cols.columnsFor(TallyKind::bha), TallySettings::defaultColumns(TallyKind::bha));
  EXPECT_EQ(cols.columnsFor(TallyKind::drillPipe).size(), 10);
  EXPECT_EQ(cols.columnsFor(TallyKind::casing), (QList<TallyColumn>{TallyColumn::length, TallyColumn::depth}));
  EXPECT_TRUE(cols.entryFieldsFor(TallyKind::casing).isEmpty());
  // sensorOffset is not offered for drill pipe and falls away, and number comes before serial
  // although the record lists them the other way round.
  EXPECT_EQ(cols.entryFieldsFor(TallyKind::drillPipe), (QList<EntryField>{EntryField::number, EntryField::serial}));
  EXPECT_EQ(cols.entryFieldsFor(TallyKind::string), TallySettings{}.entryFieldsFor(TallyKind::drillPipe));
  EXPECT_EQ(TallySettings{}.entryFieldsFor(TallyKind::bha).size(), 11);
  EXPECT_FALSE(TallySettings{}.rangeFor(TallyKind::bha));
  EXPECT_FALSE(TallySettings{}.rangeFor(TallyKind::string));
  EXPECT_EQ(TallySettings{}.rangeFor(TallyKind::casing), (JointRange{34, 48}));

  // A tool with a blank name is skipped, so Scraper moves up to index 0 with its name trimmed. Its
  // unknown base becomes custom. A column template without an id is skipped as well.
  const TallySettings tools = read(R"({"customTools":[{"name":"  "},{"name":" Scraper ","base":"nope"},
    {"name":"Reamer","base":"rollerReamer","id":"r1"}],"columnTemplates":[{"id":"t1","title":"A"},{"title":"x"}]})");
  ASSERT_EQ(tools.customTools.size(), 2);
  EXPECT_EQ(tools.customTools[0].name, "Scraper");
  EXPECT_EQ(tools.customTools[0].base, ItemType::custom);
  EXPECT_EQ(tools.customTools[1].id, "r1");
  EXPECT_EQ(tools.columnTemplates.size(), 1);
  // A tool stored without an id gets a new one on each read, so two reads of the same text differ;
  // the id is stable only once it has been saved.
  const TallySettings again = read(R"({"customTools":[{"name":"Scraper"}]})");
  EXPECT_NE(again.customTools[0].id, read(R"({"customTools":[{"name":"Scraper"}]})").customTools[0].id);

  // Containers of the wrong kind, numbers given as strings and ids that are not strings fail the
  // whole read, unlike the switches above.
  for (const char* text :
       {R"({"columns":[]})", R"({"entryFields":"x"})", R"({"decimals":"2"})",
        R"({"drillPipeRange":{"min":"27","max":32}})", R"({"customTools":{}})", R"({"columnTemplates":3})",
        R"({"customTools":[{"name":"a","id":4}]})", R"({"customTools":[{"name":"a","base":4}]})"})
    EXPECT_THROW(TallySettings::fromJson(parse(text)), TallyFormatError) << text;
}

TEST(TallySettingsJson, RoundTripKeepsKeyOrder) {
  TallySettings s;
  s.showRibbon = true;
  s.topFirst = true;
  // casing is set before bha, and the written columns keep that order instead of sorting by kind.
  s = s.withColumns(TallyKind::casing, {TallyColumn::item, TallyColumn::length});
  s = s.withColumns(TallyKind::bha, {TallyColumn::od});
  // The second serial is dropped, and the list is written in the order given here, not in the
  // order in which entryFieldsFor offers the fields.
  s = s.withEntryFields(TallyKind::drillPipe, {EntryField::serial, EntryField::number, EntryField::serial});
  s.customTools.append(CustomTool::make("Scraper", ItemType::custom, "s1"));
  s.columnTemplates.append(CustomColumn{"t1", "Tag", "", "ft"});
  const Json j = s.toJson();
  EXPECT_EQ(keysOf(j),
            (QStringList{"lengthUnit", "sizeUnit", "fractions", "weightUnit", "mudUnit", "decimals", "compactEntry",
                         "topFirst", "showSummary", "showEntryBar", "showRibbon", "drillPipeRange", "casingRange",
                         "columns", "columnTemplates", "customTools", "entryFields"}));
  EXPECT_EQ(keysOf(j["columns"]), (QStringList{"casing", "bha"}));
  EXPECT_EQ(j["entryFields"]["drillPipe"].dump(), R"(["serial","number"])");
  EXPECT_EQ(TallySettings::fromJson(j), s);
  // showRibbon is written only after it has been set, as it was on s above.
  EXPECT_FALSE(TallySettings{}.toJson().contains("showRibbon"));
}

// The store over the file-backed preferences in a folder of the test's own.
class TallySettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The assertion ends SetUp here when no folder could be made, before a path is built from it.
    ASSERT_TRUE(dir.isValid());
    path = dir.filePath("prefs.json");
    prefs = std::make_unique<JsonFilePreferences>(path);
    Preferences::setInstance(prefs.get());
  }
  // This runs before the fixture's members are destroyed, so the global pointer is cleared while
  // prefs is still alive.
  void TearDown() override {
    Preferences::setInstance(nullptr);
    TallySettingsStore::setInstance(nullptr);
  }
  // Members are destroyed in reverse order, so with dir first the folder goes after the
  // preferences that use a file in it.
  QTemporaryDir dir;
  QString path;
  std::unique_ptr<JsonFilePreferences> prefs;
};

TEST_F(TallySettingsStoreTest, LoadsOnceAndKeepsUpdates) {
  TallySettingsStore store;
  QSignalSpy changed(&store, &ChangeNotifier::changed);
  store.load();  // nothing stored yet: the defaults stay
  EXPECT_TRUE(store.isLoaded());
  EXPECT_EQ(changed.count(), 0);

  TallySettings s;
  s.decimals = 3;
  s.showSummary = true;
  // update notifies once and also writes to the preferences; the second store below depends on
  // that write.
  store.update(s);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(store.format().length(1.23456), "1.235");

  // A new run reads what the last one kept, once.
  JsonFilePreferences reopened(path);
  // reopened reads the same path afresh, so s can reach next only through the file.
  Preferences::setInstance(&reopened);
  TallySettingsStore next;
  QSignalSpy nextChanged(&next, &ChangeNotifier::changed);
  next.load();
  EXPECT_EQ(next.settings(), s);
  EXPECT_EQ(nextChanged.count(), 1);
  // The record is changed behind the store's back. The second load must ignore it, or the decimals
  // would become 0 and settings changed during the run could be lost.
  reopened.setString(TallySettingsStore::prefKey, R"({"decimals":0})");
  next.load();
  EXPECT_EQ(next.settings().decimals, 3);
  // reopened is local and ends with this test body, before TearDown runs, so the global pointer is
  // moved back to prefs first.
  Preferences::setInstance(prefs.get());
}

TEST_F(TallySettingsStoreTest, UnreadableRecordsLeaveTheDefaults) {
  // The three records fail at different stages: text that is no JSON, JSON that is no object, and
  // an object with a wrong kind at a strict key. load throws for none of them and still counts as
  // done.
  for (const char* text : {"not json", "[1,2]", R"({"decimals":"2"})"}) {
    prefs->setString(TallySettingsStore::prefKey, text);
    TallySettingsStore fresh;
    fresh.load();
    EXPECT_TRUE(fresh.isLoaded());
    EXPECT_EQ(fresh.settings(), TallySettings{}) << text;
  }
  TallySettingsStore& one = TallySettingsStore::instance();
  EXPECT_EQ(&one, &TallySettingsStore::instance());
}

}  // namespace
