#include "support/spawn.h"
#include "core/runtime/change_notifier.h"
#include "core/runtime/delay.h"
#include "core/runtime/fake_clock.h"
#include "core/runtime/one_shot.h"
#include "core/runtime/serial_queue.h"
#include "core/runtime/shared_load.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {
struct Gate {  // a manual completion for tests: a load or step that ends when told
  OneShot shot;
  QCoro::Task<void> wait() { co_await shot; }
};
}  // namespace

TEST(FakeClock, DelayOfHoursRunsInstantly) {
  FakeClock clock;
  bool done = false;
  auto task = spawn([&]() -> QCoro::Task<void> {
    co_await delay(std::chrono::hours(5), clock);
    done = true;
  });
  clock.advance(std::chrono::hours(5) - 1ms);
  EXPECT_FALSE(done);
  clock.advance(1ms);
  EXPECT_TRUE(done);
  EXPECT_EQ(clock.monotonic(), std::chrono::hours(5));
}

TEST(FakeClock, TimersFireInDueOrderAndCancelWorks) {
  FakeClock clock;
  QStringList log;
  clock.singleShot(30ms, [&] { log << "c"; });
  auto b = clock.singleShot(20ms, [&] { log << "b"; });
  clock.singleShot(10ms, [&] {
    log << "a";
    clock.singleShot(5ms, [&] { log << "a2"; });  // scheduled from a callback, due within the advance
  });
  clock.cancel(b);
  auto r = clock.repeating(25ms, [&] { log << "r"; });
  clock.advance(60ms);
  clock.cancel(r);
  EXPECT_EQ(log, QStringList({"a", "a2", "r", "c", "r"}));
  EXPECT_EQ(clock.now(), QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC).addMSecs(60));
}

TEST(OneShot, CompletesOnceAndWaitersResume) {
  OneShot shot;
  int resumed = 0;
  auto t1 = spawn([&]() -> QCoro::Task<void> {
    co_await shot;
    ++resumed;
  });
  auto t2 = spawn([&]() -> QCoro::Task<void> {
    co_await shot;
    ++resumed;
  });
  EXPECT_EQ(resumed, 0);
  shot.complete();
  shot.complete();
  EXPECT_EQ(resumed, 2);
  auto t3 = spawn([&]() -> QCoro::Task<void> {
    co_await shot;
    ++resumed;
  });
  EXPECT_EQ(resumed, 3);
}

TEST(SharedLoad, OverlappingCallersShareOneLoad) {
  SharedLoad<int> load;
  Gate gate;
  int loads = 0;
  auto loader = [&]() -> QCoro::Task<int> {
    ++loads;
    co_await gate.wait();
    co_return 42;
  };
  int a = 0, b = 0;
  auto ta = spawn([&]() -> QCoro::Task<void> { a = co_await load.get(loader); });
  auto tb = spawn([&]() -> QCoro::Task<void> { b = co_await load.get(loader); });
  EXPECT_TRUE(load.isLoading());
  gate.shot.complete();
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(a, 42);
  EXPECT_EQ(b, 42);
  int c = 0;
  auto tc = spawn([&]() -> QCoro::Task<void> { c = co_await load.get(loader); });
  EXPECT_EQ(c, 42);
  EXPECT_EQ(loads, 1);
}

TEST(SharedLoad, FailureReachesWaitersAndIsForgotten) {
  SharedLoad<int> load;
  auto gate = std::make_unique<Gate>();
  int loads = 0;
  bool fail = true;
  auto loader = [&]() -> QCoro::Task<int> {
    ++loads;
    co_await gate->wait();
    if (fail) throw std::runtime_error("offline");
    co_return 7;
  };
  int failures = 0;
  auto caller = [&]() -> QCoro::Task<void> {
    try {
      co_await load.get(loader);
    } catch (const std::runtime_error&) {
      ++failures;
    }
  };
  auto t1 = caller();
  auto t2 = caller();
  gate->shot.complete();
  EXPECT_EQ(failures, 2);
  EXPECT_FALSE(load.isLoading());
  EXPECT_FALSE(load.hasValue());
  fail = false;
  gate = std::make_unique<Gate>();
  int value = 0;
  auto t3 = spawn([&]() -> QCoro::Task<void> { value = co_await load.get(loader); });
  gate->shot.complete();
  EXPECT_EQ(loads, 2);
  EXPECT_EQ(value, 7);
}

TEST(SerialQueue, StepsRunInOrderAndFailureDoesNotBlock) {
  SerialQueue queue;
  Gate first;
  QStringList log;
  bool secondFailed = false;
  auto t1 = queue.enqueue([&]() -> QCoro::Task<void> {
    log << "1 start";
    co_await first.wait();
    log << "1 end";
  });
  auto t2 = spawn([&]() -> QCoro::Task<void> {
    try {
      co_await queue.enqueue([&]() -> QCoro::Task<void> {
        log << "2";
        throw std::runtime_error("disk full");
        co_return;
      });
    } catch (const std::runtime_error&) {
      secondFailed = true;
    }
  });
  auto t3 = queue.enqueue([&]() -> QCoro::Task<void> {
    log << "3";
    co_return;
  });
  EXPECT_EQ(log, QStringList({"1 start"}));  // overlap: later steps wait for the first
  EXPECT_EQ(queue.pending(), 3);
  first.shot.complete();
  EXPECT_EQ(log, QStringList({"1 start", "1 end", "2", "3"}));
  EXPECT_TRUE(secondFailed);
  EXPECT_EQ(queue.pending(), 0);
}

TEST(ValueNotifier, NotifiesOnlyOnChange) {
  ValueNotifier<int> n(1);
  QSignalSpy spy(&n, &ChangeNotifier::changed);
  n.setValue(1);
  n.setValue(2);
  n.setValue(2);
  EXPECT_EQ(spy.count(), 1);
  EXPECT_EQ(n.value(), 2);
}
