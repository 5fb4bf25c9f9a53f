#include "agent/tools/mud_tank_tool.h"

#include "agent/bridge/action_names.h"
#include "agent/bridge/agent_action_bus.h"
#include "agent/bridge/agent_nav.h"
#include "agent/tools/app_task_ports.h"
#include "agent/tools/app_tools.h"
#include "core/runtime/delay.h"
#include "core/utils/json.h"

#include <QSet>
#include <memory>

namespace {

QCoro::Task<bool> showTankSystem(QString id) {
  const AppTaskPorts& ports = AppTaskPorts::instance();
  if (!ports.showTankSystem) co_return false;
  auto showing = ports.showTankSystem(id);
  co_return co_await showing;
}

std::optional<Json> systems() {
  const AppTaskPorts& ports = AppTaskPorts::instance();
  return ports.tankSystems ? ports.tankSystems() : std::nullopt;
}

}  // namespace

QCoro::Task<Json> MudTankTool::run(Json input, AppToolsHost* host) {
  const QString action = json::textOr(input, "action", QStringLiteral("create_system"));
  const QString systemId = json::textOr(input, "system_id").trimmed();
  if (action == QLatin1String("list_systems")) {
    const std::optional<Json> all = systems();
    if (!all) co_return Json{{"error", "Mud tank controller not available"}};
    Json list = Json::array();
    for (const Json& s : *all) {
      double capacity = 0, active = 0;
      for (const Json& t : s["tanks"]) {
        capacity += json::realOr(t, "capacity_bbl", 0);
        if (json::boolOr(t, "active", false)) active += json::realOr(t, "current_volume_bbl", 0);
      }
      list.push_back(Json{{"id", s["id"]},
                          {"name", s["name"]},
                          {"tank_count", s["tanks"].size()},
                          {"total_capacity_bbl", capacity},
                          {"active_volume_bbl", active}});
    }
    co_return Json{{"status", "ok"}, {"systems", list}};
  }
  if (action == QLatin1String("delete_system")) {
    const std::optional<Json> all = systems();
    if (!all) co_return Json{{"error", "Mud tank controller not available"}};
    if (systemId.isEmpty()) co_return Json{{"error", "system_id is required"}};
    // The id is looked up first: the model never deletes a system it only guessed, and the
    // user says yes in the app, the system named, before anything goes.
    const Json* found = nullptr;
    for (const Json& s : *all)
      if (json::textOr(s, "id") == systemId) found = &s;
    if (!found)
      co_return Json{
          {"error",
           json::toStd(QStringLiteral("No tank system has the id \"%1\"; list_systems shows them.").arg(systemId))}};
    const QString name = json::textOr(*found, "name");
    bool confirmed = false;
    if (host) {
      auto asking = host->confirmDelete(QStringLiteral("Tank system \"%1\"").arg(name));
      confirmed = co_await asking;
    }
    if (!confirmed)
      co_return Json{
          {"status", "not_deleted"},
          {"system_id", json::toStd(systemId)},
          {"message", json::toStd(QStringLiteral("The user did not confirm; tank system \"%1\" was kept.").arg(name))}};
    const AppTaskPorts& ports = AppTaskPorts::instance();
    bool deleted = false;
    if (ports.deleteTankSystem) {
      auto deleting = ports.deleteTankSystem(systemId);
      deleted = co_await deleting;
    }
    if (!deleted) co_return Json{{"error", "The tank system could not be deleted."}};
    co_return Json{{"status", "deleted"}, {"system_id", json::toStd(systemId)}, {"system_name", json::toStd(name)}};
  }
  if (action == QLatin1String("navigate_to_system")) {
    const std::optional<Json> all = systems();
    if (!all) co_return Json{{"error", "Mud tank controller not available"}};
    QString id = systemId;
    if (id.isEmpty())
      if (const std::optional<QString> name = json::text(input, "system_name"))
        for (const Json& s : *all)
          if (json::textOr(s, "name") == *name) {
            id = json::textOr(s, "id");
            break;
          }
    if (id.isEmpty()) co_return Json{{"error", "System not found"}};
    auto showing = showTankSystem(id);
    co_await showing;
    co_return Json{{"status", "navigated"}, {"system_id", json::toStd(id)}};
  }
  // Create: every other action.
  const QString name = json::textOr(input, "system_name", QStringLiteral("New Mud Tank System"));
  const Json* tanksIn = json::find(input, "tanks");
  const Json tanks = tanksIn ? *tanksIn : Json::array();
  std::optional<Json> before = systems();
  if (!before) {
    auto opening = AgentNav::show(QStringLiteral("/mud_tanks"), nullptr, true, std::chrono::milliseconds(500));
    co_await opening;
    before = systems();
  }
  if (!before)
    co_return Json{{"error", "Mud tank controller not available"},
                   {"fallback", "Ask the user to open the Mud Tanks screen, then retry."}};
  QSet<QString> known;
  for (const Json& s : *before) known << json::textOr(s, "id");
  AgentActionBus::instance().post(std::make_shared<AgentAction>(
      Json{{"system_name", json::toStd(name)}, {"tanks", tanks}}, agentactions::createMudTankSystem));
  auto waiting = delay(std::chrono::milliseconds(700));
  co_await waiting;
  std::optional<QString> created;
  if (const std::optional<Json> after = systems())
    for (const Json& s : *after)
      if (!known.contains(json::textOr(s, "id"))) created = json::textOr(s, "id");
  if (created) {
    auto showing = showTankSystem(*created);
    co_await showing;
  }
  co_return Json{
      {"status", "created"},
      {"system_id", created ? Json(json::toStd(*created)) : Json(nullptr)},
      {"system_name", json::toStd(name)},
      {"tanks_created", tanks.is_array() ? tanks.size() : 0},
      {"next_action", created ? "Tanks are now visible on screen. Present a clean summary of each tank (name, total "
                                "capacity, bbl/foot, bbl/inch) to the user."
                              : "Creation succeeded but navigation failed — ask the user to tap the system manually."}};
}
