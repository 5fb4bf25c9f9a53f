// Where "navigate_app" sends a target, and the bare navigation requests answered without a model.

#include "agent/tools/navigate_tool.h"
#include "agent/tools/perform_action_tool.h"
#include "core/utils/json.h"
#include "support/run_until.h"

#include <gtest/gtest.h>

TEST(NavigateApp, TargetsResolveByScreenIdThenExactNameThenContainment) {
  const struct {
    const char* target;
    const char* route;
  } cases[] = {
      {"", "/dashboard"},                            // "dashboard" holds the empty text
      {"sheet", "/kill_sheet"},                      // "kill_sheet" holds it, first in table order
      {"bha", "/tallies/bha"},                       // a screen id, though no name says "bha"
      {"trip", "/trip_sheet"},                       // exact
      {"casing tally", "/tallies/casing"},           // exact before the shorter "tally"
      {"open the casing tally please", "/tallies"},  // held: "tally" comes first in table order
      {"drill pipe tally", "/tallies/drill_pipe"},
      {"zephyl", "/my_files"},
      {"kill sheet lite", "/kill_sheet/general"},
  };
  for (const auto& c : cases) {
    const std::optional<QString> route = NavigateAppTool::routeFor(QString::fromUtf8(c.target));
    ASSERT_TRUE(route) << c.target;
    EXPECT_EQ(*route, QString::fromUtf8(c.route)) << c.target;
  }
  EXPECT_FALSE(NavigateAppTool::routeFor("qqzz"));
  EXPECT_EQ(NavigateAppTool::nameKeys().size(), 63);
  EXPECT_EQ(NavigateAppTool::nameKeys().front(), "dashboard");
  EXPECT_EQ(NavigateAppTool::nameKeys().back(), "admin dashboard");
}

TEST(NavigateApp, WithoutANavigatorEveryTargetAnswersAnError) {
  const Json out = settle(NavigateAppTool::run(Json{{"target", "volumes"}}));
  EXPECT_EQ(out, (Json{{"error", "Navigator not available"}}));
}

TEST(LocalNavigation, OnlyANavigationVerbWithTanksOrDataSheetsResolves) {
  const struct {
    const char* text;
    const char* screen;  // "" for none
  } cases[] = {
      {"show me the mud tank system", "mud_tanks"},
      {"Open   MUD TANKS", "mud_tanks"},
      {"mud tanks", ""},  // no verb
      {"display the specs", "datasheets"},
      {"take me to tubular data", "datasheets"},
      {"open the trip sheet", ""},
      {"reopen the tanks", ""},  // "reopen" is not the verb "open"
  };
  for (const auto& c : cases) {
    const auto command = LocalNavigation::resolve(QString::fromUtf8(c.text));
    if (!*c.screen) {
      EXPECT_FALSE(command) << c.text;
      continue;
    }
    ASSERT_TRUE(command) << c.text;
    EXPECT_EQ(command->screenId, QString::fromUtf8(c.screen)) << c.text;
  }
  EXPECT_EQ(LocalNavigation::resolve("show me the mud tank system")->reply, "I opened Mud Tanks.");
  EXPECT_EQ(LocalNavigation::resolve("show datasheets")->reply, "I opened Data Sheets.");
}

// Names outside the six would reach a screen's listener past the checks of the tool that
// owns it (the tally fill, the live kill-sheet fill): they are refused before anything moves.
TEST(PerformAction, NamesOutsideTheSixAreRefusedWithTheList) {
  for (const char* name : {"fill_tally", "kill_sheet_live_fill", "table_now", "", "FILL_KILL_SHEET"}) {
    const Json out = settle(PerformActionTool::run(Json{{"action", name}, {"data", Json::object()}}, Json::object()));
    ASSERT_TRUE(out.contains("error")) << name;
    const QString error = json::toQ(out["error"].get<std::string>());
    EXPECT_TRUE(
        error.contains("fill_kill_sheet, fill_volume_sheet, fill_trip_sheet, create_mud_pump, create_mud_tank_system, "
                       "add_datasheet_entry"))
        << error.toStdString();
    EXPECT_EQ(out["nothing_was_filled"], true);
  }
}
