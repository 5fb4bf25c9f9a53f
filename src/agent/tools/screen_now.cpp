/*
 * Finds which tool's screen is on top from the tracked route trail and, for the tally, asks that
 * screen over the action bus for its table. The reply becomes the table text, a note about an
 * empty sheet, or none.
 */
#include "agent/tools/screen_now.h"

#include "agent/bridge/tool_names.h"
#include "agent/bridge/action_names.h"
#include "agent/bridge/agent_action_bus.h"
#include "agent/bridge/app_screens.h"
#include "core/routing/route_tracker.h"
#include "core/utils/json.h"

#include <memory>

std::optional<QString> ScreenNow::openTool() {
  const QString trail = RouteTracker::instance().where();
  if (trail.isEmpty()) return std::nullopt;
  // The last part of the trail is the screen on top: "A › B" gives "B".
  const QString top = trail.split(QStringLiteral(" › ")).last();
  for (const VessioScreen& row : AppScreens::rows())
    if (row.route == top) return row.tool;
  return std::nullopt;
}

std::optional<QString> ScreenNow::fromAnswer(const Json& result) {
  const Json* table = json::find(result, "table");
  if (!table) return std::nullopt;
  // A blank text, or a table that is no text, counts as an empty sheet.
  if (table->is_string()) {
    const QString text = json::toQ(table->get<std::string>());
    if (!text.trimmed().isEmpty()) return text;
  }
  return QStringLiteral("The sheet on the screen is empty now (cleared, or opened blank).");
}

QCoro::Task<std::optional<QString>> ScreenNow::ask(QSet<QString> tools) {
  const std::optional<QString> tool = openTool();
  if (!tool || !tools.contains(*tool) || *tool != agenttools::tally) co_return std::nullopt;
  auto action = std::make_shared<AgentAction>(Json::object(), agentactions::tableNow);
  auto asking = AgentActionBus::instance().request(action, kWait);
  const Json result = co_await asking;
  // A question left unanswered is withdrawn, so a screen opened later does not find it.
  if (AgentActionBus::instance().pending() == action) AgentActionBus::instance().consume();
  co_return fromAnswer(result);
}
