#include "core/widgets/pixel_font.h"

#include <QFont>
#include <QWidget>

void setPixelFont(QWidget* w, int px, int weight) {
  QFont f = w->font();
  f.setPixelSize(px);
  if (weight >= 0) f.setWeight(QFont::Weight(weight));
  w->setFont(f);
}
