// The screens described to the chat engine and the tool calls of its app tasks.

#include "agent/engine/engine_screens.h"
#include "core/utils/json.h"

#include <gtest/gtest.h>

namespace {

Json declaration(const std::string& name, const std::string& description, Json properties = Json::object()) {
  return Json{{"name", name},
              {"description", description},
              {"input_schema", Json{{"type", "object"}, {"properties", properties}}}};
}

Json allDeclarations(const std::string& holeDescription) {
  Json d = Json::array();
  d.push_back(declaration("navigate_and_fill", "Fill a screen.",
                          Json{{"screen", Json::object()}, {"missing_fields", Json::object()}}));
  d.push_back(declaration(
      "calculate_hole_volumes", holeDescription,
      Json{{"hole_size_in", Json{{"type", "number"}}}, {"display", Json::object()}, {"dp_od_in", Json::object()}}));
  for (const char* t : {"calculate_mud_pump", "convert_units", "calculate_formula", "manage_trip_sheet",
                        "display_mud_tanks", "manage_tally", "search_past_chats"})
    d.push_back(declaration(t, std::string(t) + " tool.\nMore lines."));
  return d;
}

}  // namespace

TEST(EngineScreenList, EightScreensInTableOrderWithoutDisplay) {
  const Json screens = EngineScreens::forEngine(allDeclarations("Hole volumes."));
  ASSERT_EQ(screens.size(), 8u);
  const std::vector<std::string> names{"kill_sheet", "hole_volumes", "mud_pump",  "convert_units",
                                       "formula",    "trip_sheet",   "mud_tanks", "tally"};
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(screens[i]["name"], names[i]);
    EXPECT_FALSE(screens[i]["fields"].contains("display")) << names[i];
  }
  const Json& kill = screens[0]["fields"];
  EXPECT_EQ(kill.size(), 33u);
  EXPECT_EQ(kill.begin().key(), "tvd");
  for (const char* control : {"screen", "missing_fields", "sheet"}) EXPECT_FALSE(kill.contains(control));
  EXPECT_EQ(screens[1]["fields"].begin().key(), "hole_size_in");
  EXPECT_EQ(screens[2]["description"], "calculate_mud_pump tool.");
  EXPECT_TRUE(screens[1].contains("case"));
  EXPECT_FALSE(screens[1]["case"]["call"].get<std::string>().find("display") != std::string::npos);

  // A missing tool drops its row.
  Json some = allDeclarations("x");
  some.erase(some.begin() + 1);
  EXPECT_EQ(EngineScreens::forEngine(some).size(), 7u);
}

TEST(EngineScreenList, TheFirstDescriptionLineIsCutAt300) {
  const std::string d301(301, 'd'), d300(300, 'e');
  EXPECT_EQ(EngineScreens::forEngine(allDeclarations("  " + d301 + "\nsecond"))[1]["description"],
            std::string(300, 'd') + "…");
  EXPECT_EQ(EngineScreens::forEngine(allDeclarations(d300))[1]["description"], d300);
}

TEST(EngineAppTasks, BecomeToolCalls) {
  struct Case {
    const char* screen;
    Json values;
    const char* tool;  // nullptr: no mapping
    Json input;
  };
  Json deep = Json{{"x", 1}};
  for (int i = 0; i < 5; ++i) deep = Json{{"values", deep}};
  const std::vector<Case> cases{
      {"kill_sheet", Json{{"known_fields", Json{{"sidpp", 500}, {"sheet", "current"}}}}, "navigate_and_fill",
       Json{{"screen", "advanced_kill_sheet"}, {"known_fields", Json{{"sidpp", 500}}}}},
      {"hole_volumes", Json{{"input", Json{{"hole_size_in", 8.5}, {"display", "chat_only"}}}}, "calculate_hole_volumes",
       Json{{"hole_size_in", 8.5}, {"display", "app"}}},
      {"formula", Json{{"values", Json{{"a", 1}}}, {"formula_name", "ecd"}}, "calculate_formula",
       Json{{"values", Json{{"a", 1}}}, {"formula_name", "ecd"}, {"display", "app"}}},
      {"tally", deep, "manage_tally", Json{{"values", Json{{"x", 1}}}, {"display", "app"}}},
      {"volcano", Json::object(), nullptr, Json()},
  };
  for (const Case& c : cases) {
    const auto r = EngineScreens::request(c.screen, c.values);
    if (!c.tool) {
      EXPECT_FALSE(r) << c.screen;
      continue;
    }
    ASSERT_TRUE(r) << c.screen;
    EXPECT_EQ(r->first, c.tool);
    EXPECT_EQ(r->second, c.input) << c.screen << " " << r->second.dump();
  }
}

TEST(EngineAppTasks, CaseCallsLoseTheDisplaySetting) {
  EXPECT_EQ(EngineScreens::engineCall("calculate_hole_volumes", "{hole_size_in:n, display:\"app\"}"),
            "{hole_size_in:n}");
  EXPECT_EQ(EngineScreens::engineCall("convert_units", "{display:app, value:n}"), "{value:n}");
  EXPECT_EQ(EngineScreens::engineCall("navigate_and_fill", "{screen:x,known_fields:{tvd:n,sidpp:n},missing_fields:[]}"),
            "{tvd:n,sidpp:n}");
  EXPECT_EQ(EngineScreens::engineCall("navigate_and_fill", "{screen:x}"), "{screen:x}");
}
