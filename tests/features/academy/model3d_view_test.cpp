/*
 * Checks the camera, animation and input of Model3DView on a model of two boxes. A fake clock
 * replaces real time, so the phase moves by exact frame steps, and the input tests send Qt mouse,
 * touch and wheel events to the widget. Zoom, pitch, yaw and phase are read back from the view,
 * while taps arrive through the onTap callback of its settings. The tests that click or touch show
 * the view and repaint it first.
 */
#include "features/academy/model3d/model3d_view.h"

#include "core/runtime/fake_clock.h"
#include "features/academy/model3d/model3d.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QWheelEvent>

namespace {

// The boxes overlap at the centre of the view with the small one in front, so a hit there has to
// be decided by depth.
std::shared_ptr<const Model3D> boxes() {
  return Model3D::fromText(R"({"view": {"yaw": 0, "pitch": 0, "zoom": 2}, "parts": [
    {"id": "back", "prim": "box", "size": [2, 2, 0.2], "color": "#2060A0"},
    {"id": "front", "prim": "box", "size": [0.6, 0.6, 0.2], "pos": [0, 0, 0.5], "color": "#20A060"}]})");
}

class Model3DViewTest : public ::testing::Test {
 protected:
  void SetUp() override { clock.install(); }
  FakeClock clock;
};

TEST_F(Model3DViewTest, ZoomAndPitchStayInTheirBounds) {
  Model3DView v({boxes()});
  EXPECT_EQ(v.zoom(), 2);
  v.scaleStart({0, 0});
  // 2 * 3 would be 6, so the upper bound of 4 decides.
  v.scaleUpdate({0, 0}, 3, 2);  // a pinch from zoom 2 at scale 3
  EXPECT_EQ(v.zoom(), 4.0);
  v.scrollBy(1e6);
  EXPECT_EQ(v.zoom(), 0.4);
  // A negative distance zooms in: 0.4 * 0.999^-100 is about 0.442, so the view leaves its lower
  // bound at once.
  v.scrollBy(-100);
  EXPECT_NEAR(v.zoom(), 0.4 * std::pow(0.999, -100), 1e-12);
  v.scaleStart({0, 0});
  v.scaleUpdate({0, 1000}, 1, 1);
  EXPECT_EQ(v.pitch(), 1.4);
  v.scaleUpdate({0, -5000}, 1, 1);
  EXPECT_EQ(v.pitch(), -1.4);
  // A drag turns the camera by 0.01 per pixel, so 100 pixels to the right give a yaw of -1.
  v.scaleUpdate({100, -5000}, 1, 1);
  EXPECT_NEAR(v.yaw(), -1.0, 1e-12);
}

TEST_F(Model3DViewTest, ThePhaseRunsOnTheFrameClockWhilePlaying) {
  Model3DView v({boxes(), 1, true});
  clock.advance(std::chrono::milliseconds(1008));           // 63 frames of 16 ms
  EXPECT_NEAR(v.phase(), 0.5 * 1.008 - 0.5 * 0.016, 1e-9);  // the first frame only starts the clock
  Model3DView fast({boxes(), 3, true});
  // This frame is spent on starting the new view's clock, so the next 336 ms count in full: 21
  // frames, or 0.504 of phase at speed 3.
  clock.advance(std::chrono::milliseconds(16));
  const double before = fast.phase();
  clock.advance(std::chrono::milliseconds(336));
  EXPECT_NEAR(fast.phase() - before, 0.336 * 1.5, 1e-9);
  Model3DView still({boxes(), 1, false});
  clock.advance(std::chrono::milliseconds(1000));
  EXPECT_EQ(still.phase(), 0);
}

TEST_F(Model3DViewTest, ResetTickRestoresTheCameraButSpeedDoesNot) {
  const auto m = boxes();
  Model3DView v({m});
  v.scrollBy(300);
  v.setSettings({m, 2});
  // The scroll left the zoom near 2 * 0.999^300, about 1.48, and a change of speed must not bring
  // back the 2.
  EXPECT_LT(v.zoom(), 2);
  v.setSettings({m, 2, false, false, 0, 1});
  EXPECT_EQ(v.zoom(), 2);
}

TEST_F(Model3DViewTest, TapsReportThePartUnderThePointerOrNone) {
  std::vector<QString> taps;
  Model3DView::Settings s{boxes()};
  s.onTap = [&](const Part3D* p) { taps.push_back(p ? p->id : QStringLiteral("none")); };
  Model3DView v(s);
  v.resize(200, 160);
  // With nothing painted yet there is nothing to hit: the callback gets null, which is recorded as
  // "none".
  v.tapAt({100, 80});  // before any paint
  v.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));
  v.repaint();
  QTest::mouseClick(&v, Qt::LeftButton, {}, QPoint(100, 80));
  QTest::mouseClick(&v, Qt::LeftButton, {}, QPoint(3, 3));
  // A drag is not a tap.
  QTest::mousePress(&v, Qt::LeftButton, {}, QPoint(100, 80));
  QMouseEvent move(QEvent::MouseMove, QPointF(160, 80), v.mapToGlobal(QPointF(160, 80)), Qt::NoButton, Qt::LeftButton,
                   {});
  QApplication::sendEvent(&v, &move);
  QTest::mouseRelease(&v, Qt::LeftButton, {}, QPoint(160, 80));
  EXPECT_EQ(taps, (std::vector<QString>{QStringLiteral("none"), QStringLiteral("front"),
                                        QStringLiteral("back")}));  // zoom 2: the big box fills the view
  EXPECT_NEAR(v.yaw(), -0.6, 1e-9);
}

TEST_F(Model3DViewTest, TwoTouchPointsPinchAndOneTaps) {
  static QPointingDevice* screen = QTest::createTouchDevice();
  std::vector<QString> taps;
  Model3DView::Settings s{boxes()};
  s.onTap = [&](const Part3D* p) { taps.push_back(p ? p->id : QStringLiteral("none")); };
  Model3DView v(s);
  v.resize(200, 160);
  v.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));
  v.repaint();
  // Both points go out in one event, sent when the temporary sequence is destroyed at the end of
  // the statement. The span starts at 20 pixels.
  QTest::touchEvent(&v, screen).press(0, QPoint(90, 80)).press(1, QPoint(110, 80));
  QTest::touchEvent(&v, screen).move(0, QPoint(80, 80)).move(1, QPoint(120, 80));
  EXPECT_EQ(v.zoom(), 4.0);  // from 2, twice the span
  // The scale is taken from the first span and not from the previous one: 30 / 20 * 2 = 3.
  QTest::touchEvent(&v, screen).move(0, QPoint(85, 80)).move(1, QPoint(115, 80));
  EXPECT_NEAR(v.zoom(), 3.0, 1e-9);
  QTest::touchEvent(&v, screen).release(0, QPoint(85, 80)).release(1, QPoint(115, 80));
  QTest::touchEvent(&v, screen).press(0, QPoint(100, 80));
  QTest::touchEvent(&v, screen).release(0, QPoint(100, 80));
  EXPECT_EQ(taps, std::vector<QString>{QStringLiteral("front")});
}

TEST_F(Model3DViewTest, AWheelNotchIsAHundredPixels) {
  Model3DView v({boxes()});
  QWheelEvent down(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton, {}, Qt::NoScrollPhase,
                   false);
  QApplication::sendEvent(&v, &down);
  EXPECT_NEAR(v.zoom(), 2 * std::pow(0.999, 100), 1e-12);
}

}  // namespace
