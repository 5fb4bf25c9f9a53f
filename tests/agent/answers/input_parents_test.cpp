// Where each value of a screen tool's input came from, before the tool fills a worksheet.

#include "agent/answers/input_parents.h"
#include "agent/bridge/agent_lookups.h"
#include "agent/checks/value_sources.h"
#include "core/units/pressure_gradient.h"
#include "core/utils/json.h"
#include "fakes/units_fixture.h"

namespace {

TubularRow pipe(double weight, double id) {
  TubularRow r;
  r.type = QStringLiteral("drill pipe");
  r.size = QStringLiteral("5");
  r.grade = QStringLiteral("S-135");
  r.nominalWeight = weight;
  r.pipeId = id;
  return r;
}

class InputParentsTest : public UnitsFixture {
 protected:
  DoorDecision check(const char* tool, const char* input, const QStringList& texts, const ValueCases* cases = nullptr,
                     QStringList engine = {}) {
    sources = ValueSources();
    for (const QString& t : texts) sources.addUser(t);
    DoorContext ctx{texts, &sources, cases, !engine.isEmpty(), engine, &offered};
    return InputParents::check(QString::fromLatin1(tool), Json::parse(input), ctx);
  }
  ValueSources sources;
  QHash<QString, QList<ValueCase>> offered;
};

}  // namespace

TEST_F(InputParentsTest, ValuesThatDifferFromWhatTheUserTyped) {
  const DoorDecision d = check("navigate_and_fill", R"({"known_fields": {"sidpp": 460}})", {"SIDPP 450 psi"});
  ASSERT_TRUE(d.refused());
  EXPECT_EQ(d.refusal()["error"], "differs_from_what_the_user_typed");
  EXPECT_EQ(d.refusal()["differences"][0], "the user typed SIDPP = 450 psi; you sent 460 for sidpp");
  EXPECT_TRUE(d.input().empty());
  // The same pressure in stored units, and a value that rounds to what the user typed, pass.
  EXPECT_FALSE(check("navigate_and_fill", R"({"known_fields": {"sidpp": 449.6}})", {"SIDPP 3,100 kPa"}).refused());
  EXPECT_TRUE(
      InputParents::typedDifferences("navigate_and_fill", Json::parse(R"({"tvd": 10000.4})"), {"TVD 10000"}).isEmpty());
  EXPECT_TRUE(InputParents::typedDifferences("lookup_tubular", Json::parse(R"({"tvd": 1})"), {"TVD 10000"}).isEmpty());
}

TEST_F(InputParentsTest, DemoRequestsPassWhole) {
  EXPECT_TRUE(InputParents::isDemo("Use sample data for the tally"));
  EXPECT_FALSE(InputParents::isDemo("demo - well 7"));
  const DoorDecision d = check("navigate_and_fill", R"({"known_fields": {"sidpp": 777, "well_name": "X"}})",
                               {"hello", "Use sample data for the kill sheet"});
  EXPECT_EQ(d.notes()["demo"], true);
  EXPECT_EQ(d.input().dump(), R"({"known_fields":{"sidpp":777,"well_name":"X"}})");
}

TEST_F(InputParentsTest, UnsourcedValuesAreDroppedOrStillNeeded) {
  const DoorDecision d =
      check("navigate_and_fill",
            R"({"screen": "advanced_kill_sheet", "known_fields": {"well_name": "Made Up", "rig_name": "Well-A 1",
                                   "sidpp": 480, "tvd": 10000}})",
            {"TVD 10000 ft on rig well a1"});
  ASSERT_FALSE(d.refused());
  EXPECT_EQ(d.input().dump(), R"({"screen":"advanced_kill_sheet","known_fields":{"rig_name":"Well-A 1","tvd":10000}})");
  EXPECT_EQ(d.notes()["still_needed"].dump(), R"(["sidpp"])");
  EXPECT_EQ(d.notes()["kmw_per_100_psi_sidpp"], 0.192);
  EXPECT_EQ(d.notes()["how_result_moves"][0],
            "Kill mud weight rises 0.19 ppg for each 100 psi of SIDPP (TVD 10000 ft).");
}

