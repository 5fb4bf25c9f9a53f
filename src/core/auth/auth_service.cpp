/*
 * Turns sign-up, sign-in, sign-out and confirmation requests into calls on the cloud session, the
 * sign-in client and two cloud functions. Methods fetch their client through cloudSession() or
 * cloudAuth(), put most network waits under timed(), and let failures travel as CloudAuthError,
 * whose code the message functions at the end turn into text. Account e-mails try
 * sendAccountEmail() first and fall back to the sign-in client when it answers false. A sent
 * confirmation e-mail leaves its time and address in Preferences, where
 * lastConfirmationEmailSentAt() reads them.
 */
#include "core/auth/auth_service.h"

#include "core/cloud/cloud_start.h"
#include "core/utils/json.h"

#include "core/auth/google_desktop_sign_in.h"
#include "core/auth/last_owner.h"
#include "core/auth/token_claims.h"
#include "core/config/app_http.h"
#include "core/config/app_settings.h"
#include "core/config/firebase_endpoints.h"
#include "core/platform/plugin_registry.h"
#include "core/platform/preferences.h"
#include "core/runtime/time_limit.h"
#include "core/cloud/firebase_ready.h"
#include "core/utils/error_text.h"
#include "l10n/account_help_texts.h"
#include "l10n/cloud_client_texts.h"
#include "l10n/sign_in_texts.h"

#include <QDebug>

namespace {

// Uses the code of a lost connection, so a time-out in timed() reaches the same message branch as
// one.
std::exception_ptr networkTimeout() {
  return std::make_exception_ptr(
      CloudAuthError(QStringLiteral("network-request-failed"), QStringLiteral("no answer within 20 seconds")));
}

// Turns an absent client into a CloudAuthError, so callers meet a sign-in failure instead of a
// null pointer. "internal-error" has no text of its own and ends in the general one.
CloudSession& needSession(CloudSession* s) {
  if (!s) throw CloudAuthError(QStringLiteral("internal-error"), QStringLiteral("the cloud client is not available"));
  return *s;
}
CloudAuth& needAuth(CloudAuth* a) {
  if (!a) throw CloudAuthError(QStringLiteral("internal-error"), QStringLiteral("the cloud client is not available"));
  return *a;
}

// The address is left out when none is given: "verify" and "signIn" requests carry an ID token in
// their headers instead, while a "reset" request has no token and must name the address.
QByteArray accountEmailBody(const QString& kind, const QString& lang, const std::optional<QString>& email) {
  Json body = Json::object();
  body["kind"] = kind.toStdString();
  body["lang"] = lang.toStdString();
  if (email) body["email"] = email->toStdString();
  return QByteArray::fromStdString(body.dump());
}

bool isContinueError(const QString& code) {
  return code == QStringLiteral("unauthorized-continue-uri") || code == QStringLiteral("invalid-continue-uri") ||
         code == QStringLiteral("missing-continue-uri");
}

// A null pointer or an exception of another type gives an empty code, which matches no case in the
// message functions and so ends in their last, general text.
QString codeOf(std::exception_ptr error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const CloudAuthError& e) {
    return e.code();
  } catch (...) {
  }
  return {};
}

}  // namespace

AuthService::AuthService() : AuthService(Registered{}) {}

AuthService::AuthService(CloudSession* session, CloudAuth* auth, Timers& timers)
    : session_(session), auth_(auth), timers_(timers) {}

AuthService::AuthService(Registered)
    : AuthService(PluginRegistry::instance().get<CloudSession>(), PluginRegistry::instance().get<CloudAuth>()) {
  // Set in the body because a delegating constructor cannot initialise members as well. Clients
  // passed in explicitly leave it false.
  registered_ = true;
}

// With the registered clients, each use checks that the client this service started with is
// still the registered one: a send that outlives it (the app closing, a test's client torn
// down) finds none and stops, rather than using a freed client or going on with another.
CloudSession* AuthService::cloudSession() const {
  // Clients passed to the constructor are returned unchecked, so their owner must keep them alive
  // as long as this service is used. With registered clients, a service built before registration
  // holds null and keeps answering none afterwards.
  if (!registered_) return session_;
  return PluginRegistry::instance().get<CloudSession>() == session_ ? session_ : nullptr;
}

