#pragma once

#include "core/platform/cloud_session.h"
#include "core/platform/secure_storage.h"
#include "core/runtime/clock.h"
#include "core/runtime/shared_load.h"
#include "plugins/cloud/cloud_config.h"
#include "plugins/cloud/http_transport.h"

#include <QByteArray>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

// Sign-in over the Identity Toolkit and Secure Token REST APIs. The account id and
// the refresh token are kept in secure storage (nothing else, never in a plain file),
// so an account stays signed in across restarts. The ID token is refreshed before it
// expires (on the Clock) and whenever a call was refused with 401.
class AuthClient final : public CloudSession, public CloudAuth {
 public:
  AuthClient(CloudConfig config, HttpTransport& http, Clock& clock, Timers& timers, SecureStorage* secure);
  ~AuthClient() override;

  // Signs the kept account back in (refresh token → ID token → profile). Without a
  // connection the account stays signed in with what was kept, and the token is
  // fetched at the next call. A refused refresh token signs out.
  QCoro::Task<void> restore();

  // CloudSession
  std::optional<CloudUser> currentUser() const override { return user_; }
  QCoro::Task<IdTokenResult> idToken(bool forceRefresh = false) override;
  QCoro::Task<void> reload() override;
  void setUserListener(UserListener listener) override { listener_ = std::move(listener); }
  bool needsSignIn() const override { return needsSignIn_; }

  // CloudAuth
  QCoro::Task<CloudUser> signUp(QString email, QString password) override;
  QCoro::Task<CloudUser> signInWithPassword(QString email, QString password) override;
  QCoro::Task<CloudUser> signInWithGoogle(QString googleIdToken, QString googleAccessToken) override;
  QCoro::Task<void> signOut() override;
  void setLanguageCode(QString code) override { languageCode_ = std::move(code); }
  QCoro::Task<void> sendEmailVerification(std::optional<ActionCodeSettings> settings) override;
  QCoro::Task<void> sendSignInLink(QString email, ActionCodeSettings settings) override;
  QCoro::Task<void> sendPasswordReset(QString email, std::optional<ActionCodeSettings> settings) override;
  QCoro::Task<void> updateProfile(std::optional<QString> displayName, std::optional<QString> photoUrl) override;
  QCoro::Task<void> updatePassword(QString newPassword) override;
  QCoro::Task<void> deleteAccount() override;

  // The token held now, without refreshing; empty when none (the other clients use
  // it for their calls and ask for a refresh after a 401).
  QString heldToken() const { return idToken_; }
  // A change of the signed-in account (uid, or empty for none), before the streams.
  std::function<void(const QString& uid)> onAccountChanged;
  // The user who needed to sign in again did: calls may go out again.
  std::function<void()> onSignedInAgain;

  // The server's error, turned into the client's code ("EMAIL_EXISTS" →
  // "email-already-in-use", a dropped connection → "network-request-failed", ...).
  static CloudAuthError errorFrom(const HttpResponse& response);
  // The claims of an ID token (its middle part), or an empty object.
  static Json decodeClaims(const QString& token);

  static constexpr std::chrono::minutes kRefreshAhead{5};  // refresh this long before expiry
  static constexpr const char* kAccountKey = kKeptAccountKey;
  static constexpr const char* kRefreshKey = "cloud_auth_refresh_token";

 private:
  QCoro::Task<Json> _post(QUrl base, const char* method, Json body);
  QCoro::Task<void> _refresh();
  QCoro::Task<CloudUser> _signedIn(const Json& answer, const char* providerId);
  QCoro::Task<void> _lookup();
  QCoro::Task<void> _sendOob(Json body);
  void _setTokens(const QString& idToken, const QString& refreshToken, long long expiresInSeconds);
  void _scheduleRefresh();
  void _emit(bool tokenOnly);
  void _clear();
  QCoro::Task<void> _keep();

  CloudConfig config_;
  HttpTransport& http_;
  Clock& clock_;
  Timers& timers_;
  SecureStorage* secure_;
  std::optional<CloudUser> user_;
  QString idToken_, refreshToken_;
  QDateTime expiry_;
  TimerId refreshTimer_ = 0;
  QString languageCode_;
  bool needsSignIn_ = false;
  UserListener listener_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  // One refresh at a time; callers that come meanwhile share it.
  SharedLoad<bool> refresh_;
};
