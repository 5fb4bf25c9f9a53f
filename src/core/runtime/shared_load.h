#pragma once

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Concurrent callers of get() share one pending load. A successful result is kept
// until reset(); a failure reaches every caller that waited on it and is then
// forgotten, so the next get() starts a fresh load.
template <typename T>
class SharedLoad {
 public:
  using Loader = std::function<QCoro::Task<T>()>;

  QCoro::Task<T> get(Loader loader) {
    if (value_) co_return *value_;
    // Named locals, not a condition variable or a temporary awaiter: GCC 12 does not
    // keep those alive across the suspension.
    std::shared_ptr<State> pending = pending_;
    if (pending) {
      Wait wait{pending};
      co_await wait;
      if (pending->error) std::rethrow_exception(pending->error);
      co_return *pending->value;
    }
    auto state = std::make_shared<State>();
    pending_ = state;
    try {
      T result = co_await loader();
      state->value = result;
      if (pending_ == state) {
        value_ = result;
        pending_.reset();
      }
    } catch (...) {
      state->error = std::current_exception();
      if (pending_ == state) pending_.reset();
    }
    state->finish();
    if (state->error) std::rethrow_exception(state->error);
    co_return *state->value;
  }

  bool isLoading() const { return pending_ != nullptr; }
  bool hasValue() const { return value_.has_value(); }
  const std::optional<T>& value() const { return value_; }
  // Forgets the kept value; a load under way still finishes for its callers.
  void reset() {
    value_.reset();
    pending_.reset();
  }

 private:
  struct State {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    std::vector<std::coroutine_handle<>> waiters;
    void finish() {
      done = true;
      auto w = std::move(waiters);
      for (auto h : w) h.resume();
    }
  };
  struct Wait {
    std::shared_ptr<State> state;
    bool await_ready() const noexcept { return state->done; }
    void await_suspend(std::coroutine_handle<> h) { state->waiters.push_back(h); }
    void await_resume() const noexcept {}
  };
  std::optional<T> value_;
  std::shared_ptr<State> pending_;
};
