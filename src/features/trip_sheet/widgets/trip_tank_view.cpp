#include "features/trip_sheet/widgets/trip_tank_view.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/units/unit_text.h"
#include "l10n/trip_sheets_texts.h"
#include "core/l10n/localization_scope.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

QString tripName(TripTankLook look) {
  switch (look) {
    case TripTankLook::plain: return QStringLiteral("plain");
    case TripTankLook::normal: return QStringLiteral("normal");
    case TripTankLook::warning: return QStringLiteral("warning");
    case TripTankLook::error: return QStringLiteral("error");
  }
  return {};
}

bool tripAlarm(const std::vector<TripStatus>& statuses) {
  for (auto it = statuses.rbegin(); it != statuses.rend(); ++it) {
    if (*it == TripStatus::noReading || *it == TripStatus::notKnown) continue;
    return *it == TripStatus::losses || *it == TripStatus::gainSwab;
  }
  return false;
}

TripTankView::TripTankView(TripTank tank, std::optional<double> level, bool alarm, std::function<void()> onTap,
                           QWidget* parent)
    : QWidget(parent),
      tank_(std::move(tank)),
      level_(level),
      look_(lookOf(tank_, level_, alarm)),
      onTap_(std::move(onTap)) {
  setObjectName(QStringLiteral("trip.tankView"));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  setAccessibleName(tripSheetsTexts(l10n::stringsFor(this)).tripTankLevelTitle());
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setToolTip(tripSheetsTexts(l10n::stringsFor(this)).tripTankLevelTitle());
}

TripTankLook TripTankView::lookOf(const TripTank& t, std::optional<double> level, bool alarm) {
  if (alarm) return TripTankLook::error;
  if (!level) return TripTankLook::plain;
  if (*level < 0 || (t.capacity && *level > *t.capacity)) return TripTankLook::error;
  if ((t.emptyLimit && *level <= *t.emptyLimit) || (t.fullLimit && *level >= *t.fullLimit))
    return TripTankLook::warning;
  if (!t.capacity) return TripTankLook::plain;
  return TripTankLook::normal;
}

std::optional<double> TripTankView::fillOf(const TripTank& t, std::optional<double> level) {
  if (!t.capacity || *t.capacity <= 0 || !level) return std::nullopt;
  return std::clamp(*level / *t.capacity, 0.0, 1.0);
}

QString TripTankView::levelText() const {
  return level_ ? UnitText::api(QStringLiteral("bbl"), 1, *level_) : QStringLiteral("\u2014");
}
QString TripTankView::capacityText() const {
  return tank_.capacity ? QStringLiteral("/ ") + UnitText::api(QStringLiteral("bbl"), 0, *tank_.capacity) : QString();
}

QRect TripTankView::textBox() const {
  QFont bold = font();
  bold.setBold(true);
  QFont small = font();
  small.setPointSizeF(11 * 0.75);
  const QFontMetrics fb(bold), fs(small);
  const int w =
      std::max(fb.horizontalAdvance(levelText()), capacityText().isEmpty() ? 0 : fs.horizontalAdvance(capacityText()));
  const int h = fb.height() + (capacityText().isEmpty() ? 0 : fs.height());
  return QRect(4 + kGaugeWidth + 8, 4 + (kGaugeHeight - h - 8) / 2, w + 16, h + 8);
}

QSize TripTankView::sizeHint() const {
  const QRect box = textBox();
  return QSize(box.right() + 1 + 4, kGaugeHeight + 8);
}

void TripTankView::paintEvent(QPaintEvent*) {
  const ColorScheme& cs = schemeInForce();
  QColor fill, ink;
  switch (look_) {
    case TripTankLook::error:
      fill = ColorScheme::or_(cs.errorContainer, cs.error);
      ink = ColorScheme::or_(cs.onErrorContainer, cs.onError);
      break;
    case TripTankLook::warning:
      fill = AppColorScheme::warningContainer(cs);
      ink = AppColorScheme::onWarningContainer(cs);
      break;
    default:
      fill = ColorScheme::or_(cs.primaryContainer, cs.primary);
      ink = ColorScheme::or_(cs.onPrimaryContainer, cs.onPrimary);
  }
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF gauge(4, 4, kGaugeWidth, kGaugeHeight);
  QPainterPath shape;
  // Square upper corners, rounded lower ones.
  shape.moveTo(gauge.topLeft());
  shape.lineTo(gauge.topRight());
  shape.lineTo(gauge.right(), gauge.bottom() - 6);
  shape.quadTo(gauge.bottomRight(), QPointF(gauge.right() - 6, gauge.bottom()));
  shape.lineTo(gauge.left() + 6, gauge.bottom());
  shape.quadTo(gauge.bottomLeft(), QPointF(gauge.left(), gauge.bottom() - 6));
  shape.closeSubpath();
  p.save();
  p.setClipPath(shape);
  if (const auto f = fillOf(tank_, level_))
    p.fillRect(QRectF(gauge.left(), gauge.bottom() - *f * kGaugeHeight, kGaugeWidth, *f * kGaugeHeight), fill);
  const QColor line = ColorScheme::or_(cs.onSurfaceVariant, cs.onSurface);
  auto limitLine = [&](const std::optional<double>& limit) {
    if (!tank_.capacity || *tank_.capacity <= 0 || !limit) return;
    const double at = std::clamp(*limit / *tank_.capacity, 0.0, 1.0) * kGaugeHeight;
    p.fillRect(QRectF(gauge.left(), gauge.bottom() - at, kGaugeWidth, 1.5), line);
  };
  limitLine(tank_.fullLimit);
  limitLine(tank_.emptyLimit);
  p.restore();
  p.setPen(QPen(cs.outline, 1.5));
  p.setBrush(Qt::NoBrush);
  p.drawPath(shape);

  const QRect box = textBox();
  if (look_ != TripTankLook::plain) {
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(box, 6, 6);
  }
  QFont bold = font();
  bold.setBold(true);
  QFont small = font();
  small.setPointSizeF(11 * 0.75);
  const QFontMetrics fb(bold);
  p.setLayoutDirection(Qt::LeftToRight);  // figures with units read left to right in every language
  p.setFont(bold);
  p.setPen(look_ == TripTankLook::plain ? cs.onSurface : ink);
  const int x = box.left() + 8;
  p.drawText(QRect(x, box.top() + 4, box.width() - 16, fb.height()), Qt::AlignLeft | Qt::AlignVCenter, levelText());
  if (!capacityText().isEmpty()) {
    p.setFont(small);
    p.setPen(look_ == TripTankLook::plain ? ColorScheme::or_(cs.onSurfaceVariant, cs.onSurface) : ink);
    p.drawText(QRect(x, box.top() + 4 + fb.height(), box.width() - 16, QFontMetrics(small).height()),
               Qt::AlignLeft | Qt::AlignVCenter, capacityText());
  }
}

void TripTankView::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_();
}

void TripTankView::keyPressEvent(QKeyEvent* e) {
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) && onTap_) {
    onTap_();
    return;
  }
  QWidget::keyPressEvent(e);
}
