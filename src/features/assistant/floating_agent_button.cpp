#include "features/assistant/floating_agent_button.h"

#include "core/l10n/localization_scope.h"
#include "core/theme/app_theme.h"
#include "core/theme/color_scheme.h"
#include "core/widgets/app_feedback.h"
#include "core/widgets/material_icons.h"
#include "core/platform/preferences.h"
#include "l10n/assistant_chat_texts.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace {
std::optional<bool> gReduced;
QSet<QString>& greeted() {
  static QSet<QString> s;
  return s;
}
QColor amber(bool dark) { return dark ? QColor(0xFB, 0xBF, 0x24) : QColor(0xD9, 0x77, 0x06); }
using std::chrono::milliseconds;
}  // namespace

bool ReducedMotion::enabled() {
  if (gReduced) return *gReduced;
  return qEnvironmentVariableIntValue("KESTROVE_REDUCE_MOTION") == 1;
}
void ReducedMotion::setForTests(std::optional<bool> on) { gReduced = on; }

namespace {
constexpr double kSnapMs = 380;
}  // namespace

ButtonPlaceStore ButtonPlaceStore::preferences() {
  static const QString kX = QStringLiteral("agent_btn_x"), kY = QStringLiteral("agent_btn_y");
  const Preferences& prefs = Preferences::instance();
  ButtonPlaceStore store;
  store.x = prefs.getDouble(kX);
  store.y = prefs.getDouble(kY);
  store.save = [](QPointF at) {
    Preferences& p = Preferences::instance();
    p.setDouble(kX, at.x());
    p.setDouble(kY, at.y());
  };
  return store;
}

FloatingAgentButton::FloatingAgentButton(AgentPanelPort* service, std::function<void()> onTap, ButtonPlaceStore store,
                                         QWidget* parent)
    : QWidget(parent), service_(service), onTap_(std::move(onTap)), store_(std::move(store)) {
  setObjectName(QStringLiteral("floatingAgentButton"));
  setAttribute(Qt::WA_NoSystemBackground);
  setMouseTracking(false);
  slot_ = new QWidget(this);
  slot_->setObjectName(QStringLiteral("agentButtonSlot"));
  auto* h = new QHBoxLayout(slot_);
  h->setContentsMargins(12, 8, 12, 8);
  slotText_ = new QLabel(slot_);
  slotText_->setObjectName(QStringLiteral("agentButtonSlot.text"));
  slotText_->setWordWrap(true);
  h->addWidget(slotText_);
  slot_->hide();
  connect(service_, &AgentPanelPort::changed, this, [this] { onService(); });
  lastBusy_ = service_->isLoading();
  nudgeTimer_ = Timers::instance().repeating(milliseconds(180000), [this] { showNudge(); });
}

FloatingAgentButton::~FloatingAgentButton() {
  for (TimerId t :
       {doneTimer_, hintTimer_, greetTimer_, dismissTimer_, nudgeTimer_, snapTimer_, snapFrameTimer_, longPressTimer_})
    if (t) Timers::instance().cancel(t);
}

ButtonMetrics FloatingAgentButton::metrics() const { return ButtonMetrics{double(width()), double(height()), 0, 0}; }

void FloatingAgentButton::resizeEvent(QResizeEvent* e) {
  // The mask lets every click outside the button, its slot and the tab reach the page.
  if (!positioned_ && width() > 0 && height() > 0) {
    positioned_ = true;
    position_ = restoredButtonPosition(metrics(), store_.x, store_.y);
  } else if (positioned_ && !dragging_ && e->oldSize().width() > 0 && e->oldSize().height() > 0) {
    // The window grew or shrank: the button keeps its corner, at its edge and as far above
    // the bottom as it was. The place the user chose stays saved as it is.
    const ButtonMetrics was{double(e->oldSize().width()), double(e->oldSize().height()), 0, 0};
    position_ = followedPosition(was, metrics(), position_);
    if (snapTarget_) snapTarget_ = followedPosition(was, metrics(), QPointF(*snapTarget_, position_.y())).x();
  }
  applyCornerRule();
  layoutSlot();
  update();
  emit placeChanged();
}

