#include "core/auth/auth_service.h"
#include "core/config/firebase_endpoints.h"
#include "core/database/screen_state_repository.h"
#include "core/l10n/app_strings.h"
#include "core/platform/account_cache.h"
#include "core/routing/navigator.h"
#include "core/cloud/cloud_start.h"
#include "core/utils/json.h"
#include "core/widgets/snack_bar.h"
#include "fakes/data_layer_env.h"
#include "fakes/draft_record.h"
#include "fakes/file_secure_storage.h"
#include "fakes/screen_shots.h"
#include "fakes/window_navigator.h"
#include "features/settings/screens/delete_account_screen.h"
#include "features/trip_sheet/services/trip_view_pref.h"
#include "l10n/account_deletion_texts.h"
#include "support/event_loop.h"
#include "support/stand_in_cloud.h"
#include "support/stand_in_server.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {

// The cloud client's part for one account, as the deletion sees it.
class FakeAccountCache final : public AccountCache {
 public:
  QStringList events;                 // "hold u1", "release u1", "forget u1"
  std::shared_ptr<OneShot> holdGate;  // while set and open, holdWrites waits
  bool forgetFails = false;
  QCoro::Task<void> holdWrites(QString uid) override {
    events << "hold " + uid;
    if (holdGate) co_await *holdGate;
  }
  void releaseWrites(QString uid) override { events << "release " + uid; }
  QCoro::Task<void> forget(QString uid) override {
    events << "forget " + uid;
    if (forgetFails) throw std::runtime_error("the folder is in use");
    co_return;
  }
  bool holds(const QString&) const override { return false; }
};

// The deletion screen on a page of a navigator whose "/auth_gate" is a plain label,
// signed in as u1 (u1@example.com), beside a second account's data on the device.
class Deletion : public ::testing::Test {
 protected:
  void SetUp() override {
    useStandInCloud(functions);
    cloud = env.signIn("u1");
    AppOwner::set("u1");
    cache = std::make_shared<FakeAccountCache>();
    PluginRegistry::instance().add<AccountCache>("cloud_firestore", cache);
    secure = FileSecureStorage::install(dir.filePath("keychain.json"));
    loop::run(secure->write("cloud_auth_refresh_token", "r-1"));
    functions.handler = [this](const StandInServer::Request& r) -> StandInServer::Reply {
      cache->events << "call " + r.path.section('/', -1);
      return reply;
    };
    seedDevice();

    nav = fillWithNavigator(window, {720, 900});
    nav->setRoutes({{"/auth_gate", [](const RouteSettings&) -> QWidget* { return new QLabel("gate"); }}});
    messenger = new SnackBarMessenger(&window, &env.clock);
    auto home = nav->push(std::make_unique<Route>(RouteSettings{"/", {}}, new QLabel("home")));
    screen = new DeleteAccountScreen;
    auto page = nav->push(std::make_unique<Route>(RouteSettings{}, screen));
    window.show();
  }
  void TearDown() override {
    FirebaseEndpoints::setConfig({});
    CloudStart::resetForTesting();
  }

  void seedDevice() {
    for (const QString& owner : {QString("u1"), QString("u2")}) {
      env.prefs.setString(SharedPrefsScreenStateRepository::keyFor(owner, "trip_sheet_draft"),
                          draftRecord("trip_sheet_draft"));
      env.prefs.setString("profile_avatar_" + owner, "png");
      env.prefs.setString(TripViewPref::keyFor(owner), "entry");
    }
    env.prefs.setString(SharedPrefsScreenStateRepository::writingKeyFor(
                            SharedPrefsScreenStateRepository::keyFor("u1", "trip_sheet_draft")),
                        draftRecord("trip_sheet_draft"));
    env.prefs.setStringList(ConfirmedAccounts::kKey, {"u1", "u2"});
    env.prefs.setInt(AuthService::kSentAtKey, 1);
    env.prefs.setString(AuthService::kSentToKey, "u1@example.com");
    env.prefs.setString(AuthService::kAddressKey, "U1@example.com");
  }

  QCheckBox* box() const { return screen->findChild<QCheckBox*>("deleteAccountConfirm"); }
  QPushButton* deleteButton() const { return screen->findChild<QPushButton*>("deleteAccountButton"); }
  QString errorText() const { return screen->findChild<QLabel*>("deleteAccountError")->text(); }
  bool errorShown() const { return screen->findChild<QWidget*>("deleteAccountErrorBox")->isVisible(); }
  void runDeletion() {
    box()->setChecked(true);
    loop::run(screen->deleteAccount());
  }
  bool onlyTheGate() const { return nav->depth() == 1 && nav->top()->name() == "/auth_gate"; }

