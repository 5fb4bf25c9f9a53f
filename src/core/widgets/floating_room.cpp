#include "core/widgets/floating_room.h"

#include <QLayout>
#include <QScrollArea>
#include <QVariant>
#include <algorithm>

namespace {
constexpr const char* kRoom = "kestroveFloatingRoom";
constexpr const char* kBottom = "kestroveFloatingBottom";  // the layout's bottom margin as last set here
constexpr const char* kSide = "kestroveFloatingSide";      // the side room given
constexpr const char* kSideEdge = "kestroveFloatingSideEdge";
constexpr const char* kSideMargin = "kestroveFloatingSideMargin";  // that side's margin as last set here

int marginOn(const QMargins& m, Qt::Edge side) { return side == Qt::LeftEdge ? m.left() : m.right(); }
void setMarginOn(QMargins& m, Qt::Edge side, int px) {
  if (side == Qt::LeftEdge) m.setLeft(px);
  else m.setRight(px);
}
}  // namespace

namespace floating_room {

int given(const QAbstractScrollArea* area) { return area ? area->property(kRoom).toInt() : 0; }

bool give(QAbstractScrollArea* area, int px) {
  if (!area) return false;
  px = std::max(0, px);
  if (auto* taker = dynamic_cast<TakesFloatingRoom*>(area)) {
    if (px == given(area)) return false;
    taker->setFloatingRoom(px);
    area->setProperty(kRoom, px);
    return true;
  }
  auto* scroll = qobject_cast<QScrollArea*>(area);
  QLayout* layout = scroll && scroll->widget() ? scroll->widget()->layout() : nullptr;
  if (!layout) return false;
  QMargins m = layout->contentsMargins();
  // A page that set its margins again since has dropped the room given before.
  const QVariant set = layout->property(kBottom);
  const int before = set.isValid() && set.toInt() == m.bottom() ? given(area) : 0;
  if (px == before && set.isValid() && set.toInt() == m.bottom()) return false;
  m.setBottom(std::max(0, m.bottom() - before) + px);
  layout->setContentsMargins(m);
  layout->setProperty(kBottom, m.bottom());
  area->setProperty(kRoom, px);
  return true;
}

int givenSide(const QAbstractScrollArea* area) { return area ? area->property(kSide).toInt() : 0; }

std::optional<Qt::Edge> sideGiven(const QAbstractScrollArea* area) {
  if (givenSide(area) <= 0) return std::nullopt;
  return Qt::Edge(area->property(kSideEdge).toInt());
}

std::optional<int> ownSideMargin(const QAbstractScrollArea* area, Qt::Edge side) {
  const auto* scroll = qobject_cast<const QScrollArea*>(area);
  const QLayout* layout = scroll && scroll->widget() ? scroll->widget()->layout() : nullptr;
  if (!layout) return std::nullopt;
  const int margin = marginOn(layout->contentsMargins(), side);
  const QVariant set = layout->property(kSideMargin);
  const bool ours = givenSide(area) > 0 && Qt::Edge(area->property(kSideEdge).toInt()) == side && set.isValid() &&
                    set.toInt() == margin;
  return std::max(0, margin - (ours ? givenSide(area) : 0));
}

bool giveSide(QAbstractScrollArea* area, Qt::Edge side, int px) {
  auto* scroll = qobject_cast<QScrollArea*>(area);
  QLayout* layout = scroll && scroll->widget() ? scroll->widget()->layout() : nullptr;
  if (!layout) return false;
  px = std::max(0, px);
  QMargins m = layout->contentsMargins();
  // What was given before comes off the side it went to, unless the page has set that
  // margin again since (and so dropped it).
  const int before = givenSide(area);
  const Qt::Edge was = Qt::Edge(area->property(kSideEdge).toInt());
  const QVariant set = layout->property(kSideMargin);
  const bool stillThere = before > 0 && set.isValid() && set.toInt() == marginOn(m, was);
  if (stillThere && was == side && before == px) return false;
  if (!stillThere && px == 0) {
    area->setProperty(kSide, 0);
    return false;
  }
  if (stillThere) setMarginOn(m, was, std::max(0, marginOn(m, was) - before));
  setMarginOn(m, side, marginOn(m, side) + px);
  layout->setContentsMargins(m);
  layout->setProperty(kSideMargin, marginOn(m, side));
  area->setProperty(kSide, px);
  area->setProperty(kSideEdge, int(side));
  return true;
}

}  // namespace floating_room
