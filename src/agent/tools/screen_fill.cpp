/*
 * Sorts the outcome of a posted fill three ways: the screen's own answer, a withdrawal, or a fill
 * still under way.
 */
#include "agent/tools/screen_fill.h"

#include "core/utils/json.h"

namespace screenfill {

QCoro::Task<Json> post(AgentActionPtr action, std::chrono::milliseconds wait, std::string stillFilling) {
  auto asking = AgentActionBus::instance().request(action, wait);
  Json answer = co_await asking;
  // Asking the action itself lets an answer that arrived right at the deadline count.
  if (action->hasResponded()) co_return answer;
  if (AgentActionBus::instance().pending() == action) {
    AgentActionBus::instance().consume();
    answer["nothing_was_filled"] = true;
    answer["retryable"] = true;
    co_return answer;
  }
  co_return Json{{"status", "still_filling"}, {"error", std::move(stillFilling)}};
}

}  // namespace screenfill