QPointF FloatingAgentButton::shownPosition() const {
  if (dragging_ || !lowestTop_ || position_.y() <= *lowestTop_) return position_;
  return {position_.x(), clampButtonY(metrics(), *lowestTop_)};
}

bool FloatingAgentButton::buttonShown() const {
  return isVisible() && positioned_ && !panelOpen_ && service_->showFloatingButton();
}

void FloatingAgentButton::setLowestTop(std::optional<double> top) {
  if (top == lowestTop_) return;
  lowestTop_ = top;
  layoutSlot();
  update();
}

void FloatingAgentButton::setPanelOpen(bool open) {
  if (open == panelOpen_) return;
  panelOpen_ = open;
  if (open) hideGreetings();
  layoutSlot();
  update();
  emit placeChanged();
}

void FloatingAgentButton::onService() {
  const bool busy = service_->isLoading();
  if (busy != lastBusy_) {
    lastBusy_ = busy;
    if (doneTimer_) Timers::instance().cancel(doneTimer_);
    doneTimer_ = 0;
    if (busy) {
      done_ = false;
    } else if (!service_->stoppedByUser()) {
      done_ = true;
      doneTimer_ = Timers::instance().singleShot(milliseconds(4000), [this] {
        doneTimer_ = 0;
        done_ = false;
        layoutSlot();
        update();
      });
    }
  }
  applyCornerRule();
  if (service_->showFloatingButton() && positioned_ && !panelOpen_) scheduleGreeting();
  layoutSlot();
  update();
  emit placeChanged();
}

void FloatingAgentButton::applyCornerRule() {
  if (dragging_ || snapTarget_ || !positioned_) return;
  const bool left = service_->corner() == PanelCorner::bottomLeft;
  if (buttonOnLeft(metrics(), position_) != left) snapTo(restingX(metrics(), left));
}

void FloatingAgentButton::snapTo(double x) {
  snapTarget_ = x;
  if (ReducedMotion::enabled()) {
    finishSnap();
    return;
  }
  // A glide of 380 ms that slows into the edge, drawn frame by frame on the app's clock; its
  // height stays where the drag left it.
  snapFrom_ = position_.x();
  snapStart_ = Clock::instance().monotonic();
  for (TimerId t : {snapTimer_, snapFrameTimer_})
    if (t) Timers::instance().cancel(t);
  snapFrameTimer_ = Timers::instance().repeating(milliseconds(16), [this] {
    if (!snapTarget_) return;
    const double t = std::clamp(double((Clock::instance().monotonic() - snapStart_).count()) / kSnapMs, 0.0, 1.0);
    const double eased = 1.0 - std::pow(1.0 - t, 3);  // ease out, cubic
    position_.setX(snapFrom_ + (*snapTarget_ - snapFrom_) * eased);
    layoutSlot();
    update();
  });
  snapTimer_ = Timers::instance().singleShot(milliseconds(int(kSnapMs)), [this] {
    snapTimer_ = 0;
    finishSnap();
  });
}

void FloatingAgentButton::finishSnap() {
  if (!snapTarget_) return;
  for (TimerId t : {snapTimer_, snapFrameTimer_})
    if (t) Timers::instance().cancel(t);
  snapTimer_ = snapFrameTimer_ = 0;
  position_.setX(*snapTarget_);
  snapTarget_.reset();
  if (store_.save) store_.save(position_);
  layoutSlot();
  update();
  emit placeChanged();
}

void FloatingAgentButton::beginDrag() {
  if (panelOpen_) return;
  position_ = shownPosition();  // the drag starts where the button is seen
  dragging_ = true;
  dragStart_ = position_;
  update();
}

void FloatingAgentButton::dragBy(QPointF d) {
  if (!dragging_) return;
  const ButtonMetrics m = metrics();
  position_ = QPointF(clampButtonX(m, position_.x() + d.x()), clampButtonY(m, position_.y() + d.y()));
  overTarget_ = overHideTarget(m, position_);
  layoutSlot();
  update();
}

void FloatingAgentButton::endDrag() {
  if (!dragging_) return;
  const ButtonMetrics m = metrics();
  dragging_ = false;
  if (overTarget_) {
    overTarget_ = false;
    position_ = QPointF(restingX(m, buttonOnLeft(m, dragStart_)), dragStart_.y());
    if (store_.save) store_.save(position_);
    hideButton();
    emit placeChanged();
    return;
  }
  snapTo(restingX(m, buttonOnLeft(m, position_)));
  update();
  emit placeChanged();
}

