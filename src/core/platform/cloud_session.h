#pragma once

#include "core/utils/json_value.h"

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <stdexcept>

// The key under which the cloud client keeps the signed-in account's identifier in the
// platform's secure storage, beside its refresh token, so that the next run signs in again.
// The app reads it at start to know whether a sign-in was kept on this device at all.
inline constexpr const char* kKeptAccountKey = "cloud_auth_account_id";

// The signed-in user of the cloud client.
struct CloudUser {
  QString uid;
  QString email{};
  bool emailVerified = false;
  QString displayName{};
  QString photoUrl{};
  QStringList providerIds{};  // one per linked sign-in method: "password", "google.com", "apple.com", ...
  bool operator==(const CloudUser&) const = default;
};

// A user's ID token with what the client decoded from it.
struct IdTokenResult {
  QString token;
  JsonValue claims;          // the token's payload (core/utils/json.h reads it)
  QString signInProvider;    // claims.firebase.sign_in_provider, e.g. "password"
  QDateTime expirationTime;  // UTC
  bool operator==(const IdTokenResult&) const = default;
};

// A failure of the cloud sign-in, with the client's code: "email-already-in-use",
// "invalid-credential", "user-not-found", "wrong-password", "user-disabled",
// "invalid-email", "missing-email", "weak-password", "too-many-requests",
// "network-request-failed", "requires-recent-login", "user-token-expired",
// "no-current-user", "operation-not-allowed", "internal-error" and so on.
class CloudAuthError : public std::runtime_error {
 public:
  CloudAuthError(QString code, const QString& message)
      : std::runtime_error((code + ": " + message).toStdString()), code_(std::move(code)) {}
  const QString& code() const { return code_; }

 private:
  QString code_;
};

// The three user streams of the cloud client. Sign-in state changes on sign-in and
// sign-out; the user on those and on profile changes; the ID token on those and on
// every new token.
enum class CloudUserEvent { authState, user, idToken };

// Who is signed in and that user's ID token. The runner's cloud client implements it
// and registers it in PluginRegistry; tests use FakeCloudSession. Runs on the UI thread.
class CloudSession {
 public:
  using UserListener = std::function<void(CloudUserEvent, const std::optional<CloudUser>&)>;

  virtual ~CloudSession() = default;
  virtual std::optional<CloudUser> currentUser() const = 0;
  // The current user's token; a fresh one when forced or when the held one is near
  // its expiry. Fails with CloudAuthError ("no-current-user", "user-token-expired",
  // "network-request-failed", ...).
  virtual QCoro::Task<IdTokenResult> idToken(bool forceRefresh = false) = 0;
  // Reads the user's profile again from the server (verified flag, name, providers).
  virtual QCoro::Task<void> reload() = 0;
  // The one listener of the user streams (the app's start bridges it to its own
  // streams); a later call replaces it, an empty function removes it.
  virtual void setUserListener(UserListener listener) = 0;
  // Signed in without a usable token: the server refused to refresh it (expired, revoked,
  // throttled). Nothing is sent for the user meanwhile (queued writes wait), and the app
  // asks the user to sign in again; the same user's sign-in ends it. The ID-token stream
  // emits when it begins.
  virtual bool needsSignIn() const { return false; }

  // Fails when the token cannot be refreshed.
  QCoro::Task<void> refreshIdToken() { co_await idToken(true); }
};

// Where an account e-mail's link leads: the continue address, and whether the app
// itself handles the link.
struct ActionCodeSettings {
  QString continueUrl;
  bool handleCodeInApp = false;
};

// The sign-in operations of the account screens. Every call fails with CloudAuthError;
// a successful sign-in makes the user current and emits the user streams.
class CloudAuth {
 public:
  virtual ~CloudAuth() = default;
  virtual QCoro::Task<CloudUser> signUp(QString email, QString password) = 0;
  virtual QCoro::Task<CloudUser> signInWithPassword(QString email, QString password) = 0;
  // A Google credential: Google's ID token and, when there is one, its access token.
  virtual QCoro::Task<CloudUser> signInWithGoogle(QString googleIdToken, QString googleAccessToken) = 0;
  virtual QCoro::Task<void> signOut() = 0;

  // The language of the e-mails the client sends itself ("en", "ar", ...).
  virtual void setLanguageCode(QString code) = 0;
  // No settings: the server's default link.
  virtual QCoro::Task<void> sendEmailVerification(std::optional<ActionCodeSettings> settings) = 0;
  virtual QCoro::Task<void> sendSignInLink(QString email, ActionCodeSettings settings) = 0;
  virtual QCoro::Task<void> sendPasswordReset(QString email, std::optional<ActionCodeSettings> settings) = 0;

  // Changes the current user's profile; an empty optional leaves the field, an empty
  // text clears it.
  virtual QCoro::Task<void> updateProfile(std::optional<QString> displayName, std::optional<QString> photoUrl) = 0;
  virtual QCoro::Task<void> updatePassword(QString newPassword) = 0;
  // Deletes the current user's account and signs out.
  virtual QCoro::Task<void> deleteAccount() = 0;
};