// The rate follows the app's own gradient constant, as the kill sheet does: with mud weight in
// SG the app works with 1/19.25 psi/ft per ppg, not 0.052.
TEST_F(InputParentsTest, TheKillMudWeightRateUsesTheAppsGradient) {
  pick("sg");
  ASSERT_NEAR(PressureGradient::current(), 1 / 19.25, 1e-12);
  const DoorDecision d =
      check("navigate_and_fill", R"({"known_fields": {"sidpp": 480, "tvd": 3000}})", {"TVD 3000 ft"});
  EXPECT_EQ(d.notes()["kmw_per_100_psi_sidpp"], 0.642);  // 0.641 by 0.052
}

TEST_F(InputParentsTest, DataSheetCasesAreAssumedChosenOrEstimated) {
  const char* input = R"({"known_fields": {"dp_od": 5, "dp_weight": 19.5, "dp_id": 4.5}})";
  const QStringList texts{"5 in drill pipe, 19.5 lb/ft"};
  const ValueCases one({}, {pipe(19.5, 4.276)});
  DoorDecision d = check("navigate_and_fill", input, texts, &one);
  EXPECT_EQ(d.input()["known_fields"]["dp_id"], 4.276);
  EXPECT_EQ(d.notes()["assumed"].dump(), R"([{"field":"dp_id","value":4.276,"from":"the app's data sheet"}])");

  const ValueCases two({}, {pipe(19.5, 4.276), pipe(19.5, 4.0)});
  d = check("navigate_and_fill", input, texts, &two);
  ASSERT_TRUE(d.refused());
  EXPECT_EQ(d.refusal()["status"], "choose_case");
  EXPECT_EQ(d.refusal()["choose_case"]["cases"].size(), 2u);
  // The model then sends one of the offered values: an estimate, with the other case.
  d = check("navigate_and_fill", R"({"known_fields": {"dp_od": 5, "dp_weight": 19.5, "dp_id": 4.0}})", texts, &two);
  ASSERT_FALSE(d.refused());
  EXPECT_EQ(d.notes()["estimate"][0]["value"], 4.0);
  EXPECT_EQ(d.notes()["estimate"][0]["others"][0]["value"], 4.276);

  // A field the engine reports without a source is filled from a single case.
  offered.clear();
  d = check("navigate_and_fill", R"({"known_fields": {"dp_od": 5, "dp_weight": 19.5}})", texts, &one,
            {"dp_id", "sicp"});
  EXPECT_EQ(d.input()["known_fields"]["dp_id"], 4.276);
  EXPECT_EQ(d.notes()["still_needed"].dump(), R"(["sicp"])");
}

TEST_F(InputParentsTest, DefaultsAreNamed) {
  DoorDecision d = check("navigate_and_fill", R"({"known_fields": {"tvd": 9500, "md": 9500}})", {"MD 9500"});
  EXPECT_EQ(d.notes()["assumed"].dump(),
            R"~([{"field":"tvd","value":9500,"from":"the app's default (a vertical well: TVD = MD)"}])~");
  d = check("calculate_mud_pump", R"({"pump_type": "Duplex", "liner_diameter_in": 6})",
            {"duplex pump with 6 in liner"});
  EXPECT_EQ(d.notes()["assumed"].dump(), R"([{"field":"pump_efficiency_pct","value":90,"from":"the app's default"}])");
  // Values in rows of the AI chat engine's calls pass as sent.
  d = check("manage_tally", R"({"rows": [{"length_ft": 31.2}]})", {"make a tally"}, nullptr, {"x"});
  EXPECT_EQ(d.input().dump(), R"({"rows":[{"length_ft":31.2}]})");
}

TEST_F(InputParentsTest, TripComponentsNameTheTripSheetsOwnLengthsAndRows) {
  // A stand-in for the trip sheet's reader: the name says what it would make of the map.
  AgentLookups::setTripComponent([](const Json& map) -> std::optional<TripComponentDefaults> {
    const std::string name = map.value("name", std::string());
    if (name == "dp") return TripComponentDefaults{93, 5, true, 5};
    if (name == "saved dp") return TripComponentDefaults{94.5, 4, true, 5};
    if (name == "casing") return TripComponentDefaults{40, 5, false, 5};
    if (name == "casing in stand lengths") return TripComponentDefaults{93, 5, false, 5};
    return std::nullopt;  // not a component the sheet would use
  });
  auto assumed = [&](const char* component, const char* tool = "perform_action",
                     const char* action = "fill_trip_sheet") {
    const std::string input =
        std::string(R"({"action": ")") + action + R"(", "data": {"components": [)" + component + "]}}";
    return check(tool, input.c_str(), {"fill the trip sheet for pulling out"}).notes()["assumed"].dump();
  };
  EXPECT_EQ(
      assumed(R"({"name": "dp"})"),
      R"([{"field":"unit_length_ft","value":93.0,"from":"the app's default"},{"field":"per_row","value":5,"from":"the app's default"}])");
  EXPECT_EQ(assumed(R"({"name": "saved dp"})"),
            R"([{"field":"unit_length_ft","value":94.5,"from":"your saved trip setting"},)"
            R"({"field":"per_row","value":4,"from":"your saved trip setting"}])");
  EXPECT_EQ(
      assumed(R"({"name": "casing"})"),
      R"([{"field":"unit_length_ft","value":40.0,"from":"the app's default"},{"field":"per_row","value":5,"from":"the app's default"}])");
  EXPECT_EQ(assumed(R"({"name": "casing in stand lengths"})"),
            R"([{"field":"unit_length_ft","value":93.0,"from":"your saved trip setting"},)"
            R"({"field":"per_row","value":5,"from":"the app's default"}])");
  // What the model gave itself is not assumed; each default is named once, by the first component
  // that leaves it open.
  EXPECT_EQ(assumed(R"({"name": "dp", "average_length": "long", "sequence": "all"})"), "[]");
  EXPECT_EQ(assumed(R"({"name": "dp", "row_units": "x"}, {"name": "saved dp"})"),
            R"([{"field":"unit_length_ft","value":93.0,"from":"the app's default"},)"
            R"({"field":"per_row","value":4,"from":"your saved trip setting"}])");
  EXPECT_EQ(assumed(R"({"name": "not a pipe"}, 7, "dp")"), "[]");
  EXPECT_EQ(assumed(R"({"name": "dp"})", "perform_action", "open_trip_sheet"), "[]");
  AgentLookups::setTripComponent(nullptr);
  EXPECT_EQ(assumed(R"({"name": "dp"})"), "[]");  // no trip sheet registered: nothing to name
}

TEST_F(InputParentsTest, AnyInputShapeGivesADecision) {
  Json deep = Json(1.5);
  for (int i = 0; i < 10000; ++i) {
    Json outer = Json::object();
    outer["sidpp"] = std::move(deep);
    deep = std::move(outer);
  }
  sources = ValueSources();
  DoorContext ctx{{"SIDPP 450 psi"}, &sources, nullptr, false, {}, &offered};
  // Deeper than any parsed input: refused before it is copied (a copy recurses per level).
  DoorDecision tooDeep;
  EXPECT_NO_THROW(tooDeep = InputParents::check("navigate_and_fill", deep, ctx));
  EXPECT_TRUE(tooDeep.refused());
  for (const char* input :
       {"[]", "7", "\"x\"", "null", R"({"known_fields": [1, {"a": null}]})", R"({"rows": {"rows": 3}})"})
    EXPECT_NO_THROW(check("perform_action", input, {"hi"})) << input;
  EXPECT_EQ(check("lookup_tubular", R"({"size": 99})", {}).input().dump(), R"({"size":99})");
}
