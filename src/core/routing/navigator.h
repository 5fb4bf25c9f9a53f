#pragma once

#include "core/runtime/one_shot.h"

#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <qcoro/qcorotask.h>
#include <vector>

class QStackedLayout;
class Navigator;

struct RouteSettings {
  QString name;  // empty for an unnamed route
  QVariant arguments;
};

// One entry of a navigator's stack. Page routes fill the navigator; other routes
// (dialogs, sheets, menus) float above the top page.
class Route {
 public:
  Route(RouteSettings settings, QWidget* widget, bool isPage = true);
  ~Route();
  Route(const Route&) = delete;
  Route& operator=(const Route&) = delete;

  const RouteSettings& settings() const { return settings_; }
  QString name() const { return settings_.name; }
  bool isPage() const { return isPage_; }
  QWidget* widget() const { return widget_; }
  Navigator* navigator() const { return navigator_; }

  // Asked before a maybePop; returning false keeps the route.
  std::function<bool()> willPop;

  bool isDone() const { return done_.isCompleted(); }
  void finish(const QVariant& result) {
    if (done_.isCompleted()) return;
    result_ = result;
    done_.complete();
  }
  const QVariant& result() const { return result_; }

 private:
  friend class Navigator;
  RouteSettings settings_;
  QPointer<QWidget> widget_;
  bool isPage_;
  Navigator* navigator_ = nullptr;
  OneShot done_;
  QVariant result_;
};

class NavigatorObserver {
 public:
  virtual ~NavigatorObserver() = default;
  virtual void didPush(Route* route, Route* previous) {
    (void)route;
    (void)previous;
  }
  virtual void didPop(Route* route, Route* previous) {
    (void)route;
    (void)previous;
  }
  virtual void didReplace(Route* newRoute, Route* oldRoute) {
    (void)newRoute;
    (void)oldRoute;
  }
  virtual void didRemove(Route* route, Route* previous) {
    (void)route;
    (void)previous;
  }
};

using RoutePageBuilder = std::function<QWidget*(const RouteSettings&)>;
// Makes a route for a name outside the table, or nullptr when the name has no page.
using RouteGenerator = std::function<std::unique_ptr<Route>(const RouteSettings&)>;

// A stack of routes with named routes, awaitable results and observers.
class Navigator : public QWidget {
  Q_OBJECT
 public:
  explicit Navigator(QWidget* parent = nullptr);
  ~Navigator() override;

  void setRoutes(std::map<QString, RoutePageBuilder> routes) { routes_ = std::move(routes); }
  void setGenerator(RouteGenerator generator) { generator_ = std::move(generator); }
  void addObserver(NavigatorObserver* observer);
  void removeObserver(NavigatorObserver* observer);

  // The route for a name: the table first, then the generator; nullptr when neither has it.
  std::unique_ptr<Route> routeFor(const QString& name, const QVariant& arguments = {});

  // Pushes and completes with the value the route is popped with (invalid when none).
  QCoro::Task<QVariant> push(std::unique_ptr<Route> route);
  // Pushes a named route; a name with no page logs a warning and completes at once with no value.
  QCoro::Task<QVariant> pushNamed(const QString& name, const QVariant& arguments = {});
  // Replaces the top route; the old route completes with `result`.
  void pushReplacement(std::unique_ptr<Route> route, const QVariant& result = {});
  // Removes every route and pushes `route` as the only one.
  void pushAndRemoveAll(std::unique_ptr<Route> route);

  bool canPop() const { return routes_stack_.size() > 1; }
  // Pops the top route when there is one above the first; false otherwise.
  bool pop(const QVariant& result = {});
  // Like pop, but the top route may refuse through its willPop.
  bool maybePop(const QVariant& result = {});
  void popUntil(const std::function<bool(Route*)>& keep);
  // Takes `route` out wherever it stands (a dialog closing itself under another); it
  // completes with `result`. False when the route is not on this navigator.
  bool removeRoute(Route* route, const QVariant& result = {});

  Route* top() const { return routes_stack_.empty() ? nullptr : routes_stack_.back().get(); }
  Route* topPage() const;
  int depth() const { return static_cast<int>(routes_stack_.size()); }
  std::vector<Route*> stack() const;

  // The navigator that holds `w`, nearest first; nullptr when none.
  static Navigator* of(const QWidget* w);

 signals:
  void stackChanged();

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void attach(Route* route);
  void detach(Route* route);
  void relayout();
  // A route that left the stack hands its result to its waiters, then is destroyed on the
  // next turn of the event loop, after they have read it, or with the navigator.
  void retire(std::unique_ptr<Route> route, const QVariant& result);

  std::map<QString, RoutePageBuilder> routes_;
  RouteGenerator generator_;
  std::vector<std::unique_ptr<Route>> routes_stack_;
  std::vector<std::unique_ptr<Route>> retired_;
  std::vector<NavigatorObserver*> observers_;
  QStackedLayout* pages_ = nullptr;
  QWidget* pageHost_ = nullptr;
};
