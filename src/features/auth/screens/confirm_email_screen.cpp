/*
 * Drives the wait for a confirmed e-mail address. The constructor lays out a starting page and the
 * real page, arms the timers and posts start(), which checks the account and, when needed, sends
 * the first mail. After that poll(), checkNow() and send() share busy_, polling_ and lastSent_,
 * and refresh() turns the state into what the page shows. Timed and manual checks both go through
 * isConfirmed(). The screen can be destroyed during a wait, so the coroutines that touch its
 * members afterwards test a QPointer first.
 */
#include "features/auth/screens/confirm_email_screen.h"

#include "core/diagnostics/detached_task.h"
#include "core/l10n/retranslate.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_style_sheet.h"
#include "core/theme/app_theme.h"
#include "core/theme/color_scheme.h"
#include "core/utils/error_text.h"
#include "core/widgets/app_feedback.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/screen_task.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/text_label.h"
#include "features/auth/widgets/auth_frame.h"
#include "l10n/sign_in_texts.h"
#include "core/l10n/localization_scope.h"

#include <QDebug>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Error codes after which the session is of no more use, so isConfirmed() ends it. Any other code,
// such as one for a failed connection, leaves the user signed in and the check can be repeated.
bool signsOut(const QString& code) {
  return code == QStringLiteral("user-not-found") || code == QStringLiteral("user-disabled") ||
         code == QStringLiteral("user-token-expired");
}

QLabel* wrapped(QWidget* parent, const char* name, int px) { return wrappedLabel(parent, QString(), px, -1, name); }

}  // namespace

ConfirmEmailScreen::ConfirmEmailScreen(CloudUser user, QWidget* parent)
    : QWidget(parent), user_(std::move(user)), timers_(Timers::instance()) {
  setObjectName(QStringLiteral("confirmEmailScreen"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  frame_ = new AuthScaffold(false, this);
  outer->addWidget(frame_);
  QWidget* card = frame_->card();

  // Index 0 is the starting ring and index 1 the real page; refresh() picks by these numbers, so
  // the two addWidget calls must keep their order.
  pages_ = new QStackedWidget(card);
  auto* waitPage = new QWidget(pages_);
  auto* w = new QVBoxLayout(waitPage);
  auto* startRing = new ProgressRing(waitPage, 32, 3);
  startRing->setObjectName(QStringLiteral("confirm-starting"));
  w->addWidget(startRing, 0, Qt::AlignCenter);
  pages_->addWidget(waitPage);

  auto* page = new QWidget(pages_);
  auto* v = new QVBoxLayout(page);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(14);
  icon_ = new QLabel(page);
  icon_->setAlignment(Qt::AlignCenter);
  v->addWidget(icon_);
  body_ = wrapped(page, "confirm-body", 15);
  body_->setAlignment(Qt::AlignCenter);
  body_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  v->addWidget(body_);

  junk_ = new QWidget(page);
  junk_->setObjectName(QStringLiteral("confirmJunkNote"));
  junk_->setAttribute(Qt::WA_StyledBackground);
  auto* j = new QHBoxLayout(junk_);
  j->setContentsMargins(12, 12, 12, 12);
  j->setSpacing(10);
  junkIcon_ = new QLabel(junk_);
  junkIcon_->setFixedSize(20, 20);
  junkText_ = wrapped(junk_, "confirm-junk", 13);
  j->addWidget(junkIcon_, 0, Qt::AlignTop);
  j->addWidget(junkText_, 1);
  v->addWidget(junk_);

  auto* waitRow = new QHBoxLayout;
  waitRow->setSpacing(8);
  auto* ring = new ProgressRing(page, 14, 1.6);
  waiting_ = wrapped(page, "confirm-waiting", 12);
  waitRow->addStretch(1);
  waitRow->addWidget(ring, 0, Qt::AlignTop);
  waitRow->addWidget(waiting_, 10);
  waitRow->addStretch(1);
  v->addLayout(waitRow);

  check_ = new AuthPrimaryButton(QStringLiteral("confirm-check"), page);
  connect(check_, &QPushButton::clicked, this,
          [this] { startScreenTask(this, &ConfirmEmailScreen::checkNow, QStringLiteral("Confirm email")); });
  v->addWidget(check_);
  resend_ = new QPushButton(page);
  resend_->setObjectName(QStringLiteral("confirm-resend"));
  resend_->setProperty("outlined", true);
  resend_->setMinimumHeight(48);
  // A click passes quiet = false, so success is announced; the automatic first send from start()
  // speaks up only on failure.
  connect(resend_, &QPushButton::clicked, this, [this] {
    QPointer<ConfirmEmailScreen> self(this);
    startDetached(
        [self]() -> QCoro::Task<void> {
          if (self) co_await self->send(false);
        },
        QStringLiteral("Confirm email"));
  });
  v->addWidget(resend_);
  other_ = new QPushButton(page);
  other_->setObjectName(QStringLiteral("confirm-other-account"));
  other_->setFlat(true);
  // Captures nothing of the screen: the service lives in the coroutine's own frame, so the
  // sign-out runs on even if the screen is removed meanwhile.
  connect(other_, &QPushButton::clicked, this, [] {
    startDetached(
        []() -> QCoro::Task<void> {
          AuthService auth;
          co_await auth.signOut();
        },
        QStringLiteral("Sign out"));
  });
  v->addWidget(other_, 0, Qt::AlignHCenter);
  pages_->addWidget(page);
  frame_->content()->addWidget(pages_);

  // The cool-down counts down on screen once a second.
  tick_ = timers_.repeating(std::chrono::seconds(1), [self = QPointer<ConfirmEmailScreen>(this)] {
    if (self && self->lastSent_) self->refresh();
  });
  pollTimer_ = timers_.repeating(kPollEvery, [self = QPointer<ConfirmEmailScreen>(this)] {
    if (self) startDetached(self->poll(), QStringLiteral("Confirm email"));
  });
  connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
    if (s == Qt::ApplicationActive) startDetached(poll(), QStringLiteral("Confirm email"));
  });
  // Its id is not kept, so the destructor cannot cancel it and the QPointer alone guards against a
  // screen that is already gone.
  timers_.singleShot(std::chrono::milliseconds(0), [self = QPointer<ConfirmEmailScreen>(this)] {
    if (self) startDetached(self->start(), QStringLiteral("Confirm email"));
  });

  l10n::retranslate(this, [this](const AppLocalizations& l) {
    frame_->setTitles(signInTexts(l).oneLastStep(), signInTexts(l).confirmEmailSubtitle());
    body_->setText(signInTexts(l).confirmSentBody(email()));
    junkText_->setText(signInTexts(l).checkJunkNote());
    waiting_->setText(signInTexts(l).waitingForConfirmation());
    check_->setLabel(signInTexts(l).iveConfirmed());
    other_->setText(signInTexts(l).useDifferentAccount());
    // The resend label depends on the cool-down as well as on the language, so it is set there and
    // not here.
    refresh();
  });
  applyLook();
  refresh();
}