void FloatingAgentButton::hideButton() {
  hideGreetings();
  service_->toggleFloatingButton(false);
  if (hintTimer_) Timers::instance().cancel(hintTimer_);
  hint_ = true;
  hintTimer_ = Timers::instance().singleShot(milliseconds(4000), [this] {
    hintTimer_ = 0;
    hint_ = false;
    layoutSlot();
    update();
  });
  layoutSlot();
  update();
}

void FloatingAgentButton::showAgain() {
  if (hintTimer_) Timers::instance().cancel(hintTimer_);
  hintTimer_ = 0;
  hint_ = false;
  service_->toggleFloatingButton(true);
  layoutSlot();
  update();
  emit placeChanged();
}

void FloatingAgentButton::scheduleGreeting() {
  if (!source_.currentUid) return;
  const std::optional<QString> uid = source_.currentUid();
  if (!uid || greeted().contains(*uid) || greetTimer_) return;
  greetTimer_ = Timers::instance().singleShot(milliseconds(1800), [this, uid] {
    greetTimer_ = 0;
    if (source_.currentUid() != uid || !service_->showGreetings() || panelOpen_ || service_->panelOpen() ||
        !service_->showFloatingButton())
      return;
    greeted().insert(*uid);
    const AppLocalizations& l = l10n::stringsFor(this);
    queue_ = buildGreetings(std::nullopt, std::nullopt, std::nullopt,
                            source_.greetingName ? source_.greetingName() : std::nullopt, Clock::instance().now(), l,
                            source_.habits ? source_.habits() : QStringList{});
    showNextGreeting();
  });
}

void FloatingAgentButton::showNextGreeting() {
  if (queue_.isEmpty() || panelOpen_ || !service_->showGreetings() || !service_->showFloatingButton()) {
    hideGreetings();
    return;
  }
  greeting_ = queue_.takeFirst();
  greetingIsNudge_ = false;
  greetTimer_ = Timers::instance().singleShot(milliseconds(greetingDurationMs(greeting_->text)), [this] {
    greeting_.reset();
    layoutSlot();
    greetTimer_ = Timers::instance().singleShot(milliseconds(450), [this] {
      greetTimer_ = 0;
      showNextGreeting();
    });
  });
  layoutSlot();
}

void FloatingAgentButton::hideGreetings() {
  for (TimerId* t : {&greetTimer_, &dismissTimer_})
    if (*t) {
      Timers::instance().cancel(*t);
      *t = 0;
    }
  queue_.clear();
  greeting_.reset();
  layoutSlot();
}

void FloatingAgentButton::showNudge() {
  if (!source_.currentUid || !source_.currentUid() || panelOpen_ || service_->panelOpen() ||
      !service_->showGreetings() || !service_->showFloatingButton() || service_->isLoading() || greeting_ ||
      !queue_.isEmpty() || greetTimer_)
    return;
  greeting_ = buildNudge(nudges_++, source_.topRoute ? source_.topRoute() : std::nullopt, l10n::stringsFor(this));
  greetingIsNudge_ = true;
  if (dismissTimer_) Timers::instance().cancel(dismissTimer_);
  dismissTimer_ = Timers::instance().singleShot(milliseconds(30000), [this] {
    dismissTimer_ = 0;
    if (greetingIsNudge_) greeting_.reset();
    layoutSlot();
  });
  layoutSlot();
}

QRectF FloatingAgentButton::tabRect() const {
  const QPointF at = shownPosition();
  const bool right = at.x() + kButtonSize / 2 > width() / 2.0;
  const double top = std::clamp(at.y() - 3, 0.0, std::max(double(height()) - 64, 0.0));
  return right ? QRectF(width() - 20, top, 20, 64) : QRectF(0, top, 20, 64);
}

