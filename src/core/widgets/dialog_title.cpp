#include "core/widgets/dialog_title.h"

#include "core/widgets/pixel_font.h"

#include <QFont>
#include <QLabel>

QLabel* dialogTitle(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QStringLiteral("dialogTitle"));
  setPixelFont(l, 18, QFont::Bold);
  l->setWordWrap(true);
  return l;
}
