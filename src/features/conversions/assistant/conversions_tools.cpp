/*
 * Answers the unit conversion tool by working out the result first and then, if wanted, having the
 * converter screen show it. The screen is an extra: when it cannot be opened or answers with an
 * error, the result already computed is returned. Only a missing value or an unknown pair of units
 * gives an error.
 */
#include "features/conversions/assistant/conversions_tools.h"

#include "agent/bridge/action_names.h"
#include "agent/bridge/agent_action_bus.h"
#include "agent/bridge/agent_nav.h"
#include "agent/bridge/tool_names.h"
#include "core/utils/json.h"
#include "core/utils/number_or_text.h"
#include "features/conversions/models/unit_category.h"

#include <memory>

namespace {

// The screen's answer waits inside the turn's 45 s deadline with the rest of the task.
constexpr std::chrono::seconds kScreenWait{20};

}  // namespace

ConversionsTools::Request ConversionsTools::Request::of(const Json& input) {
  Request r;
  r.value = numberOrNumberText(json::find(input, "value"));
  r.from = json::textOr(input, "from_unit");
  r.to = json::textOr(input, "to_unit");
  // Showing is the default: only the exact text "chat_only" turns it off.
  r.onScreen = json::textOr(input, "display") != QLatin1String("chat_only");
  r.raw = input;
  return r;
}

bool ConversionsTools::handles(const QString& tool) const { return tool == agenttools::convertUnits; }

QCoro::Task<QString> ConversionsTools::run(QString, Json input, AgentToolCall) {
  // Input that is not an object is replaced by an empty one, so the lookups in Request::of have an
  // object to search.
  auto converting = convert(Request::of(input.is_object() ? input : Json::object()));
  co_return json::dump(co_await converting);
}

// The request is taken by value because the coroutine still reads it after it has been suspended.
QCoro::Task<Json> ConversionsTools::convert(Request request) {
  if (!request.value) co_return Json{{"error", "value is required."}};
  const std::optional<UnitConversionMatch> m = findUnitConversion(request.from, request.to);
  if (!m) {
    Json categories = Json::array();
    for (const UnitCategory& c : allUnitCategories()) categories.push_back(json::toStd(c.name));
    co_return Json{{"error", json::toStd(QStringLiteral("The Unit Converter has no \"%1\" → \"%2\" conversion.")
                                             .arg(request.from, request.to))},
                   {"categories", categories}};
  }
  const Json result{{"category", json::toStd(m->category->name)},
                    {"value", *request.value},
                    {"from_unit", json::toStd(m->from->symbol)},
                    {"result", m->convert(*request.value)},
                    {"to_unit", json::toStd(m->to->symbol)}};
  if (!request.onScreen) co_return result;
  auto opening = AgentNav::show(QStringLiteral("/unit_converter"));
  if (!co_await opening) co_return result;
  auto action = std::make_shared<AgentAction>(request.raw, agentactions::fillUnitConverter);
  auto asking = AgentActionBus::instance().request(action, kScreenWait);
  const Json answer = co_await asking;
  // Withdraws the action only if it is still the pending one, so another request that took its
  // place is left alone.
  if (AgentActionBus::instance().pending() == action) AgentActionBus::instance().consume();
  if (json::find(answer, "error")) co_return result;
  Json out{{"shown_in_app", true}, {"screen", "Unit Converter"}};
  // Copied last, so a field in the screen's answer replaces one of the same name set above.
  for (auto it = answer.begin(); it != answer.end(); ++it) out[it.key()] = it.value();
  co_return out;
}
