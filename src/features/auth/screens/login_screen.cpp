/*
 * Builds the log-in page, the sign-up page and the password-reset dialog, and registers the two
 * pages as routes. A sign-in coroutine marks its page busy, waits for AuthService and then either
 * hands over to openGate(), which replaces the whole navigator stack, or shows a snack bar and
 * frees the page. Both Google buttons share signInWithGoogle(). A page can be destroyed during a
 * wait or by openGate() itself, so a QPointer is tested before it is touched again.
 */
#include "features/auth/screens/login_screen.h"
#include "features/auth/screens/auth_gate.h"

#include "core/diagnostics/detached_task.h"
#include "core/l10n/retranslate.h"
#include "core/platform/plugin_registry.h"
#include "core/platform/secure_storage.h"
#include "core/routing/app_routes.h"
#include "core/routing/navigator.h"
#include "core/theme/app_style_sheet.h"
#include "core/theme/app_theme.h"
#include "core/theme/color_scheme.h"
#include "core/utils/error_text.h"
#include "core/widgets/app_feedback.h"
#include "core/widgets/heading_label.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/screen_task.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/text_label.h"
#include "features/auth/screens/confirm_email_screen.h"
#include "features/auth/widgets/auth_frame.h"
#include "l10n/account_help_texts.h"
#include "l10n/cloud_client_texts.h"
#include "l10n/settings_shared_texts.h"
#include "l10n/sign_in_texts.h"
#include "core/l10n/localization_scope.h"

#include <QAction>
#include <QDebug>
#include <QHBoxLayout>
#include <QShortcut>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

