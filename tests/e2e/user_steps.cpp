/*
 * Coroutines that walk the app the way a user does, finding widgets by object name. Each one waits
 * for a page, types or clicks, and ends with false at the first step that does not succeed, so
 * later steps never run on the wrong page. The dashboard walks open the sign-in pages first, and
 * signing up from there hands over to the same steps that work on the sign-up page itself.
 */
#include "user_steps.h"

#include "app_life.h"

#include <gtest/gtest.h>

namespace e2e {

// True means the sheet has also left the screen, so the next step does not meet it.
QCoro::Task<bool> keepApiUnits() {
  auto answering = click(QStringLiteral("units-ask-keep"));
  if (!co_await answering) co_return false;
  auto gone = waitGone(QStringLiteral("unitsQuestionSheet"));
  co_return co_await gone;
}

// The strings are taken by value because the coroutine outlives the call that starts it and reads
// them after suspending. A missing keychain note marks the test as failed but does not stop the
// walk.
QCoro::Task<bool> signUpHere(QString email, QString password) {
  auto page = showing(QStringLiteral("signupScreen"));
  if (!co_await page) co_return false;
  // This system has no keychain: the page says the sign-in is kept for this run only.
  EXPECT_TRUE(shown(QStringLiteral("signup-keychain-note")));
  for (const auto& [field, text] :
       {std::pair{QStringLiteral("signup-email"), email}, std::pair{QStringLiteral("signup-password"), password},
        std::pair{QStringLiteral("signup-confirm"), password}}) {
    auto typing = type(field, text);
    if (!co_await typing) co_return false;
  }
  auto submitting = click(QStringLiteral("signup-submit"));
  if (!co_await submitting) co_return false;
  auto confirmPage = showing(QStringLiteral("confirmEmailScreen"));
  if (!co_await confirmPage) co_return false;
  auto confirming = confirmEmail(email, password);
  if (!co_await confirming) co_return false;
  // The page notices the confirmation by itself now and then; a user who comes back from the
  // message before it has taps "I've confirmed".
  if (QWidget* check = shown(QStringLiteral("confirm-check")); check && check->isEnabled()) {
    // The result is dropped on purpose: whether the account gets in is decided by the wait below.
    auto checked = clickOn(check);
    co_await checked;
  }
  // Let in: the dashboard, or first the question whether to keep what the guest did.
  auto in = waitFor(
      [] {
        return shown(QStringLiteral("guest-keep")) ||
               (shown(QStringLiteral("signedInGate")) && shown(QStringLiteral("dashboardScreen")));
      },
      QStringLiteral("the new account to be let in"));
  if (!co_await in) co_return false;
  // The wait ends on either screen, so the question is looked for again before it is answered.
  if (shown(QStringLiteral("guest-keep"))) {
    auto keeping = click(QStringLiteral("guest-keep"));
    if (!co_await keeping) co_return false;
  }
  co_return true;
}

QCoro::Task<bool> signUpFromDashboard(QString email, QString password) {
  auto signIn = click(QStringLiteral("home-guest-sign-in"));
  if (!co_await signIn) co_return false;
  auto create = click(QStringLiteral("login-create-account"));
  if (!co_await create) co_return false;
  auto up = signUpHere(email, password);
  co_return co_await up;
}

QCoro::Task<bool> signInFromDashboard(QString email, QString password) {
  auto signIn = click(QStringLiteral("home-guest-sign-in"));
  if (!co_await signIn) co_return false;
  auto page = showing(QStringLiteral("loginScreen"));
  if (!co_await page) co_return false;
  EXPECT_TRUE(shown(QStringLiteral("login-keychain-note")));
  auto typingEmail = type(QStringLiteral("login-email"), email);
  if (!co_await typingEmail) co_return false;
  auto typingPassword = type(QStringLiteral("login-password"), password);
  if (!co_await typingPassword) co_return false;
  auto submitting = click(QStringLiteral("login-submit"));
  if (!co_await submitting) co_return false;
  auto in = waitFor(
      [] {
        // The log-in page must be gone as well, so a dashboard present while that page still shows
        // does not end the wait.
        return shown(QStringLiteral("signedInGate")) && shown(QStringLiteral("dashboardScreen")) &&
               !shown(QStringLiteral("loginScreen"));
      },
      QStringLiteral("the signed-in dashboard"));
  co_return co_await in;
}

}  // namespace e2e
