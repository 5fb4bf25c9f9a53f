#include "features/mud_pumps/mud_pumps_install.h"

#include "agent/bridge/agent_tool_registry.h"
#include "core/routing/app_routes.h"
#include "features/mud_pumps/assistant/mud_pumps_tools.h"
#include "features/mud_pumps/controllers/mud_pump_controller.h"
#include "features/mud_pumps/screens/mud_pump_detail_screen.h"
#include "features/mud_pumps/screens/mud_pump_list_screen.h"

namespace MudPumpsFamily {
void install(std::function<MudPumpController*()> pumps) {
  AppRoutes::registerScreen("/mud_pumps",
                            [pumps](const RouteSettings&) -> QWidget* { return new MudPumpListScreen(pumps()); });
  // Pushed by name only, with the pump to show (the assistant's computed pump is new).
  AppRoutes::registerScreen("/mud_pumps/detail", [pumps](const RouteSettings& s) -> QWidget* {
    const MudPumpDetailArgs args = s.arguments.canConvert<MudPumpDetailArgs>()
                                       ? s.arguments.value<MudPumpDetailArgs>()
                                       : MudPumpDetailArgs{MudPumpConfig::empty(MudPumpType::triplex), true};
    return new MudPumpDetailScreen(pumps(), args.pump, args.isNew);
  });
  agenttoolsets::add(QStringLiteral("mud_pumps"),
                     [pumps](AgentToolHost*) { return std::make_shared<MudPumpsTools>(pumps); });
}
}  // namespace MudPumpsFamily
