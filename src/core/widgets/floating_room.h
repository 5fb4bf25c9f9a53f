#pragma once

// Room in a page's scrolling content for a view that floats over the window (the assistant's
// button): room at the content's end, so that scrolled to its end the content stands clear of
// that view, or room along the side the view stands on, so that no part of the content passes
// under it at any scroll position.

#include <QRect>
#include <Qt>
#include <optional>

class QAbstractScrollArea;

// A scrolling view that lays out its own content (a painted grid, a table) makes the room
// itself: rows end that far above the bottom of its viewport once it is scrolled to the end.
class TakesFloatingRoom {
 public:
  virtual ~TakesFloatingRoom() = default;
  virtual void setFloatingRoom(int px) = 0;
  // How much of the room given the view took off the bottom of its viewport, so that it can be
  // measured as it was; all of it unless it says otherwise.
  virtual std::optional<int> roomOffViewport() const { return std::nullopt; }
  // Where the floating view stands over the viewport, in the viewport's coordinates with the
  // content scrolled to its top (none while it stands elsewhere or is not shown). A view that
  // keeps whatever it shows out of that place, at every scroll position, answers true to
  // keepsSpotClear and needs no room at its end.
  virtual void setFloatingSpot(const std::optional<QRect>& spot) { (void)spot; }
  virtual bool keepsSpotClear() const { return false; }
};

namespace floating_room {
// Gives `area` `px` of room below its content (0 takes it back) and answers whether that
// changed anything. A scroll area's widget takes it as more bottom margin of its layout, on
// top of the margin its page gave it; other areas only when they take the room themselves.
bool give(QAbstractScrollArea* area, int px);
// The room `area` has now.
int given(const QAbstractScrollArea* area);
// Gives `area` `px` of room along its `side` (Qt::LeftEdge or Qt::RightEdge, as seen on the
// screen), as more side margin of its widget's layout; 0 takes it back. Answers whether that
// changed anything.
bool giveSide(QAbstractScrollArea* area, Qt::Edge side, int px);
// The side room `area` has now, and on which side (none without room).
int givenSide(const QAbstractScrollArea* area);
std::optional<Qt::Edge> sideGiven(const QAbstractScrollArea* area);
// The margin the page itself keeps on `side` of `area`'s content, without the room given here
// (none when the area holds no widget with a layout).
std::optional<int> ownSideMargin(const QAbstractScrollArea* area, Qt::Edge side);
}  // namespace floating_room