CloudAuth* AuthService::cloudAuth() const {
  if (!registered_) return auth_;
  return PluginRegistry::instance().get<CloudAuth>() == auth_ ? auth_ : nullptr;
}

template <typename T>
QCoro::Task<T> AuthService::timed(QCoro::Task<T> task) {
  // The task is moved in and the limit applies to this one wait: a method with two timed calls,
  // such as a sign-up that turns into a sign-in, can take up to twice kTimeLimit.
  auto limited = withTimeLimit(std::move(task), kTimeLimit, &networkTimeout, timers_);
  if constexpr (std::is_void_v<T>) {
    co_await limited;
  } else {
    T value = co_await limited;
    co_return value;
  }
}

// The template's body is visible only in this source file, so each result type needs an
// instantiation here; a call from another source file with a new T would not link.
template QCoro::Task<void> AuthService::timed(QCoro::Task<void>);
template QCoro::Task<CloudUser> AuthService::timed(QCoro::Task<CloudUser>);
template QCoro::Task<IdTokenResult> AuthService::timed(QCoro::Task<IdTokenResult>);

QString AuthService::continueUrl() {
  QString url = AppSettings::current().webAddress.toString(QUrl::RemoveQuery | QUrl::RemoveFragment);
  // An address with the path "/app?x=1" gives "/app/". An empty address stays empty rather than
  // becoming a lone "/".
  if (!url.isEmpty() && !url.endsWith(u'/')) url += u'/';
  return url;
}

// ---- account ----

QCoro::Task<CloudUser> AuthService::signUpWithEmail(QString email, QString password) {
  CloudAuth& auth = needAuth(cloudAuth());
  std::exception_ptr first;
  try {
    auto create = timed(auth.signUp(email, password));
    CloudUser user = co_await create;
    co_return user;
  } catch (const CloudAuthError& e) {
    if (e.code() != QStringLiteral("email-already-in-use")) throw;
    // co_await is not allowed inside a catch handler, so the error is kept here and the sign-in is
    // tried after the block.
    first = std::current_exception();
  }
  // The address has an account: the same password signs in and counts as done.
  bool signInRefused = false;
  std::optional<CloudUser> signedIn;
  try {
    auto signIn = timed(auth.signInWithPassword(email, password));
    signedIn = co_await signIn;
  } catch (const CloudAuthError&) {
    signInRefused = true;
  }
  // The caller asked for a sign-up, so it gets that call's error, not the one of the sign-in. Any
  // CloudAuthError of the second call leads here; other exceptions pass through unchanged.
  if (signInRefused) std::rethrow_exception(first);
  co_return *signedIn;
}

QCoro::Task<CloudUser> AuthService::signInWithEmail(QString email, QString password) {
  auto signIn = timed(needAuth(cloudAuth()).signInWithPassword(email, password));
  CloudUser user = co_await signIn;
  co_return user;
}

QCoro::Task<std::optional<CloudUser>> AuthService::signInWithGoogle() {
  CloudAuth& auth = needAuth(cloudAuth());
  auto flow = GoogleDesktopSignIn::run(timers_);
  const std::optional<GoogleDesktopTokens> tokens = co_await flow;
  if (!tokens) co_return std::nullopt;
  // Google's access token is optional and is passed as an empty string when absent; the ID token
  // is always handed on.
  auto signIn = auth.signInWithGoogle(tokens->idToken, tokens->accessToken.value_or(QString()));
  CloudUser user = co_await signIn;
  co_return user;
}

QCoro::Task<void> AuthService::signOut() {
  // Runs before the first wait, so the last owner is already forgotten if the client is slow to
  // come up or the sign-out below fails.
  LastOwner::forget();
  co_await FirebaseReady::future();
  // There is no platform Google sign-in to sign out of on the desktop: the browser flow
  // keeps nothing.
  co_await needAuth(cloudAuth()).signOut();
}

// ---- confirmation and e-mails ----

