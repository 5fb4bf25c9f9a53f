#pragma once

// Room at the end of a page's scrolling content for a view that floats over the window's
// bottom corner (the assistant's button): scrolled to its end, the content stands clear of
// that view, so nothing it shows stays under it.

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
};

namespace floating_room {
// Gives `area` `px` of room below its content (0 takes it back) and answers whether that
// changed anything. A scroll area's widget takes it as more bottom margin of its layout, on
// top of the margin its page gave it; other areas only when they take the room themselves.
bool give(QAbstractScrollArea* area, int px);
// The room `area` has now.
int given(const QAbstractScrollArea* area);
}  // namespace floating_room
