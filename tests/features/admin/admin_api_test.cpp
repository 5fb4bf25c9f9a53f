/*
 * Checks the calls AdminApi makes to the admin functions, what it reads from their answers and how
 * it words their failures. Most tests put canned replies into `answers`, await a call, and then
 * look at the result or at the last request the server recorded. Timeouts are tested apart,
 * against a server that accepts connections and stays silent, with the fake clock moved by hand.
 * The last test covers the fixed texts and identifiers of the account actions.
 */
#include "core/config/app_http.h"
#include "core/cloud/cloud_start.h"
#include "core/config/firebase_endpoints.h"
#include "core/utils/json.h"
#include "fakes/data_layer_env.h"
#include "fakes/fake_cloud_session.h"
#include "features/admin/services/admin_api.h"
#include "features/admin/users/admin_user_summary.h"
#include "support/await_task.h"
#include "support/run_until.h"
#include "support/stand_in_cloud.h"
#include "support/stand_in_server.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Returns the message of the exception the task ends with, or an empty string if it succeeds. The
// task's result is dropped, so this serves for calls that are expected to fail.
template <typename T>
QString failureOf(QCoro::Task<T> task) {
  try {
    awaitTask(std::move(task));
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  }
  return {};
}

// Replies are chosen by the last part of the request path, so a path ending in /adminListUsers
// gets answers["adminListUsers"]. A name without an entry gets a 404. `server` must stay declared
// before `cloudScope`, which is constructed from it.
class AdminApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.handler = [this](const StandInServer::Request& r) {
      const QString name = r.path.section('/', -1);
      auto it = answers.find(name);
      return it != answers.end() ? it->second : StandInServer::Reply{404, "application/json", "{}", {}};
    };
  }
  const AdminApi& api = AdminApi::instance();
  DataLayerEnv env;
  StandInServer server;
  StandInCloudScope cloudScope{server};
  std::map<QString, StandInServer::Reply> answers;
};

TEST_F(AdminApiTest, NobodySignedInSendsNothing) {
  // No account is signed in here, so both calls must fail before a request leaves.
  FirebaseReady::markReady();
  EXPECT_EQ(failureOf(api.listUsers()), "Not signed in.");
  EXPECT_EQ(failureOf(api.accountAction(AccountAction::disable, {"u2"}, "en")), "Not signed in.");
  EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(AdminApiTest, TheDirectoryComesInTheServersOrder) {
  env.signIn("staff");
  answers["adminListUsers"] = {200, "application/json", R"({"users": []})", {}};
  EXPECT_TRUE(awaitTask(api.listUsers()).empty());
  // An answer without "users" reads as an empty directory, the same as an empty list, and not as a
  // failure.
  answers["adminListUsers"] = {200, "application/json", "{}", {}};
  EXPECT_TRUE(awaitTask(api.listUsers()).empty());
  answers["adminListUsers"] = {
      200, "application/json", R"({"users": [{"uid": "b", "email": "b@x"}, {"uid": "a"}]})", {}};
  const auto users = awaitTask(api.listUsers());
  ASSERT_EQ(users.size(), 2u);
  EXPECT_EQ(users[0].uid(), "b");
  EXPECT_EQ(users[1].uid(), "a");
  ASSERT_FALSE(server.requests.isEmpty());
  EXPECT_TRUE(server.requests.last().headers.value("authorization").startsWith("Bearer fake-token-staff"));
  // A call without arguments still posts an empty JSON object, not an empty body.
  EXPECT_EQ(server.requests.last().body, "{}");
  // An entry that is not an account fails the whole directory.
  answers["adminListUsers"] = {200, "application/json", R"({"users": [{"uid": "a"}, "b"]})", {}};
  EXPECT_EQ(failureOf(api.listUsers()), "An entry of the directory is not an object.");
}

TEST_F(AdminApiTest, RefusalsCarryTheServersMessageOrItsStatus) {
  env.signIn("staff");
  // The message is looked for in error.message, which is trimmed, and in "error" itself when that
  // is text. An empty or unreadable body leaves the status. The last row shows that a 200 fails
  // too when its body is not an object.
  const struct {
    int status;
    const char* body;
    const char* message;
  } cases[] = {
      {500, R"({"error": {"message": "  quota spent  "}})", "quota spent"},
      {500, "", "The server answered 500."},
      {403, R"({"error": "admin only"})", "admin only"},
      {403, "not json", "The server answered 403."},
      {200, "[1, 2]", "adminListUsers answered with a body that is not a JSON object."},
  };
  for (const auto& c : cases) {
    answers["adminListUsers"] = {c.status, "application/json", c.body, {}};
    const QString failure = failureOf(api.post("adminListUsers", Json::object()));
    EXPECT_EQ(failure.toStdString(), c.message) << c.status << " " << c.body;
  }
}

TEST_F(AdminApiTest, AnActionNamesItsAccountsAndReadsBackTheFailures) {
  env.signIn("staff");
  // Account a succeeded and gives no line, b brings its own reason, and c has no "ok" and so
  // counts as failed.
  answers["adminAccountAction"] = {
      200,
      "application/json",
      R"({"results": [{"uid": "a", "ok": true}, {"uid": "b", "ok": false, "error": "is an admin"},
                                                   {"uid": "c"}]})",
      {}};
  // The empty ID is held back from the request but still reported, after the lines that came from
  // the server.
  const QStringList lines = awaitTask(api.accountAction(AccountAction::deleteAccount, {"a", "b", "", "c"}, "ar"));
  EXPECT_EQ(lines, QStringList({"b: is an admin", "c: failed", "(no user ID): not sent"}));
  const auto sent = json::parse(QString::fromUtf8(server.requests.last().body));
  ASSERT_TRUE(sent);
  EXPECT_EQ(*sent, *json::parse(R"({"action": "delete", "uids": ["a", "b", "c"], "lang": "ar"})"));
  answers["adminAccountAction"] = {200, "application/json", "{}", {}};
  // An answer without "results" gives no failure lines.
  EXPECT_TRUE(awaitTask(api.accountAction(AccountAction::verifyEmail, {"a"}, "en")).isEmpty());
  const int before = int(server.requests.size());
  // An ID of spaces counts as missing too. With no usable ID left the call fails and the request
  // count stays as it was.
  EXPECT_EQ(failureOf(api.accountAction(AccountAction::enable, {"", " "}, "en")), "These accounts have no user ID.");
  EXPECT_EQ(server.requests.size(), before);
}

