/*
 * Keeps one process-wide one-shot signal that coroutines await and that markReady() completes. The
 * session and its user are handed out only after that point. A bounded wait races the signal
 * against a timer, and both callbacks hold the race weakly, so one that fires after the waiter has
 * gone does nothing.
 */
#include "core/cloud/firebase_ready.h"

#include "core/auth/app_owner.h"
#include "core/platform/plugin_registry.h"
#include "core/runtime/one_shot.h"

#include <coroutine>
#include <memory>

namespace {
std::unique_ptr<OneShot>& _signal() {
  static std::unique_ptr<OneShot> signal = std::make_unique<OneShot>();
  return signal;
}
}  // namespace

bool FirebaseReady::isReady() { return _signal()->isCompleted(); }

void FirebaseReady::markReady() { _signal()->complete(); }

QCoro::Task<void> FirebaseReady::future() { co_await *_signal(); }

QCoro::Task<bool> FirebaseReady::within(std::chrono::milliseconds limit, Timers& timers) {
  if (isReady()) co_return true;
  // Whichever comes first wakes the waiter; the other finds it gone or done.
  struct Race {
    std::coroutine_handle<> waiter;
    bool done = false;
    bool ready = false;
    void finish(bool isReady) {
      if (done) return;
      done = true;
      // The result is stored before the resume, because the waiter reads it as soon as it
      // continues.
      ready = isReady;
      if (auto h = waiter) {
        waiter = {};
        h.resume();
      }
    }
  };
  struct Awaiter {
    std::shared_ptr<Race> race;
    // If the race is decided before the suspension there is no handle to resume, so the wait must
    // pass straight through.
    bool await_ready() const noexcept { return race->done; }
    void await_suspend(std::coroutine_handle<> h) { race->waiter = h; }
    void await_resume() const noexcept {}
  };
  auto race = std::make_shared<Race>();
  std::weak_ptr<Race> weak = race;
  _signal()->onComplete([weak] {
    if (auto r = weak.lock()) r->finish(true);
  });
  const TimerId timer = timers.singleShot(limit, [weak] {
    if (auto r = weak.lock()) r->finish(false);
  });
  Awaiter wait{race};
  co_await wait;
  timers.cancel(timer);
  co_return race->ready;
}

QCoro::Task<void> FirebaseReady::unlessGuest() {
  // The owner is checked once, on entry; a later change of owner does not release a waiter.
  if (isReady() || AppOwner::isGuest()) co_return;
  co_await *_signal();
}

CloudSession* FirebaseReady::session() {
  if (!isReady()) return nullptr;
  return PluginRegistry::instance().get<CloudSession>();
}

std::optional<CloudUser> FirebaseReady::currentUser() {
  auto* s = session();
  if (!s) return std::nullopt;
  try {
    return s->currentUser();
  } catch (...) {
    return std::nullopt;
  }
}

void FirebaseReady::resetForTesting() {
  // Waiters of the old signal are released so no coroutine is left hanging.
  auto old = std::move(_signal());
  // The new signal is in place first, so released waiters that ask isReady() get false.
  _signal() = std::make_unique<OneShot>();
  old->complete();
}