bool AuthService::hasConfirmedEmail(const IdTokenResult& token) {
  // The claim "emailConfirmed" counts for every provider. The standard "email_verified" counts
  // only when this token came from a password sign-in: a token from another provider with
  // "email_verified" true and no "emailConfirmed" gives false.
  const Json claims = tokenClaims(token);
  if (claimIsTrue(claims, "emailConfirmed")) return true;
  if (tokenSignInProvider(token) == QStringLiteral("password")) return claimIsTrue(claims, "email_verified");
  return false;
}

QCoro::Task<bool> AuthService::sendAccountEmail(QString kind, QString lang, std::optional<QString> email,
                                                std::optional<QString> idToken) {
  // With an ID token the request speaks for that account; without one, as for a password reset
  // while signed out, it carries the app-check headers only.
  const FirebaseEndpoints::Headers headers =
      idToken ? FirebaseEndpoints::authenticatedHeaders(*idToken) : FirebaseEndpoints::appCheckHeaders();
  int status = 0;
  try {
    auto call = AppHttp::postFunction(QStringLiteral("sendAccountEmail"), headers, accountEmailBody(kind, lang, email),
                                      kTimeLimit, 64 * 1024, timers_);
    const AppHttpAnswer answer = co_await call;
    status = answer.status;
  } catch (...) {
    qWarning().noquote() << QStringLiteral("sendAccountEmail(%1) failed: %2").arg(kind, currentErrorText());
    co_return false;
  }
  if (status == 200) co_return true;
  // Thrown outside the try block, whose catch-all would otherwise turn it into false. As an
  // exception it also keeps the callers from going on to the sign-in client's own e-mail; a status
  // such as 500 returns false and does lead there.
  if (status == 429)
    throw CloudAuthError(QStringLiteral("too-many-requests"), QStringLiteral("the account e-mail was refused for now"));
  qWarning().noquote() << QStringLiteral("sendAccountEmail(%1) returned %2").arg(kind).arg(status);
  co_return false;
}

QCoro::Task<void> AuthService::withContinueUrl(ContinueOperation operation) {
  ActionCodeSettings settings;
  settings.continueUrl = continueUrl();
  settings.handleCodeInApp = false;
  bool retry = false;
  try {
    auto first = operation(settings);
    co_await first;
  } catch (const CloudAuthError& e) {
    if (!isContinueError(e.code())) throw;
    // Only noted here, since the second run needs co_await, which a handler does not allow.
    retry = true;
  }
  if (!retry) co_return;
  // This run has no handler around it, so its failure goes to the caller and there is no third
  // attempt.
  auto again = operation(std::nullopt);
  co_await again;
}

void AuthService::_rememberSent(const std::optional<QString>& email) {
  if (!email) return;
  auto& prefs = Preferences::instance();
  // There is one slot for time and address together: a send to a second address replaces the first
  // one's record.
  prefs.setInt(kSentAtKey, QDateTime::currentMSecsSinceEpoch());
  prefs.setString(kSentToKey, email->toLower());
}

std::optional<QDateTime> AuthService::lastConfirmationEmailSentAt(const QString& email) {
  const auto& prefs = Preferences::instance();
  const auto at = prefs.getInt(kSentAtKey);
  if (!at) return std::nullopt;
  const auto to = prefs.getString(kSentToKey);
  if (to && *to != email.toLower()) return std::nullopt;
  return QDateTime::fromMSecsSinceEpoch(*at).toLocalTime();
}

QCoro::Task<void> AuthService::sendVerificationEmail(QString lang) {
  CloudSession& session = needSession(cloudSession());
  const std::optional<CloudUser> user = session.currentUser();
  // With nobody signed in there is nothing to confirm: the call ends without an error and no time
  // is recorded.
  if (!user) co_return;
  auto read = timed(session.idToken(false));
  const IdTokenResult token = co_await read;
  auto ask = sendAccountEmail(QStringLiteral("verify"), lang, std::nullopt, token.token);
  const bool sent = co_await ask;
  if (!sent) {
    CloudAuth& auth = needAuth(cloudAuth());
    auth.setLanguageCode(lang);
    // The lambda is itself a coroutine and reads its captures through the closure, so the closure
    // must outlive the send. It does: op stays in this frame, and withContinueUrl() holds its own
    // copy, until the await ends.
    ContinueOperation op = [this, &auth](std::optional<ActionCodeSettings> s) -> QCoro::Task<void> {
      auto send = timed(auth.sendEmailVerification(std::move(s)));
      co_await send;
    };
    auto own = withContinueUrl(op);
    co_await own;
  }
  // Reached after either route has succeeded; a failed send throws past it, so no time is kept for
  // an e-mail that did not go out.
  _rememberSent(user->email);
}