// Sends `action` to a server that never answers: it must still be waiting a second before
// `limit` and have failed at it.
void expectWaitOf(DataLayerEnv& env, SilentServer& silent, AccountAction action, std::chrono::seconds limit) {
  bool done = false;
  QString failure;
  const QStringList target{QStringLiteral("u2")};
  // The coroutine reaches the locals through the closure, so `run` has to be a named variable that
  // outlives the task and not a temporary.
  auto run = [&]() -> QCoro::Task<void> {
    try {
      co_await AdminApi::instance().accountAction(action, target, QStringLiteral("en"));
    } catch (const AppHttpError& e) {
      failure = QString::fromUtf8(e.what());
    }
    done = true;
  };
  // The count may already include an earlier call on the same server, so the wait below is for one
  // connection more.
  const int accepted = silent.accepted;
  auto task = run();
  // The clock must not move before the request is under way, or the time would pass before the
  // wait being measured has begun.
  ASSERT_TRUE(runUntil([&] { return silent.accepted > accepted; }));
  env.clock.advance(limit - 1s);
  // Events are processed so that a limit that expired too early would be noticed. For a delete the
  // clock has moved 539 seconds here.
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  EXPECT_FALSE(done) << idOf(action).toStdString();
  env.clock.advance(1s);
  ASSERT_TRUE(runUntil([&] { return done; }));
  // A normal answer would also set `done`; a message shows that the call ended with an
  // AppHttpError.
  EXPECT_FALSE(failure.isEmpty());
}

// A silent server: a delete is given 540 seconds, every other action 120 (on the fake clock).
TEST_F(AdminApiTest, ActionsWaitTheirTimeAndNoLonger) {
  SilentServer silent;
  // Points the functions at the silent server in place of the fixture's `server`, before any call
  // is made.
  FirebaseEndpoints::setConfig({"demo-kestrove", "us-central1", QUrl(silent.origin())});
  env.signIn("staff");
  expectWaitOf(env, silent, AccountAction::deleteAccount, 540s);
  expectWaitOf(env, silent, AccountAction::disable, 120s);
}

TEST(AccountActions, TheirIdentifiersLabelsAndWarnings) {
  QStringList ids, destructive;
  for (AccountAction a : kAccountActions) {
    ids << idOf(a);
    if (isDestructive(a)) destructive << idOf(a);
    EXPECT_FALSE(labelOf(a).isEmpty());
  }
  // Both lists are compared in the order of kAccountActions, so reordering that table fails here
  // as well. The identifier of deleteAccount is "delete", the word sent to the server.
  EXPECT_EQ(ids, QStringList({"disable", "enable", "signOut", "verifyEmail", "sendPasswordReset", "delete"}));
  EXPECT_EQ(destructive, QStringList({"disable", "signOut", "delete"}));
  EXPECT_EQ(explanationOf(AccountAction::sendPasswordReset, "noreply@kestrove.app"),
            "They get an email from noreply@kestrove.app with a button to choose a new password.");
  EXPECT_TRUE(
      explanationOf(AccountAction::deleteAccount, {}).endsWith("This cannot be undone. Admin accounts are refused."));
}

}  // namespace
