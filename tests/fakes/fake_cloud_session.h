#pragma once

#include "core/platform/cloud_session.h"

#include <QDateTime>
#include <QStringList>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

// The cloud client's sign-in for tests: a user set by hand or made by the auth calls
// (accounts kept in memory), ID tokens with claims set by hand, and the user streams.
// `failWith` makes the next auth calls fail with that code.
class FakeCloudSession final : public CloudSession, public CloudAuth {
 public:
  // CloudSession
  std::optional<CloudUser> currentUser() const override { return user; }
  QCoro::Task<IdTokenResult> idToken(bool forceRefresh = false) override;
  QCoro::Task<void> reload() override;
  void setUserListener(UserListener listener) override { listener_ = std::move(listener); }

  // CloudAuth
  QCoro::Task<CloudUser> signUp(QString email, QString password) override;
  QCoro::Task<CloudUser> signInWithPassword(QString email, QString password) override;
  QCoro::Task<CloudUser> signInWithGoogle(QString googleIdToken, QString googleAccessToken) override;
  QCoro::Task<void> signOut() override;
  void setLanguageCode(QString code) override { languageCode = std::move(code); }
  QCoro::Task<void> sendEmailVerification(std::optional<ActionCodeSettings> settings) override;
  QCoro::Task<void> sendSignInLink(QString email, ActionCodeSettings settings) override;
  QCoro::Task<void> sendPasswordReset(QString email, std::optional<ActionCodeSettings> settings) override;
  QCoro::Task<void> updateProfile(std::optional<QString> displayName, std::optional<QString> photoUrl) override;
  QCoro::Task<void> updatePassword(QString newPassword) override;
  QCoro::Task<void> deleteAccount() override;

  // Registers the fake as the session and as the auth client.
  static std::shared_ptr<FakeCloudSession> install();

  // Sets the user and emits the three streams, as a sign-in or sign-out does.
  void signInAs(std::optional<CloudUser> u);

  std::optional<CloudUser> user;
  JsonValue claims;  // the claims of the next tokens (an empty object at first)
  QString signInProvider = "password";
  int refreshes = 0;                // forced token refreshes
  std::function<void()> onRefresh;  // e.g. grants a permission
  std::optional<QString> failWith;  // the next auth calls fail with this code
  // Token reads as the assistant's sign-in fallback meets them: `expiringTokens` shapes each
  // token as a signed one whose "exp" claim lies `tokenLifetime` past the clock's now, and
  // `readFailure` makes every token read fail with that text, as a lost connection does.
  bool expiringTokens = false;
  std::chrono::seconds tokenLifetime{3600};
  std::optional<QString> readFailure;
  QString languageCode;
  QStringList sentEmails;  // "verify a@x", "signIn a@x", "reset a@x"
  std::optional<ActionCodeSettings> lastSettings;

 private:
  void _emit(bool tokenOnly);
  void _maybeFail(const char* op);
  struct Account {
    QString password;
    CloudUser user;
  };
  std::map<QString, Account> accounts_;  // by e-mail in lower case
  UserListener listener_;
  int tokens_ = 0;
};
