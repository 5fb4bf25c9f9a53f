#include "agent/model/model_router.h"
#include "core/ai/agent_settings.h"
#include "core/utils/json.h"

#include <gtest/gtest.h>

namespace {

Json user(const char* text) { return Json{{"role", "user"}, {"content", text}}; }
Json assistant(const char* text) { return Json{{"role", "assistant"}, {"content", text}}; }
Json toolUse() {
  return Json{
      {"role", "assistant"},
      {"content",
       Json::array({Json{{"type", "tool_use"}, {"id", "t1"}, {"name", "lookup_tubular"}, {"input", Json::object()}}})}};
}
Json toolResult() {
  return Json{{"role", "user"},
              {"content", Json::array({Json{{"type", "tool_result"}, {"tool_use_id", "t1"}, {"content", "{}"}}})}};
}

const QString& light = ModelRouter::lightModel;
const QString& tool = ModelRouter::claudeModel;

}  // namespace

TEST(ModelRouterRoute, FirstRuleThatApplies) {
  const Json empty = Json::array();
  struct Case {
    const char* request;
    bool task, attachments, workFiles;
    QString expected;
  } cases[] = {
      {"what is a kick", false, true, false, tool},                 // any attachment
      {"what is a kick", true, false, false, tool},                 // a task is active
      {"quiz me and save my answers", false, false, false, light},  // training beats the action words
      {"open the trip sheet", false, false, false, tool},
      {"build a kill sheet for me", false, false, false, tool},  // app area with a verb
      {"kill sheet basics", false, false, false, light},         // app area without a verb
      {"give me an excel of this", false, false, false, tool},   // file word and file verb
      {"please change the title", false, false, true, tool},     // a change with work files
      {"please change the title", false, false, false, light},
      {"yes", false, false, false, light},  // context-dependent, fresh chat
      {"12.5 ppg", false, false, false, light},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ModelRouter::route(QString::fromUtf8(c.request), empty, c.task, c.attachments, c.workFiles), c.expected)
        << c.request;
}

TEST(ModelRouterRoute, AShortReplyAfterAToolUseGoesToTheToolModel) {
  const Json history = Json::array({user("size of 5 in dp"), toolUse(), toolResult(), assistant("19.5 lb/ft")});
  EXPECT_EQ(ModelRouter::route(QStringLiteral("yes"), history, false, false, false), tool);
  EXPECT_EQ(ModelRouter::route(QStringLiteral("Yes"), Json::array(), false, false, false), light);
  // The tool use fell out of the last four entries.
  Json older = history;
  for (int i = 0; i < 4; ++i) older.push_back(assistant("ok"));
  EXPECT_EQ(ModelRouter::route(QStringLiteral("yes"), older, false, false, false), light);
  // A change request looks sixteen entries back.
  EXPECT_EQ(ModelRouter::route(QStringLiteral("change it to 6 in"), older, false, false, false), tool);
}

TEST(ModelRouterRoute, AStandaloneQuestionAfterAnEarlierTaskDependsOnDigits) {
  const Json history = Json::array({user("fill a tally for me"), assistant("done"), user("thanks"),
                                    assistant("welcome"), user("ok"), assistant("ok")});
  EXPECT_EQ(ModelRouter::route(QStringLiteral("explain the kill sheet"), history, false, false, false), light);
  EXPECT_EQ(ModelRouter::route(QStringLiteral("explain the kill sheet at 9500 ft"), history, false, false, false),
            tool);
}

