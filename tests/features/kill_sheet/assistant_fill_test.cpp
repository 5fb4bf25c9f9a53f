#include "agent/bridge/agent_action_bus.h"
#include "features/kill_sheet/advanced/advanced_surface_sheet_controller.h"
#include "features/kill_sheet/controllers/lite_kill_sheet_controller.h"
#include "core/utils/json.h"
#include "kill_test_env.h"
#include "textbook_well.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

AgentActionPtr fill(Json data) {
  return std::make_shared<AgentAction>(std::move(data), QStringLiteral("fill_kill_sheet"));
}

void post(const AgentActionPtr& a) { AgentActionBus::instance().post(a); }

class AssistantFill : public ::testing::Test {
 protected:
  void TearDown() override { AgentActionBus::instance().consume(); }
};

TEST_F(AssistantFill, AdvancedTextFormsOfEveryKind) {
  AutoSaved<AdvancedSurfaceSheetController> c;
  struct Case {
    Json value;
    const char* text;
  } cases[] = {
      {10000, "10000"}, {10000.5, "10000.5"},           {8000.0, "8000.0"}, {"9,500 ft", "9,500 ft"}, {true, "true"},
      {-0.0, "-0.0"},   {Json::array({1, 2}), "[1,2]"},
  };
  for (const auto& k : cases) {
    post(fill(Json{{"tvd", k.value}}));
    EXPECT_EQ(c.state().wellTvdInput, QString::fromUtf8(k.text)) << k.value.dump();
    EXPECT_EQ(AgentActionBus::instance().pending(), nullptr);
  }
  // Null and a number that is not finite count as absent.
  post(fill(Json{{"tvd", nullptr}, {"md", std::numeric_limits<double>::infinity()}, {"sidpp", 520}}));
  EXPECT_EQ(c.state().wellTvdInput, "[1,2]");
  EXPECT_EQ(c.state().wellMdInput, "");
  EXPECT_EQ(c.state().sidpp, "520");
  EXPECT_TRUE(c.isDirty());
}

TEST_F(AssistantFill, AdvancedEveryKeyToItsSetterAndNothingElse) {
  AutoSaved<AdvancedSurfaceSheetController> c;
  post(fill(Json{{"well_name", "W-1"},
                 {"rig_name", "R"},
                 {"date", "2026-01-02"},
                 {"remarks", "note"},
                 {"current_mud_weight", 10.5},
                 {"tvd", 10000},
                 {"md", 10500},
                 {"shoe_tvd", 6000},
                 {"shoe_md", 6100},
                 {"lot_pressure", 1500},
                 {"lot_mud_weight", 10},
                 {"fracture_gradient", 0.75},
                 {"sidpp", 520},
                 {"sicp", 700},
                 {"pit_gain", 12},
                 {"time_of_shut_in", "14:05"},
                 {"casing_od", 9.625},
                 {"spm", 30}}));
  const auto& s = c.state();
  EXPECT_EQ(s.wellName, "W-1");
  EXPECT_EQ(s.rigName, "R");
  EXPECT_EQ(s.date, "2026-01-02");
  EXPECT_EQ(s.remarks, "note");
  EXPECT_EQ(s.currentMudWeight, "10.5");
  EXPECT_EQ(s.wellTvdInput, "10000");
  EXPECT_EQ(s.wellMdInput, "10500");
  EXPECT_EQ(s.shoeTvdInput, "6000");
  EXPECT_EQ(s.shoeMdInput, "6100");
  EXPECT_EQ(s.lotPressure, "1500");
  EXPECT_EQ(s.shoeTestMw, "10");
  EXPECT_EQ(s.formationFractureGradientInput, "0.75");
  EXPECT_EQ(s.sidpp, "520");
  EXPECT_EQ(s.sicp, "700");
  EXPECT_EQ(s.pitGain, "12");
  EXPECT_EQ(s.shutInTime, "14:05");
  EXPECT_TRUE(s.casings.isEmpty());
  EXPECT_TRUE(s.mudPumps.isEmpty());
}

