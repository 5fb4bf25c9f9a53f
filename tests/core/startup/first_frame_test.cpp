// Work held back until the first frame: when it runs, in what order, and what a gone context
// or a paint elsewhere changes.
#include "core/startup/first_frame.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <memory>

namespace {
class FirstFrameTest : public ::testing::Test {
 protected:
  void SetUp() override { FirstFrame::resetForTest(); }
  void TearDown() override { FirstFrame::resetForTest(); }
};
}  // namespace

TEST_F(FirstFrameTest, WorkWaitsForTheFrameThenRunsInOrderOnLaterTurns) {
  QStringList ran;
  QObject context;
  FirstFrame::after(&context, [&] { ran << "panel"; });
  FirstFrame::after(nullptr, [&] { ran << "network"; });
  QCoreApplication::processEvents();
  EXPECT_TRUE(ran.isEmpty()) << "nothing runs before the first frame";

  FirstFrame::markDrawn();
  EXPECT_TRUE(ran.isEmpty()) << "not inside the frame's own turn";
  QCoreApplication::processEvents();
  EXPECT_EQ(ran, QStringList({"panel", "network"}));

  // Once drawn, later work still waits for a turn, and runs once.
  FirstFrame::after(nullptr, [&] { ran << "late"; });
  EXPECT_EQ(ran.size(), 2);
  FirstFrame::markDrawn();
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(ran, QStringList({"panel", "network", "late"}));
}

TEST_F(FirstFrameTest, AGoneContextDropsItsWork) {
  int runs = 0;
  auto before = std::make_unique<QObject>();
  auto after = std::make_unique<QObject>();
  FirstFrame::after(before.get(), [&] { ++runs; });
  before.reset();  // gone while waiting for the frame
  FirstFrame::markDrawn();
  FirstFrame::after(after.get(), [&] { ++runs; });
  after.reset();  // gone between the frame and its turn
  QCoreApplication::processEvents();
  EXPECT_EQ(runs, 0);
}

TEST_F(FirstFrameTest, TheWatchedWindowsFirstPaintMarksTheFrameAnotherWindowsDoesNot) {
  QWidget other;
  other.resize(80, 60);
  QWidget window;
  window.resize(200, 120);
  auto* root = new QWidget(&window);  // the root view sits inside the program's window
  root->resize(200, 120);
  FirstFrame::watch(root);
  bool ran = false;
  FirstFrame::after(nullptr, [&] { ran = true; });

  other.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
  other.repaint();
  QCoreApplication::processEvents();
  EXPECT_FALSE(FirstFrame::drawn());

  window.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return ran; }, 2000));
  EXPECT_TRUE(FirstFrame::drawn());
}
