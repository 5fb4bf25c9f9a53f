#pragma once

#include <QColor>
#include <QGraphicsDropShadowEffect>
#include <QWidget>

// Lifts `w` off what lies under it: a soft shadow `blur` pixels wide, `dy` pixels below it,
// of `color` (mostly black at a low opacity). The effect belongs to `w`.
inline void addDropShadow(QWidget* w, qreal blur, qreal dy, const QColor& color) {
  auto* shadow = new QGraphicsDropShadowEffect(w);
  shadow->setBlurRadius(blur);
  shadow->setOffset(0, dy);
  shadow->setColor(color);
  w->setGraphicsEffect(shadow);
}