TEST_F(AssistantFill, RoutingAndAgeBetweenTheSheets) {
  AutoSaved<AdvancedSurfaceSheetController> adv;
  // Marked for the lite sheet: the advanced sheet leaves it on the bus.
  auto lite = fill(Json{{"sidpp", 520}, {"_screen", "lite"}});
  post(lite);
  EXPECT_EQ(adv.state().sidpp, "");
  EXPECT_EQ(AgentActionBus::instance().pending(), lite);
  AgentActionBus::instance().consume();

  // Another name stays for other listeners.
  auto other = std::make_shared<AgentAction>(Json{{"sidpp", 1}}, QStringLiteral("fill_volume_sheet"));
  post(other);
  EXPECT_EQ(AgentActionBus::instance().pending(), other);
  AgentActionBus::instance().consume();

  // 31 s old: consumed, nothing applied; 30 s old: applied.
  auto stale = fill(Json{{"sidpp", 600}});
  killtest::clock().advance(std::chrono::seconds(31));
  post(stale);
  EXPECT_EQ(AgentActionBus::instance().pending(), nullptr);
  EXPECT_EQ(adv.state().sidpp, "");
  auto fresh = fill(Json{{"sidpp", 650}});
  killtest::clock().advance(std::chrono::seconds(30));
  post(fresh);
  EXPECT_EQ(adv.state().sidpp, "650");

  // The lite sheet takes what the advanced one left.
  AutoSaved<LiteKillSheetController> gen;
  post(fill(Json{{"sidpp", 520}, {"sicp", 700}, {"_screen", "lite"}}));
  EXPECT_EQ(gen.state().sidpp, "520");
  EXPECT_EQ(gen.state().sicp, "700");
  EXPECT_EQ(adv.state().sidpp, "650");
  EXPECT_EQ(AgentActionBus::instance().pending(), nullptr);
}

TEST_F(AssistantFill, LiteSetsItsTextsOnly) {
  AutoSaved<LiteKillSheetController> c;
  c.values().sicp = "100";
  c.values().rigName = "Rig 7";
  c.values().date = "2026-01-02";
  int notified = 0;
  QObject::connect(&c, &ChangeNotifier::changed, [&] { ++notified; });
  post(fill(Json{{"sidpp", 520},
                 {"sicp", nullptr},
                 {"remarks", ""},
                 {"rig_name", "X"},
                 {"date", "1999-01-01"},
                 {"well_name", "W"},
                 {"current_mud_weight", 12.5},
                 {"lot_pressure", 1500},
                 {"lot_mud_weight", 10.2},
                 {"fracture_gradient", 0.8},
                 {"pit_gain", 10},
                 {"time_of_shut_in", "06:00"},
                 {"_screen", "lite"},
                 {"_append", true}}));
  const auto& s = c.state();
  EXPECT_EQ(s.sidpp, "520");
  EXPECT_EQ(s.sicp, "100");  // null leaves it
  EXPECT_EQ(s.remarks, "");
  EXPECT_EQ(s.rigName, "Rig 7");
  EXPECT_EQ(s.date, "2026-01-02");
  EXPECT_EQ(s.wellName, "W");
  EXPECT_EQ(s.currentMudWeight, "12.5");
  EXPECT_EQ(s.lotPressure, "1500");
  EXPECT_EQ(s.shoeTestMw, "10.2");
  EXPECT_EQ(s.formationFractureGradientInput, "0.8");
  EXPECT_EQ(s.pitGain, "10");
  EXPECT_EQ(s.shutInTime, "06:00");
  EXPECT_GE(notified, 1);
  // An empty text clears; a stale action changes nothing but leaves the bus.
  post(fill(Json{{"sidpp", ""}}));
  EXPECT_EQ(c.state().sidpp, "");
  auto stale = fill(Json{{"sicp", 900}});
  killtest::clock().advance(std::chrono::seconds(31));
  post(stale);
  EXPECT_EQ(c.state().sicp, "100");
  EXPECT_EQ(AgentActionBus::instance().pending(), nullptr);
  auto other = std::make_shared<AgentAction>(Json{{"sicp", 1}}, QStringLiteral("fill_volume_sheet"));
  post(other);
  EXPECT_EQ(AgentActionBus::instance().pending(), other);
}