// The timers belong to the shared Timers instance, not to the screen, so without this they would
// go on firing after it is gone.
ConfirmEmailScreen::~ConfirmEmailScreen() {
  timers_.cancel(tick_);
  timers_.cancel(pollTimer_);
}

// Rounds down: 12.5 seconds after a send 47500 ms are left, which gives 47. The clamp covers both
// ends: an old send gives a negative rest and so 0, and a clock set back cannot show more than 60.
int ConfirmEmailScreen::remaining() const {
  if (!lastSent_) return 0;
  const qint64 leftMs = std::chrono::milliseconds(kCoolDown).count() - lastSent_->msecsTo(Clock::instance().now());
  return int(std::clamp<qint64>(leftMs / 1000, 0, 60));
}

void ConfirmEmailScreen::refresh() {
  pages_->setCurrentIndex(starting_ ? 0 : 1);
  const AppLocalizations& l = l10n::stringsFor(this);
  bool coolDown = false;
  // Compared in milliseconds and not through remaining(), which already gives 0 during the last
  // second; the button stays disabled until the full 60 seconds are over.
  if (lastSent_) {
    coolDown = lastSent_->msecsTo(Clock::instance().now()) < std::chrono::milliseconds(kCoolDown).count();
  }
  const bool enabled = !busy_ && !coolDown;
  resend_->setEnabled(enabled);
  resend_->setText(enabled ? signInTexts(l).resendTheEmail() : signInTexts(l).resendIn(remaining()));
  check_->setBusy(busy_);
  other_->setEnabled(!busy_);
}

// The icons are pixmaps drawn in a scheme colour, so they must be made again when the theme
// changes. Style sheets are set on child widgets only; one set on the screen itself would send it
// a StyleChange and lead changeEvent() back here.
void ConfirmEmailScreen::applyLook() {
  const ColorScheme& cs = schemeInForce();
  icon_->setPixmap(material::pixmap(QStringLiteral("mail_outline"), cs.primary, 56));
  junk_->setStyleSheet(
      QStringLiteral("QWidget#confirmJunkNote { border-radius: 12px; } "
                     "QWidget#confirmJunkNote QLabel { background: transparent; }"));
  setStyleProperty(junk_, "surface", "accent-blue");
  junkIcon_->setPixmap(
      material::pixmap(QStringLiteral("report_gmailerrorred"), AppColorScheme::onInfoContainer(cs), 20));
  setStyleProperty(waiting_, "tone", "muted");

  resend_->setStyleSheet(QStringLiteral("QPushButton { border-radius: 12px; }"));
}

void ConfirmEmailScreen::changeEvent(QEvent* e) {
  if (e->type() == QEvent::PaletteChange || e->type() == QEvent::StyleChange) applyLook();
  QWidget::changeEvent(e);
}

