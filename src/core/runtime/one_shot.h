#pragma once

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <functional>
#include <vector>

// A completion signal that completes once and never fails. Waiting after
// completion returns at once; completing twice does nothing.
class OneShot {
 public:
  void complete();
  bool isCompleted() const { return completed_; }
  // Runs `callback` at completion (at once when already completed).
  void onComplete(std::function<void()> callback);

  struct Awaiter {
    OneShot& shot;
    bool await_ready() const noexcept { return shot.completed_; }
    void await_suspend(std::coroutine_handle<> h) {
      shot.waiters_.push_back([h] { h.resume(); });
    }
    void await_resume() const noexcept {}
  };
  Awaiter operator co_await() { return Awaiter{*this}; }
  QCoro::Task<void> wait() { co_await *this; }

 private:
  bool completed_ = false;
  std::vector<std::function<void()>> waiters_;
};
