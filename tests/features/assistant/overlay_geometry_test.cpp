// Where the panel and the button stand, and what drags do to them.
#include "features/assistant/overlay_geometry.h"

#include <gtest/gtest.h>

namespace {
constexpr auto R = PanelCorner::bottomRight;
constexpr auto L = PanelCorner::bottomLeft;
}  // namespace

TEST(PanelPlacement, SizesFollowTheWindowAndTheSavedSize) {
  struct Case {
    PanelMetrics m;
    bool full;
    PanelCorner corner;
    std::optional<double> h, w;
    QRectF rect;
    bool handle;
  };
  const std::vector<Case> cases = {
      // 600 wide is not wide: the full width, no margin, no handle; below 760 high, M.
      {{600, 700, 0, 0}, false, R, std::nullopt, std::nullopt, QRectF(0, 8, 600, 692), false},
      // H ≥ 760 without a saved height: max(0.75 H, 400), on the right with a margin of 24.
      {{1200, 800, 0, 0}, false, R, std::nullopt, std::nullopt, QRectF(1200 - 24 - 400, 200, 400, 600), true},
      {{1200, 1000, 0, 0}, false, L, std::nullopt, std::nullopt, QRectF(24, 250, 400, 750), true},
      // M below 260: M, not 260.
      {{800, 230, 0, 0}, false, R, std::nullopt, std::nullopt, QRectF(800 - 24 - 400, 8, 400, 222), true},
      // A saved width over W − 48 shows W − 48; one below 320 shows 320; a saved height is cut to M.
      {{700, 900, 0, 0}, false, L, 2000.0, 9000.0, QRectF(24, 8, 652, 892), true},
      {{700, 900, 0, 0}, false, R, 100.0, 10.0, QRectF(700 - 24 - 320, 640, 320, 260), true},
      // The keyboard: the panel stands on it and M shrinks by its height.
      {{1200, 900, 300, 20}, false, R, std::nullopt, std::nullopt, QRectF(776, 28, 400, 572), true},
      // Full screen: the whole width and the available height, no handle.
      {{1200, 900, 100, 30}, true, L, 300.0, 500.0, QRectF(0, 30, 1200, 770), false},
  };
  for (const Case& c : cases) {
    const PanelPlacement p = placePanel(c.m, c.full, c.corner, c.h, c.w);
    EXPECT_EQ(p.rect, c.rect) << c.m.width << "x" << c.m.height;
    EXPECT_EQ(p.sideHandle, c.handle) << c.m.width << "x" << c.m.height;
  }
}

TEST(PanelDrags, UpToFullScreenAndBackOnlyPastTwelvePixels) {
  const PanelMetrics m{1200, 900, 0, 0};  // M = 892
  const HeightDrag up = dragPanelHeight(m, false, 600, -(892 + 24 - 600));
  EXPECT_EQ(up.fullScreen, true);
  EXPECT_FALSE(up.height.has_value());  // the saved height stays as it was
  const HeightDrag almost = dragPanelHeight(m, false, 600, -(892 + 23 - 600));
  EXPECT_FALSE(almost.fullScreen.has_value());
  EXPECT_EQ(almost.height, 892.0);
  EXPECT_EQ(dragPanelHeight(m, false, 600, 500).height, 260.0);
  EXPECT_EQ(dragPanelHeight(m, false, 600, 10).height, 590.0);

  const HeightDrag small = dragPanelHeight(m, true, 900, 12);
  EXPECT_FALSE(small.fullScreen.has_value());
  EXPECT_FALSE(small.height.has_value());
  const HeightDrag back = dragPanelHeight(m, true, 900, 13);
  EXPECT_EQ(back.fullScreen, false);
  EXPECT_EQ(back.height, 852.0);  // M − 40

  // No valid range below 260: the panel keeps M.
  EXPECT_EQ(dragPanelHeight({800, 200, 0, 0}, false, 192, 30).height, 192.0);

  // The inner edge: away from the corner widens.
  EXPECT_EQ(dragPanelWidth(m, R, 400, -50), 450.0);
  EXPECT_EQ(dragPanelWidth(m, L, 400, -50), 350.0);
  EXPECT_EQ(dragPanelWidth(m, L, 400, 5000), 1152.0);
}

TEST(ButtonPlace, DefaultClampsAndSides) {
  const ButtonMetrics m{1000, 800, 30, 20};
  EXPECT_EQ(defaultButtonPosition(m), QPointF(1000 - 82, 800 - 58 - 24 - 20));
  // One saved coordinate is ignored; both are pulled inside.
  EXPECT_EQ(restoredButtonPosition(m, 10.0, std::nullopt), defaultButtonPosition(m));
  EXPECT_EQ(restoredButtonPosition(m, -50.0, 5.0), QPointF(0, 30 + 64));
  EXPECT_EQ(restoredButtonPosition(m, 5000.0, 5000.0), QPointF(1000 - 58, 800 - 58));
  EXPECT_EQ(restoredButtonPosition(m, 100.0, 300.0), QPointF(100, 300));
  // No room between the top inset + 64 and H − 58: H − 58.
  EXPECT_EQ(clampButtonY({400, 100, 30, 0}, 10), 42);
  EXPECT_EQ(restingX(m, true), 24);
  EXPECT_EQ(restingX(m, false), 918);
  EXPECT_TRUE(buttonOnLeft(m, QPointF(470, 0)));
  EXPECT_FALSE(buttonOnLeft(m, QPointF(471, 0)));
  // The hide target: centre at (W / 2, H − B − 70), reached within 64.
  EXPECT_EQ(hideTargetCentre(m), QPointF(500, 710));
  EXPECT_TRUE(overHideTarget(m, QPointF(500 - 29, 710 - 29 + 63)));
  EXPECT_FALSE(overHideTarget(m, QPointF(500 - 29, 710 - 29 + 64)));
}
