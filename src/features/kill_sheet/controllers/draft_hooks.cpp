#include "features/kill_sheet/controllers/draft_hooks.h"

#include "core/utils/json.h"

#include <stdexcept>

Json DraftedController::serializeState() { return draftDocument(); }

void DraftedController::deserializeState(const Json& draft) {
  if (!applyDraft(draft)) throw std::runtime_error("the draft holds a value of the wrong kind");
}
