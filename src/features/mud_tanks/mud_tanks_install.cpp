#include "features/mud_tanks/mud_tanks_install.h"

#include "agent/bridge/agent_tool_registry.h"
#include "core/routing/app_routes.h"
#include "features/mud_tanks/assistant/mud_tanks_tools.h"
#include "features/mud_tanks/screens/mud_tank_list_screen.h"
#include "features/mud_tanks/screens/mud_tank_system_screen.h"

namespace MudTanksFamily {
void install(std::function<std::optional<MudTankScope>()> scope) {
  AppRoutes::registerScreen("/mud_tanks", [scope](const RouteSettings&) -> QWidget* {
    const std::optional<MudTankScope> s = scope();
    if (!s) return new QWidget;
    return new MudTankListScreen(*s);
  });
  // Pushed by name with a system identifier (the assistant shows a system this way).
  AppRoutes::registerScreen("/mud_tanks/system", [scope](const RouteSettings& r) -> QWidget* {
    const std::optional<MudTankScope> s = scope();
    if (!s) return new QWidget;
    return new MudTankSystemScreen(*s, r.arguments.toString());
  });
  agenttoolsets::add(QStringLiteral("mud_tanks"),
                     [scope](AgentToolHost* host) { return std::make_shared<MudTanksTools>(scope, host); });
}
}  // namespace MudTanksFamily
