#include "agent/bridge/agent_action_bus.h"
#include "core/runtime/fake_clock.h"
#include "core/utils/json.h"
#include "support/spawn.h"

#include <gtest/gtest.h>

#include <QObject>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {
struct Bus : ::testing::Test {
  FakeClock clock;
  QObject owner;
  void SetUp() override {
    clock.install();
    AgentActionBus::instance().consume();
  }
  void TearDown() override { AgentActionBus::instance().consume(); }
  AgentActionBus& bus() { return AgentActionBus::instance(); }
};
AgentActionPtr action(const char* name, Json data = Json::object()) {
  return std::make_shared<AgentAction>(std::move(data), QString::fromLatin1(name));
}
}  // namespace

TEST_F(Bus, ARequestGetsTheResponseOrTheNoResponseText) {
  std::optional<Json> answer;
  auto a = action("fill_unit_converter");
  auto t = spawn([&]() -> QCoro::Task<void> { answer = co_await bus().request(a); });
  EXPECT_EQ(bus().pending(), a);
  a->respond(Json{{"result", 3.048}});
  a->respond(Json{{"result", 99}});  // a second answer does nothing
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, (Json{{"result", 3.048}}));

  // A later post replaces the pending action; its sender hears the limit's text.
  std::optional<Json> first, second;
  auto tally = action("fill_tally");
  auto u = spawn([&]() -> QCoro::Task<void> { first = co_await bus().request(tally, 60s); });
  auto other = action("table_now");
  auto v = spawn([&]() -> QCoro::Task<void> { second = co_await bus().request(other, 1500ms); });
  EXPECT_EQ(bus().pending(), other);
  clock.advance(1500ms);
  EXPECT_EQ(*second, (Json{{"error", "The table now screen did not respond."}}));
  EXPECT_EQ(bus().pending(), other);  // a timed-out action stays pending
  clock.advance(60s);
  EXPECT_EQ(*first, (Json{{"error", "The fill tally screen did not respond."}}));
  tally->respond(Json{{"late", true}});  // into the void
  EXPECT_EQ(*first, (Json{{"error", "The fill tally screen did not respond."}}));
}

TEST_F(Bus, TheContractTakesOnlyItsOwnFreshActions) {
  auto a = action("create_mud_pump");
  bus().post(a);
  EXPECT_FALSE(agentaction::take({"fill_tally"}, agentaction::AgeRule::controller));
  EXPECT_EQ(bus().pending(), a);  // left for the next listener
  EXPECT_FALSE(agentaction::take({"create_mud_pump"}, agentaction::AgeRule::controller,
                                 [](const AgentAction& x) { return x.data().contains("type"); }));
  clock.advance(30s + 999ms);  // 30 whole seconds: still applied
  EXPECT_EQ(agentaction::take({"create_mud_pump"}, agentaction::AgeRule::controller), a);
  EXPECT_FALSE(bus().pending());

  auto stale = action("create_mud_pump");
  bus().post(stale);
  clock.advance(31s);
  EXPECT_FALSE(agentaction::take({"create_mud_pump"}, agentaction::AgeRule::controller));
  EXPECT_FALSE(bus().pending());  // consumed and dropped
  EXPECT_FALSE(stale->hasResponded());

  auto late = action("fill_tally");
  bus().post(late);
  clock.advance(30001ms);
  EXPECT_FALSE(agentaction::take({"fill_tally"}, agentaction::AgeRule::screen));
  ASSERT_TRUE(late->hasResponded());
  EXPECT_EQ(late->result()["retryable"], true);
  EXPECT_EQ(json::toQ(late->result()["error"].get<std::string>()), agentaction::tooLateText());

  auto immediate = action("table_now");
  bus().post(immediate);
  clock.advance(10min);
  EXPECT_EQ(agentaction::take({"table_now"}, agentaction::AgeRule::immediate), immediate);
}

