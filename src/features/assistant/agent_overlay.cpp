#include "features/assistant/agent_overlay.h"
#include "core/diagnostics/detached_task.h"
#include "features/assistant/memory/memory_panel_screen.h"

#include "core/ai/assistant_entry.h"
#include "core/routing/app_navigators.h"
#include "core/runtime/change_notifier.h"
#include "core/startup/first_frame.h"
#include "core/theme/app_theme.h"
#include "core/theme/color_scheme.h"
#include "core/widgets/dialogs.h"
#include "features/assistant/agent_chat_panel.h"
#include "features/assistant/button_clearance.h"
#include "features/assistant/floating_agent_button.h"

#include <QEasingCurve>
#include <QPlainTextEdit>
#include <QPointer>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace {

// The dimmed page behind an open panel; a tap on it closes the panel.
class Scrim : public QWidget {
 public:
  Scrim(std::function<double()> fraction, std::function<void()> tap, QWidget* parent)
      : QWidget(parent), fraction_(std::move(fraction)), tap_(std::move(tap)) {
    setObjectName(QStringLiteral("agentScrim"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QEasingCurve out(QEasingCurve::OutQuad);
    // The scheme's scrim, not its on-surface colour: under the dark theme that one is light
    // and would lighten the page instead of dimming it.
    QColor c = schemeInForce().scrim;
    c.setAlphaF(float(0.35 * out.valueForProgress(fraction_())));
    p.fillRect(rect(), c);
  }
  void mouseReleaseEvent(QMouseEvent*) override { tap_(); }

 private:
  std::function<double()> fraction_;
  std::function<void()> tap_;
};

}  // namespace

KestroveAgentOverlay::KestroveAgentOverlay(AgentPanelPort* service, QWidget* child, OverlayHooks hooks, QWidget* parent)
    : QWidget(parent), service_(service), child_(child), hooks_(std::move(hooks)) {
  setObjectName(QStringLiteral("agentOverlay"));
  if (child_) child_->setParent(this);
  scrim_ = new Scrim([this] { return fraction_; }, [this] { service_->closePanel(); }, this);
  area_ = new QWidget(this);
  area_->setObjectName(QStringLiteral("agentPanelArea"));
  sideHandle_ = new QWidget(area_);
  sideHandle_->setObjectName(QStringLiteral("agentPanelSideHandle"));
  sideHandle_->setCursor(Qt::SizeHorCursor);
  sideHandle_->installEventFilter(this);
  button_ = new FloatingAgentButton(
      service_,
      [this] {
        if (hooks_.signedIn && hooks_.signedIn()) service_->togglePanel();
        else if (hooks_.askGuestToSignUp) hooks_.askGuestToSignUp();
        else {
          auto asking = askGuestToSignUpForVessio(std::nullopt, this);  // ends when the sheet closes
          Q_UNUSED(asking);
        }
      },
      hooks_.buttonPlace ? hooks_.buttonPlace() : ButtonPlaceStore{}, this);
  if (child_) clearance_ = new ButtonClearance(this, child_, button_);
  slide_ = new QVariantAnimation(this);
  slide_->setDuration(360);
  slide_->setStartValue(0.0);
  slide_->setEndValue(1.0);
  connect(slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    fraction_ = v.toDouble();
    place();
  });
  connect(service_, &AgentPanelPort::changed, this, [this] { refresh(); });
  // A dialog's backdrop dims the page and the button with it: the button waits it out.
  connect(&OpenScrims::instance(), &OpenScrims::changed, this, [this] { refresh(); });
  // A guest's button stands aside while the login or sign-up screen is up.
  if (hooks_.authScreenChanged)
    connect(hooks_.authScreenChanged, &ChangeNotifier::changed, this, [this] { refresh(); });
  AppBackHandler::setOverlayHook(this,
                                 [self = QPointer<KestroveAgentOverlay>(this)] { return self && self->closeOnBack(); });
  refresh();
  // The panel is hidden on the first frame: it is built once that frame is drawn.
  FirstFrame::after(this, [this] { ensurePanel(); });
}

KestroveAgentOverlay::~KestroveAgentOverlay() {
  AppBackHandler::clearOverlayHook(this);
  // The page goes with the overlay, dialogs and all: what it tells on the way is for no one.
  QObject::disconnect(&OpenScrims::instance(), nullptr, this, nullptr);
  delete clearance_;
  clearance_ = nullptr;
}

void KestroveAgentOverlay::makePanel() {
  PanelCallbacks callbacks;
  callbacks.onClose = [this] { service_->closePanel(); };
  callbacks.onDragHeight = [this](double dy) { dragHeight(dy); };
  callbacks.onDragEnd = [this] { service_->savePanelSize(); };
  callbacks.onToggleFullScreen = [this] { service_->setFullScreen(!service_->fullScreen()); };
  callbacks.onOpenMemory = [this] { startDetached(MemoryPanelScreen::open(this), QStringLiteral("Vessio memory")); };
  panel_ = new AgentChatPanel(service_, callbacks, area_);
  builtFor_ = schemeInForce().surface;
}

void KestroveAgentOverlay::ensurePanel() {
  if (panel_) return;
  makePanel();
  panel_->setGeometry(area_->rect());
  panel_->show();
  sideHandle_->raise();
}

AgentChatPanel* KestroveAgentOverlay::panel() {
  ensurePanel();
  return panel_;
}

