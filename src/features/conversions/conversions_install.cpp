/*
 * Registers the converter's screens and the "conversions" tool set, whose factory ignores its host
 * and makes a new ConversionsTools at each call.
 */
#include "features/conversions/conversions_install.h"

#include "agent/bridge/agent_tool_registry.h"
#include "features/conversions/assistant/conversions_tools.h"
#include "features/conversions/screens/unit_converter_screen.h"

namespace ConversionsFamily {
void install() {
  registerConverterScreens();
  agenttoolsets::add(QStringLiteral("conversions"),
                     [](AgentToolHost*) { return std::make_shared<ConversionsTools>(); });
}
}  // namespace ConversionsFamily
