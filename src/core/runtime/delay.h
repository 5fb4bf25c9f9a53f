#pragma once

#include "core/runtime/clock.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <coroutine>

// Awaitable pause on the Timers interface, so a fake clock can run it instantly.
struct DelayAwaiter {
  Timers& timers;
  std::chrono::milliseconds duration;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> handle) {
    timers.singleShot(duration, [handle] { handle.resume(); });
  }
  void await_resume() const noexcept {}
};

inline QCoro::Task<void> delay(std::chrono::milliseconds duration, Timers& timers = Timers::instance()) {
  DelayAwaiter awaiter{timers, duration};  // named: GCC 12 mishandles temporaries in co_await
  co_await awaiter;
}
