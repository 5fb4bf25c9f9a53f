#pragma once

// Views that float over the bottom of a page (the resume bar, a snack bar) and the controls
// that stay put at the page's foot (a Calculate, Save or Generate button below its scrolling
// body): the floating view stands above those controls, so that they can still be pressed
// while it shows.

#include <optional>

class QRect;
class QWidget;

namespace foot_clearance {

// Only controls in the lowest part of the host count as its foot (the share of its height).
inline constexpr double kFootShare = 0.35;
// The property that makes a floating bar count whole, its text too (the resume bar): a view
// that goes above it does not cover it.
inline constexpr const char* kWhole = "footClearanceWhole";

// The top edge, in `host`'s coordinates, of the highest control at the foot of `host` that a
// view at `at` (host coordinates) would cover or come within `gap` of: a visible button or
// entry outside any area that scrolls up and down, in the lowest part of `host`, across the
// span of `at`. None when `at` leaves every such control free. `skip` and what it holds are
// not counted (the floating view itself).
std::optional<int> topOfCovered(const QWidget* host, const QRect& at, int gap, const QWidget* skip = nullptr);

// `at` moved up so that it ends `gap` above every control it would cover at the foot of
// `host` (also those it meets on the way up), never above `gap` from the host's top;
// unchanged when it covers none.
QRect above(const QWidget* host, const QRect& at, int gap, const QWidget* skip = nullptr);

}  // namespace foot_clearance
