#include "agent/bridge/agent_nav.h"

#include "agent/bridge/app_screens.h"
#include "core/diagnostics/detached_task.h"
#include "core/routing/app_navigators.h"
#include "core/routing/deferred_screens.h"
#include "core/routing/navigator.h"
#include "core/routing/route_tracker.h"
#include "core/runtime/clock.h"
#include "core/runtime/delay.h"
#include "core/sheets/open_sheets.h"

#include <QDebug>
#include <QList>
#include <QPointer>
#include <memory>

namespace {

// The pages the assistant pushed or put in place, by their widget: an entry goes with
// its page, so a later page at the same address is never taken for one of them.
QList<QPointer<QWidget>>& minePages() {
  static QList<QPointer<QWidget>> pages;
  return pages;
}

void markMine(Route* route) {
  if (!route || !route->widget()) return;
  QList<QPointer<QWidget>>& pages = minePages();
  pages.removeAll(QPointer<QWidget>());
  pages << QPointer<QWidget>(route->widget());
}

std::unique_ptr<Route> builtPage(const QString& route, const AgentNav::PageBuilder& builder) {
  return std::make_unique<Route>(RouteSettings{route, {}}, builder());
}

QList<Route*> pagesOf(Navigator* nav) {
  QList<Route*> tracked;
  for (Route* r : RouteTracker::instance().pages())
    if (r->navigator() == nav) tracked << r;
  if (!tracked.isEmpty()) return tracked;
  QList<Route*> pages;
  for (Route* r : nav->stack())
    if (r->isPage()) pages << r;
  return pages;
}

// The newest registered worksheet of the page, or none.
std::shared_ptr<SheetWorkspace> sheetOf(const Route* route) {
  const QList<OpenSheet> sheets = OpenSheets::all();
  for (auto it = sheets.rbegin(); it != sheets.rend(); ++it)
    if (it->route == route && it->isActive()) return it->workspace;
  return nullptr;
}

// The assistant's navigator: the root navigator the shell attached, else the app's main one.
Navigator* navigator() {
  if (Navigator* nav = agentNavigatorKey().navigator()) return nav;
  return AppNavigators::main();
}

}  // namespace

QString AgentNav::familyOf(const QString& route) {
  if (route.startsWith(QLatin1String("/trip_sheet"))) return QStringLiteral("/trip_sheet");
  return route;
}

bool AgentNav::isMine(const Route* route) {
  if (!route || !route->widget()) return false;
  for (const QPointer<QWidget>& page : minePages())
    if (page && page == route->widget()) return true;
  return false;
}

std::optional<QString> AgentNav::topName() {
  Navigator* nav = navigator();
  if (!nav) return std::nullopt;
  const QList<Route*> pages = pagesOf(nav);
  Route* top = pages.isEmpty() ? nav->topPage() : pages.last();
  if (!top || top->name().isEmpty()) return std::nullopt;
  return top->name();
}

QString AgentNav::beforeName(SheetKind kind, const QDateTime& now) {
  QString label;
  switch (SheetKind::Value(kind)) {
    case SheetKind::advancedKill: label = QStringLiteral("Advanced kill sheet"); break;
    case SheetKind::liteKill: label = QStringLiteral("Lite kill sheet"); break;
    case SheetKind::surfaceKill: label = QStringLiteral("Surface kill sheet"); break;
    case SheetKind::holeVolumes: label = QStringLiteral("Hole volumes"); break;
    case SheetKind::trip: label = QStringLiteral("Trip sheet"); break;
    case SheetKind::bha: label = QStringLiteral("BHA"); break;
    case SheetKind::pipeTally: label = QStringLiteral("Drill pipe tally"); break;
    case SheetKind::casingTally: label = QStringLiteral("Casing tally"); break;
    case SheetKind::stringBuild: label = QStringLiteral("String"); break;
    default: label = kind.name(); break;
  }
  return label + QLatin1Char(' ') + now.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH.mm")) +
         QStringLiteral(" (before Vessio)");
}

QCoro::Task<void> AgentNav::keep(SheetWorkspace* workspace) {
  if (!workspace || !workspace->hasData() || !workspace->isDirty()) co_return;
  const QString name = workspace->sheetName().value_or(beforeName(workspace->kind(), Clock::instance().now()));
  try {
    auto saving = workspace->save(name);
    co_await saving;
  } catch (const std::exception& e) {
    qDebug().noquote() << "Unsaved sheet not kept before closing:" << e.what();
  } catch (...) {
    qDebug().noquote() << "Unsaved sheet not kept before closing: unknown failure";
  }
}

QCoro::Task<bool> AgentNav::show(QString route, PageBuilder builder, bool refresh, std::chrono::milliseconds wait) {
  QPointer<Navigator> nav = navigator();
  if (!nav) co_return false;
  if (!builder) {
    auto loading = DeferredScreens::ensureLoaded(route);
    const bool loaded = co_await loading;
    if (!loaded || !nav) co_return false;
  }
  QList<Route*> pages = pagesOf(nav);
  Route* top = pages.isEmpty() ? nullptr : pages.last();

  if (top && top->name() == route) {
    if (!builder || !refresh) co_return true;
    nav->pushReplacement(builtPage(route, builder));
    markMine(nav->topPage());
  } else {
    Route* target = nullptr;
    for (auto it = pages.rbegin(); it != pages.rend(); ++it)
      if ((*it)->name() == route) {
        target = *it;
        break;
      }
    if (!target) {
      // A page the assistant opened for another worksheet gives way instead of staying
      // under the new one; a page the user opened is never replaced.
      std::shared_ptr<SheetWorkspace> topSheet = top ? sheetOf(top) : nullptr;
      const bool replace = top && isMine(top) && topSheet && familyOf(top->name()) != familyOf(route);
      if (replace) {
        auto keeping = keep(topSheet.get());
        co_await keeping;
        if (!nav) co_return false;
      }
      std::unique_ptr<Route> page = builder ? builtPage(route, builder) : nav->routeFor(route);
      if (!page) co_return false;
      if (replace && nav->topPage() == top) {
        nav->pushReplacement(std::move(page));
      } else {
        startDetached(nav->push(std::move(page)), QStringLiteral("Navigation"));
      }
      Route* shown = nav->topPage();
      if (shown && shown->name() == route) markMine(shown);
    } else {
      std::shared_ptr<SheetWorkspace> targetSheet = sheetOf(target);
      AutoSaveMixin* targetDraft = targetSheet ? targetSheet->autoSave() : nullptr;
      const int at = pages.indexOf(target);
      for (int i = pages.size() - 1; i > at; --i) {
        std::shared_ptr<SheetWorkspace> above = sheetOf(pages[i]);
        if (!above) continue;
        if (targetDraft && above->autoSave() == targetDraft) continue;
        auto keeping = keep(above.get());
        co_await keeping;
        if (!nav) co_return false;
      }
      nav->popUntil([target](Route* r) { return r == target; });
      if (builder && refresh && nav->topPage() == target) {
        nav->pushReplacement(builtPage(route, builder));
        markMine(nav->topPage());
      }
    }
  }
  if (wait.count() > 0) {
    auto pausing = delay(wait);
    co_await pausing;
  }
  co_return static_cast<bool>(nav);
}