void ConfirmEmailScreen::snack(const QString& text) {
  if (SnackBarMessenger* m = AppFeedback::messengerFor(this)) m->show(SnackBarSpec::plain(text));
}

// Uses no member of the screen, so it can finish after the screen is destroyed.
QCoro::Task<bool> ConfirmEmailScreen::isConfirmed() {
  AuthService auth;  // in this frame: it outlives the screen when the screen goes meanwhile
  std::exception_ptr failure;
  try {
    auto check = auth.refreshEmailConfirmation();
    const bool confirmed = co_await check;
    co_return confirmed;
  } catch (const CloudAuthError& e) {
    if (!signsOut(e.code())) throw;
    // Kept for later because co_await is not allowed inside a catch block; the sign-out has to
    // wait until the handler has ended.
    failure = std::current_exception();
  }
  // A deleted or disabled account, or an expired token, is signed out first; the failure
  // still goes on to the caller.
  try {
    auto out = auth.signOut();
    co_await out;
  } catch (...) {
    // Only logged, so that the caller gets the first failure and not this one.
    qDebug().noquote() << QStringLiteral("Sign out failed: ") + currentErrorText();
  }
  std::rethrow_exception(failure);
}

QCoro::Task<void> ConfirmEmailScreen::start() {
  AuthService auth;  // in this frame: it outlives the screen when the screen goes meanwhile
  QPointer<ConfirmEmailScreen> self(this);
  try {
    auto confirmed = isConfirmed();
    // Already confirmed: no mail is sent, and the page is shown until the gate replaces the
    // screen.
    if (co_await confirmed) {
      if (self) {
        starting_ = false;
        refresh();
      }
      co_return;
    }
    if (!self) co_return;
    bool done = false;
    if (usesSignInLink()) {
      auto owns = auth.confirmEmailOwnership();
      done = co_await owns;
    }
    if (self && !done) {
      const std::optional<QDateTime> sent = AuthService::lastConfirmationEmailSentAt(email());
      if (sent && sent->msecsTo(Clock::instance().now()) < std::chrono::milliseconds(kRecentSend).count()) {
        // Taking over the earlier time also carries on its cool-down: a mail sent 20 seconds ago
        // leaves 40 seconds to wait, one sent 10 minutes ago leaves none.
        lastSent_ = sent;
      } else {
        auto quiet = send(true);
        co_await quiet;
      }
    }
  } catch (...) {
    // send() handles a failed mail itself, so a failure that lands here came before any mail:
    // lastSent_ is still empty and the page opens with resend enabled.
    qDebug().noquote() << QStringLiteral("Confirm email start failed: ") + currentErrorText();
  }
  if (!self) co_return;
  starting_ = false;
  refresh();
}

QCoro::Task<void> ConfirmEmailScreen::poll() {
  // polling_ stops checks from piling up when one takes longer than the 4-second interval; the
  // other two keep polls out of the way of start(), a send and a manual check.
  if (starting_ || busy_ || polling_) co_return;
  QPointer<ConfirmEmailScreen> self(this);
  polling_ = true;
  try {
    auto check = isConfirmed();
    co_await check;  // a confirmation shows itself through the gate
  } catch (...) {
  }
  if (self) polling_ = false;
}

QCoro::Task<void> ConfirmEmailScreen::send(bool quiet) {
  AuthService auth;  // in this frame: it outlives the screen when the screen goes meanwhile
  if (email().isEmpty()) co_return;
  QPointer<ConfirmEmailScreen> self(this);
  const QString lang = localeNameOf(l10n::stringsFor(this)).left(2);
  busy_ = true;
  refresh();
  try {
    if (usesSignInLink()) {
      auto link = auth.sendConfirmationLink(email(), lang);
      co_await link;
    } else {
      auto mail = auth.sendVerificationEmail(lang);
      co_await mail;
    }
    if (self) {
      // Set only on success, so a failed send starts no cool-down and can be repeated at once.
      lastSent_ = Clock::instance().now();
      if (!quiet) snack(signInTexts(l10n::stringsFor(this)).newLinkSent(email()));
    }
  } catch (...) {
    if (self) snack(authErrorMessage(l10n::stringsFor(this), std::current_exception()));
  }
  if (!self) co_return;
  busy_ = false;
  refresh();
}

QCoro::Task<void> ConfirmEmailScreen::checkNow() {
  QPointer<ConfirmEmailScreen> self(this);
  busy_ = true;
  refresh();
  try {
    auto check = isConfirmed();
    const bool confirmed = co_await check;
    // A confirmed account gets no message, as the gate replaces the screen.
    if (self && !confirmed) snack(signInTexts(l10n::stringsFor(this)).notConfirmedYet(email()));
  } catch (...) {
    if (self) snack(authErrorMessage(l10n::stringsFor(this), std::current_exception()));
  }
  if (!self) co_return;
  busy_ = false;
  refresh();
}