namespace {

void snack(QWidget* context, const QString& text) {
  if (SnackBarMessenger* m = AppFeedback::messengerFor(context)) m->show(SnackBarSpec::plain(text));
}

// The first two characters of the locale name, so "pt_BR" gives "pt"; it is passed along with the
// request for the reset mail.
QString languageOf(const QWidget* w) { return localeNameOf(l10n::stringsFor(w)).left(2); }

// The stack becomes the gate alone, where the signed-in gate takes over; an account that came
// in keeps the page the guest left, for the gate to open again.
void openGate(QWidget* from, bool signedIn = true) {
  Navigator* nav = Navigator::of(from);
  if (!nav) return;
  // Must come before the stack is replaced: the page to return to is looked up among the routes
  // still on it.
  if (signedIn) AccountReturn::rememberFrom(*nav);
  // Removes the calling page as well, so a caller must test its QPointer before using the page
  // again. If no route is found, the stack stays as it is.
  if (auto gate = nav->routeFor(QStringLiteral("/auth_gate"))) nav->pushAndRemoveAll(std::move(gate));
}

QPushButton* textButton(QWidget* parent, const char* name) {
  auto* b = new QPushButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setFlat(true);
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

QLabel* mutedLabel(QWidget* parent, const char* name, int px) {
  QLabel* l = wrappedLabel(parent, QString(), px, -1, name);
  setStyleProperty(l, "tone", "muted");
  return l;
}

// Where the user signs in, the one place a sign-in that will not outlast this run is
// worth saying: the system has no keychain to keep it in.
QLabel* keychainNote(QWidget* card, const char* name) {
  auto* note = mutedLabel(card, name, 13);
  note->setAlignment(Qt::AlignCenter);
  auto* secure = PluginRegistry::instance().get<SecureStorage>();
  // Decided once, when the page is built. Without a registered SecureStorage the note stays
  // hidden.
  note->setVisible(secure && !secure->isPersistent());
  // Bound to the note itself, so both pages can use it without naming it in their own
  // retranslate().
  l10n::retranslate(
      note, [note](const AppLocalizations& l) { note->setText(cloudClientTexts(l).keychainSignInThisRunOnly()); });
  return note;
}

QWidget* fill(QWidget* screen, AuthScaffold* frame) {
  auto* v = new QVBoxLayout(screen);
  v->setContentsMargins(0, 0, 0, 0);
  v->addWidget(frame);
  return frame;
}

// Google's own page does the asking; a sign-in opens the gate, a failure is logged under
// `what` and said on the screen. `setBusy` is called only while the screen is there.
QCoro::Task<void> signInWithGoogle(QWidget* screen, std::function<void(bool)> setBusy, const char* what) {
  // Two arguments are kept across the wait: setBusy is a copy in this frame, while `what` is a
  // bare pointer and must point to text that lives on, like the literals both callers pass.
  AuthService auth;  // in this frame: it outlives the screen when the screen goes meanwhile
  QPointer<QWidget> self(screen);
  setBusy(true);
  try {
    auto call = auth.signInWithGoogle();
    const std::optional<CloudUser> user = co_await call;
    // An empty result is an end without an account and without an error: the page stays and
    // becomes usable again below.
    if (self && user) openGate(screen);
  } catch (...) {
    qDebug().noquote() << QString::fromLatin1(what) + QStringLiteral(" failed: ") + currentErrorText();
    if (self) snack(screen, googleSignInErrorMessage(std::current_exception()));
  }
  if (self) setBusy(false);
}

}  // namespace

// ---- LoginScreen ----

LoginScreen::LoginScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("loginScreen"));
  frame_ = new AuthScaffold(false, this);
  fill(this, frame_);
  QWidget* card = frame_->card();
  QVBoxLayout* c = frame_->content();

  email_ = new AuthTextField(QStringLiteral("login-email"), QStringLiteral("mail"), false, card);
  email_->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
  password_ = new AuthTextField(QStringLiteral("login-password"), QStringLiteral("lock"), true, card);
  eye_ = password_->addTrailing(QStringLiteral("visibility"));
  connect(eye_, &QAction::triggered, this, [this] {
    showPassword_ = !showPassword_;
    password_->edit()->setEchoMode(showPassword_ ? QLineEdit::Normal : QLineEdit::Password);
    // The icon and its texts depend on showPassword_, and retranslate() is where they are set.
    retranslate();
  });
  // Submitting the address moves on to the password, and submitting that logs in. The empty
  // qOverload picks the setFocus() without a reason argument, as the name is overloaded.
  connect(email_, &AuthTextField::submitted, password_->edit(), qOverload<>(&QWidget::setFocus));
  connect(password_, &AuthTextField::submitted, this,
          [this] { startScreenTask(this, &LoginScreen::login, QStringLiteral("Log in")); });
  c->addWidget(email_);
  c->addWidget(password_);

  forgot_ = textButton(card, "login-forgot");
  connect(forgot_, &QPushButton::clicked, this,
          [this] { startScreenTask(this, &LoginScreen::resetPassword, QStringLiteral("Password reset")); });
  auto* forgotRow = new QHBoxLayout;
  forgotRow->addStretch(1);
  forgotRow->addWidget(forgot_);
  c->addLayout(forgotRow);

  logIn_ = new AuthPrimaryButton(QStringLiteral("login-submit"), card);
  connect(logIn_, &QPushButton::clicked, this,
          [this] { startScreenTask(this, &LoginScreen::login, QStringLiteral("Log in")); });
  c->addWidget(logIn_);
  divider_ = new AuthDivider(card);
  c->addWidget(divider_);
  google_ = new GoogleAuthButton(QStringLiteral("login-google"), card);
  connect(google_, &QPushButton::clicked, this,
          [this] { startScreenTask(this, &LoginScreen::loginWithGoogle, QStringLiteral("Google sign-in")); });
  c->addWidget(google_);

  auto* newRow = new QHBoxLayout;
  newRow->setSpacing(2);
  newTo_ = mutedLabel(card, "login-new", 14);
  newTo_->setWordWrap(false);
  create_ = textButton(card, "login-create-account");
  connect(create_, &QPushButton::clicked, this, [this] {
    // Pushed on top of this page, so going back from sign-up leads here again.
    if (Navigator* nav = Navigator::of(this)) startDetached(nav->pushNamed(QStringLiteral("/signup")), "Navigation");
  });
  newRow->addStretch(1);
  newRow->addWidget(newTo_);
  newRow->addWidget(create_);
  newRow->addStretch(1);
  c->addLayout(newRow);
  guest_ = textButton(card, "login-continue-as-guest");
  connect(guest_, &QPushButton::clicked, this, &LoginScreen::continueAsGuest);
  // The page has no back arrow (its way out is "continue without an account", which may sit
  // below the fold): Escape and Alt+Left lead back from it as they do from every other page.
  for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::ALT | Qt::Key_Left)}) {
    auto* back = new QShortcut(keys, this);
    // Active only while the focus is on this page or one of its children, so the keys do nothing
    // for it while the focus is elsewhere.
    back->setContext(Qt::WidgetWithChildrenShortcut);
    connect(back, &QShortcut::activated, this, [this] {
      // When this is the first page on the stack there is nothing to go back to and the keys do
      // nothing; continueAsGuest() opens the gate in that case.
      if (Navigator* nav = Navigator::of(this); nav && nav->canPop()) nav->maybePop();
    });
  }
  c->addWidget(guest_, 0, Qt::AlignHCenter);
  c->addWidget(keychainNote(card, "login-keychain-note"));

  l10n::retranslate(this, [this](const AppLocalizations&) { retranslate(); });
}

