/*
 * Checks how the controller keeps a user's unit choices: a base system plus the units that differ
 * from it, a country, an asked flag and the 10.2 flag. Choices go through the controller into a
 * JSON preference, and reload shows what a new start reads from that same preference. Reading has
 * to cope with damaged or outdated text without writing over it. From the same state come the
 * sheet stamp, the request text and the names shown to users.
 */
#include "core/units/units_controller.h"
#include "core/utils/json.h"
#include "fakes/units_fixture.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

using UnitsControllerTest = UnitsFixture;

// Reads the preference directly, not through the controller, so a test sees what was written. A
// missing text and an unparsable one both come back as a null Json.
Json stored(MemoryPreferences& prefs) {
  const auto text = prefs.getString(QString::fromLatin1(UnitsController::prefKey));
  if (!text) return Json();
  return json::parse(*text).value_or(Json());
}

TEST_F(UnitsControllerTest, DefaultsAreApiUnits) {
  EXPECT_TRUE(units->isReady());
  EXPECT_EQ(units->unitFor(UnitKind::length).id, "ft");
  EXPECT_TRUE(units->isApi());
  EXPECT_FALSE(units->sheetStamp());
  EXPECT_FALSE(units->requestText());
  EXPECT_FALSE(units->asked());
  EXPECT_FALSE(units->country());
  EXPECT_EQ(units->englishName(), "API field units");
  // Starting with defaults must not write, or a mere start would look like a choice.
  EXPECT_EQ(prefs.writes, 0);
}

TEST_F(UnitsControllerTest, ChoicesRoundTripThroughThePreference) {
  useSystem("si_kpa");
  pick("ft");
  pick("psi");
  units->selectCountry(QStringLiteral("CA"));
  units->setTenPointTwo(true);
  const Json j = stored(prefs);
  // Compared as text, so the order of the keys counts too.
  EXPECT_EQ(
      json::dump(j),
      R"({"system":"si_kpa","kinds":{"length":"ft","pressure":"psi"},"country":"CA","asked":true,"tenPointTwo":true})");
  reload();
  EXPECT_EQ(units->system().id, "si_kpa");
  // ASSERT, because the lines below index into the list.
  ASSERT_EQ(units->changedKinds().size(), 2u);
  EXPECT_EQ(units->changedKinds()[0].first, UnitKind::length);
  EXPECT_EQ(units->changedKinds()[1].second, "psi");
  EXPECT_EQ(units->country(), QStringLiteral("CA"));
  EXPECT_TRUE(units->asked());
  EXPECT_TRUE(units->tenPointTwo());
  EXPECT_EQ(json::dump(units->toJson()), json::dump(j));
  // The gradient follows the chosen pressure, not the system's kPa.
  EXPECT_EQ(units->unitFor(UnitKind::gradient).id, "psi_ft");
}

TEST_F(UnitsControllerTest, UnreadablePreferenceGivesDefaultsAndKeepsTheText) {
  const QString key = QString::fromLatin1(UnitsController::prefKey);
  // The third text is valid JSON, but a system of the wrong type discards the whole object, so its
  // asked flag is lost as well.
  for (const char* text : {"{not json", "[1,2]", R"({"system": 5, "asked": true})", "\"api\""}) {
    prefs.setString(key, QString::fromLatin1(text));
    // Counted after the test's own setString, so only writes made while reloading would change it.
    const int writes = prefs.writes;
    reload();
    EXPECT_TRUE(units->isReady()) << text;
    EXPECT_TRUE(units->isApi()) << text;
    EXPECT_FALSE(units->asked()) << text;
    EXPECT_EQ(prefs.getString(key), QString::fromLatin1(text)) << text;
    EXPECT_EQ(prefs.writes, writes) << text;
  }
}

TEST_F(UnitsControllerTest, ReadingDropsWhatDoesNotFit) {
  const QString key = QString::fromLatin1(UnitsController::prefKey);
  prefs.setString(
      key,
      QStringLiteral(
          R"({"system":"metric_bar","kinds":{"length":"bar","speed":"m","size":"in","load":"kn"},"country":"CAN","asked":"true","tenPointTwo":1})"));
  reload();
  EXPECT_EQ(units->system().id, "metric_bar");
  // Of the four entries two remain: bar is no length and speed is no kind. Size comes before load.
  ASSERT_EQ(units->changedKinds().size(), 2u);
  EXPECT_EQ(units->changedKinds()[0], std::make_pair(UnitKind::size, QStringLiteral("in")));
  EXPECT_EQ(units->changedKinds()[1], std::make_pair(UnitKind::load, QStringLiteral("kn")));
  EXPECT_FALSE(units->country());
  EXPECT_FALSE(units->asked());
  EXPECT_FALSE(units->tenPointTwo());

  // An unknown system name falls back to API but keeps the other entries, unlike a system of the
  // wrong type.
  prefs.setString(key, QStringLiteral(R"({"system":"mars","kinds":{"length":"m"},"country":"no"})"));
  reload();
  EXPECT_EQ(units->system().id, "api");
  EXPECT_EQ(units->unitFor(UnitKind::length).id, "m");
  EXPECT_EQ(units->country(), QStringLiteral("no"));
}

