#pragma once

// The page window with the app's snack bars as well, as the app shows its pages: the
// kill-sheet screen tests build their views over it. On tear-down the window, and so every
// screen, goes first, then the controllers a test made (`dropControllers`), then the data
// layer and the preferences they wrote to.

#include "core/routing/app_navigators.h"
#include "core/widgets/app_feedback.h"
#include "core/widgets/snack_bar.h"
#include "fakes/page_window.h"
#include "kill_test_env.h"

#include <QCoreApplication>
#include <QWidget>

class KillPageWindow : public PageWindow {
 protected:
  void SetUp() override {
    PageWindow::SetUp();
    messenger = new SnackBarMessenger(window);
    AppNavigators::setMain(nav);
    AppFeedback::setMessenger(messenger);
    window->show();
  }
  void TearDown() override {
    AppFeedback::setMessenger(nullptr);
    AppNavigators::setMain(nullptr);
    PageWindow::TearDown();
  }
  void dataLayerClosed() override { killtest::reinstall(); }

  template <typename S>
  S* push(S* screen, const char* route) {
    open(screen, route);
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

  SnackBarMessenger* messenger = nullptr;
};
