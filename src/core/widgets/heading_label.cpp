#include "core/widgets/heading_label.h"

#include "core/widgets/pixel_font.h"

#include <QLabel>

QLabel* headingLabel(QWidget* parent, const QString& text, int px, int weight, const char* name) {
  auto* l = new QLabel(text, parent);
  l->setTextFormat(Qt::PlainText);  // headings name users' tabs, reports and files too
  if (name) l->setObjectName(QString::fromLatin1(name));
  setPixelFont(l, px, weight);
  return l;
}
