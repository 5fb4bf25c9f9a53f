#include "core/theme/hub_button.h"

#include "core/theme/app_colors.h"
#include "core/theme/color_scheme.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

HubButton::HubButton(const ColorScheme& scheme, QColor color, QIcon icon, QString title, std::function<void()> onTap,
                     QString subtitle, QWidget* parent)
    : QWidget(parent),
      dark_(scheme.dark),
      surface_(scheme.surface),
      onSurface_(scheme.onSurface),
      onSurfaceVariant_(ColorScheme::or_(scheme.onSurfaceVariant, scheme.onSurface)),
      color_(std::move(color)),
      icon_(std::move(icon)),
      title_(std::move(title)),
      subtitle_(std::move(subtitle)),
      onTap_(std::move(onTap)) {
  setFixedHeight(90);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(title_);
}

QColor HubButton::baseColor() const { return composite(withOpacity(color_, dark_ ? 25 : 15), surface_); }
QColor HubButton::iconColor() const {
  return readableOn(color_, composite(withOpacity(color_, dark_ ? 30 : 20), baseColor()));
}
QColor HubButton::arrowColor() const { return readableOn(color_, baseColor()); }

void HubButton::setArrow(bool arrow) {
  if (arrow == arrow_) return;
  arrow_ = arrow;
  update();
}

void HubButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -5);
  // Shadow: the colour at 20 % (dark) or 10 %, four pixels down.
  QPainterPath shadow;
  shadow.addRoundedRect(box.translated(0, 4), 16, 16);
  p.fillPath(shadow, withOpacity(color_, dark_ ? 20 : 10));
  QPainterPath path;
  path.addRoundedRect(box, 16, 16);
  p.fillPath(path, baseColor());
  QLinearGradient g(box.topLeft(), box.bottomRight());
  g.setColorAt(0, withOpacity(color_, dark_ ? 25 : 15));
  g.setColorAt(1, withOpacity(color_, dark_ ? 10 : 5));
  p.fillPath(path, g);
  p.setPen(QPen(withOpacity(color_, dark_ ? 40 : 20), 1.5));
  p.drawPath(path);

  // The row runs disc, texts, arrow from the reading start: mirrored right to left.
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  auto mirrored = [&](const QRectF& r) {
    return rtl ? QRectF(box.left() + box.right() - r.right(), r.top(), r.width(), r.height()) : r;
  };
  const double disc = 56;
  const QRectF discRect = mirrored(QRectF(box.left() + 16, box.center().y() - disc / 2, disc, disc));
  p.setPen(Qt::NoPen);
  p.setBrush(withOpacity(color_, dark_ ? 30 : 20));
  p.drawEllipse(discRect);
  if (!icon_.isNull()) {
    const QPixmap pm = icon_.pixmap(32, 32);
    QPixmap tinted(pm.size());
    tinted.fill(Qt::transparent);
    QPainter tp(&tinted);
    tp.drawPixmap(0, 0, pm);
    tp.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tp.fillRect(tinted.rect(), iconColor());
    tp.end();
    p.drawPixmap(QPointF(discRect.center().x() - 16, discRect.center().y() - 16), tinted);
  }

  const double textLeft = box.left() + 16 + disc + 16;
  // The texts end before the arrow, or 16 from the edge without one.
  const double textEnd = box.right() - (arrow_ ? 44 : 16);
  const QRectF textRect = mirrored(QRectF(textLeft, box.top() + 8, textEnd - textLeft, box.height() - 16));
  // The side is chosen here: a right-to-left painter would mirror a plain AlignRight back to
  // the left, away from the disc.
  const Qt::Alignment start = Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
  QFont titleFont = font();
  titleFont.setPixelSize(20);
  titleFont.setWeight(QFont::Bold);
  QFont subFont = font();
  subFont.setPixelSize(14);
  subFont.setItalic(true);
  const QFontMetricsF tm(titleFont), sm(subFont);
  const double titleH = tm.height(), subH = subtitle_.isEmpty() ? 0 : sm.height();
  const double top = textRect.center().y() - (titleH + subH) / 2;
  p.setFont(titleFont);
  p.setPen(onSurface_);
  p.drawText(QRectF(textRect.left(), top, textRect.width(), titleH), start,
             tm.elidedText(title_, Qt::ElideRight, textRect.width()));
  if (!subtitle_.isEmpty()) {
    p.setFont(subFont);
    p.setPen(onSurfaceVariant_);
    p.drawText(QRectF(textRect.left(), top + titleH, textRect.width(), subH), start,
               sm.elidedText(subtitle_, Qt::ElideRight, textRect.width()));
  }
  if (!arrow_) return;
  // Forward arrow.
  p.setPen(QPen(arrowColor(), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  const QPointF c(rtl ? box.left() + 26 : box.right() - 26, box.center().y());
  const double d = rtl ? -1 : 1;
  p.drawLine(c + QPointF(-6 * d, 0), c + QPointF(6 * d, 0));
  p.drawLine(c + QPointF(6 * d, 0), c + QPointF(1 * d, -5));
  p.drawLine(c + QPointF(6 * d, 0), c + QPointF(1 * d, 5));
}

void HubButton::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) {
    emit tapped();
    if (onTap_) onTap_();
  }
}

void HubButton::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) {
    emit tapped();
    if (onTap_) onTap_();
    return;
  }
  QWidget::keyPressEvent(e);
}

HubButton* themedHubButton(const ColorScheme& scheme, QColor color, QIcon icon, QString title,
                           std::function<void()> onTap, QString subtitle) {
  return new HubButton(scheme, std::move(color), std::move(icon), std::move(title), std::move(onTap),
                       std::move(subtitle));
}