TEST_F(AssistantFill, RandomActionDataNeverThrows) {
  AutoSaved<AdvancedSurfaceSheetController> adv;
  AutoSaved<LiteKillSheetController> gen;
  std::mt19937 rng(7);
  const char* keys[] = {
      "well_name", "rig_name",        "date",         "remarks",        "current_mud_weight", "tvd",   "md",
      "shoe_tvd",  "shoe_md",         "lot_pressure", "lot_mud_weight", "fracture_gradient",  "sidpp", "sicp",
      "pit_gain",  "time_of_shut_in", "_screen",      "_append"};
  auto value = [&](int depth) -> Json {
    switch (rng() % 10) {
      case 0: return nullptr;
      case 1: return static_cast<long long>(rng()) - (1LL << 31);
      case 2: return std::ldexp(static_cast<double>(rng()), static_cast<int>(rng() % 2000) - 1000);
      case 3: return std::numeric_limits<double>::quiet_NaN();
      case 4: return rng() % 2 == 0;
      case 5: return "lite";
      case 6: return std::string("\xff\xfe bad utf8");
      case 7: return depth > 0 ? Json::array({1, "x", nullptr}) : Json(1e308);
      case 8: return Json{{"a", Json::object()}};
      default: return std::to_string(rng());
    }
  };
  for (int i = 0; i < 1000; ++i) {
    Json data = Json::object();
    for (const char* k : keys)
      if (rng() % 3 == 0) data[k] = value(1);
    ASSERT_NO_THROW(post(fill(data)));
    EXPECT_EQ(AgentActionBus::instance().pending(), nullptr);
  }
  for (const QString& t : {adv.state().sidpp, adv.state().wellTvdInput, gen.state().sicp}) {
    EXPECT_FALSE(t.contains(QLatin1String("nan"), Qt::CaseInsensitive));
    EXPECT_FALSE(t.contains(QLatin1String("inf"), Qt::CaseInsensitive));
  }
}

TEST(AdvancedInject, PumpFromStrokesPerBarrel) {
  AutoSaved<AdvancedSurfaceSheetController> c;
  c.injectPumpData(std::nullopt, std::nullopt, 450, 10.2);
  ASSERT_EQ(c.state().mudPumps.size(), 1);
  const auto& p = c.state().mudPumps[0];
  EXPECT_EQ(p.name, "MP 1");
  EXPECT_EQ(p.output, "0.09804");
  ASSERT_EQ(p.scrReadings.size(), 1);
  EXPECT_EQ(p.scrReadings[0].spm, "30.0");
  EXPECT_EQ(p.scrReadings[0].pressure, "450.0");
  EXPECT_EQ(p.selectedScrIndex, 0);
  EXPECT_EQ(c.state().selectedPumpIndices, QList<int>{0});
  // A second pump joins the selection beside the first; a given output wins; without
  // strokes per barrel the output stays blank.
  c.injectPumpData(0.1, 40, 600, 0);
  c.injectPumpData(std::nullopt, std::nullopt, 700, 0);
  EXPECT_EQ(c.state().mudPumps[1].name, "MP 2");
  EXPECT_EQ(c.state().mudPumps[1].output, "0.1");
  EXPECT_EQ(c.state().mudPumps[1].scrReadings[0].spm, "40.0");
  EXPECT_EQ(c.state().mudPumps[2].output, "");
  EXPECT_EQ(c.state().selectedPumpIndices, (QList<int>{0, 1, 2}));
  EXPECT_TRUE(c.isDirty());
}

