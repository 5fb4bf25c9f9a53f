/*
 * Draws a coloured frame and a corner badge over a form field to show the fill status of its key.
 * The overlay is a child of the field and keeps to its size through an event filter. A change in
 * the notifier runs follow(), which restarts the fade and, while filling, the spinner. The
 * animations only store strength_ and spin_ and ask for a repaint; paintEvent draws from these and
 * the status.
 */
#include "agent/bridge/agent_field_overlay.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/color_scheme.h"
#include "core/l10n/localization_scope.h"
#include "core/widgets/material_icons.h"
#include "l10n/agent_overlay_texts.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {

constexpr qreal kInset = 4;    // the badge's distance from the top and right edges
constexpr qreal kIcon = 16;    // check and warning marks
constexpr qreal kRing = 10;    // the filling ring
constexpr qreal kRingGap = 4;  // between the ring and its label
constexpr int kLabelPoints = 10;

QString fillingLabel(const QWidget* w) { return agentOverlayTexts(l10n::stringsFor(w)).agentFieldFilling(); }

QFont labelFont(const QWidget* w) {
  QFont f = w->font();
  f.setPointSizeF(kLabelPoints);
  f.setWeight(QFont::DemiBold);
  return f;
}

}  // namespace

QColor AgentFieldOverlay::colourOf(FieldFillStatus status, const ColorScheme& cs) {
  switch (status) {
    case FieldFillStatus::filling: return AppColorScheme::accent(cs, AppAccent::blue);
    // The greens are fixed: the theme's own green is too pale on white and too dark on black.
    case FieldFillStatus::confirmed: return cs.dark ? QColor(0x4A, 0xDE, 0x80) : QColor(0x15, 0x80, 0x3D);
    case FieldFillStatus::missing: return AppColorScheme::accent(cs, AppAccent::orange);
    case FieldFillStatus::waiting:
    case FieldFillStatus::none: break;
  }
  return Qt::transparent;
}

AgentFieldOverlay::AgentFieldOverlay(QString fieldKey, QWidget* field, double radius)
    : QWidget(field),
      key_(std::move(fieldKey)),
      radius_(radius),
      anim_(new QVariantAnimation(this)),
      spinner_(new QVariantAnimation(this)) {
  setObjectName(QStringLiteral("agent_overlay_") + key_);
  // Clicks pass through to the field, and without a background of its own the overlay leaves the
  // field visible underneath.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  anim_->setDuration(kAnimationMs);
  connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    strength_ = v.toDouble();
    update();
  });
  spinner_->setStartValue(0.0);
  spinner_->setEndValue(360.0);
  spinner_->setDuration(900);
  spinner_->setLoopCount(-1);
  connect(spinner_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    spin_ = v.toDouble();
    update();
  });
  field->installEventFilter(this);
  setGeometry(field->rect());
  raise();
  connect(&FieldFillNotifier::instance(), &ChangeNotifier::changed, this, [this] { follow(); });
  // The status may have been set before this overlay existed; without this call it would show only
  // at the next change.
  follow();
}

bool AgentFieldOverlay::eventFilter(QObject* watched, QEvent* e) {
  // A move needs no handling, since a child moves with its parent.
  if (watched == parent() && e->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
  return QWidget::eventFilter(watched, e);
}

void AgentFieldOverlay::follow() {
  const FieldFillStatus now = FieldFillNotifier::instance().statusOf(key_);
  // Changes of other fields arrive here too and must not restart this one's fade.
  if (now == status_) return;
  const bool wasShown = status_ != FieldFillStatus::none && status_ != FieldFillStatus::waiting;
  const bool shown = now != FieldFillStatus::none && now != FieldFillStatus::waiting;
  status_ = now;
  anim_->stop();
  // From filling to confirmed the frame drops to 0.4 and rises to 1.0, so the change is seen; from
  // a hidden state it starts at the strength it has.
  anim_->setStartValue(wasShown ? 0.4 : strength_);
  anim_->setEndValue(shown ? 1.0 : 0.0);
  anim_->start();
  // The ring turns only while it is drawn.
  if (now == FieldFillStatus::filling) spinner_->start();
  else spinner_->stop();
  raise();
  update();
}

QRectF AgentFieldOverlay::badgeRect() const {
  switch (status_) {
    case FieldFillStatus::filling: {
      const QFontMetricsF fm(labelFont(this));
      // With a label 50 wide the badge is 10 + 4 + 50 = 64; in a field 200 wide it starts at 200 -
      // 4 - 64 = 132.
      const qreal w = kRing + kRingGap + fm.horizontalAdvance(fillingLabel(this));
      const qreal h = std::max(kRing, fm.height());
      return QRectF(width() - kInset - w, kInset, w, h);
    }
    case FieldFillStatus::confirmed:
    case FieldFillStatus::missing: return QRectF(width() - kInset - kIcon, kInset, kIcon, kIcon);
    case FieldFillStatus::waiting:
    case FieldFillStatus::none: break;
  }
  return {};
}

void AgentFieldOverlay::paintEvent(QPaintEvent*) {
  const QColor c = colourOf(status_, schemeInForce());
  if (c.alpha() == 0 || strength_ <= 0) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setOpacity(std::clamp(strength_, 0.0, 1.0));
  p.setPen(QPen(c, 2));
  p.setBrush(Qt::NoBrush);
  // The pen is 2 wide and centred on the path, so an inset of 1 keeps the whole stroke inside the
  // widget.
  p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius_, radius_);
  const QRectF badge = badgeRect();
  switch (status_) {
    case FieldFillStatus::filling: {
      // The ring leads the label in reading order: on its left, or on its right in Arabic.
      const bool rtl = isRightToLeft();
      // The badge itself stays at the right edge. If it spans 132 to 196, right to left puts the
      // ring at 186 and the text at 132, 50 wide.
      const qreal ringLeft = rtl ? badge.right() - kRing : badge.left();
      const QRectF ring(ringLeft + 1, badge.center().y() - kRing / 2 + 1, kRing - 2, kRing - 2);
      p.setPen(QPen(c, 2, Qt::SolidLine, Qt::RoundCap));
      // Angles are in sixteenths of a degree and positive ones run counter-clockwise: the minus
      // turns the ring clockwise, and 270 leaves a quarter open.
      p.drawArc(ring, int(-spin_ * 16), 270 * 16);
      p.setFont(labelFont(this));
      p.setPen(c);
      const qreal textLeft = rtl ? badge.left() : badge.left() + kRing + kRingGap;
      p.drawText(QRectF(textLeft, badge.top(), badge.width() - kRing - kRingGap, badge.height()),
                 Qt::AlignHCenter | Qt::AlignVCenter, fillingLabel(this));
      break;
    }
    case FieldFillStatus::confirmed: material::paint(p, QStringLiteral("check_circle"), badge, c); break;
    case FieldFillStatus::missing: material::paint(p, QStringLiteral("warning"), badge, c); break;
    case FieldFillStatus::waiting:
    case FieldFillStatus::none: break;
  }
}
