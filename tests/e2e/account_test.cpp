// A user who forgot the password: the account made on the local backend, then in a later
// run the log-in page's "Forgot password", the reset mail followed to the backend's page
// where the new password is chosen, and the sign-in with it; the old one is refused.
#include "app_life.h"
#include "user_steps.h"

#include <gtest/gtest.h>

using namespace e2e;

namespace {

const QString kOldPassword = QStringLiteral("First-pass-1");
const QString kNewPassword = QStringLiteral("Chosen+again 2");

E2E_LIFE(accountMade) {
  E2E_STEP(keepApiUnits());
  E2E_STEP(signUpFromDashboard(args.value(0), kOldPassword));
}

E2E_LIFE(passwordForgotten) {
  const QString email = args.value(0);
  E2E_STEP(click("home-guest-sign-in"));
  E2E_STEP(type("login-email", email));
  E2E_STEP(click("login-forgot"));
  // The dialog takes the address typed on the page.
  E2E_STEP(showing("resetPasswordDialog"));
  E2E_CHECK(textOf("reset-email") == email);
  E2E_STEP(click("reset-send"));
  E2E_STEP(waitFor([email] { return shownTexts().contains("If an account exists for " + email); }, "the sent note"));

  E2E_STEP(chooseNewPasswordFromMail(email, kNewPassword));

  // The old password no longer lets anyone in; the new one does.
  E2E_STEP(type("login-password", kOldPassword));
  E2E_STEP(click("login-submit"));
  E2E_STEP(waitFor([] { return shownTexts().contains("Wrong email or password."); }, "the refusal of the old one"));
  E2E_STEP(type("login-password", kNewPassword));
  E2E_STEP(click("login-submit"));
  E2E_STEP(waitFor([] { return shown("signedInGate") && shown("dashboardScreen") && !shown("loginScreen"); },
                   "the signed-in dashboard"));
}

}  // namespace

TEST(E2eAccount, AForgottenPasswordIsChosenAgainFromTheMailAndSignsIn) {
  if (const QString why = emulatorsMissing(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
  UserHome user;
  const QString email = uniqueEmail();
  ASSERT_TRUE(runLife("accountMade", user, {email}));
  ASSERT_TRUE(runLife("passwordForgotten", user, {email}));
}
