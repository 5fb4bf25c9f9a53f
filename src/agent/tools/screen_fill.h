#pragma once

// A fill handed to the screen through the action bus, answered within the tool's deadline.

#include "agent/bridge/agent_action_bus.h"
#include "core/utils/json_fwd.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <string>

namespace screenfill {

// Posts `action` and waits up to `wait`. When no screen answered in time: a fill no screen took
// is withdrawn (no screen starts it after the model was told) and answered as nothing filled and
// retryable; a fill a screen took is still running, so the answer is "still_filling" with
// `stillFilling` as its error, and nothing starts it twice.
QCoro::Task<Json> post(AgentActionPtr action, std::chrono::milliseconds wait, std::string stillFilling);

}  // namespace screenfill