TEST_F(Bus, AgesRunOnTheMonotonicClockNotTheWallClock) {
  auto a = action("create_mud_pump");
  bus().post(a);
  clock.setNow(clock.now().addSecs(-3600));  // the wall clock steps back an hour (or DST)
  clock.advance(5s);
  EXPECT_EQ(agentaction::take({"create_mud_pump"}, agentaction::AgeRule::controller), a);
  auto b = action("create_mud_pump");
  bus().post(b);
  clock.setNow(clock.now().addSecs(3600));
  EXPECT_EQ(agentaction::take({"create_mud_pump"}, agentaction::AgeRule::controller), b);  // not made stale
}

TEST_F(Bus, ListenersThatThrowLeaveOrPostDoNotStopTheOthers) {
  QStringList heard;
  int second = 0;
  const int a = bus().addListener(&owner, [&] {
    heard << "a";
    throw std::runtime_error("listener failed");
  });
  second = bus().addListener(&owner, [&] {
    heard << "b";
    bus().removeListener(second);  // a listener removed while notified
  });
  const int c = bus().addListener(&owner, [&] {
    heard << "c";
    if (bus().pending() && bus().pending()->action() == "first") bus().post(action("second"));  // a post from inside
  });
  bus().post(action("first"));
  EXPECT_EQ(heard, QStringList({"a", "b", "c", "a", "c"}));
  EXPECT_EQ(bus().pending()->action(), QString("second"));
  heard.clear();
  {
    QObject gone;
    bus().addListener(&gone, [&] { heard << "gone"; });
  }
  bus().post(action("third"));
  EXPECT_EQ(heard, QStringList({"a", "c"}));
  bus().removeListener(a);
  bus().removeListener(c);
  // No listener at all: the request ends with the limit.
  std::optional<Json> answer;
  auto t = spawn([&]() -> QCoro::Task<void> { answer = co_await bus().request(action("fill_string"), 60s); });
  clock.advance(60s);
  EXPECT_EQ(*answer, (Json{{"error", "The fill string screen did not respond."}}));
}

// The two-step request ends at the moment something happens: the answer, the hand-over's
// bound with nobody taking the action, or the answer's bound counted from the take.
TEST_F(Bus, ATwoStepRequestEndsWhenTheScreenAnswersOrABoundPasses) {
  using Status = AgentActionBus::Reply::Status;
  const AgentActionBus::Bounds bounds{8s, 30s};
  auto ask = [&](AgentActionPtr a, std::optional<AgentActionBus::Reply>& out) {
    return spawn([&, a]() -> QCoro::Task<void> { out = co_await bus().request(a, bounds); });
  };

  // Nobody takes it: withdrawn at the hand-over bound, not later.
  std::optional<AgentActionBus::Reply> none;
  auto t1 = ask(action("fill_trip_sheet"), none);
  clock.advance(8s - 1ms);
  EXPECT_FALSE(none);
  clock.advance(1ms);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->status, Status::notTaken);
  EXPECT_FALSE(bus().pending());  // no screen starts it after the sender gave up

  // Taken 2 s after the post by a screen built then: the answer's bound runs from the take.
  std::optional<AgentActionBus::Reply> slow;
  auto late = action("fill_trip_sheet");
  auto t2 = ask(late, slow);
  clock.advance(2s);
  ASSERT_EQ(agentaction::take({"fill_trip_sheet"}, agentaction::AgeRule::controller), late);
  EXPECT_TRUE(late->wasTaken());
  clock.advance(30s - 1ms);  // past the hand-over bound: taken, so the wait goes on
  EXPECT_FALSE(slow);
  clock.advance(1ms);
  ASSERT_TRUE(slow);
  EXPECT_EQ(slow->status, Status::running);
  late->respond(Json{{"rows_total", 3}});  // a late answer still reaches the action
  EXPECT_EQ(late->result()["rows_total"], 3);

  // A listener that takes and answers at once answers the request at once.
  bus().addListener(&owner, [&] {
    if (AgentActionPtr a = agentaction::take({"fill_trip_sheet"}, agentaction::AgeRule::controller))
      a->respond(Json{{"rows_total", 12}});
  });
  std::optional<AgentActionBus::Reply> quick;
  auto t3 = ask(action("fill_trip_sheet"), quick);
  ASSERT_TRUE(quick);
  EXPECT_EQ(quick->status, Status::answered);
  EXPECT_EQ(quick->result, (Json{{"rows_total", 12}}));
}
