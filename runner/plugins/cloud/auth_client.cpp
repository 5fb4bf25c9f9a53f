#include "plugins/cloud/auth_client.h"

#include "core/utils/json.h"

#include <QDebug>
#include <QUrlQuery>

namespace {

QString text(const Json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

long long wholeText(const Json& j, const char* key, long long fallback) {
  auto it = j.find(key);
  if (it == j.end()) return fallback;
  if (it->is_number_integer()) return it->get<long long>();
  if (it->is_string()) {
    bool ok = false;
    const long long v = QString::fromStdString(it->get<std::string>()).toLongLong(&ok);
    if (ok) return v;
  }
  return fallback;
}

struct ServerCode {
  const char* server;
  const char* client;
};
// The server's error messages and the client's codes for them.
constexpr ServerCode kCodes[] = {
    {"EMAIL_EXISTS", "email-already-in-use"},
    {"EMAIL_NOT_FOUND", "user-not-found"},
    {"USER_NOT_FOUND", "user-not-found"},
    {"INVALID_PASSWORD", "wrong-password"},
    {"INVALID_LOGIN_CREDENTIALS", "invalid-credential"},
    {"INVALID_IDP_RESPONSE", "invalid-credential"},
    {"INVALID_CREDENTIAL", "invalid-credential"},
    {"USER_DISABLED", "user-disabled"},
    {"INVALID_EMAIL", "invalid-email"},
    {"MISSING_EMAIL", "missing-email"},
    {"MISSING_PASSWORD", "missing-password"},
    {"WEAK_PASSWORD", "weak-password"},
    {"TOO_MANY_ATTEMPTS_TRY_LATER", "too-many-requests"},
    {"QUOTA_EXCEEDED", "quota-exceeded"},
    {"OPERATION_NOT_ALLOWED", "operation-not-allowed"},
    {"PASSWORD_LOGIN_DISABLED", "operation-not-allowed"},
    {"TOKEN_EXPIRED", "user-token-expired"},
    {"INVALID_ID_TOKEN", "invalid-user-token"},
    {"INVALID_REFRESH_TOKEN", "invalid-user-token"},
    {"INVALID_GRANT_TYPE", "invalid-user-token"},
    {"MISSING_REFRESH_TOKEN", "invalid-user-token"},
    {"CREDENTIAL_TOO_OLD_LOGIN_AGAIN", "requires-recent-login"},
    {"FEDERATED_USER_ID_ALREADY_LINKED", "credential-already-in-use"},
    {"EMAIL_CHANGE_NEEDS_VERIFICATION", "email-change-needs-verification"},
    {"INVALID_CONTINUE_URI", "invalid-continue-uri"},
    {"MISSING_CONTINUE_URI", "missing-continue-uri"},
    {"UNAUTHORIZED_DOMAIN", "unauthorized-continue-uri"},
    {"INVALID_OOB_CODE", "invalid-action-code"},
    {"EXPIRED_OOB_CODE", "expired-action-code"},
    {"INVALID_API_KEY", "invalid-api-key"},
    {"API_KEY_INVALID", "invalid-api-key"},
    {"ADMIN_ONLY_OPERATION", "admin-restricted-operation"},
};

// Not brace-initialised inside the coroutines: GCC 12 loses such temporaries.
CloudUser userOf(const QString& uid, const QString& email) {
  CloudUser u;
  u.uid = uid;
  u.email = email;
  return u;
}

// A server's answer (or a token's payload), through the depth-limited parser: anything
// malformed or too deeply nested reads as discarded.
Json answerJson(const QByteArray& body) {
  return json::parse(std::string_view(body.constData(), static_cast<size_t>(body.size())))
      .value_or(Json(Json::value_t::discarded));
}

QByteArray fromBase64Url(QString part) {
  while (part.size() % 4) part += u'=';
  auto r = QByteArray::fromBase64Encoding(part.toLatin1(),
                                          QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
  return r ? *r : QByteArray();
}

}  // namespace

CloudAuthError AuthClient::errorFrom(const HttpResponse& r) {
  if (!r.answered()) {
    if (r.failure == HttpResponse::Failure::tooLarge) return CloudAuthError("internal-error", r.error);
    return CloudAuthError("network-request-failed", r.error.isEmpty() ? QStringLiteral("no answer") : r.error);
  }
  QString message;
  const Json body = answerJson(r.body);
  if (body.is_object() && body.contains("error") && body["error"].is_object()) message = text(body["error"], "message");
  // "WEAK_PASSWORD : Password should be at least 6 characters"
  const QString head = message.section(u':', 0, 0).trimmed();
  for (const auto& c : kCodes)
    if (head == QLatin1String(c.server)) return CloudAuthError(QString::fromLatin1(c.client), message);
  if (r.status == 429) return CloudAuthError("too-many-requests", message);
  if (r.status >= 500 || r.status == 0)
    return CloudAuthError("network-request-failed", QStringLiteral("server error %1").arg(r.status));
  return CloudAuthError("internal-error", message.isEmpty() ? QStringLiteral("status %1").arg(r.status) : message);
}

Json AuthClient::decodeClaims(const QString& token) {
  const QStringList parts = token.split(u'.');
  if (parts.size() != 3) return Json::object();
  const QByteArray payload = fromBase64Url(parts[1]);
  Json j = answerJson(payload);
  return j.is_object() ? j : Json::object();
}

AuthClient::AuthClient(CloudConfig config, HttpTransport& http, Clock& clock, Timers& timers, SecureStorage* secure)
    : config_(std::move(config)), http_(http), clock_(clock), timers_(timers), secure_(secure) {}

AuthClient::~AuthClient() {
  *alive_ = false;
  if (refreshTimer_) timers_.cancel(refreshTimer_);
}

QCoro::Task<Json> AuthClient::_post(QUrl base, const char* method, Json body) {
  HttpRequest req;
  req.method = "POST";
  QUrl url = base;
  url.setPath(base.path() + QStringLiteral("/") + QString::fromLatin1(method));
  QUrlQuery q;
  q.addQueryItem(QStringLiteral("key"), config_.apiKey);
  url.setQuery(q);
  req.url = url;
  req.headers = {{"Content-Type", "application/json"}};
  if (!languageCode_.isEmpty()) req.headers.append({"X-Firebase-Locale", languageCode_.toUtf8()});
  req.body = QByteArray::fromStdString(body.dump());
  req.timeout = std::chrono::seconds(30);
  req.maxResponseBytes = 1 << 20;
  const HttpResponse r = co_await http_.send(std::move(req));
  if (!r.ok()) throw errorFrom(r);
  Json answer = answerJson(r.body);
  if (!answer.is_object()) throw CloudAuthError("internal-error", "the answer is not a JSON object the client reads");
  co_return answer;
}

void AuthClient::_setTokens(const QString& idToken, const QString& refreshToken, long long expiresIn) {
  idToken_ = idToken;
  if (!refreshToken.isEmpty()) refreshToken_ = refreshToken;
  expiry_ = clock_.now().addSecs(std::clamp<long long>(expiresIn, 0, 24 * 3600));
  _scheduleRefresh();
}

void AuthClient::_scheduleRefresh() {
  if (refreshTimer_) timers_.cancel(refreshTimer_);
  refreshTimer_ = 0;
  if (!user_ || !expiry_.isValid()) return;
  const auto until = std::chrono::milliseconds(clock_.now().msecsTo(expiry_)) - kRefreshAhead;
  std::weak_ptr<bool> alive = alive_;
  refreshTimer_ = timers_.singleShot(std::max(until, std::chrono::milliseconds(0)), [this, alive] {
    if (!alive.lock()) return;
    refreshTimer_ = 0;
    auto task = [](AuthClient* self, std::weak_ptr<bool> alive) -> QCoro::Task<void> {
      try {
        co_await self->idToken(true);
      } catch (const CloudAuthError& e) {
        if (alive.lock()) qDebug().noquote() << "Cloud sign-in: the token refresh before expiry failed:" << e.code();
      }
    }(this, alive);
    (void)task;
  });
}

void AuthClient::_emit(bool tokenOnly) {
  if (!listener_) return;
  if (!tokenOnly) {
    listener_(CloudUserEvent::authState, user_);
    listener_(CloudUserEvent::user, user_);
  }
  listener_(CloudUserEvent::idToken, user_);
}

void AuthClient::_clear() {
  needsSignIn_ = false;
  user_.reset();
  idToken_.clear();
  refreshToken_.clear();
  expiry_ = {};
  if (refreshTimer_) timers_.cancel(refreshTimer_);
  refreshTimer_ = 0;
}

QCoro::Task<void> AuthClient::_keep() {
  if (!secure_) co_return;
  try {
    if (user_ && !refreshToken_.isEmpty()) {
      co_await secure_->write(QString::fromLatin1(kAccountKey), user_->uid);
      co_await secure_->write(QString::fromLatin1(kRefreshKey), refreshToken_);
    } else {
      co_await secure_->remove(QString::fromLatin1(kAccountKey));
      co_await secure_->remove(QString::fromLatin1(kRefreshKey));
    }
  } catch (const std::exception& e) {
    qWarning().noquote() << "Cloud sign-in: the secure storage refused the account:" << e.what();
  }
}

QCoro::Task<void> AuthClient::restore() {
  if (!secure_) co_return;
  std::optional<QString> uid, refresh;
  try {
    uid = co_await secure_->read(QString::fromLatin1(kAccountKey));
    refresh = co_await secure_->read(QString::fromLatin1(kRefreshKey));
  } catch (const std::exception& e) {
    qWarning().noquote() << "Cloud sign-in: the secure storage could not be read:" << e.what();
    co_return;
  }
  if (!uid || !refresh || uid->isEmpty() || refresh->isEmpty()) co_return;
  user_ = userOf(*uid, {});
  refreshToken_ = *refresh;
  if (onAccountChanged) onAccountChanged(user_->uid);
  bool refused = false;
  try {
    co_await _refresh();
    co_await _lookup();
  } catch (const CloudAuthError& e) {
    if (e.code() == "network-request-failed") {
      qDebug().noquote() << "Cloud sign-in: offline at start; the account stays signed in";
    } else {
      qWarning().noquote() << "Cloud sign-in: the kept sign-in was refused:" << e.code();
      refused = true;
    }
  }
  if (refused) {
    _clear();
    co_await _keep();
    if (onAccountChanged) onAccountChanged({});
  }
  _emit(false);
}

QCoro::Task<void> AuthClient::_refresh() {
  if (refreshToken_.isEmpty()) throw CloudAuthError("user-token-expired", "no refresh token");
  const QString uidAtStart = user_ ? user_->uid : QString();
  Json body{{"grant_type", "refresh_token"}, {"refresh_token", refreshToken_.toStdString()}};
  HttpRequest req;
  req.method = "POST";
  QUrl url = config_.secureToken;
  url.setPath(url.path() + QStringLiteral("/token"));
  QUrlQuery q;
  q.addQueryItem(QStringLiteral("key"), config_.apiKey);
  url.setQuery(q);
  req.url = url;
  req.headers = {{"Content-Type", "application/json"}};
  req.body = QByteArray::fromStdString(body.dump());
  req.maxResponseBytes = 1 << 20;
  req.retryable = true;  // a refresh may be sent again
  const HttpResponse r = co_await http_.send(std::move(req));
  if (!r.ok()) throw errorFrom(r);
  const Json answer = answerJson(r.body);
  const QString token = answer.is_object() ? text(answer, "id_token") : QString();
  if (token.isEmpty()) throw CloudAuthError("internal-error", "no token in the answer");
  // Signed out or switched while the refresh was under way: its token is not this user's.
  if (!user_ || user_->uid != uidAtStart) throw CloudAuthError("user-token-expired", "the account changed");
  const QString sub = text(answer, "user_id");
  if (!sub.isEmpty() && sub != user_->uid) throw CloudAuthError("user-mismatch", "the token is of another account");
  _setTokens(token, text(answer, "refresh_token"), wholeText(answer, "expires_in", 3600));
  co_await _keep();
}

QCoro::Task<IdTokenResult> AuthClient::idToken(bool forceRefresh) {
  if (!user_) throw CloudAuthError("no-current-user", "nobody is signed in");
  if (needsSignIn_) throw CloudAuthError("user-token-expired", "the sign-in has expired: sign in again");
  const bool stale =
      idToken_.isEmpty() || !expiry_.isValid() || clock_.now().addSecs(kRefreshAhead.count() * 60) >= expiry_;
  if (forceRefresh || stale) {
    const QString uid = user_->uid;
    std::optional<CloudAuthError> refused;
    try {
      co_await refresh_.get([this]() -> QCoro::Task<bool> {
        co_await _refresh();
        co_return true;
      });
    } catch (const CloudAuthError& e) {
      refused = e;
    }
    refresh_.reset();
    if (refused) {
      // Refused by the server (not merely unreachable) for the user still signed in: that
      // user has no usable token until they sign in again, and nothing goes out for them.
      if (refused->code() != "network-request-failed" && user_ && user_->uid == uid && !needsSignIn_) {
        qWarning().noquote() << "Cloud sign-in: the token refresh was refused:" << refused->code()
                             << "- the user must sign in again";
        needsSignIn_ = true;
        idToken_.clear();
        if (refreshTimer_) timers_.cancel(refreshTimer_);
        refreshTimer_ = 0;
        _emit(true);
      }
      throw *refused;
    }
    _emit(true);
  }
  IdTokenResult r;
  r.token = idToken_;
  r.claims = decodeClaims(idToken_);
  if (r.claims.get().contains("firebase") && r.claims.get()["firebase"].is_object())
    r.signInProvider = text(r.claims.get()["firebase"], "sign_in_provider");
  r.expirationTime = expiry_;
  co_return r;
}

QCoro::Task<void> AuthClient::_lookup() {
  if (!user_) co_return;
  const QString uid = user_->uid;
  const Json request1 = Json{{"idToken", idToken_.toStdString()}};
  const Json answer = co_await _post(config_.identityToolkit, "accounts:lookup", request1);
  if (!user_ || user_->uid != uid) co_return;
  if (!answer.contains("users") || !answer["users"].is_array() || answer["users"].empty()) {
    throw CloudAuthError("user-not-found", "the account is gone");
  }
  const Json& u = answer["users"][0];
  if (!u.is_object() || text(u, "localId") != uid) throw CloudAuthError("user-mismatch", "another account answered");
  CloudUser next = userOf(uid, text(u, "email"));
  next.emailVerified = u.contains("emailVerified") && u["emailVerified"].is_boolean() && u["emailVerified"].get<bool>();
  next.displayName = text(u, "displayName");
  next.photoUrl = text(u, "photoUrl");
  if (u.contains("providerUserInfo") && u["providerUserInfo"].is_array())
    for (const auto& p : u["providerUserInfo"])
      if (p.is_object() && !text(p, "providerId").isEmpty()) next.providerIds << text(p, "providerId");
  if (u.contains("passwordHash") && !next.providerIds.contains(QStringLiteral("password")))
    next.providerIds << QStringLiteral("password");
  user_ = next;
}

QCoro::Task<CloudUser> AuthClient::_signedIn(const Json& answer, const char* providerId) {
  const QString provider = QString::fromLatin1(providerId);
  const QString uid = text(answer, "localId");
  const QString token = text(answer, "idToken");
  // A Google account whose address already has an account of another kind.
  if (answer.contains("needConfirmation") && answer["needConfirmation"].is_boolean() &&
      answer["needConfirmation"].get<bool>())
    throw CloudAuthError("account-exists-with-different-credential", "the address has an account of another kind");
  if (uid.isEmpty() || token.isEmpty()) throw CloudAuthError("internal-error", "the answer holds no account");
  const bool switched = !user_ || user_->uid != uid;
  const bool again = !switched && needsSignIn_;
  _clear();
  user_ = userOf(uid, text(answer, "email"));
  if (!provider.isEmpty()) user_->providerIds << provider;
  _setTokens(token, text(answer, "refreshToken"), wholeText(answer, "expiresIn", 3600));
  if (switched && onAccountChanged) onAccountChanged(uid);
  try {
    co_await _lookup();
  } catch (const CloudAuthError& e) {
    qDebug().noquote() << "Cloud sign-in: the profile could not be read:" << e.code();
  }
  co_await _keep();
  if (again && onSignedInAgain) onSignedInAgain();
  _emit(false);
  // A copy: GCC 12 moves from a co_returned member.
  CloudUser result = *user_;
  co_return result;
}

QCoro::Task<CloudUser> AuthClient::signUp(QString email, QString password) {
  const Json request2 =
      Json{{"email", email.trimmed().toStdString()}, {"password", password.toStdString()}, {"returnSecureToken", true}};
  const Json answer = co_await _post(config_.identityToolkit, "accounts:signUp", request2);
  co_return co_await _signedIn(answer, "password");
}

QCoro::Task<CloudUser> AuthClient::signInWithPassword(QString email, QString password) {
  const Json request3 =
      Json{{"email", email.trimmed().toStdString()}, {"password", password.toStdString()}, {"returnSecureToken", true}};
  const Json answer = co_await _post(config_.identityToolkit, "accounts:signInWithPassword", request3);
  co_return co_await _signedIn(answer, "password");
}

QCoro::Task<CloudUser> AuthClient::signInWithGoogle(QString googleIdToken, QString googleAccessToken) {
  QUrlQuery post;
  post.addQueryItem(QStringLiteral("id_token"), QString::fromLatin1(QUrl::toPercentEncoding(googleIdToken)));
  if (!googleAccessToken.isEmpty())
    post.addQueryItem(QStringLiteral("access_token"), QString::fromLatin1(QUrl::toPercentEncoding(googleAccessToken)));
  post.addQueryItem(QStringLiteral("providerId"), QStringLiteral("google.com"));
  const Json request4 = Json{{"postBody", post.toString(QUrl::FullyEncoded).toStdString()},
                             {"requestUri", "http://localhost"},
                             {"returnIdpCredential", true},
                             {"returnSecureToken", true}};
  const Json answer = co_await _post(config_.identityToolkit, "accounts:signInWithIdp", request4);
  co_return co_await _signedIn(answer, "google.com");
}

QCoro::Task<void> AuthClient::signOut() {
  const bool had = user_.has_value();
  _clear();
  co_await _keep();
  if (had && onAccountChanged) onAccountChanged({});
  _emit(false);
}

QCoro::Task<void> AuthClient::reload() {
  if (!user_) throw CloudAuthError("no-current-user", "nobody is signed in");
  co_await idToken(false);
  co_await _lookup();
  if (listener_) listener_(CloudUserEvent::user, user_);
}

QCoro::Task<void> AuthClient::_sendOob(Json body) {
  co_await _post(config_.identityToolkit, "accounts:sendOobCode", std::move(body));
}

namespace {
void addSettings(Json& body, const std::optional<ActionCodeSettings>& s) {
  if (!s) return;
  body["continueUrl"] = s->continueUrl.toStdString();
  body["canHandleCodeInApp"] = s->handleCodeInApp;
}
}  // namespace

QCoro::Task<void> AuthClient::sendEmailVerification(std::optional<ActionCodeSettings> settings) {
  const IdTokenResult t = co_await idToken(false);
  Json body{{"requestType", "VERIFY_EMAIL"}, {"idToken", t.token.toStdString()}};
  addSettings(body, settings);
  co_await _sendOob(std::move(body));
}

QCoro::Task<void> AuthClient::sendSignInLink(QString email, ActionCodeSettings settings) {
  Json body{{"requestType", "EMAIL_SIGNIN"}, {"email", email.trimmed().toStdString()}};
  addSettings(body, settings);
  co_await _sendOob(std::move(body));
}

QCoro::Task<void> AuthClient::sendPasswordReset(QString email, std::optional<ActionCodeSettings> settings) {
  Json body{{"requestType", "PASSWORD_RESET"}, {"email", email.trimmed().toStdString()}};
  addSettings(body, settings);
  co_await _sendOob(std::move(body));
}

QCoro::Task<void> AuthClient::updateProfile(std::optional<QString> displayName, std::optional<QString> photoUrl) {
  const IdTokenResult t = co_await idToken(false);
  Json body{{"idToken", t.token.toStdString()}, {"returnSecureToken", true}};
  Json remove(Json::value_t::array);
  if (displayName) {
    if (displayName->isEmpty()) remove.push_back("DISPLAY_NAME");
    else body["displayName"] = displayName->toStdString();
  }
  if (photoUrl) {
    if (photoUrl->isEmpty()) remove.push_back("PHOTO_URL");
    else body["photoUrl"] = photoUrl->toStdString();
  }
  if (!remove.empty()) body["deleteAttribute"] = remove;
  const Json answer = co_await _post(config_.identityToolkit, "accounts:update", std::move(body));
  if (!user_) co_return;
  if (displayName) user_->displayName = *displayName;
  if (photoUrl) user_->photoUrl = *photoUrl;
  if (!text(answer, "idToken").isEmpty())
    _setTokens(text(answer, "idToken"), text(answer, "refreshToken"), wholeText(answer, "expiresIn", 3600));
  co_await _keep();
  if (listener_) listener_(CloudUserEvent::user, user_);
}

QCoro::Task<void> AuthClient::updatePassword(QString newPassword) {
  const IdTokenResult t = co_await idToken(false);
  const Json request5 =
      Json{{"idToken", t.token.toStdString()}, {"password", newPassword.toStdString()}, {"returnSecureToken", true}};
  const Json answer = co_await _post(config_.identityToolkit, "accounts:update", request5);
  if (user_ && !text(answer, "idToken").isEmpty()) {
    _setTokens(text(answer, "idToken"), text(answer, "refreshToken"), wholeText(answer, "expiresIn", 3600));
    co_await _keep();
    _emit(true);
  }
}

QCoro::Task<void> AuthClient::deleteAccount() {
  const IdTokenResult t = co_await idToken(false);
  const Json request6 = Json{{"idToken", t.token.toStdString()}};
  co_await _post(config_.identityToolkit, "accounts:delete", request6);
  co_await signOut();
}