TEST_F(UnitsControllerTest, SelectUnitAgainstTheSystem) {
  QSignalSpy spy(units.get(), &ChangeNotifier::changed);
  pick("ft");
  EXPECT_FALSE(units->isCustom());
  EXPECT_TRUE(units->asked());
  pick("m");
  EXPECT_TRUE(units->isCustom());
  EXPECT_FALSE(units->isApi());
  EXPECT_EQ(units->englishName(), "Custom (from API field units)");
  // Picking ft changes no unit, yet it notifies because asked turns true; picking m is the second
  // signal.
  EXPECT_EQ(spy.count(), 2);

  pick("bar");
  EXPECT_EQ(units->unitFor(UnitKind::gradient).id, "bar_m");
  pick("psi_ft");  // the system's own gradient unit: the entry goes, the gradient follows bar again
  EXPECT_EQ(units->unitFor(UnitKind::gradient).id, "bar_m");
  // kpa_m differs from the system's psi_ft, so it is kept as an entry and wins over the unit
  // derived from bar.
  pick("kpa_m");
  EXPECT_EQ(units->unitFor(UnitKind::gradient).id, "kpa_m");
}

TEST_F(UnitsControllerTest, TenPointTwoIsNotApiAndStamps) {
  units->setTenPointTwo(true);
  // The flag alone ends plain API status, although the units are unchanged, so the sheet gets a
  // stamp.
  EXPECT_FALSE(units->isApi());
  EXPECT_EQ(json::dump(*units->sheetStamp()), R"({"system":"api","tenPointTwo":true})");
  useSystem("metric_bar");
  // The flag is independent of the system and outlasts a switch.
  EXPECT_TRUE(units->tenPointTwo());
  EXPECT_EQ(json::dump(*units->sheetStamp()), R"({"system":"metric_bar","tenPointTwo":true})");
  units->setTenPointTwo(false);
  pick("ft");
  // The stamp leaves out a flag that is off, and kinds appears only when something differs from
  // the system.
  EXPECT_EQ(json::dump(*units->sheetStamp()), R"({"system":"metric_bar","kinds":{"length":"ft"}})");
}

TEST_F(UnitsControllerTest, RequestTextAndDescriptions) {
  useSystem("metric_bar");
  EXPECT_EQ(units->requestText(), QStringLiteral("Metric, bar: m, bar, kg/l, L, mm, L/m, L/min"));
  useSystem("si_mpa");
  pick("ppg");
  // A single changed unit is enough to turn the name into "Custom (from …)", while the list shows
  // the units in force.
  EXPECT_EQ(units->requestText(), QString::fromUtf8("Custom (from SI, MPa): m, MPa, ppg, m³, mm, m³/m, L/s"));
  // An empty kinds object does not count as custom.
  EXPECT_EQ(UnitsController::describeStamp(*json::parse(R"({"system":"metric_bar","kinds":{}})")), "Metric, bar");
  EXPECT_EQ(UnitsController::describeStamp(*json::parse(R"({"system":"si_kpa","kinds":{"length":"ft"}})")),
            "Custom (from SI, kPa)");
  // A stamp without a readable system, or one that is not an object, is described as API.
  EXPECT_EQ(UnitsController::describeStamp(*json::parse(R"({"kinds":[1]})")), "API field units");
  EXPECT_EQ(UnitsController::describeStamp(Json(3)), "API field units");
}

TEST_F(UnitsControllerTest, FailedWriteKeepsChoicesInMemory) {
  prefs.failWrites = true;
  // false reports the failed write only; the new system is already in force in memory.
  EXPECT_FALSE(units->selectSystem(UnitSystem::byId(QStringLiteral("si_mpa"))));
  EXPECT_EQ(units->system().id, "si_mpa");
  EXPECT_FALSE(prefs.contains(QString::fromLatin1(UnitsController::prefKey)));
}

TEST_F(UnitsControllerTest, InstanceIsCreatedOnFirstUseFromThePreference) {
  useSystem("si_mpa");
  // The registered instance is cleared before its object goes, so instance() has to build a new
  // one instead of returning a dead reference.
  UnitsController::setInstance(nullptr);
  units.reset();
  UnitsController& first = UnitsController::instance();
  EXPECT_EQ(first.system().id, "si_mpa");
  EXPECT_EQ(&UnitsController::instance(), &first);
}

TEST_F(UnitsControllerTest, RestoreUndoesToASnapshot) {
  useSystem("metric_kgcm2");
  const Json snapshot = units->toJson();
  pick("psi");
  units->selectCountry(QStringLiteral("IT"));
  // restore replaces the whole state, so the unit and the country picked after the snapshot both
  // disappear, and the preference is written again to match.
  units->restore(snapshot);
  EXPECT_FALSE(units->isCustom());
  EXPECT_FALSE(units->country());
  EXPECT_EQ(json::dump(stored(prefs)), json::dump(snapshot));
}

}  // namespace
