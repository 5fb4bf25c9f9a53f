#include "agent/service/agent_service.h"
#include "agent/service/gateway_turn.h"
#include "agent/tool_set.h"
#include "agent/memory/lessons_store.h"
#include "agent/service/open_chat.h"
#include "agent/service/panel_state.h"
#include "agent/service/turn.h"
#include "agent/service/turn_memory.h"
#include "core/platform/preferences.h"
#include "core/runtime/one_shot.h"
#include "core/utils/json.h"
#include "fakes/data_layer_env.h"
#include "support/await_task.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// A tool that lives outside the service: counts its runs; `gate` holds a run open.
class ProbeTools final : public AgentToolSet {
 public:
  bool handles(const QString& tool) const override {
    return tool == "manage_kill_sheet" || tool == "calculate_mud_pump";
  }
  QCoro::Task<QString> run(QString tool, Json input, AgentToolCall) override {
    ++runs;
    if (hold) co_await gate;
    co_return json::toQ(Json{{"tool", tool.toStdString()}, {"saved", true}, {"input", input}}.dump());
  }
  int runs = 0;
  bool hold = false;
  OneShot gate;
};

struct DispatchEnv {
  DataLayerEnv env;
  AgentService service{false};
  std::shared_ptr<ProbeTools> tools = std::make_shared<ProbeTools>();
  GatewayTurn turn{service, service.turn()};
  DispatchEnv() { service.addToolSet(tools); }

  Json call(const char* name, const Json& input) {
    const QString out = awaitTask(turn.executeToolWithDeadline(ToolUseBlock{"id", QString::fromUtf8(name), input}));
    return json::parse(out).value_or(Json(out.toStdString()));
  }
};

}  // namespace

TEST(ToolDispatch, UnknownNamesAndCutInputDoNothing) {
  DispatchEnv d;
  EXPECT_EQ(d.call("fill_tally", Json::object()), Json({{"error", "Unknown tool: fill_tally"}}));
  const Json cut = d.call("manage_kill_sheet", Json{{"_invalid_input", true}});
  EXPECT_EQ(cut["error"], "INVALID_JSON");
  EXPECT_EQ(d.tools->runs, 0);
  // Inputs of the wrong kind for the service's own tools: an error, nothing kept.
  for (const Json& bad :
       {Json{{"key", 5}, {"value", "x"}}, Json{{"key", "units"}}, Json{{"key", ""}, {"value", "metric"}}})
    EXPECT_TRUE(d.call("save_user_fact", bad).contains("error")) << bad.dump();
  for (const Json& bad : {Json::object(), Json{{"question", 12}}, Json{{"question", "   "}}})
    EXPECT_TRUE(d.call("ask_user", bad).contains("error")) << bad.dump();
  EXPECT_TRUE(d.service.chat().messages.isEmpty());
}

TEST(ToolDispatch, SavedFactsAreSmall) {
  DispatchEnv d;
  d.env.signIn("u1");
  EXPECT_TRUE(d.call("save_user_fact", Json{{"key", std::string(61, 'k')}, {"value", "metric"}}).contains("error"));
  EXPECT_TRUE(d.call("save_user_fact", Json{{"key", "units"}, {"value", std::string(501, 'v')}}).contains("error"));
  EXPECT_EQ(d.call("save_user_fact", Json{{"key", "units"}, {"value", "metric"}})["success"], true);
}

TEST(ToolDispatch, AQuestionShowsAtMostFourChoicesAndASecondIsNotAsked) {
  DispatchEnv d;
  AgentService& s = d.service;
  auto asking = d.turn.executeToolWithDeadline(ToolUseBlock{"q", "ask_user",
                                                            Json{{"question", "Which pump?"},
                                                                 {"field_name", "pump"},
                                                                 {"options", {"A", " ", "B", "", "C", "D", "E"}},
                                                                 {"collected_count", 1},
                                                                 {"total_required", 0}}});
  ASSERT_EQ(s.chat().messages.size(), 1);
  const AgentMessage question = s.chat().messages.last();
  EXPECT_EQ(question.questionChoices, QStringList({"A", "B", "C", "D"}));
  EXPECT_EQ(d.service.panel().taskState, TaskProgressState::collectingInputs);
  d.service.answerQuestion(question.id, "B");
  const Json answered = json::parse(awaitTask(std::move(asking))).value();
  EXPECT_EQ(answered, Json({{"status", "answered"}, {"field_name", "pump"}, {"answer", "B"}}));

  EXPECT_EQ(d.call("ask_user", Json{{"question", "And the liner?"}})["status"], "not_asked");
  auto third = d.turn.executeToolWithDeadline(
      ToolUseBlock{"q2", "ask_user", Json{{"question", "Stroke?"}, {"total_required", 2}}});
  ASSERT_EQ(s.chat().messages.size(), 2);  // shown: inputs are still needed
  EXPECT_EQ(s.chat().messages.last().questionChoices, QStringList({"Type my answer…"}));
  d.env.clock.advance(300s);
  EXPECT_TRUE(json::parse(awaitTask(std::move(third))).value().contains("error"));
  EXPECT_EQ(s.chat().messages.last().questionAnswer, QStringLiteral("Timed out"));
}

