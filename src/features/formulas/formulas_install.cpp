#include "features/formulas/formulas_install.h"

#include "agent/bridge/agent_tool_registry.h"
#include "features/formulas/assistant/formulas_tools.h"
#include "features/formulas/screens/formula_screens.h"

namespace FormulasFamily {
void install() {
  registerFormulaScreens();
  agenttoolsets::add(QStringLiteral("formulas"), [](AgentToolHost*) { return std::make_shared<FormulasTools>(); });
}
}  // namespace FormulasFamily