  DataLayerEnv env;
  DataLayerEnv::Cloud cloud;
  QTemporaryDir dir;
  StandInServer functions;
  StandInServer::Reply reply{200, "application/json", "{\"deleted\":true}", {}};
  std::shared_ptr<FakeAccountCache> cache;
  std::shared_ptr<FileSecureStorage> secure;
  QWidget window;
  Navigator* nav = nullptr;
  SnackBarMessenger* messenger = nullptr;
  QPointer<DeleteAccountScreen> screen;
};

}  // namespace

TEST_F(Deletion, TheButtonWaitsForTheTickAndTheTextsAreThePages) {
  EXPECT_FALSE(deleteButton()->isEnabled());
  QTest::mouseClick(box(), Qt::LeftButton);
  EXPECT_TRUE(deleteButton()->isEnabled());
  QTest::mouseClick(box(), Qt::LeftButton);
  EXPECT_FALSE(deleteButton()->isEnabled());
  EXPECT_FALSE(errorShown());
  EXPECT_EQ(deleteButton()->text(), "Delete My Account");
  const QStringList items = [&] {
    QStringList out;
    for (auto* l : screen->findChildren<QLabel*>("deleteAccountItem")) out << l->text();
    return out;
  }();
  EXPECT_EQ(items,
            QStringList({"All your kill sheets and calculations", "All saved data sheets and mud pump configurations",
                         "All trip sheets and volume data", "All uploaded files", "Your authentication account"}));

  shots::capture(
      "delete-account", [] { return new DeleteAccountScreen; }, QSize(720, 900));
}

TEST_F(Deletion, RefusedCallsSayWhyAndLeaveTheAccountAsItWas) {
  struct Case {
    StandInServer::Reply reply;
    QString text;
  };
  const Case cases[] = {
      {{403, "application/json", R"({"error": "Recent sign-in needed\u0007 for this account"})", {}},
       "Deletion failed: Recent sign-in needed for this account"},
      {{500, "text/plain", "Internal Server Error", {}},
       "Deletion failed: The deletion service answered 500 with a reply that could not be read."},
      {{500, "application/json", R"(["oops"])", {}}, "Deletion failed: The deletion service could not finish."},
      {{401, "application/json", R"({"error": {"message": "token revoked"}})", {}}, "Deletion failed: token revoked"},
  };
  for (const Case& c : cases) {
    reply = c.reply;
    cache->events.clear();
    runDeletion();
    EXPECT_EQ(errorText(), c.text);
    EXPECT_TRUE(errorShown());
    EXPECT_TRUE(box()->isChecked());  // ready to try again at once
    EXPECT_TRUE(deleteButton()->isEnabled());
    EXPECT_EQ(cache->events, QStringList({"hold u1", "call rightToBeForgotten", "release u1"}));
  }
  EXPECT_TRUE(cloud.session->user);
  EXPECT_TRUE(env.prefs.contains("profile_avatar_u1"));
  EXPECT_EQ(loop::run(secure->read("cloud_auth_refresh_token")), QString("r-1"));
  EXPECT_EQ(nav->depth(), 2);
  EXPECT_FALSE(messenger->isShowing());

  shots::capture(
      "delete-account-error",
      [] {
        auto* s = new DeleteAccountScreen;
        auto* box = s->findChild<QWidget*>("deleteAccountErrorBox");
        const AppLocalizations& l = AppStrings::current();
        s->findChild<QLabel*>("deleteAccountError")
            ->setText(
                accountDeletionTexts(l).deleteAccountFailed(accountDeletionTexts(l).deleteAccountUnreadable(500)));
        box->setVisible(true);
        return s;
      },
      QSize(720, 900));
}

TEST_F(Deletion, NoAnswerIn120SecondsEndsTheRun) {
  SilentServer silent;
  FirebaseEndpoints::setConfig({"demo-kestrove", "us-central1", QUrl(silent.origin())});
  CloudOptions o = CloudStart::options();
  o.emulators->functions = QUrl(silent.origin());
  CloudStart::setOptions(o);
  box()->setChecked(true);
  auto run = loop::startVoid(screen->deleteAccount());
  ASSERT_TRUE(loop::until([&] { return silent.accepted > 0; }));
  EXPECT_TRUE(screen->isBusy());
  EXPECT_FALSE(box()->isEnabled());
  EXPECT_FALSE(screen->findChild<QPushButton*>("deleteAccountCancel")->isEnabled());
  env.clock.advance(119s);
  QCoreApplication::processEvents();
  EXPECT_FALSE(run->done());
  env.clock.advance(1s);
  run->get();
  EXPECT_EQ(errorText(), "Deletion failed: The deletion service did not answer within 120 seconds.");
  EXPECT_FALSE(screen->isBusy());
  EXPECT_EQ(cache->events.last(), "release u1");
}