TEST(ToolDispatch, ACallThatChangesSomethingRunsOncePerTurn) {
  DispatchEnv d;
  const Json save{{"action", "save"}, {"name", "Well 7"}};
  const Json first = d.call("manage_kill_sheet", save);
  const Json again =
      d.call("manage_kill_sheet", Json{{"name", "Well 7"}, {"action", "save"}});  // same input, other order
  EXPECT_EQ(d.tools->runs, 1);
  EXPECT_EQ(again, first);
  d.call("manage_kill_sheet", Json{{"action", "save"}, {"name", "Well 8"}});
  EXPECT_EQ(d.tools->runs, 2);

  // Past the deadline the wait ends, not the tool: a repeat neither waits nor starts it again.
  d.tools->hold = true;
  auto slow = d.turn.executeToolWithDeadline(ToolUseBlock{"s", "manage_kill_sheet", Json{{"action", "new"}}});
  d.env.clock.advance(45s);
  const Json timedOut = json::parse(awaitTask(std::move(slow))).value();
  EXPECT_EQ(timedOut["retryable"], true);
  EXPECT_EQ(d.call("manage_kill_sheet", Json{{"action", "new"}})["status"], "still_running");
  EXPECT_EQ(d.tools->runs, 3);
  d.tools->gate.complete();
  QCoreApplication::processEvents();
  EXPECT_EQ(d.call("manage_kill_sheet", Json{{"action", "new"}})["saved"], true);  // the late result
  EXPECT_EQ(d.tools->runs, 3);
}

TEST(ToolDispatch, ConfirmedValuesSkipTheReviewOnlyAfterTheUserAnswered) {
  DispatchEnv d;
  const Json odd = Json::parse(R"({"calculation_type": "pump_output", "mud_weight_original": 65,
                                   "tanks": [{"total_capacity": 120, "length": 10, "width": 8, "depth": 6}],
                                   "pump_efficiency_pct": 0.95})");
  Json confirmed = odd;
  confirmed["user_confirmed_values"] = true;
  // The user typed these values themselves, so the value check passes them on to the review.
  d.service.turn().valueSources.addUser("mud weight 65, tank 120 bbl, 10 by 8 by 6, efficiency 0.95");
  // The model cannot skip the review by itself.
  EXPECT_EQ(d.call("calculate_mud_pump", confirmed)["status"], "check_with_user");
  EXPECT_EQ(d.call("calculate_mud_pump", confirmed)["status"], "check_with_user");
  EXPECT_EQ(d.tools->runs, 0);
  // The user answers; now the confirmation counts.
  d.service.chat().messages.append(AgentMessage(MessageRole::user, "yes, 0.95 is right"));
  EXPECT_EQ(d.call("calculate_mud_pump", confirmed)["saved"], true);
  EXPECT_EQ(d.tools->runs, 1);
}

TEST(ToolDispatch, StepLinesEndDoneOrTryingAnotherWay) {
  DispatchEnv d;
  AgentService& s = d.service;
  struct Case {
    const char* tool;
    const char* result;
    QString expected;
  } cases[] = {
      {"lookup_tubular", R"({"found":1})", "Looked up pipe in Data Sheets"},
      {"convert_units", R"({"value":1.44})", "Converting on screen"},
      {"lookup_tubular", R"({"error":"no pipe"})", "Looking up pipe in Data Sheets — trying another way"},
      {"manage_tally", R"({"saved":["BHA 1"]})", "Saved in BHA & Tallies"},
      {"manage_tally", R"({"error":"x"})", "Building the tally — trying another way"},
      {"manage_tally", "not json", "Tally built"},
  };
  for (const Case& c : cases) {
    AgentMessage line = AgentMessage::tool(c.tool, GatewayTurn::toolStatusLabel(c.tool, Json::object()));
    line.isStreaming = true;
    s.chat().messages.append(line);
    d.turn.finishStep(line.id, QString::fromUtf8(c.result));
    EXPECT_EQ(s.chat().messages.last().content, c.expected) << c.tool << " " << c.result;
    EXPECT_FALSE(s.chat().messages.last().isStreaming);
  }
}

TEST(ModelHistory, TheHistoryIsMadeValidBeforeItIsSent) {
  DispatchEnv d;
  auto& h = d.service.chat().modelHistory;
  const Json use = Json{{"type", "tool_use"}, {"id", "t1"}, {"name", "lookup_tubular"}, {"input", Json::object()}};
  const Json orphan = Json{{"type", "tool_use"}, {"id", "t9"}, {"name", "navigate_app"}, {"input", Json::object()}};
  h = {Json{{"role", "assistant"}, {"content", "Hello"}},
       Json{{"role", "user"}, {"content", "5 in pipe?"}},
       Json{{"role", "assistant"}, {"content", Json::array({use, orphan})}},
       Json{{"role", "user"}, {"content", "and also"}},
       Json{{"role", "user"},
            {"content", Json::array({Json{{"type", "tool_result"}, {"tool_use_id", "t1"}, {"content", "{}"}}})}},
       Json{{"role", "assistant"}, {"content", "done"}}};
  const Json sent = d.turn.historyForModel();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0]["content"], "5 in pipe?");
  EXPECT_EQ(sent[1]["content"], Json::array({use}));        // the call without a result is gone
  EXPECT_EQ(sent[2]["content"][0]["type"], "tool_result");  // results lead the merged entry
  EXPECT_EQ(sent[2]["content"][1]["text"], "and also");
}

