#include "features/files/widgets/scroll_column.h"

#include <QFrame>
#include <QScrollArea>
#include <QVBoxLayout>

ScrollColumn scrollColumn(QWidget* parent, const QMargins& margins, int spacing) {
  auto* area = new QScrollArea(parent);
  area->setWidgetResizable(true);
  area->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget(area);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(margins);
  if (spacing >= 0) column->setSpacing(spacing);
  area->setWidget(content);
  return {area, content, column};
}
