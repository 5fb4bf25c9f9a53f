#pragma once

// Where the chat panel and the floating button stand in the window, and what a drag does
// to them. Lengths are logical pixels.

#include "features/assistant/agent_panel_port.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <optional>

struct PanelMetrics {
  double width = 0, height = 0;  // the window
  double keyboard = 0;           // bottom inset taken by the on-screen keyboard
  double top = 0;                // top inset (status area)
};

inline constexpr double kPanelMinHeight = 260;
inline constexpr double kPanelMinWidth = 320;
inline constexpr double kPanelDefaultWidth = 400;
inline constexpr double kPanelSideMargin = 24;
inline constexpr double kWideWindow = 600;

struct PanelPlacement {
  QRectF rect;
  bool sideHandle = false;  // the inner vertical edge resizes the panel
  double maxHeight = 0;     // M
};

// The greatest panel height: the window less the keyboard, the top inset and 8.
double panelMaxHeight(const PanelMetrics& m);
PanelPlacement placePanel(const PanelMetrics& m, bool fullScreen, PanelCorner corner, std::optional<double> savedHeight,
                          std::optional<double> savedWidth);

// One update of a vertical drag (dy positive downwards): what the service is told.
struct HeightDrag {
  std::optional<bool> fullScreen;
  std::optional<double> height;
};
HeightDrag dragPanelHeight(const PanelMetrics& m, bool fullScreen, double currentHeight, double dy);
// One update of a horizontal drag of the side handle: the new width.
double dragPanelWidth(const PanelMetrics& m, PanelCorner corner, double currentWidth, double dx);

// The floating button.
inline constexpr double kButtonSize = 58;
inline constexpr double kButtonMargin = 24;
inline constexpr double kHideTargetRadius = 64;

struct ButtonMetrics {
  double width = 0, height = 0;  // the window
  double top = 0, bottom = 0;    // system insets
};
// Bottom right, 24 from the edge and 24 above the bottom inset.
QPointF defaultButtonPosition(const ButtonMetrics& m);
// The lowest top is the top inset + 64, the highest the window less the button; with no
// room between them, the highest.
double clampButtonY(const ButtonMetrics& m, double y);
double clampButtonX(const ButtonMetrics& m, double x);
// A saved place counts only with both coordinates; it is pulled inside the window.
QPointF restoredButtonPosition(const ButtonMetrics& m, std::optional<double> x, std::optional<double> y);
// The resting x of a side: 24 on the left, W − 82 on the right.
double restingX(const ButtonMetrics& m, bool left);
bool buttonOnLeft(const ButtonMetrics& m, const QPointF& position);
QPointF hideTargetCentre(const ButtonMetrics& m);
// Where a button at `position` in a window of `was` stands once the window is `now`: at the
// same edge (its resting x there, or as far from that edge as it was) and as far above the
// bottom, pulled inside.
QPointF followedPosition(const ButtonMetrics& was, const ButtonMetrics& now, const QPointF& position);
bool overHideTarget(const ButtonMetrics& m, const QPointF& position);
