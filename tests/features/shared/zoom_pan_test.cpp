#include "features/shared/widgets/zoom_pan.h"

#include <gtest/gtest.h>

#include <QPoint>

TEST(ZoomPan, ZoomingKeepsTheDrawingPointUnderTheAnchor) {
  ZoomPan z;
  z.panBy({-30, 10});
  const QPointF anchor(120, 80);
  const QPointF under = (anchor - z.offset()) / z.scale();
  for (double scale : {2.5, 0.4, 1.0, 7.0}) {
    z.zoomAt(scale, anchor);
    EXPECT_DOUBLE_EQ(z.scale(), scale);
    const QPointF now = (anchor - z.offset()) / z.scale();
    EXPECT_NEAR(now.x(), under.x(), 1e-9);
    EXPECT_NEAR(now.y(), under.y(), 1e-9);
  }
}

TEST(ZoomPan, TheOffsetIsHeldToTheDrawingsEdges) {
  struct Case {
    double scale;
    QPointF offset;
    double margin;
    QPointF held;
  };
  // A 100 x 200 drawing in a 100 x 100 view.
  const Case cases[] = {
      {1, {0, 50}, 0, {0, 0}},           // no room above the top
      {1, {0, -150}, 0, {0, -100}},      // nor below the bottom
      {2, {-150, -20}, 0, {-100, -20}},  // zoomed: the right edge stops at the view's
      {2, {-150, 30}, 20, {-120, 20}},   // with a margin, that much further
      {0.25, {10, 10}, 0, {10, 10}},     // smaller than the view: it moves within it
      {0.25, {90, 90}, 0, {75, 50}},     // but stays inside
  };
  for (const Case& c : cases) {
    ZoomPan z;
    z.setScale(c.scale);
    z.panBy(c.offset);
    z.clamp({100, 200}, {100, 100}, c.margin);
    EXPECT_EQ(z.offset(), c.held) << c.scale << " " << c.offset.x() << "," << c.offset.y();
  }
}

TEST(ZoomPan, APressThatStaysWithinFourPixelsIsATap) {
  ZoomPan z;
  EXPECT_FALSE(z.moveTo({10, 10}));  // no press, no drag
  EXPECT_FALSE(z.release());
  z.press({10, 10});
  EXPECT_FALSE(z.moveTo({12, 11}));  // 3 px: still a tap
  EXPECT_TRUE(z.release());
  EXPECT_FALSE(z.pressed());

  z.press({10, 10});
  const auto first = z.moveTo({13, 11});  // 4 px: the drag starts with the whole step
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, QPointF(3, 1));
  const auto next = z.moveTo({14, 11});  // then every step counts, however small
  ASSERT_TRUE(next);
  EXPECT_EQ(*next, QPointF(1, 0));
  EXPECT_FALSE(z.release());
}

TEST(ZoomPan, AWheelTurnUpZoomsInAndDownZoomsOut) {
  EXPECT_GT(ZoomPan::wheelFactor(QPoint(0, 120)), 1);
  EXPECT_LT(ZoomPan::wheelFactor(QPoint(0, -120)), 1);
  EXPECT_DOUBLE_EQ(ZoomPan::wheelFactor(QPoint(0, 120)) * ZoomPan::wheelFactor(QPoint(0, -120)), 1);
}