void LoginScreen::retranslate() {
  const AppLocalizations& l = l10n::stringsFor(this);
  frame_->setTitles(accountHelpTexts(l).loginTitle(), accountHelpTexts(l).loginSubtitle());
  email_->setLabel(signInTexts(l).email());
  password_->setLabel(signInTexts(l).password());
  const ColorScheme& cs = schemeInForce();
  // Icon and tooltip stand for what a click will do next: with the password visible, the crossed
  // eye and the "hide" text.
  eye_->setIcon(material::icon(showPassword_ ? QStringLiteral("visibility_off") : QStringLiteral("visibility"),
                               ColorScheme::or_(cs.onSurfaceVariant, cs.onSurface), 20));
  eye_->setToolTip(showPassword_ ? accountHelpTexts(l).hidePassword() : accountHelpTexts(l).showPassword());
  eye_->setText(eye_->toolTip());
  forgot_->setText(accountHelpTexts(l).forgotPassword());
  logIn_->setLabel(signInTexts(l).logIn());
  divider_->setText(signInTexts(l).orDivider());
  google_->setLabel(accountHelpTexts(l).continueWithGoogle());
  newTo_->setText(accountHelpTexts(l).newToKestrove());
  create_->setText(signInTexts(l).createAnAccount());
  guest_->setText(signInTexts(l).guestContinue());
}

void LoginScreen::setBusy(bool busy) {
  busy_ = busy;
  logIn_->setBusy(busy);
  // The casts give the list one element type, without which the loop would not compile. The two
  // text fields stay enabled, so the password field can still submit while busy; login() tests
  // busy_ for that.
  for (QWidget* w : {static_cast<QWidget*>(forgot_), static_cast<QWidget*>(google_), static_cast<QWidget*>(create_),
                     static_cast<QWidget*>(guest_)})
    w->setEnabled(!busy);
}

QCoro::Task<void> LoginScreen::login() {
  AuthService auth;  // in this frame: it outlives the screen when the screen goes meanwhile
  if (busy_) co_return;
  QPointer<LoginScreen> self(this);
  setBusy(true);
  try {
    // Spaces around the password are cut off here and in signup() alike, so "secret1 " typed on
    // either page means "secret1".
    auto call = auth.signInWithEmail(email_->text().trimmed(), password_->text().trimmed());
    co_await call;
    if (self) openGate(this);
  } catch (...) {
    if (self) snack(this, authErrorMessage(l10n::stringsFor(this), std::current_exception()));
  }
  if (self) setBusy(false);
}

QCoro::Task<void> LoginScreen::loginWithGoogle() {
  if (busy_) co_return;
  // The lambda holds a bare `this`, which works because signInWithGoogle() calls it before the
  // wait and afterwards only when the page still exists.
  co_await signInWithGoogle(
      this, [this](bool busy) { setBusy(busy); }, "Google sign-in");
}

void LoginScreen::continueAsGuest() {
  Navigator* nav = Navigator::of(this);
  if (!nav) return;
  // Opened over another page, log-in simply goes back to it. As the only page it opens the gate
  // with signedIn false, so no page is remembered for a return.
  if (nav->canPop()) {
    nav->maybePop();
    return;
  }
  openGate(this, false);
}

QCoro::Task<void> LoginScreen::resetPassword() {
  AuthService auth;  // in this frame: it outlives the screen when the screen goes meanwhile
  QPointer<LoginScreen> self(this);
  // The dialog starts with the address typed so far; a result without an address means it was
  // cancelled.
  auto ask = showDialog<ResetPasswordDialog>(this, email_->text().trimmed());
  const std::optional<QString> address = co_await ask;
  if (!self || !address) co_return;
  // The address may have been changed in the dialog; copying it back leaves it ready for the
  // log-in that follows.
  email_->setText(*address);
  // Busy only from here on, so a cancelled dialog leaves nothing to reset.
  setBusy(true);
  try {
    auto send = auth.sendPasswordResetEmail(*address, languageOf(this));
    co_await send;
    if (self) snack(this, accountHelpTexts(l10n::stringsFor(this)).resetLinkSent(*address));
  } catch (...) {
    if (self) snack(this, authErrorMessage(l10n::stringsFor(this), std::current_exception()));
  }
  if (self) setBusy(false);
}

// ---- SignupScreen ----

