#include "core/widgets/heading_label.h"

#include <QFont>
#include <QLabel>

QLabel* headingLabel(QWidget* parent, const QString& text, int px, int weight, const char* name) {
  auto* l = new QLabel(text, parent);
  if (name) l->setObjectName(QString::fromLatin1(name));
  QFont f = l->font();
  f.setPixelSize(px);
  f.setWeight(QFont::Weight(weight));
  l->setFont(f);
  return l;
}