TEST_F(Deletion, SignInProblemsComeBeforeAnyCall) {
  cloud.session->failWith = "requires-recent-login";
  runDeletion();
  EXPECT_EQ(errorText(), "For security, please log out and log back in, then try deleting your account again.");
  cloud.session->failWith = "user-token-expired";
  runDeletion();
  EXPECT_EQ(errorText(), "user-token-expired: token refresh failed");
  cloud.session->failWith.reset();
  cloud.session->user.reset();
  runDeletion();
  EXPECT_EQ(errorText(), "No authenticated user found.");
  EXPECT_TRUE(functions.requests.isEmpty());
  EXPECT_TRUE(cache->events.isEmpty());
}

TEST_F(Deletion, ADeletedAccountLeavesNothingOnTheDeviceAndOthersKeepTheirs) {
  runDeletion();
  ASSERT_EQ(functions.requests.size(), 1);
  EXPECT_TRUE(functions.requests[0].headers.value("authorization").startsWith("Bearer fake-token-u1"));
  EXPECT_EQ(cloud.session->refreshes, 1);  // a fresh token
  EXPECT_EQ(cache->events, QStringList({"hold u1", "call rightToBeForgotten", "forget u1"}));
  EXPECT_FALSE(cloud.session->user);
  EXPECT_EQ(AppOwner::current(), "guest");
  EXPECT_EQ(LastOwner::value(), "guest");
  QStringList u1Keys;
  for (const QString& k : env.prefs.keys())
    if (k.contains("u1") || k.startsWith("email_confirmation_")) u1Keys << k;
  EXPECT_TRUE(u1Keys.isEmpty()) << u1Keys.join(", ").toStdString();
  EXPECT_TRUE(env.prefs.contains(SharedPrefsScreenStateRepository::keyFor("u2", "trip_sheet_draft")));
  EXPECT_TRUE(env.prefs.contains("profile_avatar_u2"));
  EXPECT_TRUE(env.prefs.contains(TripViewPref::keyFor("u2")));
  EXPECT_EQ(env.prefs.getStringList(ConfirmedAccounts::kKey), QStringList({"u2"}));
  EXPECT_FALSE(loop::run(secure->read("cloud_auth_refresh_token")));
  EXPECT_TRUE(onlyTheGate());
  ASSERT_TRUE(messenger->isShowing());
  EXPECT_EQ(messenger->current()->text, "Your account and all data have been deleted.");
  EXPECT_EQ(messenger->current()->duration, 4s);
}

TEST_F(Deletion, WhatCouldNotBeClearedIsSaidAndTheRestIsCleared) {
  cache->forgetFails = true;
  env.prefs.setString(AuthService::kSentToKey, "someone.else@example.com");  // another address: kept
  runDeletion();
  EXPECT_TRUE(onlyTheGate());
  ASSERT_TRUE(messenger->isShowing());
  EXPECT_EQ(messenger->current()->text,
            "Your account is deleted. This device could not clear: documents kept for offline use");
  EXPECT_FALSE(env.prefs.contains("profile_avatar_u1"));
  EXPECT_FALSE(loop::run(secure->read("cloud_auth_refresh_token")));
  EXPECT_EQ(env.prefs.getString(AuthService::kSentToKey), QString("someone.else@example.com"));
  EXPECT_FALSE(env.prefs.contains(AuthService::kAddressKey));  // that one named u1's address
}

TEST_F(Deletion, LeavingThePageMidRunLetsItFinishAndShowsNothing) {
  cache->holdGate = std::make_shared<OneShot>();
  box()->setChecked(true);
  auto run = loop::startVoid(screen->deleteAccount());
  EXPECT_TRUE(screen->isBusy());
  // The page goes (the system back, or the app) while the deletion waits.
  nav->pop();
  loop::until([&] { return screen.isNull(); }, 2);
  cache->holdGate->complete();
  run->get();
  ASSERT_EQ(functions.requests.size(), 1);
  EXPECT_FALSE(cloud.session->user);
  EXPECT_FALSE(env.prefs.contains("profile_avatar_u1"));
  EXPECT_EQ(nav->depth(), 1);
  EXPECT_EQ(nav->top()->name(), "/");    // no navigation
  EXPECT_FALSE(messenger->isShowing());  // and no snack bar
}