SignupScreen::SignupScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("signupScreen"));
  frame_ = new AuthScaffold(true, this);
  fill(this, frame_);
  QWidget* card = frame_->card();
  QVBoxLayout* c = frame_->content();

  google_ = new GoogleAuthButton(QStringLiteral("signup-google"), card);
  connect(google_, &QPushButton::clicked, this,
          [this] { startScreenTask(this, &SignupScreen::signupWithGoogle, QStringLiteral("Google sign-up")); });
  c->addWidget(google_);
  divider_ = new AuthDivider(card);
  c->addWidget(divider_);
  email_ = new AuthTextField(QStringLiteral("signup-email"), QStringLiteral("mail"), false, card);
  email_->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
  password_ = new AuthTextField(QStringLiteral("signup-password"), QStringLiteral("lock"), true, card);
  confirm_ = new AuthTextField(QStringLiteral("signup-confirm"), QStringLiteral("lock_reset"), true, card);
  connect(email_, &AuthTextField::submitted, password_->edit(), qOverload<>(&QWidget::setFocus));
  connect(password_, &AuthTextField::submitted, confirm_->edit(), qOverload<>(&QWidget::setFocus));
  // Submitting walks through the three fields and signs up from the last. The fields are not
  // disabled while busy, so a second submit can arrive during a running sign-up and is dropped
  // here.
  connect(confirm_, &AuthTextField::submitted, this, [this] {
    if (!busy_) startScreenTask(this, &SignupScreen::signup, QStringLiteral("Sign up"));
  });
  c->addWidget(email_);
  c->addWidget(password_);
  c->addWidget(confirm_);
  create_ = new AuthPrimaryButton(QStringLiteral("signup-submit"), card);
  connect(create_, &QPushButton::clicked, this,
          [this] { startScreenTask(this, &SignupScreen::signup, QStringLiteral("Sign up")); });
  c->addWidget(create_);
  note_ = mutedLabel(card, "signup-note", 13);
  note_->setAlignment(Qt::AlignCenter);
  c->addWidget(note_);
  auto* row = new QHBoxLayout;
  row->setSpacing(2);
  already_ = mutedLabel(card, "signup-already", 14);
  already_->setWordWrap(false);
  logIn_ = textButton(card, "signup-login");
  // Goes back instead of pushing /login, so when the log-in page opened this one, switching to and
  // fro does not pile up pages.
  connect(logIn_, &QPushButton::clicked, this, [this] {
    if (Navigator* nav = Navigator::of(this)) nav->maybePop();
  });
  row->addStretch(1);
  row->addWidget(already_);
  row->addWidget(logIn_);
  row->addStretch(1);
  c->addLayout(row);
  c->addWidget(keychainNote(card, "signup-keychain-note"));

  l10n::retranslate(this, [this](const AppLocalizations&) { retranslate(); });
}

void SignupScreen::retranslate() {
  const AppLocalizations& l = l10n::stringsFor(this);
  frame_->setTitles(accountHelpTexts(l).signupTitle(), accountHelpTexts(l).signupSubtitle());
  google_->setLabel(accountHelpTexts(l).signUpWithGoogle());
  divider_->setText(accountHelpTexts(l).orUseEmail());
  email_->setLabel(signInTexts(l).email());
  password_->setLabel(signInTexts(l).password());
  confirm_->setLabel(signInTexts(l).confirmPassword());
  create_->setLabel(signInTexts(l).createAccount());
  note_->setText(signInTexts(l).signupEmailNote());
  already_->setText(signInTexts(l).alreadyHaveAccount());
  logIn_->setText(signInTexts(l).logIn());
}

void SignupScreen::setBusy(bool busy) {
  busy_ = busy;
  create_->setBusy(busy);
  google_->setEnabled(!busy);
  logIn_->setEnabled(!busy);
}