QCoro::Task<void> AuthService::sendConfirmationLink(QString email, QString lang) {
  bool sent = false;
  // The cloud function is asked only when a user is signed in, because the request needs that
  // user's token. Otherwise `sent` stays false and the sign-in client sends the link.
  if (cloudSession()) {
    if (const std::optional<CloudUser> user = cloudSession()->currentUser()) {
      auto read = timed(cloudSession()->idToken(false));
      const IdTokenResult token = co_await read;
      auto ask = sendAccountEmail(QStringLiteral("signIn"), lang, std::nullopt, token.token);
      sent = co_await ask;
    }
  }
  if (!sent) {
    CloudAuth& auth = needAuth(cloudAuth());
    auth.setLanguageCode(lang);
    ActionCodeSettings settings;
    settings.continueUrl = continueUrl();
    settings.handleCodeInApp = true;
    auto send = timed(auth.sendSignInLink(email, settings));
    co_await send;
  }
  // Kept as given, unlike the lower-case copy that _rememberSent() stores for comparison. Both are
  // written only once a send has succeeded.
  Preferences::instance().setString(kAddressKey, email);
  _rememberSent(email);
}

QCoro::Task<void> AuthService::sendPasswordResetEmail(QString email, QString lang) {
  auto ask = sendAccountEmail(QStringLiteral("reset"), lang, email, std::nullopt);
  const bool sent = co_await ask;
  if (sent) co_return;
  CloudAuth& auth = needAuth(cloudAuth());
  auth.setLanguageCode(lang);
  ContinueOperation op = [this, &auth, email](std::optional<ActionCodeSettings> s) -> QCoro::Task<void> {
    auto send = timed(auth.sendPasswordReset(email, std::move(s)));
    co_await send;
  };
  // Covers both runs of withContinueUrl(), so an unknown address is silent whether the first or
  // the second one reports it.
  try {
    auto own = withContinueUrl(op);
    co_await own;
  } catch (const CloudAuthError& e) {
    // Whether an account exists stays unknown to the caller.
    if (e.code() != QStringLiteral("user-not-found")) throw;
  }
}

QCoro::Task<bool> AuthService::refreshEmailConfirmation() {
  if (!cloudSession() || !cloudSession()->currentUser()) co_return false;
  auto reload = timed(cloudSession()->reload());
  co_await reload;
  // Read again because reload() may have changed the user or ended the session, and looked up
  // again because the registered client may have gone during the wait.
  const std::optional<CloudUser> user = needSession(cloudSession()).currentUser();
  if (!user) co_return false;
  // Checked first, so an account with both Apple and a password takes this way, whatever its
  // emailVerified says.
  if (usesApple(*user)) {
    auto confirm = confirmEmailOwnership();
    const bool confirmed = co_await confirm;
    co_return confirmed;
  }
  if (usesPassword(*user) && user->emailVerified) {
    // The token is fetched anew, since one issued before the address was verified still carries
    // the old claims.
    auto fresh = timed(needSession(cloudSession()).idToken(true));
    const IdTokenResult token = co_await fresh;
    // A linked password is not enough for hasConfirmedEmail(): if the token came from another
    // provider and lacks "emailConfirmed", the server is asked next.
    if (hasConfirmedEmail(token)) co_return true;
    auto confirm = confirmEmailOwnership();
    const bool confirmed = co_await confirm;
    co_return confirmed;
  }
  co_return false;
}

