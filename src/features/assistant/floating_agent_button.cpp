#include "features/assistant/floating_agent_button.h"

#include "agent/memory/vessio_habits.h"
#include "core/cloud/firebase_ready.h"
#include "core/diagnostics/app_stats.h"
#include "core/diagnostics/detached_task.h"
#include "core/l10n/localization_scope.h"
#include "core/platform/preferences.h"
#include "core/routing/app_navigators.h"
#include "core/routing/navigator.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/color_scheme.h"
#include "core/widgets/app_feedback.h"
#include "core/widgets/drop_shadow.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/progress_ring.h"
#include "features/profile/services/profile_service.h"
#include "features/profile/widgets/profile_avatar.h"
#include "l10n/assistant_chat_texts.h"
#include "l10n/assistant_panel_texts.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QSet>
#include <QTextEdit>
#include <QToolButton>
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

// The user is typing: the focus is in a text field, or inside one.
bool userTyping() {
  for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w) ||
        qobject_cast<QAbstractSpinBox*>(w))
      return true;
  return false;
}

// The hidden button's tab: 20 by 64 flush with the window's edge, in a touch area of 34 by 64.
// A tap brings the button back; a drag up or down moves it along the edge.
class EdgeTab : public QAbstractButton {
 public:
  EdgeTab(std::function<void(double)> drag, std::function<void()> dragEnd, QWidget* parent)
      : QAbstractButton(parent), drag_(std::move(drag)), dragEnd_(std::move(dragEnd)) {
    setObjectName(QStringLiteral("agentEdgeTab"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    resize(34, 64);
  }
  void setRight(bool right) {
    if (right == right_) return;
    right_ = right;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme& s = schemeInForce();
    const QRectF tab = right_ ? QRectF(width() - 20, 0, 20, 64) : QRectF(0, 0, 20, 64);
    // Round on the side that faces into the window, square against its edge.
    QPainterPath path;
    path.addRoundedRect(tab.adjusted(right_ ? 0 : -14, 0, right_ ? 14 : 0, 0), 14, 14);
    QPainterPath clip;
    clip.addRect(tab);
    path = path.intersected(clip);
    p.fillPath(path.translated(0, 1.5), withOpacity(Qt::black, 18));  // a low lift off the page
    p.fillPath(path, withOpacity(s.primary, 90));
    if (hasFocus()) {
      p.setPen(QPen(s.onPrimary, 1.5));
      p.drawPath(path);
    }
    material::paint(p, right_ ? QStringLiteral("chevron_left") : QStringLiteral("chevron_right"),
                    QRectF(tab.center().x() - 9, tab.center().y() - 9, 18, 18), s.onPrimary);
  }
  bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
  void mousePressEvent(QMouseEvent* e) override {
    lastY_ = e->globalPosition().y();
    travel_ = 0;
    dragging_ = false;
    QAbstractButton::mousePressEvent(e);
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (!(e->buttons() & Qt::LeftButton)) return;
    const double dy = e->globalPosition().y() - lastY_;
    lastY_ = e->globalPosition().y();
    travel_ += dy;
    if (!dragging_ && std::abs(travel_) < 6) return;
    if (!dragging_) {
      dragging_ = true;
      setDown(false);
      if (drag_) drag_(travel_);
      return;
    }
    if (drag_) drag_(dy);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (dragging_) {  // a drag is no tap
      dragging_ = false;
      setDown(false);
      e->accept();
      if (dragEnd_) dragEnd_();
      return;
    }
    QAbstractButton::mouseReleaseEvent(e);
  }

 private:
  std::function<void(double)> drag_;
  std::function<void()> dragEnd_;
  bool right_ = true;
  bool dragging_ = false;
  double lastY_ = 0, travel_ = 0;
};

}  // namespace

GreetingSource GreetingSource::app() {
  GreetingSource g;
  g.currentUid = []() -> std::optional<QString> {
    const std::optional<CloudUser> user = FirebaseReady::currentUser();
    return user ? std::optional<QString>(user->uid) : std::nullopt;
  };
  g.greetingName = [] { return ProfileService::instance().greetingName(); };
  g.habits = [] { return VessioHabits::top(); };
  g.topRoute = []() -> std::optional<QString> {
    Navigator* nav = AppNavigators::main();
    if (!nav || !nav->top()) return std::nullopt;
    return nav->top()->name();
  };
  g.openRoute = [](const QString& route) {
    if (Navigator* nav = AppNavigators::main()) startDetached(nav->pushNamed(route), QStringLiteral("Vessio greeting"));
  };
  g.editProfile = [] {
    if (Navigator* nav = AppNavigators::main()) startDetached(showEditProfileSheet(nav), QStringLiteral("Profile"));
  };
  return g;
}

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
  source_ = GreetingSource::app();
  // The slot beside the button: the status pill while a turn runs or just ended, else a
  // greeting or nudge bubble (or, while the button is hidden, the hint where it went).
  slot_ = new QWidget(this);
  slot_->setObjectName(QStringLiteral("agentButtonSlot"));
  slot_->setAttribute(Qt::WA_StyledBackground);
  auto* h = new QHBoxLayout(slot_);
  h->setContentsMargins(12, 8, 6, 8);
  h->setSpacing(8);
  slotRing_ = new ProgressRing(slot_, 14, 2);
  slotRing_->setObjectName(QStringLiteral("agentButtonSlot.spinner"));
  slotRing_->setFixedSize(14, 14);
  slotIcon_ = new QLabel(slot_);
  slotIcon_->setObjectName(QStringLiteral("agentButtonSlot.icon"));
  slotIcon_->setFixedSize(16, 16);
  slotText_ = new QLabel(slot_);
  slotText_->setObjectName(QStringLiteral("agentButtonSlot.text"));
  slotText_->setWordWrap(true);
  slotText_->setTextFormat(Qt::PlainText);
  slotChevron_ = new QLabel(slot_);
  slotChevron_->setObjectName(QStringLiteral("agentButtonSlot.chevron"));
  slotChevron_->setFixedSize(18, 18);
  slotClose_ = new QToolButton(slot_);
  slotClose_->setObjectName(QStringLiteral("agentButtonSlot.close"));
  slotClose_->setAutoRaise(true);
  slotClose_->setFixedSize(24, 24);
  slotClose_->setIconSize(QSize(16, 16));
  slotClose_->setCursor(Qt::PointingHandCursor);
  connect(slotClose_, &QToolButton::clicked, this, [this] { closeBubble(); });
  h->addWidget(slotRing_, 0, Qt::AlignVCenter);
  h->addWidget(slotIcon_, 0, Qt::AlignVCenter);
  h->addWidget(slotText_, 1);
  h->addWidget(slotChevron_, 0, Qt::AlignVCenter);
  h->addWidget(slotClose_, 0, Qt::AlignVCenter);
  addDropShadow(slot_, 14, 3, withOpacity(Qt::black, 30));
  slot_->hide();
  tab_ = new EdgeTab([this](double dy) { moveTabBy(dy); }, [this] { endTabDrag(); }, this);
  connect(static_cast<EdgeTab*>(tab_), &QAbstractButton::clicked, this, [this] { showAgain(); });
  tab_->hide();
  connect(service_, &AgentPanelPort::changed, this, [this] { onService(); });
  lastBusy_ = service_->isLoading();
  nudgeTimer_ = Timers::instance().repeating(milliseconds(180000), [this] { showNudge(); });
  // A nudge makes way as soon as the user starts typing.
  connect(qApp, &QApplication::focusChanged, this, [this] {
    if (greeting_ && greetingIsNudge_ && userTyping()) hideGreetings();
  });
}

