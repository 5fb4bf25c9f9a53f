#include "core/routing/app_navigators.h"

#include "core/routing/navigator.h"

namespace {
QPointer<Navigator> g_main;
QPointer<Navigator> g_overlay;
const void* g_hookOwner = nullptr;
std::function<bool()> g_hook;
}  // namespace

Navigator* AppNavigators::main() { return g_main; }
Navigator* AppNavigators::overlay() { return g_overlay; }
void AppNavigators::setMain(Navigator* n) { g_main = n; }
void AppNavigators::setOverlay(Navigator* n) { g_overlay = n; }

void AppBackHandler::setOverlayHook(const void* owner, std::function<bool()> hook) {
  g_hookOwner = owner;
  g_hook = std::move(hook);
}

void AppBackHandler::clearOverlayHook(const void* owner) {
  if (g_hookOwner != owner) return;
  g_hookOwner = nullptr;
  g_hook = nullptr;
}

bool AppBackHandler::handleBack() {
  if (Navigator* o = g_overlay; o && o->canPop()) {
    o->maybePop();
    return true;  // handled whatever the route decided
  }
  if (g_hook && g_hook()) return true;
  if (Navigator* m = g_main) return m->maybePop();
  return false;
}