void KestroveAgentOverlay::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() != QEvent::PaletteChange && e->type() != QEvent::StyleChange) return;
  if (!panel_ || restyling_ || schemeInForce().surface == builtFor_) return;
  // The panel's pieces take their colours when they are built: a new theme builds them
  // again, once the theme has been applied, keeping the text being typed.
  restyling_ = true;
  QMetaObject::invokeMethod(
      this,
      [self = QPointer<KestroveAgentOverlay>(this)] {
        if (!self) return;
        self->restyling_ = false;
        if (schemeInForce().surface == self->builtFor_) return;
        QString draft;
        if (auto* input = self->panel_->findChild<QPlainTextEdit*>(QStringLiteral("chatInput")))
          draft = input->toPlainText();
        delete self->panel_;
        if (!draft.isEmpty() && !self->service_->prefill()) self->service_->setPrefill(draft);
        self->makePanel();
        self->panel_->show();
        self->sideHandle_->raise();
        self->place();
      },
      Qt::QueuedConnection);
}

PanelMetrics KestroveAgentOverlay::metrics() const { return PanelMetrics{double(width()), double(height()), 0, 0}; }

bool KestroveAgentOverlay::closeOnBack() {
  if (!service_->panelOpen()) return false;
  service_->closePanel();
  return true;
}

void KestroveAgentOverlay::refresh() {
  const bool signedIn = hooks_.signedIn && hooks_.signedIn();
  // A guest who signed in gets back the request kept when the button asked for sign-up.
  const bool justSignedIn = wasSignedIn_.has_value() && !*wasSignedIn_ && signedIn;
  wasSignedIn_ = signedIn;
  if (justSignedIn) {
    if (hooks_.resumeAfterSignIn) hooks_.resumeAfterSignIn();
    else resumeVessio();
  }
  const bool authOpen = hooks_.authScreenOpen && hooks_.authScreenOpen();
  button_->setVisible((signedIn || !authOpen) && OpenScrims::instance().count() == 0);
  button_->setPanelOpen(signedIn && service_->panelOpen());
  syncPanelState(signedIn && service_->panelOpen());
  place();
}

void KestroveAgentOverlay::syncPanelState(bool open) {
  if (open == lastOpen_) return;
  lastOpen_ = open;
  if (open) ensurePanel();
  if (open && hooks_.onOpened) hooks_.onOpened();
  if (!open && hooks_.onClosed) hooks_.onClosed();
  slide_->stop();
  if (ReducedMotion::enabled()) {
    fraction_ = open ? 1.0 : 0.0;
    place();
    return;
  }
  // Turned around from where it stands.
  slide_->setStartValue(fraction_);
  slide_->setEndValue(open ? 1.0 : 0.0);
  slide_->setDuration(int(360 * std::abs((open ? 1.0 : 0.0) - fraction_)));
  slide_->setEasingCurve(QEasingCurve::InOutCubic);
  slide_->start();
}

void KestroveAgentOverlay::place() {
  const bool signedIn = hooks_.signedIn && hooks_.signedIn();
  if (child_) child_->setGeometry(rect());
  const PanelPlacement p = placePanel(metrics(), service_->fullScreen(), service_->corner(), service_->panelHeight(),
                                      service_->panelWidth());
  scrim_->setGeometry(rect());
  scrim_->setVisible(signedIn && fraction_ > 0);
  scrim_->setAttribute(Qt::WA_TransparentForMouseEvents, !service_->panelOpen());
  QRectF r = p.rect;
  r.translate(0, (1.0 - fraction_) * r.height());
  area_->setGeometry(r.toAlignedRect());
  area_->setVisible(signedIn && fraction_ > 0);
  area_->setAttribute(Qt::WA_TransparentForMouseEvents, !service_->panelOpen());
  if (panel_) panel_->setGeometry(area_->rect());
  sideHandle_->setVisible(p.sideHandle);
  const bool right = service_->corner() == PanelCorner::bottomRight;
  sideHandle_->setGeometry(right ? 0 : area_->width() - 10, 24, 10, std::max(0, area_->height() - 24));
  sideHandle_->raise();
  button_->setGeometry(rect());
  button_->raise();
  scrim_->update();
}

void KestroveAgentOverlay::dragHeight(double dy) {
  const PanelPlacement p = placePanel(metrics(), service_->fullScreen(), service_->corner(), service_->panelHeight(),
                                      service_->panelWidth());
  const HeightDrag d = dragPanelHeight(metrics(), service_->fullScreen(), p.rect.height(), dy);
  if (d.fullScreen) service_->setFullScreen(*d.fullScreen);
  if (d.height) service_->resizePanel(d.height, std::nullopt);
}

void KestroveAgentOverlay::dragWidth(double dx) {
  const PanelPlacement p = placePanel(metrics(), service_->fullScreen(), service_->corner(), service_->panelHeight(),
                                      service_->panelWidth());
  service_->resizePanel(std::nullopt, dragPanelWidth(metrics(), service_->corner(), p.rect.width(), dx));
}

void KestroveAgentOverlay::resizeEvent(QResizeEvent*) { place(); }

bool KestroveAgentOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched == sideHandle_) {
    // Only a mouse event is one: the handle also gets polish, paint and the like.
    const auto x = [event] { return static_cast<QMouseEvent*>(event)->globalPosition().x(); };
    if (event->type() == QEvent::MouseButtonPress) {
      handleDrag_ = true;
      handleFrom_ = x();
    } else if (event->type() == QEvent::MouseMove && handleDrag_) {
      dragWidth(x() - handleFrom_);
      handleFrom_ = x();
    } else if (event->type() == QEvent::MouseButtonRelease && handleDrag_) {
      handleDrag_ = false;
      service_->savePanelSize();
    }
  }
  return QWidget::eventFilter(watched, event);
}
