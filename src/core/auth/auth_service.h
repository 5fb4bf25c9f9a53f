#pragma once

#include "core/platform/cloud_session.h"
#include "core/runtime/clock.h"

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QString>
#include <chrono>
#include <exception>
#include <functional>
#include <optional>

class AppLocalizations;

// Sign-up, sign-in and sign-out, and the account e-mails (confirmation, sign-in link,
// password reset) of the account screens. Account e-mails are asked of the cloud
// function "sendAccountEmail" first, which writes them in the user's language; only
// when it does not deliver does the sign-in client send its own. Every sign-in call
// that waits on the network is limited to 20 seconds and then fails with
// CloudAuthError "network-request-failed". Holds no state of its own.
class AuthService {
 public:
  static constexpr std::chrono::seconds kTimeLimit{20};
  static inline const QString kSentAtKey = QStringLiteral("email_confirmation_sent_at");
  static inline const QString kSentToKey = QStringLiteral("email_confirmation_sent_to");
  static inline const QString kAddressKey = QStringLiteral("email_confirmation_address");

  // Without arguments: the registered cloud session and sign-in client.
  AuthService();
  AuthService(CloudSession* session, CloudAuth* auth, Timers& timers = Timers::instance());

  // An address that already has an account is signed in with the same password; a wrong
  // password fails with the first error ("email-already-in-use").
  QCoro::Task<CloudUser> signUpWithEmail(QString email, QString password);
  QCoro::Task<CloudUser> signInWithEmail(QString email, QString password);
  // The desktop browser flow, then the cloud sign-in with Google's tokens; none when the
  // user refused or no answer came in time.
  QCoro::Task<std::optional<CloudUser>> signInWithGoogle();
  // Remembers the guest as the last owner, waits for the cloud client, signs out.
  QCoro::Task<void> signOut();

  static bool hasConfirmedEmail(const IdTokenResult& token);
  QCoro::Task<void> sendVerificationEmail(QString lang);
  QCoro::Task<void> sendConfirmationLink(QString email, QString lang);
  // An address without an account succeeds silently.
  QCoro::Task<void> sendPasswordResetEmail(QString email, QString lang);
  QCoro::Task<bool> refreshEmailConfirmation();
  QCoro::Task<bool> confirmEmailOwnership();
  static std::optional<QDateTime> lastConfirmationEmailSentAt(const QString& email);
  static bool usesApple(const CloudUser& user);
  static bool usesPassword(const CloudUser& user);

  // Asks the cloud function for an account e-mail: true when it sent it, false when it
  // did not (a failure is logged); 429 fails with "too-many-requests".
  QCoro::Task<bool> sendAccountEmail(QString kind, QString lang, std::optional<QString> email,
                                     std::optional<QString> idToken);
  // Runs `operation` with the continue address; a continue address the server refuses
  // ("unauthorized-continue-uri", "invalid-continue-uri", "missing-continue-uri") is
  // dropped and the operation run once more without it.
  using ContinueOperation = std::function<QCoro::Task<void>(std::optional<ActionCodeSettings>)>;
  QCoro::Task<void> withContinueUrl(ContinueOperation operation);
  // `task`, failing as "network-request-failed" after 20 seconds.
  template <typename T>
  QCoro::Task<T> timed(QCoro::Task<T> task);
  // The continue address of account e-mails: the product's web address, ending in "/".
  static QString continueUrl();

 private:
  struct Registered {};
  explicit AuthService(Registered);
  static void _rememberSent(const std::optional<QString>& email);
  CloudSession* cloudSession() const;
  CloudAuth* cloudAuth() const;
  CloudSession* session_;
  CloudAuth* auth_;
  Timers& timers_;
  bool registered_ = false;
};

// The message key's text for a sign-in failure (any other failure: authSomethingWrong).
QString authErrorMessage(const AppLocalizations& messages, std::exception_ptr error);
QString authErrorMessageForCode(const AppLocalizations& messages, const QString& code);
// The fixed English text for a failed Google sign-in.
QString googleSignInErrorMessage(std::exception_ptr error);
QString googleSignInErrorMessageForCode(const QString& code);
