#include "agent/bridge/agent_nav.h"

#include "core/diagnostics/detached_task.h"
#include "core/routing/app_navigators.h"
#include "core/routing/navigator.h"
#include "core/runtime/delay.h"

#include <memory>

QCoro::Task<bool> AgentNav::show(QString route, PageBuilder builder, bool refresh, std::chrono::milliseconds wait) {
  Navigator* nav = AppNavigators::main();
  if (!nav) co_return false;
  QPointer<Navigator> guard(nav);
  Route* top = nav->topPage();
  if (!(top && top->name() == route && !refresh)) {
    bool onStack = false;
    for (Route* r : nav->stack())
      if (r->isPage() && r->name() == route) onStack = true;
    if (onStack) {
      nav->popUntil([&](Route* r) { return r->isPage() && r->name() == route; });
      if (refresh && builder) nav->pushReplacement(std::make_unique<Route>(RouteSettings{route, {}}, builder()));
    } else if (builder) {
      startDetached(nav->push(std::make_unique<Route>(RouteSettings{route, {}}, builder())), QStringLiteral("Navigation"));
    }
  }
  if (wait.count() > 0) {
    auto pausing = delay(wait);
    co_await pausing;
  }
  if (!guard) co_return false;
  Route* shown = guard->topPage();
  co_return shown && shown->name() == route;
}
