#include "agent/bridge/agent_field_overlay.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

AgentFieldOverlay::AgentFieldOverlay(QString fieldKey, QWidget* field, double radius)
    : QWidget(field), key_(std::move(fieldKey)), radius_(radius), anim_(new QVariantAnimation(this)) {
  setObjectName(QStringLiteral("agent_overlay_") + key_);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  anim_->setDuration(kAnimationMs);
  connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    strength_ = v.toDouble();
    update();
  });
  field->installEventFilter(this);
  setGeometry(field->rect());
  raise();
  connect(&FieldFillNotifier::instance(), &ChangeNotifier::changed, this, [this] { follow(); });
  follow();
}

bool AgentFieldOverlay::eventFilter(QObject* watched, QEvent* e) {
  if (watched == parent() && e->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
  return QWidget::eventFilter(watched, e);
}

void AgentFieldOverlay::follow() {
  const FieldFillStatus now = FieldFillNotifier::instance().statusOf(key_);
  if (now == status_) return;
  const bool wasShown = status_ != FieldFillStatus::none;
  status_ = now;
  anim_->stop();
  anim_->setStartValue(wasShown ? 0.4 : strength_);
  anim_->setEndValue(now == FieldFillStatus::none ? 0.0 : 1.0);
  anim_->start();
  raise();
  update();
}

void AgentFieldOverlay::paintEvent(QPaintEvent*) {
  if (status_ == FieldFillStatus::none || strength_ <= 0) return;
  const ColorScheme& cs = schemeInForce();
  QColor c;
  switch (status_) {
    case FieldFillStatus::waiting: c = ColorScheme::or_(cs.outline, cs.onSurface); break;
    case FieldFillStatus::filling: c = cs.primary; break;
    case FieldFillStatus::confirmed: c = AppColorScheme::accent(cs, AppAccent::green); break;
    case FieldFillStatus::missing: c = AppColorScheme::accent(cs, AppAccent::orange); break;
    case FieldFillStatus::none: return;
  }
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setOpacity(std::clamp(strength_, 0.0, 1.0));
  p.setPen(QPen(c, 2, status_ == FieldFillStatus::waiting ? Qt::DashLine : Qt::SolidLine));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius_, radius_);
  // The badge: a small disc in the top-right corner with the state's mark.
  const qreal d = 14;
  const QRectF badge(width() - d - 4, 4, d, d);
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawEllipse(badge);
  p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  const QPointF m = badge.center();
  switch (status_) {
    case FieldFillStatus::confirmed: {
      QPainterPath tick;
      tick.moveTo(m + QPointF(-3.5, 0));
      tick.lineTo(m + QPointF(-1, 2.5));
      tick.lineTo(m + QPointF(3.5, -2.5));
      p.drawPath(tick);
      break;
    }
    case FieldFillStatus::missing:
      p.drawLine(m + QPointF(0, -3.5), m + QPointF(0, 1));
      p.drawPoint(m + QPointF(0, 3.5));
      break;
    case FieldFillStatus::filling:
    case FieldFillStatus::waiting:
      p.setBrush(Qt::white);
      p.setPen(Qt::NoPen);
      for (int i = -1; i <= 1; ++i) p.drawEllipse(m + QPointF(i * 3.5, 0), 1.1, 1.1);
      break;
    case FieldFillStatus::none: break;
  }
}