QCoro::Task<void> SignupScreen::signup() {
  AuthService auth;  // in this frame: it outlives the screen when the screen goes meanwhile
  if (busy_) co_return;
  QPointer<SignupScreen> self(this);
  const AppLocalizations& l = l10n::stringsFor(this);
  // Read once: the error message after the wait names the address that was sent, even if the field
  // was edited meanwhile.
  const QString email = email_->text().trimmed();
  // Checked in this order, each before anything is sent; the length counts the password
  // as typed, spaces and all.
  if (!isEmailAddress(email)) {
    snack(this, signInTexts(l).enterValidEmail());
    co_return;
  }
  // Five characters are refused and six pass. size() counts UTF-16 units, so a character outside
  // the basic plane, such as many emoji, counts as two.
  if (password_->text().size() < 6) {
    snack(this, signInTexts(l).passwordTooShort());
    co_return;
  }
  // Compared as typed, so "secret1" and "secret1 " count as different.
  if (password_->text() != confirm_->text()) {
    snack(this, signInTexts(l).passwordsDontMatch());
    co_return;
  }
  // Set after the three checks, so their early returns need no reset.
  setBusy(true);
  try {
    auto call = auth.signUpWithEmail(email, password_->text().trimmed());
    co_await call;
    if (self) openGate(this);
  } catch (const CloudAuthError& e) {
    if (self) {
      // Fetched again because the language may have changed during the wait.
      const AppLocalizations& now = l10n::stringsFor(this);
      // An address already in use gets a message of its own that names it; other codes go through
      // the shared message function.
      snack(this, e.code() == QStringLiteral("email-already-in-use") ? signInTexts(now).accountExists(email)
                                                                     : authErrorMessageForCode(now, e.code()));
    }
  } catch (...) {
    // Not a sign-in failure: reported by the caller, the screen still comes back to rest.
    if (self) setBusy(false);
    // Rethrown unchanged. The reset at the end of the method is not reached on this path, which is
    // why it is done here too.
    throw;
  }
  if (self) setBusy(false);
}

// Has no busy test of its own: the button that starts it is disabled by setBusy(true).
QCoro::Task<void> SignupScreen::signupWithGoogle() {
  co_await signInWithGoogle(
      this, [this](bool busy) { setBusy(busy); }, "Google sign-up");
}

// ---- ResetPasswordDialog ----

ResetPasswordDialog::ResetPasswordDialog(QString initialEmail, QWidget* parent) : DialogBody(parent) {
  setObjectName(QStringLiteral("resetPasswordDialog"));
  setMaxBodyWidth(440);
  // Texts come through the parent and are set once; an open dialog does not change its labels with
  // the language.
  const AppLocalizations& l = l10n::stringsFor(parent);
  const ColorScheme& cs = schemeInForce();
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(24, 24, 24, 20);
  v->setSpacing(12);
  auto* icon = new QLabel(this);
  icon->setPixmap(material::pixmap(QStringLiteral("lock_reset"), cs.primary, 32));
  v->addWidget(icon, 0, Qt::AlignHCenter);
  auto* title = headingLabel(this, signInTexts(l).resetDialogTitle(), 20, QFont::Bold, "reset-title");
  title->setAlignment(Qt::AlignCenter);
  title->setWordWrap(true);
  v->addWidget(title);
  auto* body = mutedLabel(this, "reset-body", 14);
  body->setText(signInTexts(l).resetDialogBody());
  v->addWidget(body);
  field_ = new AuthTextField(QStringLiteral("reset-email"), QStringLiteral("mail"), false, this);
  field_->setLabel(signInTexts(l).email());
  field_->setText(initialEmail);
  connect(field_, &AuthTextField::submitted, this, &ResetPasswordDialog::submit);
  v->addWidget(field_);
  auto* actions = new QHBoxLayout;
  actions->addStretch(1);
  auto* cancel = textButton(this, "reset-cancel");
  cancel->setText(settingsSharedTexts(l).cancel());
  connect(cancel, &QPushButton::clicked, this, &DialogBody::dismiss);
  auto* send = new QPushButton(signInTexts(l).sendResetLink(), this);
  send->setObjectName(QStringLiteral("reset-send"));
  send->setDefault(true);
  connect(send, &QPushButton::clicked, this, &ResetPasswordDialog::submit);
  actions->addWidget(cancel);
  actions->addWidget(send);
  v->addLayout(actions);
  // An empty field gets the focus, a filled one leaves it where it is. The zero delay puts this
  // after the constructor, and the call is dropped if the edit is destroyed first.
  if (initialEmail.isEmpty()) QTimer::singleShot(0, field_->edit(), qOverload<>(&QWidget::setFocus));
}

// Reached from the send button and from the field's own submit. Only an address that passes the
// check closes the dialog through finish(), so resetPassword() does not check it again; otherwise
// the field shows the error and the dialog stays open.
void ResetPasswordDialog::submit() {
  const QString address = field_->text().trimmed();
  if (isEmailAddress(address)) {
    finish(QVariant::fromValue(address));
    return;
  }
  field_->setError(signInTexts(l10n::stringsFor(this)).enterValidEmail());
}

// Must run before a page is opened by these names, as the log-in page does with /signup. Each call
// of a factory builds a new page, so nothing typed earlier is carried over.
void registerAuthScreens() {
  AppRoutes::registerScreen(QStringLiteral("/login"), [](const RouteSettings&) { return new LoginScreen; });
  AppRoutes::registerScreen(QStringLiteral("/signup"), [](const RouteSettings&) { return new SignupScreen; });
}
