// perform_action's trip hand-over on the fake clock: every answer comes inside the turn's
// 45 s deadline, and a fill that still runs is never started a second time.

#include "agent/bridge/agent_action_bus.h"
#include "agent/bridge/app_screens.h"
#include "agent/tools/perform_action_tool.h"
#include "core/routing/navigator.h"
#include "core/runtime/fake_clock.h"
#include "core/utils/json.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>

using namespace std::chrono_literals;

namespace {

struct TripHandOver : ::testing::Test {
  FakeClock clock;
  Navigator nav;
  QObject owner;
  void SetUp() override {
    clock.install();
    nav.setRoutes({{"/trip_sheet", [](const RouteSettings&) { return new QLabel("trip"); }}});
    startFirst();
    agentNavigatorKey().attach(&nav);
    AgentActionBus::instance().consume();
  }
  void TearDown() override {
    agentNavigatorKey().attach(nullptr);
    AgentActionBus::instance().consume();
  }
  void startFirst() { nav.pushAndRemoveAll(std::make_unique<Route>(RouteSettings{"/", {}}, new QLabel("home"))); }
  // The answer and how long the call took on the fake clock.
  std::pair<Json, std::chrono::milliseconds> call(const Json& data = Json{{"well_name", "A"}}) {
    const auto start = clock.monotonic();
    auto state = std::make_shared<std::optional<Json>>();
    auto run = [](Json in, std::shared_ptr<std::optional<Json>> s) -> QCoro::Task<void> {
      s->emplace(co_await PerformActionTool::run(std::move(in), Json::object()));
    };
    auto running = run(Json{{"action", "fill_trip_sheet"}, {"data", data}}, state);
    for (int i = 0; i < 1000 && !*state; ++i) {
      QCoreApplication::processEvents();
      clock.advance(100ms);
    }
    EXPECT_TRUE(state->has_value());
    return {state->value_or(Json()), clock.monotonic() - start};
  }
};

}  // namespace

TEST_F(TripHandOver, NoTripScreenTakesItTheActionIsWithdrawnInsideTheDeadline) {
  auto [out, took] = call();
  EXPECT_EQ(
      out["error"],
      "The trip sheet screen did not open in time, so nothing was filled. Call perform_action fill_trip_sheet again.");
  EXPECT_EQ(out["nothing_was_filled"], true);
  EXPECT_FALSE(AgentActionBus::instance().pending());  // not left for a screen to take later
  EXPECT_LT(took, 45s);
}

TEST_F(TripHandOver, ASlowFillAnswersBeforeTheDeadlineAndIsNotStartedAgain) {
  AgentActionPtr taken;
  int takes = 0;
  std::optional<Json> answerAtOnce;  // none: the fill runs on past every wait
  AgentActionBus::instance().addListener(&owner, [&] {
    if (AgentActionPtr a = agentaction::take({"fill_trip_sheet"}, agentaction::AgeRule::controller)) {
      taken = a;
      ++takes;
      if (answerAtOnce) a->respond(*answerAtOnce);
    }
  });
  auto [first, took] = call();
  EXPECT_LT(took, 45s);
  EXPECT_EQ(first["success"], true);
  EXPECT_EQ(first["still_filling"], true);
  ASSERT_TRUE(taken);

  auto [second, again] = call();
  EXPECT_EQ(second["retryable"], true);
  EXPECT_EQ(second["nothing_was_filled"], true);
  EXPECT_EQ(takes, 1);  // refused before anything was posted

  // Once the fill answers, the next call goes through and carries the screen's answer.
  taken->respond(Json{{"rows_total", 12}});
  answerAtOnce = Json{{"rows_total", 7}};
  auto [third, t3] = call();
  EXPECT_EQ(third["rows_total"], 7);
  EXPECT_EQ(third["fields_applied"], (Json{"well_name"}));
}
