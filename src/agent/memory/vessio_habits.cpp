/*
 * Counts the worksheet screens and tools used by one account at a time and ranks them. Tools are
 * mapped to the route of the screen they work, so opening a screen by hand and having a tool work
 * it add to the same count. useAccount() must name an account first, because record() drops
 * everything while there is none. Each count is written to the preferences at once, and the
 * observer at the end feeds in the routes as they are pushed.
 */
#include "agent/memory/vessio_habits.h"

#include "agent/bridge/tool_names.h"
#include "core/diagnostics/app_stats.h"
#include "core/platform/preferences.h"
#include "core/utils/json.h"

#include <algorithm>
#include <cmath>

namespace {

// The counts belong to the account beside them, and the two change together in useAccount(). An
// empty account means signed out.
struct State {
  std::optional<QString> account;
  QList<std::pair<QString, qint64>> counts;
};

State& state() {
  static State s;
  return s;
}

const QStringList& worksheetRoutes() {
  static const QStringList routes{"/kill_sheet", "/volumes",   "/trip_sheet", "/datasheets",
                                  "/mud_pumps",  "/mud_tanks", "/formulas",   "/unit_converter"};
  return routes;
}

// Both kill sheet tools share one key. "convert" is no worksheet route, so only recordTool() can
// count it.
std::optional<QString> habitOfTool(const QString& tool) {
  static const QList<std::pair<QString, QString>> table{
      {agenttools::manageKillSheet, "/kill_sheet"}, {agenttools::killSheet, "/kill_sheet"},
      {agenttools::holeVolumes, "/volumes"},        {agenttools::tripSheet, "/trip_sheet"},
      {agenttools::mudPump, "/mud_pumps"},          {agenttools::showMudTanks, "/mud_tanks"},
      {agenttools::formula, "/formulas"},           {agenttools::convertUnits, "/unit_converter"},
      {agenttools::convertFile, "convert"}};
  for (const auto& [t, habit] : table)
    if (t == tool) return habit;
  return std::nullopt;
}

}  // namespace

const QList<std::pair<QString, qint64>>& VessioHabits::counts() { return state().counts; }

void VessioHabits::resetForTesting() { state() = State{}; }

void VessioHabits::useAccount(const std::optional<QString>& account) {
  State& s = state();
  // The same account again keeps the counts in memory and does not read the preferences.
  if (s.account == account) return;
  s.account = account;
  // Cleared before the early returns below, so the counts of one account never show under another,
  // even when nothing readable is stored.
  s.counts.clear();
  if (!account) return;
  const auto stored = Preferences::instance().value(preferenceKey(*account));
  if (!stored) return;
  std::optional<Json> map;
  if (stored->is_string()) map = json::parse(QString::fromStdString(stored->get<std::string>()));
  else map = *stored;
  if (!map || !map->is_object()) return;
  // Gathered in a local list first, so a bad entry halfway through leaves the shared counts empty
  // instead of partly filled.
  QList<std::pair<QString, qint64>> counts;
  for (const auto& [k, v] : map->items()) {
    if (!v.is_number() || !std::isfinite(v.get<double>())) return;  // anything unreadable: empty counts
    // The fraction is dropped (2.9 becomes 2) and the range is held to 2^53 either way, which
    // keeps the cast to qint64 from overflowing.
    const double n = std::clamp(std::trunc(v.get<double>()), -9007199254740992.0, 9007199254740992.0);
    counts << std::pair{QString::fromStdString(k), qint64(n)};
  }
  if (s.account == account) s.counts = counts;
}

void VessioHabits::record(const QString& key) {
  State& s = state();
  if (!s.account) return;
  auto it = std::find_if(s.counts.begin(), s.counts.end(), [&](const auto& e) { return e.first == key; });
  // New keys go to the end, and top() uses this order to settle ties.
  if (it == s.counts.end()) s.counts << std::pair{key, qint64(1)};
  else ++it->second;
  // The whole map is rebuilt and stored at each count, so there is no separate save step to call.
  Json map = Json::object();
  for (const auto& [k, n] : s.counts) map[k.toStdString()] = n;
  Preferences::instance().setValue(preferenceKey(*s.account), map);  // a failed write is one count behind
}

void VessioHabits::recordTool(const QString& tool) {
  if (const auto habit = habitOfTool(tool)) record(*habit);
}

void VessioHabits::recordRoute(const std::optional<QString>& route) {
  if (route && worksheetRoutes().contains(*route)) record(*route);
}

QStringList VessioHabits::top() {
  QList<std::pair<QString, qint64>> ranked;
  for (const auto& e : state().counts)
    if (e.second >= 2) ranked << e;
  // A stable sort keeps equal counts in their listed order: /volumes 3, /formulas 1, /kill_sheet
  // 5, convert 3 gives /kill_sheet and then /volumes.
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  QStringList out;
  for (qsizetype i = 0; i < ranked.size() && i < 2; ++i) out << ranked[i].first;
  return out;
}

void VessioHabitsObserver::didPush(Route* route, Route* previous) {
  (void)previous;
  if (!route) return;
  const QString name = route->settings().name;
  VessioHabits::recordRoute(name);
  // The query is cut off so that one screen has one statistic: "/volumes?tab=2" counts as
  // "screen_/volumes". Names without a leading slash are not counted.
  if (name.startsWith(u'/')) AppStats::instance().count(QStringLiteral("screen_") + name.section(u'?', 0, 0));
}

VessioHabitsObserver& habitsObserver() {
  static VessioHabitsObserver observer;
  return observer;
}