TEST(ModelRouterPredicates, TaskRequestedRecentlyCountsSixNonBlankUserEntries) {
  Json history = Json::array({user("open the mud tank screen")});
  EXPECT_TRUE(ModelRouter::taskRequestedRecently(history));
  for (int i = 0; i < 5; ++i) history.push_back(user("hm"));
  history.push_back(user("   "));  // blank entries do not count
  history.push_back(Json{{"role", "user"}, {"content", Json::array({Json{{"type", "image"}}})}});
  EXPECT_TRUE(ModelRouter::taskRequestedRecently(history));
  history.push_back(user("and"));
  EXPECT_FALSE(ModelRouter::taskRequestedRecently(history));
  // Text blocks of a list content are read too.
  const Json blocks = Json::array({Json{{"role", "user"},
                                        {"content", Json::array({Json{{"type", "text"}, {"text", "export"}},
                                                                 Json{{"type", "text"}, {"text", "my pdf"}}})}}});
  EXPECT_TRUE(ModelRouter::taskRequestedRecently(blocks));
}

TEST(ModelRouterPredicates, WordListsNeedTheirSpaces) {
  EXPECT_FALSE(ModelRouter::requiresAppTools(QStringLiteral("reopened")));  // "open " needs the space
  EXPECT_TRUE(ModelRouter::requiresAppTools(QStringLiteral("please open it")));
  EXPECT_FALSE(ModelRouter::requiresAppTools(QStringLiteral("   ")));
  EXPECT_TRUE(ModelRouter::requiresAppTools(QStringLiteral("افتح kill sheet")));
  EXPECT_TRUE(ModelRouter::asksForChange(QStringLiteral("set")));  // padded with blanks
  EXPECT_FALSE(ModelRouter::asksForChange(QStringLiteral("settle down")));
  EXPECT_TRUE(ModelRouter::isContextDependent(QStringLiteral("SIDPP: 450")));
  EXPECT_TRUE(ModelRouter::isContextDependent(QStringLiteral(" 450 psi ")));
  EXPECT_FALSE(ModelRouter::isContextDependent(QStringLiteral("450 psi please")));
  EXPECT_TRUE(ModelRouter::isStandaloneQuestion(QStringLiteral("  How does a choke work?")));
  EXPECT_FALSE(ModelRouter::isStandaloneQuestion(QStringLiteral("how much is 5 bbl")));
}

TEST(DetectRequestedTool, NamesTheScreenToolInOrder) {
  struct Case {
    const char* request;
    std::optional<QString> tool;
  } cases[] = {
      {"Fill the kill sheet and the hole volume", std::nullopt},
      {"hole volume and trip sheet", QStringLiteral("calculate_hole_volumes")},
      {"Trip Sheet please", QStringLiteral("manage_trip_sheet")},
      {"what is my pump output", QStringLiteral("calculate_mud_pump")},
      {"mud tank levels", QStringLiteral("display_mud_tanks")},
      {"convert 12 ppg to sg", QStringLiteral("convert_units")},
      {"hello", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(detectRequestedTool(QString::fromUtf8(c.request)), c.tool) << c.request;
}

TEST(ThinkingModeParse, ExactNamesAndTheEngineSpellings) {
  EXPECT_EQ(thinkingmode::parse(QStringLiteral("deep")), ThinkingMode::deeper);
  EXPECT_EQ(thinkingmode::parse(QStringLiteral("deeper")), ThinkingMode::deeper);
  EXPECT_EQ(thinkingmode::parse(QStringLiteral("Deeper")), ThinkingMode::fast);
  EXPECT_EQ(thinkingmode::parse(QStringLiteral("accurate")), ThinkingMode::accuratePlus);
  EXPECT_EQ(thinkingmode::parse(QStringLiteral("accuratePlus")), ThinkingMode::accuratePlus);
  EXPECT_EQ(thinkingmode::parse(QStringLiteral("auto")), ThinkingMode::automatic);
  EXPECT_EQ(thinkingmode::parse(QString()), ThinkingMode::fast);
  EXPECT_EQ(thinkingmode::engineMode(ThinkingMode::deeper), QStringLiteral("deep"));
  EXPECT_EQ(thinkingmode::engineMode(ThinkingMode::accuratePlus), QStringLiteral("accurate"));
  EXPECT_FALSE(thinkingmode::engineMode(ThinkingMode::fast).has_value());
  EXPECT_FALSE(thinkingmode::engineMode(ThinkingMode::automatic).has_value());
}
