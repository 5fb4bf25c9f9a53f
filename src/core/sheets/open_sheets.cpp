#include "core/sheets/open_sheets.h"

#include "core/routing/navigator.h"
#include "core/routing/route_tracker.h"

#include <algorithm>

namespace {
QList<OpenSheet>& list() {
  static QList<OpenSheet> open;
  return open;
}
}  // namespace

bool OpenSheet::isActive() const {
  if (!navigator || !route) return false;
  const std::vector<Route*> stack = navigator->stack();
  if (std::find(stack.begin(), stack.end(), route) == stack.end()) return false;
  return route->widget() == page.data();  // a new route at a freed address is not this one
}

void OpenSheets::opened(Route* route, std::shared_ptr<SheetWorkspace> workspace) {
  closed(workspace.get());
  OpenSheet entry;
  entry.route = route;
  entry.navigator = route ? route->navigator() : nullptr;
  entry.page = route ? route->widget() : nullptr;
  entry.workspace = std::move(workspace);
  list().append(entry);
}

void OpenSheets::closed(const SheetWorkspace* workspace) {
  list().removeIf([workspace](const OpenSheet& e) { return e.workspace.get() == workspace; });
}

QList<OpenSheet> OpenSheets::all() { return list(); }

std::optional<OpenSheet> OpenSheets::onRoute(const Route* route) {
  if (!route) return std::nullopt;
  const auto& l = list();
  for (auto it = l.rbegin(); it != l.rend(); ++it)
    if (it->route == route) return *it;
  return std::nullopt;
}

std::optional<OpenSheet> OpenSheets::top() {
  const QList<Route*> pages = RouteTracker::instance().pages();
  if (!pages.isEmpty()) return onRoute(pages.last());
  const auto& l = list();
  for (auto it = l.rbegin(); it != l.rend(); ++it)
    if (it->isActive()) return *it;
  return std::nullopt;
}

bool OpenSheets::isTop(const SheetWorkspace* workspace) {
  const auto& l = list();
  auto newest =
      std::find_if(l.rbegin(), l.rend(), [workspace](const OpenSheet& e) { return e.workspace.get() == workspace; });
  if (newest == l.rend()) return false;
  const QList<Route*> pages = RouteTracker::instance().pages();
  if (!pages.isEmpty()) return pages.last() == newest->route;
  return l.last().workspace.get() == workspace;
}

std::optional<OpenSheet> OpenSheets::ofKind(SheetKind kind) {
  const auto& l = list();
  for (auto it = l.rbegin(); it != l.rend(); ++it)
    if (it->workspace->kind() == kind && it->isActive()) return *it;
  return std::nullopt;
}

void OpenSheets::clearForTesting() { list().clear(); }
