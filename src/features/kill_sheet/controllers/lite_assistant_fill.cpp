// The lite kill sheet's side of the assistant: its tool opens the lite sheet and posts
// "fill_kill_sheet" marked "_screen" = "lite"; the values are copied in as they come.
#include "agent/bridge/agent_action_bus.h"
#include "core/utils/json.h"
#include "features/kill_sheet/controllers/agent_values.h"
#include "features/kill_sheet/controllers/lite_kill_sheet_controller.h"

namespace {

struct LiteAgentKey {
  const char* key;
  QString LiteSheetState::*field;
};

// Geometry, pumps, the rig name and the date are not the assistant's to set here.
const LiteAgentKey kLiteAgentKeys[] = {
    {"well_name", &LiteSheetState::wellName},
    {"remarks", &LiteSheetState::remarks},
    {"current_mud_weight", &LiteSheetState::currentMudWeight},
    {"lot_pressure", &LiteSheetState::lotPressure},
    {"lot_mud_weight", &LiteSheetState::shoeTestMw},
    {"fracture_gradient", &LiteSheetState::formationFractureGradientInput},
    {"sidpp", &LiteSheetState::sidpp},
    {"sicp", &LiteSheetState::sicp},
    {"pit_gain", &LiteSheetState::pitGain},
    {"time_of_shut_in", &LiteSheetState::shutInTime},
};

}  // namespace

void LiteKillSheetController::_onAgentAction() {
  const AgentActionPtr action = agentaction::take({killagent::kFillAction}, agentaction::AgeRule::controller);
  if (!action) return;
  const Json& data = action->data();
  for (const LiteAgentKey& k : kLiteAgentKeys)
    if (const auto text = killagent::textOf(data, k.key)) s_.*k.field = *text;
  notifyListeners();
}
