#pragma once

#include "core/runtime/clock.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

// Waits for a task at most `limit` on the Timers interface (so a fake clock runs the
// limit at once). Past the limit the wait fails with what `onTimeout` makes; the task
// itself runs on to its end and what it ends with is dropped.
namespace time_limit_detail {

template <typename T>
struct Race {
  std::optional<T> value;
  std::exception_ptr error;
  bool done = false;
  bool timedOut = false;
  std::coroutine_handle<> waiter;
  void wake() {
    if (!waiter) return;
    auto h = waiter;
    waiter = {};
    h.resume();
  }
};

struct Empty {};

template <typename T>
QCoro::Task<void> runInto(QCoro::Task<T> task, std::shared_ptr<Race<T>> race) {
  try {
    race->value = co_await task;
  } catch (...) {
    race->error = std::current_exception();
  }
  race->done = true;
  race->wake();
}

inline QCoro::Task<void> runVoidInto(QCoro::Task<void> task, std::shared_ptr<Race<Empty>> race) {
  try {
    co_await task;
    race->value = Empty{};
  } catch (...) {
    race->error = std::current_exception();
  }
  race->done = true;
  race->wake();
}

template <typename T>
struct RaceAwaiter {
  std::shared_ptr<Race<T>> race;
  bool await_ready() const noexcept { return race->done || race->timedOut; }
  void await_suspend(std::coroutine_handle<> h) { race->waiter = h; }
  void await_resume() const noexcept {}
};

template <typename T>
TimerId arm(const std::shared_ptr<Race<T>>& race, std::chrono::milliseconds limit, Timers& timers) {
  std::weak_ptr<Race<T>> weak = race;
  return timers.singleShot(limit, [weak] {
    auto r = weak.lock();
    if (!r || r->done) return;
    r->timedOut = true;
    r->wake();
  });
}

}  // namespace time_limit_detail

template <typename T>
QCoro::Task<T> withTimeLimit(QCoro::Task<T> task, std::chrono::milliseconds limit,
                             std::function<std::exception_ptr()> onTimeout, Timers& timers = Timers::instance()) {
  using namespace time_limit_detail;
  auto race = std::make_shared<Race<T>>();
  auto runner = runInto<T>(std::move(task), race);  // runs on by itself once its handle is gone
  const TimerId timer = arm(race, limit, timers);
  RaceAwaiter<T> wait{race};
  co_await wait;
  timers.cancel(timer);
  if (!race->done) std::rethrow_exception(onTimeout());
  if (race->error) std::rethrow_exception(race->error);
  co_return std::move(*race->value);
}

inline QCoro::Task<void> withTimeLimit(QCoro::Task<void> task, std::chrono::milliseconds limit,
                                       std::function<std::exception_ptr()> onTimeout,
                                       Timers& timers = Timers::instance()) {
  using namespace time_limit_detail;
  auto race = std::make_shared<Race<Empty>>();
  auto runner = runVoidInto(std::move(task), race);
  const TimerId timer = arm(race, limit, timers);
  RaceAwaiter<Empty> wait{race};
  co_await wait;
  timers.cancel(timer);
  if (!race->done) std::rethrow_exception(onTimeout());
  if (race->error) std::rethrow_exception(race->error);
}
