#pragma once

#include <qcoro/qcorotask.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

// Runs the event loop until `done` holds, so work on the thread pool can report back to
// the coroutines that wait for it. The deadline is only a guard against a hang: a test
// that reaches it fails.
inline bool runUntil(const std::function<bool()>& done, int guardMs = 60000) {
  QDeadlineTimer guard(guardMs);
  while (!done()) {
    if (guard.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
  }
  return true;
}

// Awaits a task from a test: runs the event loop until it ends and answers its result
// (or throws its failure).
template <class T>
T settle(QCoro::Task<T> task) {
  struct State {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
  };
  auto state = std::make_shared<State>();
  auto run = [](QCoro::Task<T> t, std::shared_ptr<State> s) -> QCoro::Task<void> {
    try {
      s->value.emplace(co_await t);
    } catch (...) {
      s->error = std::current_exception();
    }
    s->done = true;
  };
  auto running = run(std::move(task), state);
  if (!runUntil([&] { return state->done; })) throw std::runtime_error("the task did not end");
  if (state->error) std::rethrow_exception(state->error);
  return std::move(*state->value);
}

inline void settle(QCoro::Task<void> task) {
  struct State {
    std::exception_ptr error;
    bool done = false;
  };
  auto state = std::make_shared<State>();
  auto run = [](QCoro::Task<void> t, std::shared_ptr<State> s) -> QCoro::Task<void> {
    try {
      co_await t;
    } catch (...) {
      s->error = std::current_exception();
    }
    s->done = true;
  };
  auto running = run(std::move(task), state);
  if (!runUntil([&] { return state->done; })) throw std::runtime_error("the task did not end");
  if (state->error) std::rethrow_exception(state->error);
}

// The message of what `f` throws, "" when it throws nothing.
template <class F>
std::string thrown(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown";
  }
  return "";
}