TEST(GeminiForm, PartsAndResponses) {
  const Json content = Json::array(
      {Json{{"type", "text"}, {"text", "hi"}}, Json{{"type", "text"}, {"text", ""}},
       Json{{"type", "tool_use"}, {"name", "create_file"}, {"input", Json{{"x", std::string(1600, 'a')}}}},
       Json{{"type", "image"}, {"source", Json{{"type", "base64"}, {"media_type", "image/png"}, {"data", "AAA"}}}}});
  const Json parts = GatewayTurn::geminiParts(content);
  ASSERT_EQ(parts.size(), 3u);
  const QString used = json::toQ(parts[1]["text"].get<std::string>());
  EXPECT_TRUE(used.startsWith("[Vessio used create_file with "));
  EXPECT_TRUE(used.endsWith(QStringLiteral("…]")));
  EXPECT_EQ(parts[2]["inlineData"]["mimeType"], "image/png");
  EXPECT_EQ(GatewayTurn::geminiFunctionResponse("t", "i", "[1,2]")["functionResponse"]["response"],
            Json({{"result", {1, 2}}}));
  EXPECT_EQ(GatewayTurn::geminiFunctionResponse("t", "i", "plain")["functionResponse"]["response"],
            Json({{"result", "plain"}}));
}

TEST(ToolDispatch, AStaffLessonAddsItsHintToTheErrorItIsFor) {
  DispatchEnv d;
  struct Failing final : AgentToolSet {
    bool handles(const QString& t) const override { return t == "manage_kill_sheet_lite"; }
    QCoro::Task<QString> run(QString, Json input, AgentToolCall) override {
      if (input.contains("plain")) co_return QStringLiteral("no error here, and \"hint\" stays out");
      co_return json::toQ(Json{{"error", "TVD is missing"}, {"field", input.value("field", "tvd")}}.dump());
    }
  };
  d.service.addToolSet(std::make_shared<Failing>());
  Json copy{{"at", "2026-01-01T00:00:00.000Z"},
            {"lessons", Json::array({Json{{"id", "tvd"},
                                          {"do", "Read TVD from the well record first."},
                                          {"kind", "tool_hint"},
                                          {"scope", "all"},
                                          {"when", Json{{"tool", "manage_kill_sheet_lite"}, {"errorCode", "tvd"}}}}})}};
  Preferences::instance().setValue("school_lessons_v1", copy);
  LessonsStore::instance().resetForTesting();
  awaitTask(LessonsStore::instance().refresh());
  ASSERT_EQ(LessonsStore::instance().lessons().size(), 1);

  const Json hinted = d.call("manage_kill_sheet_lite", Json::object());
  EXPECT_EQ(hinted["hint"], "Read TVD from the well record first.");
  EXPECT_EQ(hinted["error"], "TVD is missing");
  EXPECT_TRUE(d.service.turn().trace.guards().contains("lesson_hint"));
  // Another field, or a result without the error key, comes back as it was.
  EXPECT_FALSE(d.call("manage_kill_sheet_lite", Json{{"field", "md"}}).contains("hint"));
  const QString plain =
      awaitTask(d.turn.executeToolWithDeadline(ToolUseBlock{"id", "manage_kill_sheet_lite", Json{{"plain", true}}}));
  EXPECT_EQ(plain, "no error here, and \"hint\" stays out");
  LessonsStore::instance().resetForTesting();
}

TEST(ModelHistory, ALongChatGoesAsARecentWindowAndTheFilesNoteRidesOnTheLastRequest) {
  DispatchEnv d;
  auto& h = d.service.chat().modelHistory;
  for (int i = 0; i < 150; ++i) {
    h << Json{{"role", "user"}, {"content", "question " + std::to_string(i) + " " + std::string(3000, 'q')}};
    h << Json{{"role", "assistant"}, {"content", "answer " + std::to_string(i) + " " + std::string(3000, 'a')}};
  }
  h << Json{{"role", "user"}, {"content", "the newest question"}};
  WorkFile f;
  f.fileName = "tally.csv";
  f.mimeType = "text/csv";
  f.bytes = "1,31.2\n";
  d.service.chat().workFiles->add(f);

  const Json sent = d.turn.historyForModel();
  std::size_t whole = 0;
  for (const Json& e : h) whole += e.dump().size();
  EXPECT_LT(sent.dump().size(), whole / 2);  // ~900 KB of chat is not sent whole
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.front()["role"], "user");
  const Json& last = sent.back();
  EXPECT_EQ(last["role"], "user");
  EXPECT_NE(last.dump().find("the newest question"), std::string::npos);
  EXPECT_NE(last.dump().find("tally.csv"), std::string::npos);
  // The stored history itself is untouched.
  EXPECT_EQ(h.size(), 301);
}
