#include "agent/tools/navigate_tool.h"

#include "agent/bridge/agent_lookups.h"
#include "agent/bridge/agent_nav.h"
#include "agent/bridge/app_screens.h"
#include "core/l10n/locale_controller.h"
#include "core/routing/navigator.h"
#include "core/sheets/open_sheets.h"
#include "core/utils/json.h"

#include <QRegularExpression>

const std::vector<std::pair<QString, QString>>& NavigateAppTool::names() {
  static const std::vector<std::pair<QString, QString>> table = [] {
    const std::vector<std::pair<const char*, QStringList>> groups = {
        {"/dashboard", {"dashboard", "home"}},
        {"/kill_sheet", {"kill_sheet", "kill sheet", "kill sheet list", "kill sheets", "well control"}},
        {"/kill_sheet/surface", {"kill_sheet_surface", "kill sheet surface", "surface kill sheet", "surface sheet"}},
        {"/kill_sheet/general", {"kill_sheet_lite", "kill sheet lite", "lite kill sheet", "lite sheet"}},
        {"/kill_sheet/advanced",
         {"kill_sheet_advanced", "kill sheet advanced", "advanced kill sheet", "advanced sheet"}},
        {"/volumes", {"volumes", "volume", "hole volumes", "well volumes", "volume screen"}},
        {"/trip_sheet", {"trip_sheet", "trip sheet", "trip sheets", "trip", "trip monitoring"}},
        {"/formulas", {"formulas", "formula", "drilling formulas"}},
        {"/unit_converter", {"unit_converter", "unit converter", "conversions", "convert"}},
        {"/units", {"units", "unit settings", "my units"}},
        {"/datasheets", {"datasheets", "datasheet", "tubulars", "tubular data", "pipe data"}},
        {"/mud_pumps", {"mud_pumps", "mud pumps", "mud pump", "pumps"}},
        {"/mud_tanks", {"mud_tanks", "mud tanks", "mud tank", "tanks"}},
        {"/tallies", {"tally", "bha & tallies"}},
        {"/tallies/drill_pipe", {"drill pipe tally"}},
        {"/tallies/casing", {"casing tally"}},
        {"/tallies/string", {"string builder"}},
        {"/academy", {"rig academy"}},
        {"/my_files", {"zephyl", "my files"}},
        {"/admin_dashboard", {"admin", "admin_dashboard", "admin dashboard"}},
    };
    std::vector<std::pair<QString, QString>> out;
    for (const auto& [route, keys] : groups)
      for (const QString& key : keys) out.emplace_back(key, QString::fromLatin1(route));
    return out;
  }();
  return table;
}

QStringList NavigateAppTool::nameKeys() {
  QStringList keys;
  for (const auto& [key, route] : names()) keys << key;
  return keys;
}

std::optional<QString> NavigateAppTool::routeFor(const QString& target) {
  if (const VessioScreen* screen = AppScreens::byId(target)) return screen->route;
  for (const auto& [key, route] : names())
    if (key == target) return route;
  for (const auto& [key, route] : names())
    if (target.contains(key) || key.contains(target)) return route;
  return std::nullopt;
}

QCoro::Task<Json> NavigateAppTool::run(Json input) {
  try {
    const QString target = json::textOr(input, "target").trimmed().toLower();
    const QString action = json::textOr(input, "action", QStringLiteral("go_to_screen"));
    QPointer<Navigator> nav = agentNavigatorKey().navigator();
    if (!nav) co_return Json{{"error", "Navigator not available"}};
    if (action == QLatin1String("go_back")) {
      // The first page stays: the navigator is never left without one. A worksheet that
      // closes keeps its unsaved changes, as when the assistant opens another screen.
      if (nav->canPop()) {
        if (Route* top = nav->topPage())
          for (const OpenSheet& sheet : OpenSheets::all())
            if (sheet.route == top && sheet.isActive()) {
              auto keeping = AgentNav::keep(sheet.workspace.get());
              co_await keeping;
            }
        if (nav) nav->pop();
      }
      co_return Json{{"success", true}, {"action", "go_back"}};
    }
    if (target.startsWith(QLatin1String("academy:"))) {
      const QString item = target.mid(8).trimmed();
      std::optional<QString> opened;
      bool shown = false;
      if (const AcademyLookup& academy = AgentLookups::academy()) {
        auto opening = academy(nav, item, LocaleController::instance().current().code);
        opened = co_await opening;
        shown = true;
      } else {
        auto showing = AgentNav::show(QStringLiteral("/academy"), nullptr, true, std::chrono::milliseconds(0));
        shown = co_await showing;
      }
      Json out{{"success", shown}, {"navigated_to", "/academy"}};
      if (opened) out["opened_item"] = json::toStd(*opened);
      else out["note"] = json::toStd(QStringLiteral("No item fits \"%1\": the academy home is open.").arg(item));
      co_return out;
    }
    const std::optional<QString> route = routeFor(target);
    if (!route) {
      Json keys = Json::array();
      for (const QString& key : nameKeys()) keys.push_back(json::toStd(key));
      co_return Json{{"error", json::toStd(QStringLiteral("Unknown screen: \"%1\"").arg(target))},
                     {"available_screens", keys}};
    }
    auto showing = AgentNav::show(*route, nullptr, true, std::chrono::milliseconds(0));
    const bool shown = co_await showing;
    co_return Json{{"success", shown}, {"navigated_to", json::toStd(*route)}, {"target", json::toStd(target)}};
  } catch (const std::exception& e) {
    co_return Json{{"error", e.what()}};
  }
}

std::optional<LocalNavigationCommand> LocalNavigation::resolve(const QString& text) {
  static const QRegularExpression verb(
      QStringLiteral("\\b(go\\s+to|open|show|display|disply|navigate\\s+to|take\\s+me\\s+to|view)\\b"),
      QRegularExpression::UseUnicodePropertiesOption);
  static const QRegularExpression tanks(QStringLiteral("\\b(mud\\s*tanks?|tank\\s*system)\\b"),
                                        QRegularExpression::UseUnicodePropertiesOption);
  static const QRegularExpression sheets(
      QStringLiteral("\\b(data\\s*sheets?|datasheets?|specs?|specifications?|tubular\\s*(?:data|specs?))\\b"),
      QRegularExpression::UseUnicodePropertiesOption);
  const QString t = text.toLower().simplified();
  if (!verb.match(t).hasMatch()) return std::nullopt;
  if (tanks.match(t).hasMatch())
    return LocalNavigationCommand{QStringLiteral("mud_tanks"), QStringLiteral("I opened Mud Tanks.")};
  if (sheets.match(t).hasMatch())
    return LocalNavigationCommand{QStringLiteral("datasheets"), QStringLiteral("I opened Data Sheets.")};
  return std::nullopt;
}
