#include "core/widgets/text_label.h"

#include "core/widgets/pixel_font.h"

#include <QLabel>

QLabel* wrappedLabel(QWidget* parent, const QString& text, qreal px, int weight, const char* name) {
  auto* l = new QLabel(text, parent);
  if (name) l->setObjectName(QString::fromLatin1(name));
  l->setTextFormat(Qt::PlainText);
  l->setWordWrap(true);
  setPixelFont(l, qRound(px), weight);
  return l;
}
