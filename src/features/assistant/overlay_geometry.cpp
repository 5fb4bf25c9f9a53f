/*
 * Places a bottom-anchored panel and a floating button inside a window, purely by arithmetic on
 * the metrics passed in. Nothing is kept between calls, so the caller holds the current size or
 * position and feeds it back on the next drag or window change. Panel placement and both drag
 * functions share the same limits, so a dragged size is still valid when it is placed again.
 * Button positions are top-left corners, and restored or followed ones pass through the same two
 * clamps.
 */
#include "features/assistant/overlay_geometry.h"

#include <QLineF>
#include <cmath>
#include <algorithm>

double panelMaxHeight(const PanelMetrics& m) { return std::max(m.height - m.keyboard - m.top - 8, 0.0); }

namespace {
double available(const PanelMetrics& m) { return m.height - m.keyboard - m.top; }
// Raised to at least `low`, then cut to at most `high`: `high` wins when below `low`.
double raiseThenCut(double v, double low, double high) { return std::min(std::max(v, low), high); }
}  // namespace

PanelPlacement placePanel(const PanelMetrics& m, bool fullScreen, PanelCorner corner, std::optional<double> savedHeight,
                          std::optional<double> savedWidth) {
  PanelPlacement out;
  out.maxHeight = panelMaxHeight(m);
  double h;
  if (fullScreen) {
    h = std::max(available(m), 0.0);
  } else {
    // A saved height replaces the default but is still limited: with height 800, keyboard 300 and
    // top 0, the default 600 is cut to 492.
    const double wanted =
        savedHeight ? *savedHeight : (m.height >= 760 ? std::max(0.75 * m.height, 400.0) : out.maxHeight);
    h = raiseThenCut(wanted, kPanelMinHeight, out.maxHeight);
  }
  const bool wide = m.width > kWideWindow;
  double w = m.width, margin = 0;
  if (!fullScreen && wide) {
    w = raiseThenCut(savedWidth.value_or(kPanelDefaultWidth), kPanelMinWidth, m.width - 48);
    margin = kPanelSideMargin;
  }
  const double bottom = m.height - m.keyboard;
  // In a narrow window the margin is 0 and the width is the window's, so both corners give x = 0.
  const double x = corner == PanelCorner::bottomLeft ? margin : m.width - margin - w;
  out.rect = QRectF(x, bottom - h, w, h);
  out.sideHandle = wide && !fullScreen;
  return out;
}

HeightDrag dragPanelHeight(const PanelMetrics& m, bool fullScreen, double currentHeight, double dy) {
  HeightDrag out;
  const double maxH = panelMaxHeight(m);
  if (fullScreen) {
    if (dy > 12) {
      out.fullScreen = false;
      // Starting 40 below the maximum leaves 64 of upward travel before full screen returns, so
      // the mode does not flicker.
      out.height = std::max(maxH - 40, 0.0);
    }
    return out;
  }
  const double n = currentHeight - dy;
  if (n >= maxH + 24) {
    out.fullScreen = true;
    return out;
  }
  // With M below the minimum there is no valid range: the panel keeps M.
  out.height = maxH < kPanelMinHeight ? maxH : std::clamp(n, kPanelMinHeight, maxH);
  return out;
}

double dragPanelWidth(const PanelMetrics& m, PanelCorner corner, double currentWidth, double dx) {
  // The anchored side stays put and the opposite edge follows the pointer, hence the sign change.
  const double n = corner == PanelCorner::bottomLeft ? currentWidth + dx : currentWidth - dx;
  return raiseThenCut(n, kPanelMinWidth, m.width - 48);
}

QPointF defaultButtonPosition(const ButtonMetrics& m) {
  return {m.width - kButtonSize - kButtonMargin, m.height - kButtonSize - kButtonMargin - m.bottom};
}

double clampButtonY(const ButtonMetrics& m, double y) {
  const double low = m.top + 56 + 8, high = m.height - kButtonSize;
  // std::clamp is undefined when its bounds are reversed, so a short window returns early.
  if (high <= low) return high;
  return std::clamp(y, low, high);
}

double clampButtonX(const ButtonMetrics& m, double x) {
  return std::clamp(x, 0.0, std::max(m.width - kButtonSize, 0.0));
}

QPointF restoredButtonPosition(const ButtonMetrics& m, std::optional<double> x, std::optional<double> y) {
  // NaN would pass through the clamps unchanged, so non-finite values fall back to the default, as
  // does a half-saved pair.
  if (!x || !y || !std::isfinite(*x) || !std::isfinite(*y)) return defaultButtonPosition(m);
  return {clampButtonX(m, *x), clampButtonY(m, *y)};
}

double restingX(const ButtonMetrics& m, bool left) {
  return left ? kButtonMargin : m.width - kButtonSize - kButtonMargin;
}

bool buttonOnLeft(const ButtonMetrics& m, const QPointF& p) { return p.x() + kButtonSize / 2 < m.width / 2; }

QPointF hideTargetCentre(const ButtonMetrics& m) { return {m.width / 2, m.height - m.bottom - 40 - 30}; }

bool overHideTarget(const ButtonMetrics& m, const QPointF& p) {
  const QPointF centre = p + QPointF(kButtonSize / 2, kButtonSize / 2);
  return QLineF(centre, hideTargetCentre(m)).length() < kHideTargetRadius;
}

QPointF followedPosition(const ButtonMetrics& was, const ButtonMetrics& now, const QPointF& p) {
  // The old window decides the side: at width 400, x = 330 lies 70 from the right edge, so width
  // 800 gives 730.
  const bool left = buttonOnLeft(was, p);
  const double fromEdge = left ? p.x() : was.width - p.x();
  const double x = left ? fromEdge : now.width - fromEdge;
  const double fromBottom = was.height - p.y();
  return {clampButtonX(now, x), clampButtonY(now, now.height - fromBottom)};
}
