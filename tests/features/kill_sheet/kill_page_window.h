#pragma once

// The page window with the app's snack bars as well, as the app shows its pages: the
// kill-sheet screen tests build their views over it. On tear-down the window, and so every
// screen, goes first, then the controllers a test made (`dropControllers`), then the data
// layer and the preferences they wrote to.

#include "core/routing/app_navigators.h"
#include "core/widgets/app_feedback.h"
#include "core/widgets/snack_bar.h"
#include "fakes/page_window.h"
#include "features/sections/fraction_field.h"
#include "kill_test_env.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QTest>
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
  // Types into a sheet's own field as a user does: the old text selected and replaced.
  void type(const QString& name, const QString& text) {
    auto* f = find<FractionalAwareTextField>(name);
    ASSERT_TRUE(f) << name.toStdString();
    f->edit()->setFocus();
    f->edit()->selectAll();
    QTest::keyClick(f->edit(), Qt::Key_Backspace);
    QTest::keyClicks(f->edit(), text);
    settle();
    settle();
  }
  void click(const QString& name) {
    auto* b = find<QAbstractButton>(name);
    ASSERT_TRUE(b) << name.toStdString();
    b->click();
    settle();
    settle();
  }

  SnackBarMessenger* messenger = nullptr;
};