TEST(AdvancedInject, CasingHoleAndString) {
  AutoSaved<AdvancedSurfaceSheetController> c;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // With an ID and a capacity the capacity is the custom one; with an ID alone it follows the ID.
  ASSERT_TRUE(c.injectCasingSection(0.0732, 8.681, std::nullopt, 9.625, 6000));
  ASSERT_TRUE(c.injectCasingSection(std::nullopt, 12.415, 2000, 13.375, 2000, 0, QStringLiteral("Casing Liner")));
  const auto& casings = c.state().casings;
  ASSERT_EQ(casings.size(), 2);
  EXPECT_EQ(casings[0].itemType, "Casing Liner");
  EXPECT_EQ(casings[0].fluidCap, IdCapacityCoupled::capacityFromId(12.415));
  EXPECT_FALSE(casings[0].customCapacity());
  EXPECT_EQ(casings[0].topMd, "0.0");
  EXPECT_EQ(casings[1].shoeSize, "9.625");
  EXPECT_EQ(casings[1].shoeMd, "6000.0");
  EXPECT_EQ(casings[1].shoeTvd, "6000.0");  // no TVD: the MD
  EXPECT_EQ(casings[1].customCapacity(), 0.0732);
  EXPECT_EQ(casings[1].id, "8.681");
  EXPECT_EQ(c.state().shoeMdInput, "6000.0");  // the deepest shoe
  // Without a finite OD or MD nothing is added; a NaN option counts as absent.
  EXPECT_FALSE(c.injectCasingSection(std::nullopt, std::nullopt, std::nullopt, nan, 100));
  EXPECT_FALSE(c.injectHoleSection(std::nullopt, 8.5, std::numeric_limits<double>::infinity()));
  EXPECT_EQ(c.state().casings.size(), 2);

  ASSERT_TRUE(c.injectHoleSection(nan, 8.5, 10000));
  ASSERT_EQ(c.state().holes.size(), 1);
  EXPECT_EQ(c.state().holes[0].wellTvd, "10000.0");
  EXPECT_EQ(c.state().holes[0].wellMd, "10000.0");
  EXPECT_EQ(c.state().holes[0].holeSize, "8.5");
  EXPECT_FALSE(c.state().holes[0].fluidCap);

  ASSERT_TRUE(c.injectDrillStringSection(QStringLiteral("Drill Collar"), std::nullopt, 2.8125, 500, 6.5));
  ASSERT_TRUE(c.injectDrillStringSection(QStringLiteral("Drill Pipe"), 0.01776, 4.276, 9500, 5));
  EXPECT_FALSE(c.injectDrillStringSection(QStringLiteral("Drill Pipe"), 0.01, 4, nan, 5));
  const auto& ds = c.state().drillStrings;
  ASSERT_EQ(ds.size(), 2);
  EXPECT_EQ(ds[0].itemType, "Drill Pipe");
  EXPECT_EQ(ds[0].fluidCap, "0.01776");
  EXPECT_EQ(ds[1].id, "2.8125");
  EXPECT_EQ(ds[1].length, "500.0");
  EXPECT_EQ(ds[1].inputMode, "Capacity");
  EXPECT_FALSE(c.state().annulars.isEmpty());
}

TEST(AdvancedSummary, KeysInOrderAndTexts) {
  AutoSaved<AdvancedSurfaceSheetController> c;
  const Json empty = c.agentResultSummary();
  std::vector<std::string> keys;
  for (auto it = empty.begin(); it != empty.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"missing_inputs", "calculated_results", "step_down_per_100",
                                            "drill_string_sections", "annular_sections"}));
  std::vector<std::string> results;
  for (auto it = empty["calculated_results"].begin(); it != empty["calculated_results"].end(); ++it)
    results.push_back(it.key());
  EXPECT_EQ(results.size(), 14u);
  EXPECT_EQ(results.front(), "kill_mud_weight_ppg");
  EXPECT_EQ(results.back(), "fracture_pressure_psi");
  EXPECT_FALSE(empty["missing_inputs"].empty());

  c.setCurrentMudWeight("10");
  c.setSidpp("520");
  c.setWellTvdInput("10000");
  ASSERT_TRUE(c.injectHoleSection(std::nullopt, 8.5, 10000));
  ASSERT_TRUE(c.injectDrillStringSection(QStringLiteral("Drill Pipe"), std::nullopt, 4.276, 10000, 5));
  const Json s = c.agentResultSummary();
  EXPECT_DOUBLE_EQ(s["calculated_results"]["kill_mud_weight_ppg"].get<double>(), c.calc().killMudWeight());
  EXPECT_EQ(
      s["drill_string_sections"][0].get<std::string>(),
      "Drill Pipe: OD=5.0\" Cap=" + IdCapacityCoupled::capacityFromId(4.276).toStdString() + " bbl/ft L=10000.0 ft");
  ASSERT_FALSE(s["annular_sections"].empty());
  const std::string row = s["annular_sections"][0].get<std::string>();
  EXPECT_NE(row.find("8.5\" x 5.0\" Cap="), std::string::npos) << row;
}

