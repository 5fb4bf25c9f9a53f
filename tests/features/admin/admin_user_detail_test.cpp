#include "admin_console_fixture.h"
#include "core/cloud/cloud_start.h"
#include "core/config/firebase_endpoints.h"
#include "core/diagnostics/detached_task.h"
#include "core/routing/navigator.h"
#include "core/utils/json.h"
#include "fakes/data_layer_env.h"
#include "fakes/fake_cloud_session.h"
#include "features/admin/views/admin_user_detail_screen.h"
#include "support/run_until.h"
#include "support/stand_in_server.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

using namespace std::chrono_literals;

namespace {

TEST(AdminUserRecord, DetailRowsAndTheirText) {
  const AdminUserRecord bare(*json::parse(R"({"uid": "u1", "email": "a@x"})"));
  const auto rows = bare.details();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].second, "$0.0000 over 0 requests");
  EXPECT_EQ(rows[1].second, "Active");
  const AdminUserRecord boss(*json::parse(R"({"uid": "u2", "email": "b@x", "isAdmin": true, "suspended": true,
      "createdAt": "Tue, 03 Jun 2025 14:05:00 GMT", "lastSignIn": "yesterday", "monthToDateUsd": 1.23456,
      "monthToDateRequests": 17.9})"));
  EXPECT_EQ(boss.allDetailsText(),
            "Email: b@x\nUser ID: u2\nAdmin: yes\nCost to you, month to date: $1.2346 over 17 requests\n"
            "AI access: Suspended\nJoined: Tue, 03 Jun 2025 14:05:00 GMT\nLast sign-in: yesterday");
  EXPECT_EQ(AdminUserRecord(*json::parse(R"({"monthToDateRequests": 1e300})")).monthToDateRequests(),
            9000000000000000000LL);
}

class AdminUserPage : public AdminConsoleTest {
 protected:
  void SetUp() override {
    server.handler = [this](const StandInServer::Request& r) {
      const QString name = r.path.section('/', -1);
      if (name == "adminLookupUser") return lookup;
      if (name == "adminSetEntitlement") {
        suspended = !suspended;
        lookup.body = record();
        return StandInServer::Reply{200, "application/json", "{}", {}};
      }
      return StandInServer::Reply{404, "application/json", "{}", {}};
    };
    lookup.body = record();
    cloud = env.signIn("staff");
    buildWindow({900, 700});
    window->show();
  }
  QByteArray record() const {
    return QByteArray(
               R"({"uid": "u7", "email": "crew@rig.example", "monthToDateUsd": 0.5, "monthToDateRequests": 4, "suspended": )") +
           (suspended ? "true" : "false") + "}";
  }
  AdminUserDetailScreen* open(const QString& email) {
    auto* page = new AdminUserDetailScreen(email);
    startDetached(nav->push(std::make_unique<Route>(RouteSettings{"/admin_user", {}}, page)), "test");
    return page;
  }

  StandInServer::Reply lookup{200, "application/json", {}, {}};
  bool suspended = false;
};

TEST_F(AdminUserPage, LooksTheAccountUpTrimmedAndShowsItsCard) {
  AdminUserDetailScreen* page = open("  crew@rig.example ");
  ASSERT_TRUE(runUntil([&] { return page->record().has_value(); }, 10000));
  EXPECT_EQ(server.requests.last().body, R"({"email":"crew@rig.example"})");
  EXPECT_EQ(find<QLabel>("admin_user_email")->text(), "crew@rig.example");
  EXPECT_FALSE(find("admin_user_admin_chip"));
  EXPECT_EQ(find<QPushButton>("admin_user_ai_access")->text(), "Suspend AI");
  find<QToolButton>("admin_user_copy_uid")->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "u7");
}

TEST_F(AdminUserPage, OnlyNotFoundMeansNoAccount) {
  const struct {
    int status;
    const char* body;
    const char* error;
  } cases[] = {
      {404, "{}", "No account found for crew@rig.example."},
      {403, R"({"error": "admin only"})", "Lookup failed: admin only"},
      {500, "", "Lookup failed: The server answered 500."},
  };
  for (const auto& c : cases) {
    lookup = {c.status, "application/json", c.body, {}};
    AdminUserDetailScreen* page = open("crew@rig.example");
    ASSERT_TRUE(runUntil([&] { return !page->errorText().isEmpty() && !page->isBusy(); }, 10000)) << c.status;
    EXPECT_EQ(page->errorText(), c.error);
    nav->maybePop();
    runUntil([&] { return nav->depth() <= 1; }, 5000);
  }
}

TEST_F(AdminUserPage, TheAiAccessChangeIsConfirmedSentAndReadBack) {
  AdminUserDetailScreen* page = open("crew@rig.example");
  ASSERT_TRUE(runUntil([&] { return page->record().has_value() && !page->isBusy(); }, 10000));
  find<QPushButton>("admin_user_ai_access")->click();
  ASSERT_TRUE(runUntil([&] { return find("admin_confirm_dialog") != nullptr; }, 5000));
  EXPECT_EQ(find<QLabel>("admin_confirm_title")->text(), "Suspend AI access");
  find<QPushButton>("admin_confirm_confirm")->click();
  ASSERT_TRUE(runUntil([&] { return page->record() && page->record()->suspended() && !page->isBusy(); }, 10000));
  bool sent = false;
  for (const auto& r : server.requests)
    if (r.path.endsWith("adminSetEntitlement")) {
      EXPECT_EQ(r.body, R"({"email":"crew@rig.example","suspended":true})");
      sent = true;
    }
  EXPECT_TRUE(sent);
  EXPECT_EQ(find<QPushButton>("admin_user_ai_access")->text(), "Restore AI access");
}

// A server that takes the call and never answers keeps the page busy for two minutes at most.
TEST_F(AdminUserPage, ASilentServerEndsTheLookupAtItsTimeOut) {
  SilentServer silent;
  FirebaseEndpoints::setConfig({"demo-kestrove", "us-central1", QUrl(silent.origin())});
  AdminUserDetailScreen* page = open("crew@rig.example");
  ASSERT_TRUE(runUntil([&] { return silent.accepted > 0; }, 10000));
  EXPECT_TRUE(page->isBusy());
  env.clock.advance(std::chrono::seconds(AdminUserDetailScreen::kCallSeconds));
  ASSERT_TRUE(runUntil([&] { return !page->isBusy(); }, 10000));
  EXPECT_TRUE(page->errorText().startsWith("Lookup failed: ")) << page->errorText().toStdString();
}

}  // namespace
