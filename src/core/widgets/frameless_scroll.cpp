#include "core/widgets/frameless_scroll.h"

#include <QFrame>
#include <QScrollArea>

QScrollArea* framelessScrollArea(QWidget* parent) {
  auto* area = new QScrollArea(parent);
  area->setWidgetResizable(true);
  area->setFrameShape(QFrame::NoFrame);
  return area;
}
