#include "core/widgets/switch_toggle.h"

#include "core/theme/app_theme.h"

#include <QPainter>

SwitchToggle::SwitchToggle(QWidget* parent) : QAbstractButton(parent) {
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFixedSize(sizeHint());
  setFocusPolicy(Qt::StrongFocus);
}

void SwitchToggle::paintEvent(QPaintEvent*) {
  const ColorScheme& cs = schemeInForce();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF track = QRectF(rect()).adjusted(2, 4, -2, -4);
  const qreal r = track.height() / 2;
  const bool on = isChecked();
  QColor fill = on ? cs.primary : ColorScheme::or_(cs.surfaceContainerHighest, cs.surface);
  QColor border = on ? cs.primary : ColorScheme::or_(cs.outline, cs.onSurfaceVariant);
  QColor thumb = on ? ColorScheme::or_(cs.onPrimary, Qt::white) : ColorScheme::or_(cs.outline, cs.onSurfaceVariant);
  if (!isEnabled()) {
    fill = withOpacity(fill, 38);
    border = withOpacity(border, 38);
    thumb = withOpacity(thumb, 38);
  }
  p.setPen(QPen(border, 2));
  p.setBrush(fill);
  p.drawRoundedRect(track, r, r);
  const bool right = on != (layoutDirection() == Qt::RightToLeft);
  const qreal d = on ? track.height() - 8 : track.height() - 12;
  const QPointF c(right ? track.right() - r : track.left() + r, track.center().y());
  p.setPen(Qt::NoPen);
  p.setBrush(thumb);
  p.drawEllipse(c, d / 2, d / 2);
  if (hasFocus()) {
    p.setPen(QPen(withOpacity(cs.primary, 40), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), r + 2, r + 2);
  }
}
