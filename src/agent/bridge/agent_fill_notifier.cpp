#include "agent/bridge/agent_fill_notifier.h"

#include "core/theme/app_theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QBoxLayout>
#include <QEasingCurve>
#include <QVBoxLayout>
#include <QVariantAnimation>

AgentFillNotifier& AgentFillNotifier::instance() {
  static AgentFillNotifier* n = new AgentFillNotifier;  // lives for the process
  return *n;
}

void AgentFillNotifier::flash(const QString& key) {
  Timers::instance().cancel(timer_);
  setValue(key);
  timer_ = Timers::instance().singleShot(kFlash, [this, key] {
    if (value() == key) setValue(std::nullopt);
  });
}

AgentHighlight::AgentHighlight(QString fieldKey, QWidget* child, double radius, QWidget* parent)
    : QWidget(parent), key_(std::move(fieldKey)), child_(child), radius_(radius), anim_(new QVariantAnimation(this)) {
  setObjectName(QStringLiteral("agentHighlight.") + key_);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(2, 2, 2, 2);
  box->addWidget(child);
  anim_->setDuration(kAnimationMs);
  anim_->setEasingCurve(QEasingCurve::OutCubic);
  connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    strength_ = v.toDouble();
    update();
  });
  connect(&AgentFillNotifier::instance(), &ChangeNotifier::changed, this, &AgentHighlight::follow);
  follow();
}

void AgentHighlight::wrapChildren(QWidget* container, const QStringList& keys, double radius) {
  for (const QString& key : keys) {
    QWidget* input = container->findChild<QWidget*>(key);
    QWidget* holder = input ? input->parentWidget() : nullptr;
    auto* box = holder ? qobject_cast<QBoxLayout*>(holder->layout()) : nullptr;
    const int at = box ? box->indexOf(input) : -1;
    if (at < 0) continue;
    // Taking the input into the highlight removes it from the box; the highlight takes its place.
    auto* lit = new AgentHighlight(key, input, radius, holder);
    box->insertWidget(at, lit);
  }
}

void AgentHighlight::follow() {
  const bool now = AgentFillNotifier::instance().value() == key_;
  if (now == lit_) return;
  lit_ = now;
  anim_->stop();
  anim_->setStartValue(strength_);
  anim_->setEndValue(lit_ ? 1.0 : 0.0);
  anim_->start();
}

void AgentHighlight::paintEvent(QPaintEvent*) {
  if (strength_ <= 0) return;
  const ColorScheme& cs = schemeInForce();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QColor tint = cs.primary;
  tint.setAlphaF(0.18 * strength_);
  QColor edge = cs.primary;
  edge.setAlphaF(0.55 * strength_);
  const QRectF r = QRectF(rect()).adjusted(0.7, 0.7, -0.7, -0.7);
  p.setPen(QPen(edge, 1.4));
  p.setBrush(tint);
  p.drawRoundedRect(r, radius_, radius_);
}
