// The app's own table of a screen tool's result, in the user's units and language.

#include "agent/bridge/screen_tables.h"
#include "core/l10n/app_strings.h"
#include "core/utils/json.h"
#include "fakes/units_fixture.h"
#include "l10n/formula_screens_texts.h"
#include "l10n/reports_texts.h"

#include <limits>

namespace {

class ScreenTablesTest : public UnitsFixture {
 protected:
  std::optional<QString> of(const char* tool, const Json& result) {
    return ScreenTables::of(QString::fromLatin1(tool), result, AppStrings::english());
  }
};

}  // namespace

TEST_F(ScreenTablesTest, FiguresDropTrailingZeros) {
  const std::tuple<Json, int, const char*> cases[] = {{12.5, 2, "12.5"},
                                                      {12.0, 2, "12"},
                                                      {100, 0, "100"},
                                                      {0.08312, 4, "0.0831"},
                                                      {"n/a", 2, "n/a"},
                                                      {std::numeric_limits<double>::infinity(), 2, "–"},
                                                      {std::numeric_limits<double>::quiet_NaN(), 0, "–"},
                                                      {-0.0001, 2, "0"}};
  for (const auto& [value, decimals, text] : cases)
    EXPECT_EQ(ScreenTables::figure(value, decimals), QString::fromUtf8(text));
}

TEST_F(ScreenTablesTest, ResultsWithoutATable) {
  EXPECT_FALSE(of("calculate_hole_volumes", Json::parse(R"({"error": "bad", "well_depth_ft": 100})")));
  EXPECT_FALSE(of("calculate_hole_volumes", Json::parse(R"({"nothing_was_filled": true, "well_depth_ft": 100})")));
  EXPECT_FALSE(
      of("navigate_and_fill", Json::parse(R"({"calculated_results": {"kill_mud_weight_ppg": 0, "maasp_psi": 0}})")));
  EXPECT_FALSE(of("navigate_and_fill", Json::parse(R"({"calculated_results": [1]})")));
  EXPECT_FALSE(of("calculate_formula", Json::parse(R"({"result": "x"})")));
  EXPECT_FALSE(of("convert_units", Json::parse(R"({"value": 5})")));
  EXPECT_FALSE(of("ask_user", Json::parse(R"({"result": 5})")));
}

TEST_F(ScreenTablesTest, KillSheetRowsInTheUsersUnits) {
  const Json result =
      Json::parse(R"({"calculated_results": {"kill_mud_weight_ppg": 10.96, "maasp_psi": 0, "total_strokes": 3120.4}})");
  EXPECT_EQ(*of("navigate_and_fill", result),
            "| Result | Value |\n| --- | --- |\n| Kill mud weight (ppg) | 10.96 |\n| Total strokes | 3120 |");
  pick("sg");
  EXPECT_EQ(*of("navigate_and_fill", result),
            "| Result | Value |\n| --- | --- |\n| Kill mud weight (SG) | 1.313 |\n| Total strokes | 3120 |");
  // A limit the sheet could not work out comes as what it needs, and the table says so.
  const Json unknown = Json::parse(
      R"({"calculated_results": {"kill_mud_weight_ppg": 11.0, "maasp_psi": "not known: needs the shoe TVD"}})");
  pick("ppg");
  EXPECT_EQ(
      *of("navigate_and_fill", unknown),
      "| Result | Value |\n| --- | --- |\n| Kill mud weight (ppg) | 11 |\n| MAASP (psi) | not known: needs the shoe "
      "TVD |");
  // A time in minutes never changes; a screen result beyond any double shows "–".
  Json volumes = Json::parse(R"({"bottoms_up_time_min": 42.25, "well_depth_ft": 10000})");
  volumes["annulus_volume_bbl"] = std::numeric_limits<double>::infinity();
  pick("m");
  EXPECT_EQ(*of("calculate_hole_volumes", volumes),
            "| Result | Value |\n| --- | --- |\n| Well depth (m) | 3048 |\n| Annulus volume (bbl) | – |\n| Bottoms-up "
            "time (min) | 42.3 |");
}

TEST_F(ScreenTablesTest, TankNamesCannotShiftTheColumns) {
  const Json result =
      Json::parse(R"({"systems": [{"tanks": [{"name": "Pit | 1", "current_volume_bbl": 120.04, "capacity_bbl": 300},
                                                             {"name": "Trip\ntank", "mud_weight_ppg": "heavy"}, 7]}, 3]})");
  EXPECT_EQ(
      *of("display_mud_tanks", result),
      "| Tank | Volume (bbl) | Capacity (bbl) | MW (ppg) |\n| --- | --- | --- | --- |\n| Pit \\| 1 | 120 | 300 | – |\n"
      "| Trip tank | – | – | heavy |");
  EXPECT_EQ(*of("display_mud_tanks", Json::parse(R"({"systems": [{"tanks": [1, "x"]}]})")),
            "| Tank | Volume (bbl) | Capacity (bbl) | MW (ppg) |\n| --- | --- | --- | --- |");
}

TEST_F(ScreenTablesTest, ConversionsFormulasAndPumps) {
  EXPECT_EQ(
      *of("convert_units", Json::parse(R"({"value": 5000, "from_unit": "psi", "result": 344.7379, "to_unit": "bar"})")),
      "| From | To |\n| --- | --- |\n| 5000 psi | 344.7379 bar |");
  EXPECT_EQ(
      *of("calculate_formula", Json::parse(R"~({"formula": "Hydrostatic Pressure (psi)", "result": 5200.00004})~")),
      "| Formula | Result |\n| --- | --- |\n| Hydrostatic Pressure (psi) | 5200 |");
  EXPECT_EQ(
      *of("calculate_mud_pump", Json::parse(R"({"pump_type": "triplex", "pump_output_bbl_per_stroke": 0.08312})")),
      "| Result | Value |\n| --- | --- |\n| Pump type | triplex |\n| Output (bbl/stroke) | 0.0831 |");
}

TEST_F(ScreenTablesTest, ArabicLabelsComeFromTheCatalogue) {
  AppStrings::load(QLocale(QStringLiteral("ar"))).waitForFinished();
  const AppLocalizations& arabic = AppStrings::of(QLocale(QStringLiteral("ar")));
  const auto table = ScreenTables::of("calculate_formula", Json::parse(R"({"formula": "F", "result": 2})"), arabic);
  ASSERT_TRUE(table);
  EXPECT_TRUE(table->startsWith("| " + formulaScreensTexts(arabic).fmsFormula() + " | " +
                                reportsTexts(arabic).exResult() + " |"));
  EXPECT_NE(formulaScreensTexts(arabic).fmsFormula(), formulaScreensTexts(AppStrings::english()).fmsFormula());
}
