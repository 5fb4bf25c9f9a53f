// The watchdog of a gateway request's first phase, on the fake clock.
#include "core/ai/model_start_clock.h"
#include "core/runtime/delay.h"
#include "core/utils/json.h"
#include "fakes/data_layer_env.h"
#include "support/event_loop.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(ModelStartClock, LimitsByBody) {
  const Json withDocument =
      Json::parse(R"([{"role":"user","content":[{"type":"document","source":{"type":"base64","data":"AA"}}]}])");
  const Json withFile =
      Json::parse(R"([{"role":"user","content":[{"type":"document","source":{"type":"file","file_id":"f"}}]}])");
  // The two figures agree with 1 ms for each full 125 of the size on top of 38 s: 1,000,000 / 125
  // = 8,000, and 124 adds nothing.
  EXPECT_EQ(ModelStartClock::limitFor(withDocument, 1000000), 46000ms);
  EXPECT_EQ(ModelStartClock::limitFor(withDocument, 124), 38000ms);
  // A document named by its file id gets the short limit whatever the size, as plain text does.
  EXPECT_EQ(ModelStartClock::limitFor(withFile, 1000000), 8000ms);
  EXPECT_EQ(ModelStartClock::limitFor(Json::parse(R"([{"role":"user","content":"hi"}])"), 1000000), 8000ms);
}

TEST(ModelStartClock, OnlyModelOutputStopsIt) {
  DataLayerEnv env;
  // Shared by the three blocks, so the count at the end also shows that the two stopped clocks did
  // not give up later.
  int gaveUp = 0;
  {
    ModelStartClock clock(
        8s, [&] { ++gaveUp; }, env.clock);
    bool failed = false;
    clock.onFailure([&] { failed = true; });
    // A message start, pings, thinking and a broken line, for longer than the limit.
    clock.read("data: {\"type\":\"message_start\"}\n\ndata: {\"type\":\"ping\"}\n");
    env.clock.advance(5s);
    clock.read("data: {\"type\":\"content_block_delta\",\"delta\":{\"type\":\"thinking_delta\"}}\ndata: [DONE]\n");
    // 5 s + 3 s reach the limit of 8 s, counted from the start: what was read in between did not
    // restart it.
    env.clock.advance(3s);
    EXPECT_TRUE(failed);
    EXPECT_TRUE(clock.gaveUp());
    EXPECT_EQ(clock.failure().message(), "The model did not start answering.");
    env.clock.advance(60s);
  }
  EXPECT_EQ(gaveUp, 1);
  {
    ModelStartClock clock(
        8s, [&] { ++gaveUp; }, env.clock);
    // The piece has no line end, so it cannot be judged yet; it must be kept and joined with the
    // next one.
    clock.read("data: {\"type\":\"content_block_delta\",\"de");  // split over two pieces
    EXPECT_FALSE(clock.stopped());
    clock.read("lta\":{\"type\":\"text_delta\",\"text\":\"Hi\"}}\n");
    EXPECT_TRUE(clock.stopped());
    env.clock.advance(60s);  // later silence does not matter
  }
  {
    ModelStartClock clock(
        8s, [&] { ++gaveUp; }, env.clock);
    // The start of a tool call counts as model output although it carries no text.
    clock.read("data: {\"type\":\"content_block_start\",\"content_block\":{\"type\":\"tool_use\"}}\n");
    EXPECT_TRUE(clock.stopped());
  }
  EXPECT_EQ(gaveUp, 1);
}

TEST(ModelStartClock, WhileSendingFailsAtTheLimitAndStopsOnFailure) {
  DataLayerEnv env;
  ModelStartClock slow(8s, {}, env.clock);
  // The clock is passed as a parameter and not captured: the lambda is a temporary that is gone
  // after this statement, while its coroutine runs on and would be left with dangling captures.
  auto run = loop::start(slow.whileSending([](Timers& t) -> QCoro::Task<int> {
    auto d = delay(60s, t);
    co_await d;
    co_return 1;
  }(env.clock)));
  // The limit ends the wait although the inner task still has 52 s to go.
  env.clock.advance(8s);
  EXPECT_THROW(run->get(), AiTimeoutError);

  ModelStartClock failing(8s, {}, env.clock);
  EXPECT_THROW(loop::run(failing.whileSending([]() -> QCoro::Task<int> {
                 throw std::runtime_error("refused");
                 // Not reached, but it makes the lambda a coroutine, so the exception ends up in
                 // the task and is not thrown by the call itself.
                 co_return 0;
               }())),
               std::runtime_error);
  EXPECT_TRUE(failing.stopped());
  ModelStartClock fine(8s, {}, env.clock);
  EXPECT_EQ(loop::run(fine.whileSending([]() -> QCoro::Task<int> { co_return 7; }())), 7);
}
