#pragma once

#include "core/routing/navigator.h"

#include <QWidget>
#include <memory>

// The first route: before the cloud client is ready, and for a user who is not
// signed in, the dashboard at once. The account gate of a signed-in user comes
// with the account screens; until then a signed-in user sees the dashboard too.
class AuthGate : public QWidget {
  Q_OBJECT
 public:
  explicit AuthGate(QWidget* parent = nullptr);

 private:
  void showDashboard();
  QWidget* content_ = nullptr;
};

// Tells the app whether the log-in or sign-up page is on top of the main navigator.
class AuthScreenObserver : public NavigatorObserver {
 public:
  void didPush(Route* route, Route* previous) override;
  void didPop(Route* route, Route* previous) override;

 private:
  void look(Route* top);
  // The write waits for the end of the navigator's update; the observer may be gone by
  // then (its shell closed), so the posted write holds the state weakly.
  struct State {
    bool target = false;
    bool pending = false;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};