// The limits the assistant is told of the textbook well in each state of the formation data,
// and without a current mud weight: a limit that cannot be worked out is what it needs, in the
// summary, the read-back and the report alike, never 0 (a crew told "MAASP 0 psi" reads a real
// and dangerous limit).
TEST(AdvancedSummary, ALimitNotKnownSaysWhatItNeedsNeverZero) {
  using textbook::Formation;
  const char* shoe = "not known: needs the shoe TVD";
  const char* strength = "not known: needs a leak-off test or fracture gradient";
  const struct {
    Formation formation;
    bool mudWeight;
    const char *maxMw, *maasp, *afterKill, *fracture;  // what each needs, or null for its figure
    double maaspPsi;                                   // the figure when known
  } cases[] = {
      {Formation::noShoe, true, shoe, shoe, shoe, shoe, 0},
      {Formation::shoeOnly, true, strength, strength, strength, strength, 0},
      {Formation::shoeAndTest, true, nullptr, nullptr, nullptr, nullptr, 910},
      {Formation::shoeAndGradient, true, nullptr, nullptr, nullptr, nullptr, 910},
      {Formation::shoeAndTest, false, nullptr, "not known: needs the current mud weight",
       "not known: needs the kill mud weight", nullptr, 0},
  };
  for (const auto& k : cases) {
    AutoSaved<AdvancedSurfaceSheetController> c;
    textbook::giveAdvanced(c, k.formation);
    if (!k.mudWeight) c.setCurrentMudWeight(QString());
    const std::string state = std::to_string(static_cast<int>(k.formation)) + (k.mudWeight ? "" : " without MW");
    const Json summary = c.agentResultSummary()["calculated_results"];
    const Json read = c.agentState(false, false)["results"];
    const struct {
      const char* key;
      const char* needs;
    } limits[] = {{"max_allowable_mud_weight_ppg", k.maxMw},
                  {"maasp_psi", k.maasp},
                  {"maasp_after_kill_psi", k.afterKill},
                  {"fracture_pressure_psi", k.fracture}};
    for (const auto& l : limits)
      for (const Json* told : {&summary, &read}) {
        const Json& v = (*told)[l.key];
        if (l.needs) {
          EXPECT_EQ(v, Json(l.needs)) << state << " " << l.key;
        } else {
          ASSERT_TRUE(v.is_number()) << state << " " << l.key << ": " << v.dump();
          EXPECT_GT(v.get<double>(), 0) << state << " " << l.key;
        }
      }
    if (k.maaspPsi > 0) {
      EXPECT_DOUBLE_EQ(summary["maasp_psi"].get<double>(), k.maaspPsi) << state;
    }
    const QString report = c.agentReport();
    const QString maaspLine = k.maasp ? QStringLiteral("MAASP: ") + QString::fromUtf8(k.maasp)
                                      : QStringLiteral("MAASP: %1 psi").arg(k.maaspPsi);
    EXPECT_TRUE(report.contains(maaspLine + QLatin1Char('\n'))) << state << "\n" << report.toStdString();
    EXPECT_FALSE(report.contains(QLatin1String("MAASP: 0 psi"))) << state;
    const QString mamwLine = k.maxMw ? QStringLiteral("MAMW: ") + QString::fromUtf8(k.maxMw) : "MAMW: 13.50 ppg";
    EXPECT_TRUE(report.contains(mamwLine)) << state;
  }
}

}  // namespace
