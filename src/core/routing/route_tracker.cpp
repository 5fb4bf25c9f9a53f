#include "core/routing/route_tracker.h"

#include "core/widgets/snack_bar.h"

#include <QPointer>
#include <QTimer>

RouteTracker& RouteTracker::instance() {
  static RouteTracker tracker;
  return tracker;
}

QString RouteTracker::where() const {
  QStringList names;
  for (Route* r : pages_) names << (r->name().isEmpty() ? QStringLiteral("page") : r->name());
  return names.join(QStringLiteral(" \u203A "));
}

void RouteTracker::didPush(Route* route, Route*) {
  if (route && route->isPage()) pages_.append(route);
}

void RouteTracker::didPop(Route* route, Route*) { pages_.removeAll(route); }

void RouteTracker::didReplace(Route* newRoute, Route* oldRoute) {
  const int at = oldRoute ? pages_.indexOf(oldRoute) : -1;
  if (at >= 0) pages_.removeAt(at);
  if (newRoute && newRoute->isPage()) {
    if (at >= 0) pages_.insert(at, newRoute);
    else pages_.append(newRoute);
  }
}

void RouteTracker::didRemove(Route* route, Route*) { pages_.removeAll(route); }

void SnackBarRouteObserver::didPush(Route* route, Route*) {
  if (!route || !route->isPage()) return;
  QPointer<SnackBarMessenger> m = messenger_ ? messenger_() : nullptr;
  if (!m) return;
  QTimer::singleShot(0, m, [m] {
    if (m) m->clearAll();
  });
}
