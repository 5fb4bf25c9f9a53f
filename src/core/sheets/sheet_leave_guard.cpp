#include "core/sheets/sheet_leave_guard.h"

#include "core/database/auto_save_mixin.h"
#include "core/sheets/open_sheets.h"
#include "core/sheets/sheet_resume_bar.h"
#include "core/widgets/foot_clearance.h"

#include <QCoreApplication>
#include <QPointer>
#include <QResizeEvent>
#include <QTimer>

#include <algorithm>
#include <map>

namespace {

std::map<const AutoSaveMixin*, int>& openCounts() {
  static std::map<const AutoSaveMixin*, int> counts;
  return counts;
}

// Rises whenever a guard starts or ends on a draft controller; guards listen to it.
ValueNotifier<int>& changed() {
  static ValueNotifier<int>* n = new ValueNotifier<int>(0);
  return *n;
}

void bumpChanged() {
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [] { changed().setValue(changed().value() + 1); }, Qt::QueuedConnection);
}

std::optional<std::pair<SheetKind, QString>>& pendingOpen() {
  static std::optional<std::pair<SheetKind, QString>> request;
  return request;
}

// Once the app quits, the screens going with its window are not left: the drafts were
// flushed on the way out and must stay for the next start.
bool& quitting() {
  static bool q = false;
  return q;
}
void followQuit() {
  static bool following = false;
  if (following || !QCoreApplication::instance()) return;
  following = true;
  QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] { quitting() = true; });
}

bool onStack(Navigator* nav, Route* route) {
  if (!nav || !route) return false;
  const std::vector<Route*> stack = nav->stack();
  return std::find(stack.begin(), stack.end(), route) != stack.end();
}

}  // namespace

void SheetLeaveGuard::setPendingSheetOpen(SheetKind kind, QString name) { pendingOpen() = std::make_pair(kind, name); }

std::optional<std::pair<SheetKind, QString>> SheetLeaveGuard::pendingSheetOpen() { return pendingOpen(); }

int SheetLeaveGuard::openOn(const AutoSaveMixin* drafts) {
  auto it = openCounts().find(drafts);
  return it == openCounts().end() ? 0 : it->second;
}

SheetLeaveGuard::SheetLeaveGuard(std::shared_ptr<SheetWorkspace> workspace, QWidget* body, LeaveCallback onLeave,
                                 QWidget* parent)
    : QWidget(parent), workspace_(std::move(workspace)), body_(body), onLeave_(std::move(onLeave)) {
  setObjectName(QStringLiteral("sheetLeaveGuard"));
  followQuit();
  body_->setParent(this);
  body_->installEventFilter(this);
  bar_ = new SheetResumeBar(workspace_, this);
  connect(bar_, &SheetResumeBar::offeringChanged, this, &SheetLeaveGuard::placeBar);
  drafts_ = workspace_->autoSave();
  if (drafts_) {
    counted_ = drafts_.data();
    ++openCounts()[counted_];
    connect(&changed(), &ChangeNotifier::changed, this, [this] { update(); });
    bumpChanged();
  }
  // A request to open a sheet of this kind is taken now and carried out once shown.
  if (pendingOpen() && pendingOpen()->first == workspace_->kind()) {
    openOnShow_ = pendingOpen()->second;
    pendingOpen().reset();
  }
}

SheetLeaveGuard::~SheetLeaveGuard() {
  if (navigator_) {
    navigator_->removeObserver(this);
    if (onStack(navigator_, route_)) route_->willPop = nullptr;
  }
  end();
}

void SheetLeaveGuard::end() {
  if (ended_) return;
  ended_ = true;
  OpenSheets::closed(workspace_.get());
  if (counted_) {
    auto& counts = openCounts();
    auto it = counts.find(counted_);
    if (it != counts.end()) {
      if (it->second <= 1) counts.erase(it);
      else --it->second;
    }
    bumpChanged();
  }
  if (left_ != SheetLeft::nothing) {
    // After the screen has gone, the long-lived controller is emptied, unless a screen
    // opened on it again in the meantime: what that one loaded is not wiped.
    auto workspace = workspace_;
    const SheetLeft left = left_;
    const AutoSaveMixin* drafts = counted_;
    // The controller may go before the queued call runs (a root view torn down at once).
    QPointer<const AutoSaveMixin> alive(drafts);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [workspace, left, drafts, alive] {
          if (drafts && !alive) return;
          if (drafts && SheetLeaveGuard::openOn(drafts) > 0) return;
          SheetActions::clearAfterLeave(workspace, left);
        },
        Qt::QueuedConnection);
  }
}

