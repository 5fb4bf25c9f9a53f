/*
 * Plays the cloud sign-in from memory: accounts sit in a map keyed by trimmed, lower-case address,
 * and one current user stands for whoever is signed in. Calls that can be made to fail check for
 * that before they change anything, then test their own conditions. Changes of the signed-in user
 * go through one place, which stores the user and then tells the listener. Mails are not sent but
 * written to a list the test can read.
 */
#include "fakes/fake_cloud_session.h"

#include "core/platform/plugin_registry.h"
#include "core/runtime/clock.h"

#include <stdexcept>

// The code stays set after the throw, so later calls fail too until the test clears it.
void FakeCloudSession::_maybeFail(const char* op) {
  if (failWith) throw CloudAuthError(*failWith, QString::fromLatin1(op) + " failed");
}

// A sign-in or sign-out reports auth state, user and ID token in that order; a token refresh
// reports only the last.
void FakeCloudSession::_emit(bool tokenOnly) {
  if (!listener_) return;
  if (!tokenOnly) {
    listener_(CloudUserEvent::authState, user);
    listener_(CloudUserEvent::user, user);
  }
  listener_(CloudUserEvent::idToken, user);
}

void FakeCloudSession::signInAs(std::optional<CloudUser> u) {
  // Stored before the events go out, so a listener that asks for the current user already sees the
  // new one.
  user = std::move(u);
  _emit(false);
}

QCoro::Task<IdTokenResult> FakeCloudSession::idToken(bool forceRefresh) {
  if (!user) throw CloudAuthError("no-current-user", "nobody is signed in");
  if (readFailure) throw std::runtime_error(readFailure->toStdString());
  if (forceRefresh) {
    ++refreshes;
    // Runs before the claims are copied below, so claims changed here are already in the token
    // this refresh returns.
    if (onRefresh) onRefresh();
    _maybeFail("token refresh");
  }
  IdTokenResult r;
  // The counter makes each token differ even for the same user: for uid "ann" the first is
  // fake-token-ann-1, the next fake-token-ann-2.
  r.token = QStringLiteral("fake-token-%1-%2").arg(user->uid).arg(++tokens_);
  r.claims = claims;
  r.signInProvider = signInProvider;
  r.expirationTime = QDateTime::currentDateTimeUtc().addSecs(3600);
  // This expiry follows the app's clock, so a test with a fake clock can let a token run out; the
  // plain token above uses real time. With the clock at 14:05:09 and a lifetime of 3600 seconds,
  // "exp" is 15:05:09. The counter was already raised above and is only read here.
  if (expiringTokens) {
    const QDateTime expires = Clock::instance().now().addSecs(tokenLifetime.count());
    const QByteArray claimsPart = QByteArray(R"({"user_id":")") + user->uid.toUtf8() + R"(","exp":)" +
                                  QByteArray::number(expires.toSecsSinceEpoch()) + '}';
    r.token = QStringLiteral("eyJhbGciOiJSUzI1NiJ9.%1.sig-%2")
                  .arg(QString::fromLatin1(
                      claimsPart.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)))
                  .arg(tokens_);
    r.expirationTime = expires.toUTC();
  }
  if (forceRefresh) _emit(true);
  co_return r;
}

QCoro::Task<void> FakeCloudSession::reload() {
  _maybeFail("reload");
  if (!user) throw CloudAuthError("no-current-user", "nobody is signed in");
  co_return;
}

QCoro::Task<CloudUser> FakeCloudSession::signUp(QString email, QString password) {
  _maybeFail("sign-up");
  const QString key = email.trimmed().toLower();
  if (!key.contains(u'@')) throw CloudAuthError("invalid-email", "bad address");
  if (password.size() < 6) throw CloudAuthError("weak-password", "too short");
  if (accounts_.count(key)) throw CloudAuthError("email-already-in-use", "taken");
  CloudUser u{QStringLiteral("uid-%1").arg(accounts_.size() + 1), key};
  u.providerIds = {QStringLiteral("password")};
  accounts_[key] = {password, u};
  signInAs(u);
  co_return u;
}

