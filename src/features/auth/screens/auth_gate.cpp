/*
 * Picks the view that fills the root page from the cloud user, the state of that user's email and
 * the current owner of the app's data. AuthGate follows the token stream and swaps between the
 * guest's dashboard and a SignedInGate. The SignedInGate reads the token, settles whose the
 * guest's work is, and lets rebuild() derive the view from its fields, so a field must be changed
 * before rebuild() is called. Once the account owns the data, resumeSoon() reopens what the guest
 * was about to do or the page remembered by AccountReturn. AuthScreenObserver works apart from
 * this and publishes whether a log-in or sign-up page is on top.
 */
#include "features/auth/screens/auth_gate.h"
#include "core/widgets/app_feedback.h"
#include "core/auth/account_gate.h"

#include "core/ai/assistant_entry.h"
#include "core/auth/app_owner.h"
#include "core/auth/auth_service.h"
#include "core/auth/guest_data.h"
#include "core/auth/last_owner.h"
#include "core/auth/pending_task.h"
#include "core/database/firestore_service.h"
#include "core/diagnostics/detached_task.h"
#include "core/l10n/retranslate.h"
#include "core/platform/plugin_registry.h"
#include "core/routing/app_navigators.h"
#include "core/routing/deferred_screens.h"
#include "core/sheets/sheet_kind.h"
#include "core/widgets/brand_views.h"
#include "core/cloud/cloud_user_streams.h"
#include "core/cloud/firebase_ready.h"
#include "core/runtime/change_notifier.h"
#include "core/startup/startup_trace.h"
#include "core/theme/app_style_sheet.h"
#include "core/theme/app_theme.h"
#include "core/theme/color_scheme.h"
#include "core/utils/error_text.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/text_label.h"
#include "features/auth/screens/confirm_email_screen.h"
#include "features/auth/widgets/auth_frame.h"
#include "features/home/screens/dashboard_screen.h"
#include "l10n/cloud_client_texts.h"
#include "l10n/settings_shared_texts.h"
#include "l10n/sign_in_texts.h"
#include "core/l10n/localization_scope.h"

#include <QDebug>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// These codes end the session in readToken(); any other error counts as passing and is tried
// again.
bool signsOut(const QString& code) {
  return code == QStringLiteral("user-not-found") || code == QStringLiteral("user-disabled") ||
         code == QStringLiteral("user-token-expired");
}

QLabel* centred(QWidget* parent, const char* name, int px, bool bold = false) {
  QLabel* l = wrappedLabel(parent, QString(), px, bold ? QFont::Bold : QFont::Normal, name);
  l->setAlignment(Qt::AlignCenter);
  return l;
}

QWidget* splash(QWidget* parent) {
  auto* s = new KestroveSplash(nullptr, parent);
  s->setObjectName(QStringLiteral("gateSplash"));
  return s;
}

// The caller's pointer is updated through the reference, and the host must already have its
// layout. The old view is deleted later, not here, because the swap can start from a click on a
// button inside that view.
void replaceIn(QWidget* host, QWidget*& current, QWidget* next) {
  if (current) {
    current->hide();
    current->deleteLater();
  }
  current = next;
  host->layout()->addWidget(next);
}

// One slot for the whole process, so a remembered route outlives the gates, which are replaced as
// users come and go.
std::optional<QString>& returnSlot() {
  static std::optional<QString> route;
  return route;
}

// What the sheet reopened after sign-in is handed: its kept draft is put back, and nothing
// more runs (the sheet actions know no such action).
const QString kReturnAction = QStringLiteral("return");

bool isSheetRoute(const QString& route) {
  for (const SheetKind& k : SheetKind::all())
    if (k.route() == route) return true;
  return false;
}

}  // namespace

// ---- AccountReturn ----

void AccountReturn::rememberFrom(const Navigator& nav) {
  // Emptied first, so that a walk that finds nothing suitable does not leave the route of an
  // earlier visit.
  returnSlot().reset();
  const std::vector<Route*> stack = nav.stack();
  // Walked from the top page down. The first named page that is not an account page ends the
  // search, even if it cannot be resumed: with "/dashboard" on top of a resumable page the slot
  // stays empty.
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
    const QString name = (*it)->name();
    // The account pages themselves, and dialogs and sheets, are passed over.
    if (!(*it)->isPage() || name.isEmpty() || name == QLatin1String("/login") || name == QLatin1String("/signup"))
      continue;
    if (name != QLatin1String("/dashboard") && PendingTask::isResumableRoute(name)) returnSlot() = name;
    return;
  }
}