void FloatingAgentButton::layoutSlot() {
  const ColorScheme& s = schemeInForce();
  const AppLocalizations& l = l10n::stringsFor(this);
  QString text;
  QString name;
  const bool shown = service_->showFloatingButton();
  if (!shown) {
    if (hint_ && !panelOpen_) {
      text = assistantChatTexts(l).vessioHiddenHint();
      name = QStringLiteral("agentHiddenHint");
    }
  } else if (!panelOpen_) {
    if (service_->isLoading()) {
      text = assistantChatTexts(l).vessioStillWorking();
      name = QStringLiteral("vz-working");
    } else if (done_) {
      text = assistantChatTexts(l).vessioDone();
      name = QStringLiteral("vz-done");
    } else if (greeting_) {
      text = greeting_->text;
      name = QStringLiteral("agentGreeting");
    }
  }
  if (text.isEmpty()) {
    slot_->hide();
  } else {
    slot_->setProperty("content", name);
    slotText_->setText(text);
    const bool doneLook = name == QLatin1String("vz-done");
    slot_->setStyleSheet(
        QStringLiteral(
            "#agentButtonSlot{background:%1;border-radius:16px}QLabel{color:%2;font-size:10.5pt;font-weight:600}")
            .arg((doneLook ? ColorScheme::or_(s.tertiaryContainer, s.surface)
                           : ColorScheme::or_(s.surfaceContainerHigh, s.surface))
                     .name(),
                 s.onSurface.name()));
    const double maxW = std::clamp(double(width()) - 32, 120.0, 290.0);
    slot_->setMaximumWidth(int(maxW));
    slot_->adjustSize();
    const QSize sz = slot_->sizeHint().boundedTo(QSize(int(maxW), 400));
    const QPointF at = shownPosition();
    const bool right = at.x() + kButtonSize / 2 > width() / 2.0;
    const bool above = at.y() > 150;
    double x = right ? at.x() + kButtonSize - sz.width() : at.x();
    if (!shown) x = right ? width() - 40 - sz.width() : 40;
    double y = above ? at.y() - 10 - sz.height() : at.y() + kButtonSize + 10;
    if (!shown) y = tabRect().top() + 8;
    slot_->setGeometry(int(std::clamp(x, 0.0, std::max(0.0, width() - double(sz.width())))), int(std::max(0.0, y)),
                       sz.width(), sz.height());
    slot_->show();
    slot_->raise();
  }
  // Clicks reach the page except on the button, the tab and the slot.
  QRegion region;
  if (shown && !panelOpen_) region += buttonRect().toAlignedRect().adjusted(-6, -6, 6, 6);
  if (!shown && !panelOpen_) region += tabRect().toAlignedRect().adjusted(-14, 0, 14, 0);
  if (slot_->isVisible()) region += slot_->geometry();
  if (dragging_) region = QRegion(rect());
  const QRegion mask = region.isEmpty() ? QRegion(-1, -1, 1, 1) : region;
  if (mask == mask_) return;
  // What the button leaves is the page's again: the page beneath paints it afresh, or each
  // frame of a glide would stay on screen as a copy of the button.
  const QRegion left = mask_ - mask;
  mask_ = mask;
  setMask(mask);
  if (left.isEmpty() || !parentWidget()) return;
  // Asked of the views beneath themselves: an update of the parent alone skips the parts
  // that its opaque children (the page) cover.
  for (QObject* o : parentWidget()->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || w == this || !w->isVisible()) continue;
    const QRegion under = left.translated(pos() - w->pos()) & w->rect();
    if (!under.isEmpty()) w->update(under);
  }
}

void FloatingAgentButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const ColorScheme& s = schemeInForce();
  if (!service_->showFloatingButton()) {
    if (panelOpen_) return;
    const QRectF tab = tabRect();
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(s.primary, 90));
    p.drawRoundedRect(tab, 10, 10);
    const bool right = tab.left() > 0;
    material::paint(p, right ? QStringLiteral("chevron_left") : QStringLiteral("chevron_right"),
                    QRectF(tab.left() + 1, tab.center().y() - 9, 18, 18), s.onPrimary);
    return;
  }
  if (dragging_) {
    const QPointF c = hideTargetCentre(metrics());
    const double r = overTarget_ ? 34.5 : 30;
    p.setPen(Qt::NoPen);
    p.setBrush(overTarget_ ? s.error : ColorScheme::or_(s.inverseSurface, s.onSurface));
    p.drawEllipse(c, r, r);
    material::paint(p, QStringLiteral("close"), QRectF(c.x() - 14, c.y() - 14, 28, 28),
                    overTarget_ ? s.onError : s.surface);
    QFont f = p.font();
    f.setPointSizeF(9);
    p.setFont(f);
    p.setPen(s.onSurface);
    p.drawText(QRectF(c.x() - 60, c.y() + r + 6, 120, 20), Qt::AlignCenter,
               assistantChatTexts(l10n::stringsFor(this)).vessioHideButton());
  }
  if (panelOpen_) return;  // faded out while the panel is open
  const QRectF b = buttonRect();
  QColor fill = done_ ? AppFeedback::successColor(s.dark) : s.primary;
  p.setPen(Qt::NoPen);
  p.setBrush(withOpacity(s.primary, 25));
  p.drawEllipse(b.adjusted(-2, 0, 2, 4));
  p.setBrush(fill);
  p.drawEllipse(b);
  // The mode the user fixed, drawn as everywhere else a mode shows (the sparkle for automatic).
  const QString icon = done_ ? QStringLiteral("check") : thinkingmode::icon(service_->thinkingMode());
  material::paint(p, icon, QRectF(b.center().x() - 13, b.center().y() - 13, 26, 26), done_ ? s.surface : s.onPrimary);
  if (service_->isLoading()) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(amber(s.dark), 3));
    p.drawArc(b.adjusted(-5, -5, 5, 5), 90 * 16, -270 * 16);
  }
  const QRectF dot(b.right() - 2 - 12, b.top() + 2, 12, 12);
  p.setPen(QPen(s.surface, 1.5));
  p.setBrush(service_->isLoading() ? amber(s.dark) : AppFeedback::successColor(s.dark));
  p.drawEllipse(dot);
}

void FloatingAgentButton::mousePressEvent(QMouseEvent* e) {
  pressAt_ = e->position();
  pressed_ = true;
  moved_ = false;
  longPressed_ = false;
  if (longPressTimer_) Timers::instance().cancel(longPressTimer_);
  longPressTimer_ = 0;
  // Held half a second without moving, the button hides (its tab brings it back).
  if (service_->showFloatingButton() && buttonRect().contains(e->position()))
    longPressTimer_ = Timers::instance().singleShot(milliseconds(500), [this] {
      longPressTimer_ = 0;
      if (!pressed_ || moved_) return;
      longPressed_ = true;
      hideButton();
    });
}

void FloatingAgentButton::mouseMoveEvent(QMouseEvent* e) {
  if (!pressed_ || !service_->showFloatingButton()) return;
  const QPointF d = e->position() - pressAt_;
  if (!moved_ && d.manhattanLength() < 6) return;
  if (!moved_) {
    moved_ = true;
    if (longPressTimer_) Timers::instance().cancel(longPressTimer_);
    longPressTimer_ = 0;
    beginDrag();
  }
  dragBy(d);
  pressAt_ = e->position();
}

void FloatingAgentButton::mouseReleaseEvent(QMouseEvent* e) {
  if (!pressed_) return;
  pressed_ = false;
  if (longPressTimer_) Timers::instance().cancel(longPressTimer_);
  longPressTimer_ = 0;
  if (longPressed_) {  // the press hid the button: its release is no tap
    longPressed_ = false;
    return;
  }
  if (moved_) {
    endDrag();
    return;
  }
  if (!service_->showFloatingButton()) {
    if (tabRect().adjusted(-14, 0, 14, 0).contains(e->position()) ||
        (slot_->isVisible() && slot_->geometry().contains(e->position().toPoint())))
      showAgain();
    return;
  }
  if (slot_->isVisible() && slot_->geometry().contains(e->position().toPoint())) {
    const std::optional<Greeting> tapped = greeting_;
    hideGreetings();
    if (tapped && tapped->action == GreetingAction::openChat) service_->openPanel();
    return;
  }
  if (buttonRect().contains(e->position()) && onTap_) onTap_();
}

bool FloatingAgentButton::event(QEvent* e) {
  if (e->type() == QEvent::LanguageChange) layoutSlot();
  return QWidget::event(e);
}
