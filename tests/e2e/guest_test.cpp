// A guest on a build without cloud options and without the local backend: every page and
// action that needs an account says why it cannot have one within 10 s, Back and Escape lead
// back, nothing typed is lost and nothing hangs (the app still quits when closed).
#include "app_life.h"
#include "user_steps.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace e2e;

namespace {

// How long a page may wait before it says why the account service is not there.
constexpr auto kExplainWithin = 10s;

// The wait named `view` has turned into its explanation, and the explanation says `why`.
QCoro::Task<bool> explains(QString view, QString why) {
  auto explained = waitFor(
      [view] {
        QWidget* w = shown(view);
        return w && shown(QStringLiteral("cloud-wait-reason"), w) && shown(QStringLiteral("cloud-wait-back"), w);
      },
      QStringLiteral("\"%1\" to say why there is no account service").arg(view), kExplainWithin);
  if (!co_await explained) co_return false;
  const QString reason = textOf(QStringLiteral("cloud-wait-reason"), shown(view));
  EXPECT_TRUE(reason.contains(why)) << reason.toStdString();
  co_return reason.contains(why);
}

QCoro::Task<bool> backOnTheDashboard() {
  auto back = waitFor(
      [] {
        return shown(QStringLiteral("dashboardScreen")) && !shown(QStringLiteral("wait-for-firebase")) &&
               !shown(QStringLiteral("guest-wall"));
      },
      QStringLiteral("the dashboard again"));
  co_return co_await back;
}

// The figure typed into the advanced sheet before the gate was asked.
const QString kMudWeight = QStringLiteral("10.5");

E2E_LIFE(guestWithoutCloud) {
  const QString why = args.value(0);
  E2E_STEP(keepApiUnits());

  // Saving a worksheet: the gate explains, Back leaves the sheet as it was.
  E2E_STEP(click("tile:/kill_sheet"));
  E2E_STEP(click("kill_sheet_list_advanced"));
  E2E_STEP(type("advanced_field_mud_weight_original", kMudWeight));
  E2E_STEP(click("sheetAppBar.save"));
  E2E_STEP(explains("cloud-wait-dialog", why));
  keepShot(args.value(1) + "-save-gate");
  E2E_STEP(click("cloud-wait-back"));
  E2E_STEP(waitGone("cloud-wait-dialog"));
  EXPECT_EQ(textOf("advanced_field_mud_weight_original"), kMudWeight);
  // Exporting asks the same gate, and Escape ends its wait too.
  E2E_STEP(click("sheetAppBar.share"));
  E2E_STEP(explains("cloud-wait-dialog", why));
  E2E_STEP(press(Qt::Key_Escape));
  E2E_STEP(waitGone("cloud-wait-dialog"));
  EXPECT_EQ(textOf("advanced_field_mud_weight_original"), kMudWeight);
  E2E_STEP(click("sheetAppBar.back"));
  E2E_STEP(click("kill_sheet_list_back"));
  E2E_STEP(backOnTheDashboard());

  // The account pages: the ☺ button's sign-in page, left with Escape; the Sign in button's,
  // left with Alt+Left.
  E2E_STEP(click("home-profile-button"));
  E2E_STEP(explains("wait-for-firebase", why));
  keepShot(args.value(1) + "-sign-in-page");
  E2E_CHECK(shown("appBarBack", shown("wait-for-firebase")));
  E2E_STEP(press(Qt::Key_Escape));
  E2E_STEP(backOnTheDashboard());
  E2E_STEP(click("home-guest-sign-in"));
  E2E_STEP(explains("wait-for-firebase", why));
  E2E_STEP(press(Qt::Key_Left, Qt::AltModifier));
  E2E_STEP(backOnTheDashboard());

  // An account-only page offers "Create an account" and "Log in": each page explains, and
  // its app bar's arrow or its Back button leads back to the offer.
  E2E_STEP(click("tile:/my_files"));
  E2E_STEP(click("guest-wall-sign-up"));
  E2E_STEP(explains("wait-for-firebase", why));
  E2E_STEP(click("appBarBack", shown("wait-for-firebase")));
  E2E_STEP(showing("guest-wall"));
  E2E_STEP(click("guest-wall-log-in"));
  E2E_STEP(explains("wait-for-firebase", why));
  E2E_STEP(click("cloud-wait-back"));
  E2E_STEP(showing("guest-wall"));
  E2E_STEP(click("guest-wall-back"));
  E2E_STEP(backOnTheDashboard());
}

}  // namespace

TEST(E2eGuest, WithoutCloudOptionsEveryAccountWaitExplainsItselfAndLeadsBack) {
  UserHome user;
  EXPECT_TRUE(runLife("guestWithoutCloud", user, {"built without cloud options", "guest-no-options"}, Backend::none));
}

// The run script could not start the local backend (node or Java missing): it says so in
// the state file, and the pages give that reason.
TEST(E2eGuest, WithTheLocalBackendMissingThePagesSayWhatIsMissing) {
  UserHome user;
  const QString state = user.path("state.json");
  QFile f(state);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(R"({"unavailable": "node (20 or newer) is not installed"})");
  f.close();
  QProcessEnvironment env;
  env.insert("KESTROVE_LOCAL_BACKEND", state);
  EXPECT_TRUE(runLife("guestWithoutCloud", user, {"node (20 or newer) is not installed", "guest-no-backend"},
                      Backend::none, env));
}