std::optional<QString> AccountReturn::take() {
  std::optional<QString> out = std::move(returnSlot());
  // A moved-from optional still holds a value, so the slot has to be reset for the next take() to
  // find nothing.
  returnSlot().reset();
  return out;
}

void AccountReturn::forget() { returnSlot().reset(); }

// ---- AuthGate ----

AuthGate::AuthGate(QWidget* parent) : QWidget(parent) {
  setObjectName("authGate");
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  // Before Firebase is ready the dashboard is shown without waiting; a user reported later by the
  // stream below replaces it.
  if (!FirebaseReady::isReady()) {
    StartupTrace::mark(AppOwner::isGuest() ? "app screen (guest)" : "app screen");
    StartupTrace::mark("app screen before firebase");
    showDashboard();
  } else {
    onUser(FirebaseReady::currentUser());
  }
  CloudUserStreams::idTokenChanges(this, [this](const std::optional<CloudUser>& user) { onUser(user); });
}

// Runs for each token change, not just for sign-in and sign-out. A different uid gets a new
// SignedInGate, so no answer or question of the previous account carries over.
void AuthGate::onUser(const std::optional<CloudUser>& user) {
  if (user) {
    if (auto* gate = qobject_cast<SignedInGate*>(content_); gate && gate->user().uid == user->uid) {
      gate->setUser(*user);  // the same account: its gate keeps its state
      return;
    }
    show(new SignedInGate(*user));
    return;
  }
  // Signed out: the owner follows after the frame.
  if (!AppOwner::isGuest()) QTimer::singleShot(0, [] { AppOwner::set(AppOwner::kGuest); });
  StartupTrace::mark("app screen (guest)");
  // A repeated signed-out event leaves the dashboard in place, with whatever state it has.
  if (!qobject_cast<DashboardScreen*>(content_)) showDashboard();
}

// Built inside the gate, its widgets are styled where they stay: built outside, they would
// be styled again as the screen joins the gate.
void AuthGate::showDashboard() { show(new DashboardScreen(this)); }

void AuthGate::show(QWidget* w) { replaceIn(this, content_, w); }

// ---- SignedInGate ----

