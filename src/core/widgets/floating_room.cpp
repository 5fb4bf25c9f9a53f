#include "core/widgets/floating_room.h"

#include <QLayout>
#include <QScrollArea>
#include <QVariant>
#include <algorithm>

namespace {
constexpr const char* kRoom = "kestroveFloatingRoom";
constexpr const char* kBottom = "kestroveFloatingBottom";  // the layout's bottom margin as last set here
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

}  // namespace floating_room
