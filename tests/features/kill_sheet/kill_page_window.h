#pragma once

// A window with the app's navigator and snack bars, as the app shows its pages: the kill-sheet
// screen tests build their views over it. On tear-down the window, and so every screen, goes
// first, then the controllers a test made (`dropControllers`), then the data layer and the
// preferences they wrote to.

#include "core/diagnostics/detached_task.h"
#include "core/routing/app_navigators.h"
#include "core/routing/navigator.h"
#include "core/widgets/app_feedback.h"
#include "core/widgets/snack_bar.h"
#include "fakes/data_layer_env.h"
#include "fakes/units_fixture.h"
#include "kill_test_env.h"

#include <QCoreApplication>
#include <QWidget>
#include <memory>

class KillPageWindow : public UnitsFixture {
 protected:
  void SetUp() override {
    UnitsFixture::SetUp();
    env = std::make_unique<DataLayerEnv>();
    prefs.install();
    window = new QWidget;
    window->resize(900, 1400);
    nav = new Navigator(window);
    nav->resize(900, 1400);
    messenger = new SnackBarMessenger(window);
    AppNavigators::setMain(nav);
    AppFeedback::setMessenger(messenger);
    window->show();
  }
  void TearDown() override {
    AppFeedback::setMessenger(nullptr);
    AppNavigators::setMain(nullptr);
    delete window;
    window = nullptr;
    dropControllers();
    env.reset();
    killtest::reinstall();
    UnitsFixture::TearDown();
  }
  // Frees what the test's screens worked on, once the screens are gone.
  virtual void dropControllers() {}

  template <typename S>
  S* push(S* screen, const char* route) {
    startDetached(nav->push(std::make_unique<Route>(RouteSettings{route, {}}, screen)), "test");
    settle();
    return screen;
  }
  static void settle() {
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
  }
  template <typename W = QWidget>
  W* find(const QString& name) const {
    return nav->findChild<W*>(name);
  }

  std::unique_ptr<DataLayerEnv> env;
  QWidget* window = nullptr;
  Navigator* nav = nullptr;
  SnackBarMessenger* messenger = nullptr;
};
