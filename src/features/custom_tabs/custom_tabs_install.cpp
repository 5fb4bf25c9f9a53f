#include "features/custom_tabs/custom_tabs_install.h"

#include "agent/bridge/agent_tool_registry.h"
#include "features/custom_tabs/assistant/custom_tabs_tools.h"
#include "features/custom_tabs/screens/custom_tabs_screen.h"

namespace CustomTabsFamily {
void install() {
  registerCustomTabScreens();
  agenttoolsets::add(QStringLiteral("custom_tabs"),
                     [](AgentToolHost* host) { return std::make_shared<CustomTabsTools>(host); });
}
}  // namespace CustomTabsFamily
