#include "core/widgets/dialog_title.h"

#include <QFont>
#include <QLabel>

QLabel* dialogTitle(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QStringLiteral("dialogTitle"));
  QFont f = l->font();
  f.setPixelSize(18);
  f.setWeight(QFont::Bold);
  l->setFont(f);
  l->setWordWrap(true);
  return l;
}
