#pragma once

#include "core/routing/navigator.h"

#include <QList>

// The open page routes, bottom first, for error reports and the assistant.
// Dialogs, sheets and menus are not listed.
class RouteTracker : public NavigatorObserver {
 public:
  static RouteTracker& instance();

  QList<Route*> pages() const { return pages_; }
  // Names of the open pages joined by " › "; an unnamed route counts as "page".
  QString where() const;

  void didPush(Route* route, Route* previous) override;
  void didPop(Route* route, Route* previous) override;
  void didReplace(Route* newRoute, Route* oldRoute) override;
  // Routes removed without a pop (a stack cleared for a new start) leave the list too.
  void didRemove(Route* route, Route* previous) override;

 private:
  QList<Route*> pages_;
};

class SnackBarMessenger;

// Clears the snack bars after the frame in which a page was pushed.
class SnackBarRouteObserver : public NavigatorObserver {
 public:
  explicit SnackBarRouteObserver(std::function<SnackBarMessenger*()> messenger) : messenger_(std::move(messenger)) {}
  void didPush(Route* route, Route* previous) override;

 private:
  std::function<SnackBarMessenger*()> messenger_;
};
