#include "core/widgets/text_label.h"

#include <QFont>
#include <QLabel>

QLabel* wrappedLabel(QWidget* parent, const QString& text, qreal px, int weight, const char* name) {
  auto* l = new QLabel(text, parent);
  if (name) l->setObjectName(QString::fromLatin1(name));
  l->setTextFormat(Qt::PlainText);
  l->setWordWrap(true);
  QFont f = l->font();
  f.setPixelSize(qRound(px));
  if (weight >= 0) f.setWeight(QFont::Weight(weight));
  l->setFont(f);
  return l;
}
