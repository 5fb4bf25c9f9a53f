#include "features/files/widgets/scroll_column.h"

#include "core/widgets/frameless_scroll.h"

#include <QScrollArea>
#include <QVBoxLayout>

ScrollColumn scrollColumn(QWidget* parent, const QMargins& margins, int spacing) {
  auto* area = framelessScrollArea(parent);
  auto* content = new QWidget(area);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(margins);
  if (spacing >= 0) column->setSpacing(spacing);
  area->setWidget(content);
  return {area, content, column};
}
