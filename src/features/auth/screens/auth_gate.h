#pragma once

#include "core/routing/navigator.h"

#include <QObject>
#include <QWidget>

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
  bool target_ = false;
  bool pending_ = false;
  // The deferred write goes with the observer: one still pending when the shell closes
  // would write into freed memory.
  QObject context_;
};
