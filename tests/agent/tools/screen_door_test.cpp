// The screen door's rework of a tool's result.

#include "agent/checks/value_sources.h"
#include "agent/tools/screen_door.h"
#include "core/utils/json.h"
#include "fakes/data_layer_env.h"
#include "support/run_until.h"

#include <gtest/gtest.h>

TEST(ScreenDoor, ZeroKillSheetResultsAreMarkedNotCalculated) {
  Json all = Json::parse(
      R"({"status":"filled_and_calculated","calculated_results":{"kmw":0,"icp":0},"step_down_per_100":[1]})");
  EXPECT_TRUE(ScreenDoor::noResults(all));
  EXPECT_FALSE(all.contains("calculated_results"));
  EXPECT_FALSE(all.contains("step_down_per_100"));
  EXPECT_EQ(all["not_calculated"], true);
  EXPECT_EQ(all["status"], "not_calculated");
  EXPECT_TRUE(json::textOr(all, "next_action").startsWith("Nothing was calculated"));

  Json some = Json::parse(R"({"calculated_results":{"kill_mud_weight_ppg":11.2,"icp":0,"note":"x"}})");
  EXPECT_TRUE(ScreenDoor::noResults(some));
  EXPECT_EQ(some["calculated_results"], Json::parse(R"({"kill_mud_weight_ppg":11.2,"note":"x"})"));
  EXPECT_EQ(some["not_calculated_results"], (Json{"icp"}));

  Json none = Json::parse(R"({"calculated_results":{}})");
  EXPECT_FALSE(ScreenDoor::noResults(none));
  EXPECT_EQ(ScreenDoor::shown(Json::parse(R"({"inputs":{"sidpp":500},"x":1})")), Json::parse(R"({"sidpp":500})"));
  EXPECT_EQ(ScreenDoor::shown(Json::parse(R"({"a":1,"b":"t"})")), Json::parse(R"({"a":1})"));
}

TEST(ScreenDoor, ARunnersPlainTextPassesAndAnAllZeroSheetIsReworked) {
  DataLayerEnv env;
  ValueSources sources;
  DoorContext ctx{{"convert 10 ppg to sg"}, &sources, nullptr, false, {}, nullptr};
  auto plain = [](QString, Json) -> QCoro::Task<QString> { co_return QStringLiteral("not json"); };
  EXPECT_EQ(settle(ScreenDoor::run("convert_units", Json{{"value", 10}, {"from_unit", "ppg"}, {"to_unit", "sg"}}, ctx,
                                   Json::object(), plain)),
            "not json");
  auto zeros = [](QString, Json) -> QCoro::Task<QString> {
    co_return QStringLiteral(
        R"({"status":"filled_and_calculated","calculated_results":{"kmw":0},"differs_from_request":["earlier"]})");
  };
  const std::optional<Json> out = json::parse(
      settle(ScreenDoor::run("navigate_and_fill", Json{{"known_fields", Json::object()}}, ctx, Json::object(), zeros)));
  ASSERT_TRUE(out);
  EXPECT_EQ((*out)["status"], "not_calculated");
  EXPECT_EQ((*out)["differs_from_request"][0], "earlier");  // the result's own entries stay first
  EXPECT_TRUE(ScreenDoor::handles("manage_tally"));
  EXPECT_FALSE(ScreenDoor::handles("navigate_app"));
}
