#include "core/startup/firebase_ready.h"

#include "core/auth/app_owner.h"
#include "core/platform/plugin_registry.h"
#include "core/runtime/one_shot.h"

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

QCoro::Task<void> FirebaseReady::unlessGuest() {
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
  _signal() = std::make_unique<OneShot>();
  old->complete();
}