bool SheetLeaveGuard::isSharedBelow() const { return counted_ && openOn(counted_) > 1; }

void SheetLeaveGuard::attachToRoute() {
  if (registered_) return;
  Navigator* nav = Navigator::of(this);
  if (!nav) return;
  for (Route* r : nav->stack()) {
    QWidget* page = r->widget();
    if (!page || !(page == this || page->isAncestorOf(this))) continue;
    route_ = r;
    navigator_ = nav;
    QPointer<SheetLeaveGuard> self(this);
    r->willPop = [self] { return self ? self->willPop() : true; };
    nav->addObserver(this);
    OpenSheets::opened(r, workspace_);
    registered_ = true;
    return;
  }
}

void SheetLeaveGuard::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  attachToRoute();
  placeBar();
  if (openOnShow_) {
    const QString name = *openOnShow_;
    openOnShow_.reset();
    QTimer::singleShot(0, this, [this, name] {
      if (!SheetActions::isShown(this)) return;
      auto t = SheetActions::openNamed(this, workspace_, name);
      (void)t;
    });
  }
}

bool SheetLeaveGuard::willPop() {
  if (leaving_) return false;
  settled_ = false;
  const bool unsaved = workspace_->isDirty() && workspace_->hasData();
  if (!onLeave_ && (isSharedBelow() || !unsaved)) return true;  // settled as the route goes
  leaving_ = true;
  auto t = intercept();
  (void)t;
  return false;
}

QCoro::Task<void> SheetLeaveGuard::intercept() {
  QPointer<SheetLeaveGuard> self(this);
  auto workspace = workspace_;
  if (!isSharedBelow()) {
    auto asking = SheetActions::confirmLeave(self.data(), workspace);
    const bool may = co_await asking;
    if (!self) co_return;
    if (!may) {
      self->leaving_ = false;
      co_return;
    }
  }
  if (!self) co_return;
  self->leaving_ = false;
  if (!SheetActions::isShown(self.data())) co_return;
  self->settle();
  if (self->onLeave_) {
    self->onLeave_(self.data());
  } else if (onStack(self->navigator_, self->route_)) {
    self->navigator_->removeRoute(self->route_);
  }
}

void SheetLeaveGuard::settle() {
  settled_ = true;
  if (!isSharedBelow()) left_ = SheetActions::settleLeave(workspace_);
}

void SheetLeaveGuard::didPop(Route* route, Route*) {
  if (route != route_) return;
  if (!settled_ && !quitting()) settle();
  end();
}

void SheetLeaveGuard::didRemove(Route* route, Route* previous) { didPop(route, previous); }

void SheetLeaveGuard::didReplace(Route*, Route* oldRoute) { didPop(oldRoute, nullptr); }

void SheetLeaveGuard::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  placeBar();
}

void SheetLeaveGuard::placeBar() {
  body_->setGeometry(rect());
  if (!bar_->isOffering()) return;
  const int w = std::max(0, std::min(560, width() - 32));
  const int h = bar_->heightForWidth(w);
  const QRect bottom((width() - w) / 2, std::max(0, height() - h - 16), w, h);
  // Above the buttons at the body's foot (Calculate, Generate), which stay pressable.
  bar_->setGeometry(foot_clearance::above(body_, bottom, 16));
  bar_->raise();
}

bool SheetLeaveGuard::eventFilter(QObject* watched, QEvent* e) {
  // The body laid itself out anew (its foot shown, hidden or resized): the bar follows once
  // the layout has run.
  if (watched == body_ && e->type() == QEvent::LayoutRequest && bar_->isOffering() && !placeQueued_) {
    placeQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          placeQueued_ = false;
          placeBar();
        },
        Qt::QueuedConnection);
  }
  return QWidget::eventFilter(watched, e);
}