FloatingAgentButton::~FloatingAgentButton() {
  // Its children go after this body has run, and the focus moves as they go: the focus
  // listener is not to hear of it.
  disconnect(qApp, nullptr, this, nullptr);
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

bool FloatingAgentButton::keepsItsPlace() const { return isVisible() && positioned_ && service_->showFloatingButton(); }

void FloatingAgentButton::setPageReadables(const QList<QRect>& rects) {
  if (rects == readables_) return;
  readables_ = rects;
  layoutSlot();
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
  AppStats::instance().count(QStringLiteral("vz_button_hidden"));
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
  AppStats::instance().count(QStringLiteral("vz_button_restored"));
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
    // The most recent chat, for the offer to continue it.
    const QList<StoredChat> chats = service_->sessions();
    const StoredChat* last = chats.isEmpty() ? nullptr : &chats.first();
    queue_ = buildGreetings(last ? std::optional<QDateTime>(last->createdAt) : std::nullopt,
                            last ? std::optional<QString>(last->id) : std::nullopt,
                            last ? std::optional<QString>(last->preview) : std::nullopt,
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
      !queue_.isEmpty() || greetTimer_ || userTyping())
    return;
  greeting_ = buildNudge(nudges_++, source_.topRoute ? source_.topRoute() : std::nullopt, l10n::stringsFor(this));
  AppStats::instance().count(QStringLiteral("vz_nudge_shown"));
  greetingIsNudge_ = true;
  if (dismissTimer_) Timers::instance().cancel(dismissTimer_);
  dismissTimer_ = Timers::instance().singleShot(milliseconds(30000), [this] {
    dismissTimer_ = 0;
    if (greetingIsNudge_) greeting_.reset();
    layoutSlot();
  });
  layoutSlot();
}

void FloatingAgentButton::tapGreeting() {
  if (!greeting_) return;
  const Greeting tapped = *greeting_;
  AppStats::instance().count(greetingIsNudge_ ? QStringLiteral("vz_nudge_tap") : QStringLiteral("vz_greeting_tap"));
  hideGreetings();
  switch (tapped.action) {
    case GreetingAction::none: break;
    case GreetingAction::openChat: service_->openPanel(); break;
    case GreetingAction::openRoute:
      if (tapped.target && source_.openRoute) source_.openRoute(*tapped.target);
      break;
    case GreetingAction::openSession:
      // The chat opens at once; the stored one takes its place as it loads.
      if (tapped.target) service_->loadSession(*tapped.target);
      service_->openPanel();
      break;
    case GreetingAction::editProfile:
      if (source_.editProfile) source_.editProfile();
      break;
  }
}

void FloatingAgentButton::closeBubble() {
  if (!service_->showFloatingButton()) {  // the hint where the button went
    if (hintTimer_) Timers::instance().cancel(hintTimer_);
    hintTimer_ = 0;
    hint_ = false;
    layoutSlot();
    update();
    return;
  }
  hideGreetings();
}

void FloatingAgentButton::moveTabBy(double dy) {
  // Along the edge over the window's whole height: the tab is not held below the app bar.
  const double top = std::max(0.0, double(height()) - kButtonSize);
  position_.setY(std::clamp(position_.y() + dy, 0.0, top));
  layoutSlot();
  update();
}

void FloatingAgentButton::endTabDrag() {
  if (store_.save) store_.save(position_);
  emit placeChanged();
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
  enum class Content { none, working, done, greeting, hint };
  Content content = Content::none;
  const bool shown = service_->showFloatingButton();
  if (!shown) {
    if (hint_ && !panelOpen_) content = Content::hint;
  } else if (!panelOpen_) {
    if (service_->isLoading()) content = Content::working;
    else if (done_) content = Content::done;
    else if (greeting_) content = Content::greeting;
  }
  const QString text = content == Content::hint       ? assistantChatTexts(l).vessioHiddenHint()
                       : content == Content::working  ? assistantChatTexts(l).vessioStillWorking()
                       : content == Content::done     ? assistantChatTexts(l).vessioDone()
                       : content == Content::greeting ? greeting_->text
                                                      : QString();
  const QPointF at = shownPosition();
  const bool right = at.x() + kButtonSize / 2 > width() / 2.0;
  const bool above = at.y() > 150;
  // The hidden button's tab, on the button's side.
  auto* tab = static_cast<EdgeTab*>(tab_);
  tab->setVisible(!shown && !panelOpen_);
  if (tab->isVisible()) {
    tab->setRight(right);
    const QRectF t = tabRect();
    tab->setGeometry(right ? width() - 34 : 0, int(t.top()), 34, 64);
    tab->setToolTip(assistantPanelTexts(l).vessioShowButton());
    tab->setAccessibleName(assistantPanelTexts(l).vessioShowButton());
    tab->raise();
  }
  if (content == Content::none) {
    slot_->hide();
    slotWaits_ = false;
  } else {
    static const char* const kNames[] = {"", "vz-working", "vz-done", "agentGreeting", "agentHiddenHint"};
    slot_->setProperty("content", QString::fromLatin1(kNames[int(content)]));
    const bool bubble = content == Content::greeting || content == Content::hint;
    const bool actionable = content == Content::greeting && greeting_->action != GreetingAction::none;
    slotRing_->setVisible(content == Content::working);
    static_cast<ProgressRing*>(slotRing_)->setColor(s.primary);
    slotIcon_->setVisible(content != Content::working);
    const QColor doneInk = AppColorScheme::onSuccessContainer(s);
    slotIcon_->setPixmap(content == Content::done ? material::pixmap(QStringLiteral("check_circle"), doneInk, 16)
                                                  : material::pixmap(QStringLiteral("auto_awesome"), s.primary, 16));
    slotChevron_->setVisible(actionable);
    // It points the way the line reads.
    if (actionable)
      slotChevron_->setPixmap(material::pixmap(
          layoutDirection() == Qt::RightToLeft ? QStringLiteral("chevron_left") : QStringLiteral("chevron_right"),
          s.primary, 18));
    slotClose_->setVisible(bubble);
    if (bubble) {
      slotClose_->setIcon(
          material::icon(QStringLiteral("close"), ColorScheme::or_(s.onSurfaceVariant, s.onSurface), 16));
      slotClose_->setToolTip(assistantChatTexts(l).vessioHideGreetings());
      slotClose_->setAccessibleName(assistantChatTexts(l).vessioHideGreetings());
    }
    // Read in the language's direction, also where it begins with a Latin name ("Vessio").
    slotText_->setText(layoutDirection() == Qt::RightToLeft ? QChar(0x200F) + text : text);
    // A greeting that offers something reads lighter than one that only greets.
    const int weight = bubble && actionable ? 500 : 600;
    const QColor ink = content == Content::done ? doneInk : s.onSurface;
    slotText_->setStyleSheet(
        QStringLiteral("QLabel{color:%1;font-size:13.5px;font-weight:%2}").arg(ink.name()).arg(weight));
    slotText_->setAccessibleName(text);
    slot_->layout()->setContentsMargins(12, bubble ? 6 : 8, bubble ? 4 : 14, bubble ? 6 : 8);
    // Round but for the corner nearest the button, which points at it (set once placed).
    // (The hint stands beside the tab, its top level with the tab's.)
    const QColor fill = content == Content::done ? AppColorScheme::successContainer(s)
                                                 : ColorScheme::or_(s.surfaceContainerHigh, s.surface);
    const double maxW = std::clamp(double(width()) - (shown ? 32 : 80), 120.0, shown ? 290.0 : 260.0);
    slot_->setMaximumWidth(int(maxW));
    slot_->adjustSize();
    const QSize natural = slot_->sizeHint().boundedTo(QSize(int(maxW), 400));
    // The place beside the button, at a given width: above it or below it, at the button's
    // outer edge (the hint: beside the tab).
    auto placeAt = [&](int w, bool up) {
      QSize sz(w, natural.height());
      if (slot_->layout()->hasHeightForWidth()) sz.setHeight(std::min(400, slot_->layout()->totalHeightForWidth(w)));
      double x = right ? at.x() + kButtonSize - sz.width() : at.x();
      if (!shown) x = right ? width() - 40 - sz.width() : 40;
      double y = up ? at.y() - 10 - sz.height() : at.y() + kButtonSize + 10;
      if (!shown) y = tabRect().top() + 8;
      return QRect(int(std::clamp(x, 0.0, std::max(0.0, width() - double(sz.width())))), int(std::max(0.0, y)),
                   sz.width(), sz.height());
    };
    // Nothing the page shows is to stand under it: the first place clear of the page's text
    // and controls, on the usual side first, then the other, narrower where that helps.
    auto clear = [&](const QRect& r) {
      if (r.bottom() >= height() || r.top() < 0) return false;
      for (const QRect& q : readables_)
        if (q.intersects(r)) return false;
      return true;
    };
    // Narrower, but not to a column of single words: at most four lines of text.
    const int tallest = std::max(natural.height(), 4 * slotText_->fontMetrics().lineSpacing() + 16);
    std::optional<QRect> place;
    for (const bool up : shown ? QList<bool>{above, !above} : QList<bool>{above}) {
      for (int w = natural.width(); !place && w >= std::min(natural.width(), 120); w -= 20) {
        const QRect r = placeAt(w, up);
        if (r.height() > tallest) break;
        if (up && shown && r.bottom() > at.y() - 10) continue;  // no room above: it would reach the button
        if (clear(r)) place = r;
      }
      if (place) break;
    }
    slotWaits_ = !place;
    if (!place) {
      slot_->hide();
    } else {
      // The corner nearest the button points at it, on whichever side the slot stands.
      const bool up = place->bottom() < at.y();
      const QString sharp = QStringLiteral("border-%1-%2-radius:4px")
                                .arg(up && shown ? QStringLiteral("bottom") : QStringLiteral("top"),
                                     right ? QStringLiteral("right") : QStringLiteral("left"));
      slot_->setStyleSheet(
          QStringLiteral("#agentButtonSlot{background:%1;border-radius:16px;%2}").arg(fill.name(), sharp));
      slot_->setGeometry(*place);
      slot_->show();
      slot_->raise();
    }
  }
  // Clicks reach the page except on the button, the tab and the slot.
  QRegion region;
  if (shown && !panelOpen_) region += buttonRect().toAlignedRect().adjusted(-6, -6, 6, 6);
  if (tab_->isVisible()) region += tab_->geometry();
  if (slot_->isVisible()) region += slot_->geometry().adjusted(-8, -6, 8, 10);  // and its shadow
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
  if (!service_->showFloatingButton()) return;  // the tab draws itself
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
  const bool onSlot = slot_->isVisible() && slot_->geometry().contains(e->position().toPoint());
  if (!service_->showFloatingButton()) {
    if (onSlot) showAgain();  // the hint brings the button back, as the tab does
    return;
  }
  if (onSlot) {
    // The status pill takes no taps; a bubble does, whatever its action.
    if (slot_->property("content").toString() == QLatin1String("agentGreeting")) tapGreeting();
    return;
  }
  if (buttonRect().contains(e->position()) && onTap_) onTap_();
}

bool FloatingAgentButton::event(QEvent* e) {
  if (e->type() == QEvent::LanguageChange) layoutSlot();
  return QWidget::event(e);
}
