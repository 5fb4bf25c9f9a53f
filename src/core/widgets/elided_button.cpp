#include "core/widgets/elided_button.h"

#include <QEvent>
#include <algorithm>

ElidedButton::ElidedButton(const QString& label, QWidget* parent) : QPushButton(parent), label_(label) {
  setMinimumWidth(0);
  elide();
}

void ElidedButton::setLabel(const QString& label) {
  label_ = label;
  elide();
}

void ElidedButton::resizeEvent(QResizeEvent* e) {
  QPushButton::resizeEvent(e);
  elide();
}

void ElidedButton::changeEvent(QEvent* e) {
  if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) elide();
  QPushButton::changeEvent(e);
}

void ElidedButton::elide() {
  // Room for the label: the width less the icon, its gap and the style's padding.
  const int room = width() - (icon().isNull() ? 0 : iconSize().width() + 8) - 40;
  const QString shown = fontMetrics().elidedText(label_, Qt::ElideRight, std::max(0, room));
  if (text() != shown) setText(shown);
  setToolTip(shown == label_ ? QString() : label_);
}