SignedInGate::SignedInGate(CloudUser user, QWidget* parent)
    : QWidget(parent), user_(std::move(user)), timers_(Timers::instance()) {
  setObjectName(QStringLiteral("signedInGate"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  // A known confirmed account opens without waiting for the network.
  if (ConfirmedAccounts::contains(user_.uid)) confirmed_ = true;
  // The token is read even for an account known as confirmed, since the answer may differ from
  // what was remembered.
  startDetached(readToken(false), QStringLiteral("Sign-in"));
  // If the account already owns the data, rebuild() goes straight to the dashboard and never
  // schedules takeOwnership(), so the resume is started here. It runs from a zero timer, after
  // rebuild() has put the dashboard in place.
  if (confirmed_ == true && AppOwner::current() == user_.uid) resumeSoon();
  rebuild();
}

SignedInGate::~SignedInGate() { timers_.cancel(retry_); }

// Reading again makes any read still under way the older attempt, whose token is then ignored.
void SignedInGate::setUser(CloudUser user) {
  user_ = std::move(user);
  startDetached(readToken(false), QStringLiteral("Sign-in"));
}

// Each call takes the next attempt number and cancels the waiting retry, so at most one retry is
// pending. If attempt 5 starts while 4 is waiting, a token that arrives for 4 is dropped, and
// onFailure() likewise ignores an ordinary failure of 4.
QCoro::Task<void> SignedInGate::readToken(bool refresh) {
  const int number = ++attempt_;
  timers_.cancel(retry_);
  retry_ = 0;
  QPointer<SignedInGate> self(this);
  // Carried out of the handler because co_await is not allowed inside a catch block, and signing
  // out has to be awaited.
  std::optional<QString> lostAccount;
  try {
    CloudSession* session = PluginRegistry::instance().get<CloudSession>();
    // This code is not one that signsOut() knows, so a missing session leads to a retry and not to
    // a sign-out.
    if (!session) throw CloudAuthError(QStringLiteral("no-current-user"), QStringLiteral("no cloud session"));
    AuthService auth;
    auto read = auth.timed(session->idToken(refresh));
    const IdTokenResult token = co_await read;
    // The gate may have been deleted during the wait, so self is tested before any member is
    // touched.
    if (!self || number != attempt_) co_return;
    confirmed_ = AuthService::hasConfirmedEmail(token);
    // Kept for the next start, where the constructor uses it to skip the splash while the token is
    // read.
    ConfirmedAccounts::remember(user_.uid, *confirmed_);
    failures_ = 0;
    offline_ = false;
    rebuild();
    co_return;
  } catch (const CloudAuthError& e) {
    if (signsOut(e.code())) lostAccount = e.code();
    else qDebug().noquote() << QStringLiteral("Token not read: ") + QString::fromUtf8(e.what());
  } catch (...) {
    qDebug().noquote() << QStringLiteral("Token not read: ") + currentErrorText();
  }
  if (lostAccount) {
    // Gone, disabled or expired: forgotten as confirmed and signed out; the token
    // stream then brings no user and the gate shows the guest's dashboard.
    ConfirmedAccounts::remember(user_.uid, false);
    const bool expired = *lostAccount == QStringLiteral("user-token-expired");
    AuthService auth;
    try {
      auto out = auth.signOut();
      co_await out;
    } catch (...) {
      qDebug().noquote() << QStringLiteral("Sign out failed: ") + currentErrorText();
    }
    // An expired sign-in is the user's to renew: said once, with the way to the log-in page.
    // The account's queued writes wait in its own folder until it signs in again.
    if (expired) {
      const AppLocalizations& l = l10n::stringsFor(self.data());
      AppFeedback::showAction(
          self.data(), cloudClientTexts(l).signInExpired(), signInTexts(l).guestSignInChip(),
          [] { AccountGate::pushRoute(nullptr, QStringLiteral("/login")); }, true);
    }
    // A lost account is not retried; only the failures below reach onFailure().
    co_return;
  }
  if (self) onFailure(number);
}

// The first and second failure in a row wait kShortRetry, the third and later ones kLongRetry. A
// token that is read sets the count back to 0.
void SignedInGate::onFailure(int number) {
  if (number != attempt_) return;
  ++failures_;
  const auto wait = failures_ < 3 ? kShortRetry : kLongRetry;
  // Unlike the first read, a retry asks for a refreshed token.
  retry_ = timers_.singleShot(wait, [self = QPointer<SignedInGate>(this)] {
    if (self) startDetached(self->readToken(true), QStringLiteral("Sign-in"));
  });
  // Only a gate that has no answer yet turns to the offline view. One that already knows whether
  // the email is confirmed keeps its view while the retries go on behind it.
  if (!confirmed_) {
    offline_ = true;
    rebuild();
  }
}

// Works in two steps: the fields give the name of a view, then that view is built if it is not the
// one showing. It can therefore be called after any change of state without losing what the user
// has open.
void SignedInGate::rebuild() {
  QString next;
  // confirmed_ has three states: true, false, and unset while no answer is known. Unset fails both
  // comparisons and ends at the splash or the offline view.
  if (confirmed_ == true) {
    if (AppOwner::current() == user_.uid) next = QStringLiteral("dashboard");
    else if (question_ == Question::yes) next = QStringLiteral("keep");
    else next = QStringLiteral("splash");
    if (question_ == Question::open && next == QStringLiteral("splash") && !taking_) {
      // Set until takeOwnership() runs; without it, each rebuild() before the timer fires would
      // queue another call.
      taking_ = true;
      QTimer::singleShot(0, this, [this] { startDetached(takeOwnership(), QStringLiteral("Sign-in")); });
    }
  } else if (confirmed_ == false) {
    next = QStringLiteral("confirm");
  } else {
    next = offline_ ? QStringLiteral("offline") : QStringLiteral("splash");
  }
  // The keep question is rebuilt for its busy state; every other view stays as it is.
  if (next == showing_ && next != QStringLiteral("keep")) return;
  showing_ = next;
  QWidget* view = nullptr;
  if (next == QStringLiteral("dashboard")) {
    StartupTrace::mark("app screen");
    view = new DashboardScreen;
  } else if (next == QStringLiteral("keep")) {
    // The busy state is fixed when the view is built, which is why a change of settling_ needs a
    // new one.
    auto* keep = new KeepGuestWorkView(settling_);
    connect(keep, &KeepGuestWorkView::keep, this, [this] { startDetached(settleGuestWork(true), "Guest work"); });
    connect(keep, &KeepGuestWorkView::discard, this, [this] { startDetached(settleGuestWork(false), "Guest work"); });
    view = keep;
  } else if (next == QStringLiteral("confirm")) {
    view = new ConfirmEmailScreen(user_);
  } else if (next == QStringLiteral("offline")) {
    auto* off = new OfflineRetryView;
    connect(off, &OfflineRetryView::retry, this, [this] { startDetached(readToken(true), "Sign-in"); });
    view = off;
  } else {
    view = splash(nullptr);
  }
  replaceIn(this, content_, view);
}

// Has three outcomes: the account already owns the data and the resume starts, guest work exists
// and the question is shown, or there is none and the account becomes the owner on a later turn of
// the event loop.
QCoro::Task<void> SignedInGate::takeOwnership() {
  taking_ = false;
  if (AppOwner::current() == user_.uid) {
    resumeSoon();
    rebuild();
    co_return;
  }
  if (question_ == Question::open) {
    if (GuestWork::hasAny()) {
      // Has to change before rebuild(): with the question still open, rebuild() would choose the
      // splash and queue this method again.
      question_ = Question::yes;  // the user chooses; nothing is the account's until then
      rebuild();
      co_return;
    }
    question_ = Question::no;
  }
  // While the question stands at yes, the owner is left alone here; settleGuestWork() changes it
  // after the user has chosen.
  if (question_ != Question::no) co_return;
  QTimer::singleShot(0, this, [this] {
    // The owner comes first, because rebuild() chooses the dashboard only when the owner is this
    // uid. The timer is bound to the gate and does not fire once the gate is deleted.
    AppOwner::set(user_.uid);
    rebuild();
    resumeSoon();
  });
}

QCoro::Task<void> SignedInGate::settleGuestWork(bool keep) {
  // A second click while the first choice is being settled does nothing.
  if (settling_) co_return;
  settling_ = true;
  rebuild();
  QPointer<SignedInGate> self(this);
  // Copied, because the gate and its user_ may be gone by the time the claim ends.
  const QString uid = user_.uid;
  try {
    auto claim = GuestWork::claim(uid, keep, FirestoreService::claimUpload(uid));
    // A claim that throws is logged and does not stop the steps below.
    co_await claim;
  } catch (...) {
    qDebug().noquote() << QStringLiteral("Guest work not settled: ") + currentErrorText();
  }
  // Discarding the guest's work also drops what the guest was about to do, and where.
  if (!keep) {
    // Done before the check of self, so the choice to discard also holds when the gate went away
    // during the wait.
    PendingTask::clear();
    AccountReturn::forget();
  }
  if (!self) co_return;
  // Owner, question and busy state are all settled before rebuild(), which then goes from the
  // question to the dashboard.
  AppOwner::set(uid);
  question_ = Question::no;
  settling_ = false;
  rebuild();
  resumeSoon();
}

// Deferred, so that the dashboard is in place before another page is pushed over it.
void SignedInGate::resumeSoon() {
  QTimer::singleShot(0, this, [] {
    // Both slots are emptied at once, whichever is used, so neither can reopen a page at a later
    // sign-in.
    std::optional<PendingTask> task = PendingTask::take();
    const std::optional<QString> back = AccountReturn::take();
    // Handed back as taken, which is where the opened screen looks for its action.
    if (task) PendingTask::setTaken(task);
    Navigator* nav = AppNavigators::main();
    if (!nav) return;
    // The task's route wins over the remembered page. A task for "/dashboard" leaves this empty,
    // so a remembered "/volumes" would be opened; with neither, the user stays on the dashboard.
    QString route;
    if (task && task->action == QStringLiteral("vessio")) resumeVessio();  // over whatever page follows
    else if (task && task->route != QStringLiteral("/dashboard")) route = task->route;
    // Without an action of its own, the page the guest left: a sheet puts its kept work back.
    if (route.isEmpty() && back) {
      route = *back;
      if (isSheetRoute(route)) PendingTask::setTaken(PendingTask{route, kReturnAction, std::nullopt});
    }
    if (route.isEmpty()) return;
    // Loading the screen may take longer than the navigator lives, so the pointer is checked again
    // before the push.
    QPointer<Navigator> target(nav);
    // The opened screen takes the kept action from the slot and performs it.
    startDetached(
        [target, route]() -> QCoro::Task<void> {
          auto load = DeferredScreens::ensureLoaded(route);
          co_await load;
          if (target) co_await target->pushNamed(route);
        },
        QStringLiteral("Navigation"));
  });
}

// ---- the gate's own views ----

KeepGuestWorkView::KeepGuestWorkView(bool busy, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("keepGuestWork"));
  const ColorScheme& cs = schemeInForce();
  const AppLocalizations& l = l10n::stringsFor(parent);
  auto* outer = new QHBoxLayout(this);
  auto* column = new QWidget(this);
  // The column takes nearly the whole width up to 420 px; beyond that, the equal stretches on both
  // sides share the rest and keep it centred.
  column->setMaximumWidth(420);
  outer->addStretch(1);
  outer->addWidget(column, 100);
  outer->addStretch(1);
  auto* v = new QVBoxLayout(column);
  v->setSpacing(14);
  v->addStretch(1);
  auto* icon = new QLabel(column);
  icon->setPixmap(material::pixmap(QStringLiteral("inventory_2"), cs.primary, 48));
  v->addWidget(icon, 0, Qt::AlignHCenter);
  auto* title = centred(column, "guest-keep-title", 20, true);
  auto* body = centred(column, "guest-keep-body", 14);
  setStyleProperty(body, "tone", "muted");
  v->addWidget(title);
  v->addWidget(body);
  v->addSpacing(6);
  auto* keepButton = new AuthPrimaryButton(QStringLiteral("guest-keep"), column);
  keepButton->setBusy(busy);
  auto* discardButton = new QPushButton(column);
  discardButton->setObjectName(QStringLiteral("guest-discard"));
  discardButton->setFlat(true);
  discardButton->setEnabled(!busy);
  // Both clicks are only passed on as signals; the gate that built the view does the work.
  connect(keepButton, &QPushButton::clicked, this, &KeepGuestWorkView::keep);
  connect(discardButton, &QPushButton::clicked, this, &KeepGuestWorkView::discard);
  v->addWidget(keepButton);
  v->addWidget(discardButton, 0, Qt::AlignHCenter);
  v->addStretch(1);
  // The labels are created without text and get their words here, so a new language changes them
  // in place without building the view again.
  l10n::retranslate(this, [=](const AppLocalizations& now) {
    title->setText(signInTexts(now).guestKeepTitle());
    body->setText(signInTexts(now).guestKeepBody());
    keepButton->setLabel(signInTexts(now).guestKeep());
    discardButton->setText(settingsSharedTexts(now).sheetDiscard());
  });
  (void)l;
}

OfflineRetryView::OfflineRetryView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("offlineRetry"));
  const ColorScheme& cs = schemeInForce();
  const QColor muted = ColorScheme::or_(cs.onSurfaceVariant, cs.onSurface);
  auto* v = new QVBoxLayout(this);
  v->setSpacing(12);
  v->addStretch(1);
  auto* icon = new QLabel(this);
  icon->setPixmap(material::pixmap(QStringLiteral("wifi_off"), muted, 48));
  v->addWidget(icon, 0, Qt::AlignHCenter);
  auto* text = centred(this, "gate-offline-text", 16);
  auto* again = centred(this, "gate-offline-again", 13);
  setStyleProperty(again, "tone", "muted");

  auto* retryButton = new QPushButton(this);
  retryButton->setObjectName(QStringLiteral("gate-retry"));
  // Pressing this is not the only way on: the timer from onFailure() keeps trying as well, and a
  // press cancels the waiting one as it starts a new attempt.
  connect(retryButton, &QPushButton::clicked, this, &OfflineRetryView::retry);
  v->addWidget(text);
  v->addWidget(again);
  v->addWidget(retryButton, 0, Qt::AlignHCenter);
  v->addStretch(1);
  l10n::retranslate(this, [=](const AppLocalizations& l) {
    text->setText(signInTexts(l).authNetworkError());
    again->setText(signInTexts(l).authReconnecting());
    retryButton->setText(signInTexts(l).authRetry());
  });
}

// ---- AuthScreenObserver ----

void AuthScreenObserver::didPush(Route* route, Route*) { look(route); }
// After a pop the page underneath is the top one; with none left, no account page counts as open.
void AuthScreenObserver::didPop(Route*, Route* previous) { look(previous); }

// Several changes in one turn of the event loop share one callback, which uses the last target. If
// "/login" is pushed and popped within a turn, the target ends at false and listeners hear
// nothing.
void AuthScreenObserver::look(Route* top) {
  // Written after the navigator's update, with the top as it is by then.
  state_->target = top && (top->name() == "/login" || top->name() == "/signup");
  if (state_->pending) return;
  state_->pending = true;
  // Holds the state only weakly, so a callback that fires after the state is gone does nothing.
  QTimer::singleShot(0, [weak = std::weak_ptr<State>(state_)] {
    const auto state = weak.lock();
    if (!state) return;
    state->pending = false;
    // Listeners are told only when the value really changes, for example not when "/signup" opens
    // over "/login".
    if (GuestMode::authScreenOpen == state->target) return;
    GuestMode::authScreenOpen = state->target;
    GuestMode::authScreenChanges().notifyChanged();
  });
}