QCoro::Task<bool> AuthService::confirmEmailOwnership() {
  if (!cloudSession() || !cloudSession()->currentUser()) co_return false;
  auto read = timed(cloudSession()->idToken(false));
  const IdTokenResult token = co_await read;
  // Without a token the request could not be tied to an account, so the answer is no before
  // anything is sent.
  if (token.token.isEmpty()) co_return false;
  auto call = AppHttp::postFunction(QStringLiteral("confirmEmailOwnership"),
                                    FirebaseEndpoints::authenticatedHeaders(token.token), QByteArrayLiteral("{}"),
                                    kTimeLimit, 64 * 1024, timers_);
  const AppHttpAnswer answer = co_await call;
  if (answer.status != 200) {
    qWarning().noquote() << QStringLiteral("confirmEmailOwnership returned %1").arg(answer.status);
    co_return false;
  }
  // Text that does not parse, a body that is not an object, or "confirmed" missing or not true all
  // count as not confirmed, even with status 200.
  const auto body = json::parse(std::string_view(answer.body.constData(), answer.body.size()));
  if (!body || !body->is_object() || !claimIsTrue(*body, "confirmed")) co_return false;
  // The new claim reaches the ID-token stream with a fresh token.
  auto fresh = timed(needSession(cloudSession()).idToken(true));
  co_await fresh;
  co_return true;
}

bool AuthService::usesApple(const CloudUser& user) { return user.providerIds.contains(QStringLiteral("apple.com")); }
bool AuthService::usesPassword(const CloudUser& user) { return user.providerIds.contains(QStringLiteral("password")); }

// ---- messages ----

QString authErrorMessageForCode(const AppLocalizations& m, const QString& code) {
  if (code == QStringLiteral("network-request-failed")) {
    // The local backend starts beside the app and answers only after half a minute.
    if (CloudStart::backend().kind == CloudBackend::Kind::local) return cloudClientTexts(m).localBackendNotAnswering();
    return signInTexts(m).authNetworkError();
  }
  if (code == QStringLiteral("too-many-requests")) return accountHelpTexts(m).tooManyAttempts();
  // One text for a wrong password and for an unknown address, so the message does not tell whether
  // an account exists.
  if (code == QStringLiteral("invalid-credential") || code == QStringLiteral("invalid-login-credentials") ||
      code == QStringLiteral("wrong-password") || code == QStringLiteral("user-not-found"))
    return signInTexts(m).wrongEmailOrPassword();
  if (code == QStringLiteral("user-disabled")) return signInTexts(m).accountDisabled();
  if (code == QStringLiteral("invalid-email") || code == QStringLiteral("missing-email"))
    return signInTexts(m).enterValidEmail();
  if (code == QStringLiteral("weak-password")) return signInTexts(m).weakPassword();
  return signInTexts(m).authSomethingWrong();
}

QString authErrorMessage(const AppLocalizations& messages, std::exception_ptr error) {
  return authErrorMessageForCode(messages, codeOf(error));
}

QString googleSignInErrorMessageForCode(const QString& code) {
  if (code == QStringLiteral("network-request-failed"))
    return QStringLiteral("No connection to Google. Check your internet and try again.");
  if (code == QStringLiteral("account-exists-with-different-credential"))
    return QStringLiteral(
        "This email already has a Kestrove account. Log in with your email and password, then you can use Google next "
        "time.");
  if (code == QStringLiteral("user-disabled"))
    return QStringLiteral("This account has been disabled. Use Contact us for help.");
  if (code == QStringLiteral("unauthorized-domain")) {
    // Only the host is shown, without scheme or path; when no web address is set, general wording
    // takes its place.
    const QString site = AppSettings::current().webAddress.host();
    return QStringLiteral("Google sign-in only works on %1. Open the app there and try again.")
        .arg(site.isEmpty() ? QStringLiteral("the Kestrove web app") : site);
  }
  if (code == QStringLiteral("too-many-requests"))
    return QStringLiteral("Too many attempts. Wait a minute and try again.");
  return QStringLiteral("Google sign-in did not finish. Try again, or log in with your email and password.");
}

QString googleSignInErrorMessage(std::exception_ptr error) { return googleSignInErrorMessageForCode(codeOf(error)); }
