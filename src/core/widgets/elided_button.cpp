#include "core/widgets/elided_button.h"

#include <QEvent>
#include <QStyleOptionButton>
#include <QStylePainter>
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

void ElidedButton::paintEvent(QPaintEvent*) {
  QStylePainter p(this);
  QStyleOptionButton opt;
  initStyleOption(&opt);
  const QString shown = opt.text;
  const QIcon icon = opt.icon;
  opt.text.clear();
  opt.icon = QIcon();
  p.drawControl(QStyle::CE_PushButton, opt);  // the panel and focus, without the label

  const QRect room = style()->subElementRect(QStyle::SE_PushButtonContents, &opt, this);
  const int iconW = icon.isNull() ? 0 : iconSize().width();
  const int gap = iconW > 0 && !shown.isEmpty() ? 8 : 0;
  const int textW = shown.isEmpty() ? 0 : fontMetrics().horizontalAdvance(shown);
  const int total = std::min(room.width(), iconW + gap + textW);
  const int left = room.left() + (room.width() - total) / 2;
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  if (iconW > 0) {
    const int x = rtl ? left + total - iconW : left;
    const QRect r(x, room.top() + (room.height() - iconSize().height()) / 2, iconW, iconSize().height());
    const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
    p.drawPixmap(r, icon.pixmap(iconSize(), devicePixelRatioF(), mode));
  }
  if (!shown.isEmpty()) {
    const int x = rtl ? left : left + iconW + gap;
    const QRect r(x, room.top(), std::max(0, total - iconW - gap), room.height());
    style()->drawItemText(&p, r, Qt::AlignVCenter | Qt::AlignHCenter | Qt::TextShowMnemonic, opt.palette, isEnabled(),
                          shown, QPalette::ButtonText);
  }
}