QCoro::Task<CloudUser> FakeCloudSession::signInWithPassword(QString email, QString password) {
  _maybeFail("sign-in");
  auto it = accounts_.find(email.trimmed().toLower());
  // An unknown address and a wrong password give the same code, so a caller cannot tell them
  // apart.
  if (it == accounts_.end() || it->second.password != password)
    throw CloudAuthError("invalid-credential", "wrong e-mail or password");
  signInAs(it->second.user);
  CloudUser u = it->second.user;  // a copy: GCC 12 moves from a co_returned member
  co_return u;
}

// The uid comes from the first eight characters of the token, so "abcdefghij" gives
// google-abcdefgh, and the same token signs in the same uid again. No entry is made in the account
// map.
QCoro::Task<CloudUser> FakeCloudSession::signInWithGoogle(QString googleIdToken, QString) {
  _maybeFail("google sign-in");
  if (googleIdToken.isEmpty()) throw CloudAuthError("invalid-credential", "no Google token");
  CloudUser u{QStringLiteral("google-") + googleIdToken.left(8), QString()};
  u.providerIds = {QStringLiteral("google.com")};
  signInAs(u);
  co_return u;
}

// Does not look at the forced failure, so signing out works even while other calls are set to
// fail.
QCoro::Task<void> FakeCloudSession::signOut() {
  signInAs(std::nullopt);
  co_return;
}

QCoro::Task<void> FakeCloudSession::sendEmailVerification(std::optional<ActionCodeSettings> settings) {
  _maybeFail("verification e-mail");
  if (!user) throw CloudAuthError("no-current-user", "nobody is signed in");
  lastSettings = settings;
  sentEmails << "verify " + user->email;
  co_return;
}

// Needs neither a signed-in user nor a known address, unlike the verification mail and the
// password reset.
QCoro::Task<void> FakeCloudSession::sendSignInLink(QString email, ActionCodeSettings settings) {
  _maybeFail("sign-in link");
  lastSettings = settings;
  sentEmails << "signIn " + email;
  co_return;
}

QCoro::Task<void> FakeCloudSession::sendPasswordReset(QString email, std::optional<ActionCodeSettings> settings) {
  _maybeFail("password reset");
  if (!accounts_.count(email.trimmed().toLower())) throw CloudAuthError("user-not-found", "no account");
  lastSettings = settings;
  sentEmails << "reset " + email;
  co_return;
}

QCoro::Task<void> FakeCloudSession::updateProfile(std::optional<QString> displayName, std::optional<QString> photoUrl) {
  _maybeFail("profile update");
  if (!user) throw CloudAuthError("no-current-user", "nobody is signed in");
  // An absent value leaves that field as it is. Only the user event follows, since neither the
  // sign-in nor the token changed.
  if (displayName) user->displayName = *displayName;
  if (photoUrl) user->photoUrl = *photoUrl;
  if (listener_) listener_(CloudUserEvent::user, user);
  co_return;
}

QCoro::Task<void> FakeCloudSession::updatePassword(QString newPassword) {
  _maybeFail("password update");
  if (!user) throw CloudAuthError("no-current-user", "nobody is signed in");
  if (newPassword.size() < 6) throw CloudAuthError("weak-password", "too short");
  // The account is found by uid; a user without one, such as a Google sign-in, changes nothing and
  // the call still succeeds.
  for (auto& [k, a] : accounts_)
    if (a.user.uid == user->uid) a.password = newPassword;
  co_return;
}

QCoro::Task<void> FakeCloudSession::deleteAccount() {
  _maybeFail("account deletion");
  if (!user) throw CloudAuthError("no-current-user", "nobody is signed in");
  // The uid is read from the current user throughout the loop, so signing out has to come after
  // it.
  for (auto it = accounts_.begin(); it != accounts_.end();)
    it = it->second.user.uid == user->uid ? accounts_.erase(it) : std::next(it);
  signInAs(std::nullopt);
  co_return;
}

std::shared_ptr<FakeCloudSession> FakeCloudSession::install() {
  auto session = std::make_shared<FakeCloudSession>();
  PluginRegistry::instance().add<CloudSession>("auth", session);
  // Shares ownership with the first registration, so both interfaces lead to the same object and
  // state.
  PluginRegistry::instance().add<CloudAuth>("auth", std::shared_ptr<CloudAuth>(session, session.get()));
  return session;
}
