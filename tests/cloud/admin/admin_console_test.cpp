// The staff console's client against the emulators: the functions decide by the caller's
// own admin claim, list the directory, act on accounts and keep an audit record of it.

#include "cloud/accounts/accounts_env.h"
#include "core/config/app_http.h"
#include "core/platform/document_store.h"
#include "core/utils/json.h"
#include "features/admin/services/admin_api.h"
#include "features/admin/users/admin_user_summary.h"

#include <gtest/gtest.h>

namespace {

// Runs the console's calls against live emulators as a signed-in account and checks both the
// answers and what they leave behind. Requests go through app, under the rules and the caller's
// own token, while admin seeds documents and reads results with the owner's rights. Tests sign up
// the target account first and the staff account last, because signUp leaves the new account
// signed in. makeStaff must then run before any call that needs the claim, and auditOf picks out
// the records that caller left.
struct AdminConsole : ::testing::Test {
  void SetUp() override {
    REQUIRE_EMULATORS();
    app = std::make_unique<AppCloud>(env);
    admin = std::make_unique<EmulatorAdmin>(env);
  }
  void TearDown() override { app.reset(); }

  // Turns a task's outcome into text that can be compared: the exception's message, or an empty
  // string when it finished. The task's result is dropped, so this suits calls that are expected
  // to fail.
  template <typename T>
  QString failureOf(QCoro::Task<T> task) {
    try {
      await(std::move(task));
    } catch (const std::exception& e) {
      return QString::fromUtf8(e.what());
    }
    return {};
  }
  // Makes the signed-in account staff the way the server does, and takes the new token.
  void makeStaff(const QString& uid) {
    // customAttributes is itself a string holding JSON, which is why the inner quotes are escaped.
    admin->updateAccount(uid, Json::parse(R"({"customAttributes": "{\"admin\": true}"})"));
    // The claim travels inside the ID token, so a token issued before the update still lacks it.
    // Passing true forces a new one; without it the next calls would still be refused.
    await(app->auth().idToken(true));
  }
  std::optional<AdminUserSummary> find(const std::vector<AdminUserSummary>& users, const QString& uid) {
    for (const auto& u : users)
      if (u.uid() == uid) return u;
    return std::nullopt;
  }
  // Reads the whole collection with the owner's rights and filters here by caller. Uids are new in
  // each test, so records left by other tests drop out, and a record with no caller reads as ""
  // and is skipped too.
  std::vector<Json> auditOf(const QString& caller) {
    std::vector<Json> out;
    const auto docs = await(admin->store->queryCollection("admin_audit"));
    for (const auto& d : docs)
      if (d.data.value("caller", "") == caller.toStdString()) out.push_back(d.data);
    return out;
  }

  // Declared before app and admin, which are built from it: members are destroyed in reverse
  // order, so env outlives both.
  CloudTestEnv env;
  std::unique_ptr<AppCloud> app;
  std::unique_ptr<EmulatorAdmin> admin;
  const AdminApi& api = AdminApi::instance();
};

TEST_F(AdminConsole, OnlyStaffReachTheFunctionsAndTheAudit) {
  // The target has to be a second account, so it is signed up and signed out before the caller's
  // own sign-up.
  const QString other = app->signUp(CloudTestEnv::uniqueEmail());
  await(app->auth().signOut());
  const QString uid = app->signUp(CloudTestEnv::uniqueEmail());
  EXPECT_EQ(failureOf(api.listUsers()), "admin only");
  EXPECT_EQ(failureOf(api.accountAction(AccountAction::disable, {other}, "en")), "admin only");
  // The refusal must also have had no effect. An account without a "disabled" field counts as
  // enabled.
  EXPECT_FALSE(admin->account(other)->value("disabled", false));
  EXPECT_EQ(failureCode<DocumentStoreError>(app->store().queryCollection("admin_audit")), "permission-denied");
  // The session stays the same and the query refused above is repeated, so the claim is the one
  // thing that changed.
  makeStaff(uid);
  EXPECT_NO_THROW(await(app->store().queryCollection("admin_audit")));
}

TEST_F(AdminConsole, TheDirectoryAndTheActionsWithTheirAudit) {
  const QString crewEmail = CloudTestEnv::uniqueEmail();
  const QString crew = app->signUp(crewEmail);
  // Seeds the activity time that the directory has to return below: 1 December 2026, 08:00 UTC,
  // the same instant in any local zone.
  await(admin->store->setDocument(
      "users/" + crew,
      Json{{"lastActive", DocumentStore::timestamp(QDateTime(QDate(2026, 12, 1), QTime(8, 0), Qt::UTC))}}, false));
  await(app->auth().signOut());
  const QString staff = app->signUp(CloudTestEnv::uniqueEmail());
  makeStaff(staff);

  // The directory: sign-in times in the SDK's HTTP form, activity from the account's document.
  const auto users = await(api.listUsers());
  const auto row = find(users, crew);
  // Stops the test here if the row is missing, since the lines below dereference it.
  ASSERT_TRUE(row);
  // The directory gives addresses in lower case, so the expected one is lowered as well.
  EXPECT_EQ(row->email(), crewEmail.toLower());
  EXPECT_TRUE(row->createdAt());
  EXPECT_TRUE(row->lastSignIn());
  ASSERT_TRUE(row->lastActive());
  EXPECT_EQ(row->lastActive()->toUTC(), QDateTime(QDate(2026, 12, 1), QTime(8, 0), Qt::UTC));
  EXPECT_EQ(row->providers(), QStringList({"password"}));
  EXPECT_TRUE(find(users, staff)->isAdmin());

  // Actions: a reset e-mail is made, a staff account is not deleted, one without an ID is not sent.
  EXPECT_TRUE(await(api.accountAction(AccountAction::sendPasswordReset, {crew}, "en")).isEmpty());
  EXPECT_EQ(admin->oobCodes(crewEmail, "PASSWORD_RESET").size(), 1);
  // The returned list holds one line per account that was not acted on, so an empty list means
  // full success. Here both entries fail: the staff ID is refused and the empty ID is never sent.
  EXPECT_EQ(await(api.accountAction(AccountAction::deleteAccount, {staff, ""}, "en")),
            QStringList({staff + ": admin accounts are refused", "(no user ID): not sent"}));
  EXPECT_TRUE(admin->account(staff));
  EXPECT_TRUE(await(api.accountAction(AccountAction::disable, {crew}, "en")).isEmpty());
  EXPECT_TRUE(admin->account(crew)->value("disabled", false));

  const auto audit = auditOf(staff);
  // Three calls, three records: the refused delete is audited as well as the reset and the
  // disable.
  ASSERT_EQ(audit.size(), 3u);
  QStringList actions;
  for (const auto& a : audit) actions << QString::fromStdString(a.value("action", ""));
  // The query asks for no order, so the names are sorted before they are compared.
  actions.sort();
  EXPECT_EQ(actions, QStringList({"delete", "disable", "sendPasswordReset"}));
  for (const auto& a : audit) {
    EXPECT_TRUE(a.contains("at"));
    EXPECT_FALSE(a["targets"].empty());
    for (const auto& t : a["targets"]) EXPECT_NE(t.get<std::string>(), "");  // never an empty ID
  }

  // The disabled account can no longer sign in.
  await(app->auth().signOut());
  EXPECT_FALSE(failureCode<CloudAuthError>(app->auth().signInWithPassword(crewEmail, "secret-pass-1")).isEmpty());
}

// The user page's own calls: the lookup by e-mail (404 for none) and the AI-access override,
// which the directory then shows and the audit records.
TEST_F(AdminConsole, TheUserPageLooksUpAndSuspends) {
  const QString crewEmail = CloudTestEnv::uniqueEmail();
  const QString crew = app->signUp(crewEmail);
  await(app->auth().signOut());
  const QString staff = app->signUp(CloudTestEnv::uniqueEmail());
  makeStaff(staff);
  auto post = [&](const char* name, const Json& body) {
    // Headers are fetched again for each call, so the token is that of whoever is signed in at
    // that moment.
    const auto headers = await(adminSignedInHeaders());
    return await(
        AppHttp::postFunction(name, headers, QByteArray::fromStdString(body.dump()), std::chrono::seconds(30)));
  };
  const AppHttpAnswer found = post("adminLookupUser", Json{{"email", crewEmail.toStdString()}});
  ASSERT_EQ(found.status, 200);
  const Json record = Json::parse(found.body.toStdString());
  EXPECT_EQ(record["uid"], crew.toStdString());
  EXPECT_EQ(record["suspended"], false);
  // The prefix turns a unique address into one that was never signed up.
  EXPECT_EQ(post("adminLookupUser", Json{{"email", "nobody-" + crewEmail.toStdString()}}).status, 404);
  EXPECT_EQ(post("adminSetEntitlement", Json{{"email", crewEmail.toStdString()}, {"suspended", true}}).status, 200);
  EXPECT_EQ(
      Json::parse(post("adminLookupUser", Json{{"email", crewEmail.toStdString()}}).body.toStdString())["suspended"],
      true);
  EXPECT_TRUE(find(await(api.listUsers()), crew)->suspended());
  // The user cannot lift it from the app: the override lives where only the server writes.
  EXPECT_EQ(failureCode<DocumentStoreError>(app->store().getDocument("ai_entitlements/" + crew)), "permission-denied");
  const auto audit = auditOf(staff);
  // The three lookups leave no record; the suspension alone does.
  ASSERT_EQ(audit.size(), 1u);
  EXPECT_EQ(audit[0]["action"], "suspendAi");
}

// A notification sent to one user reaches that user's inbox query; the release record is
// staff's to write, with its versions checked by the rules.
TEST_F(AdminConsole, NotificationsAndTheReleaseRecord) {
  const QString crewEmail = CloudTestEnv::uniqueEmail();
  const QString crew = app->signUp(crewEmail);
  await(app->auth().signOut());
  const QString staff = app->signUp(CloudTestEnv::uniqueEmail());
  // The answer's "sent" figure follows this document: 2 devices here give 2 below, though the test
  // registers no device.
  await(admin->store->setDocument("push_counts/" + crew, Json{{"devices", 2}}, false));
  Json release = {{"latestVersion", "2.0.1"},
                  {"minimumVersion", "1.0.0"},
                  {"message", "Faster tallies"},
                  {"updatedAt", DocumentStore::serverTimestamp()}};
  // Not staff yet: refused.
  EXPECT_EQ(failureCode<DocumentStoreError>(app->store().setDocument("app_config/release", release, false)),
            "permission-denied");
  makeStaff(staff);
  await(app->store().setDocument("app_config/release", release, false));
  EXPECT_EQ((*await(admin->store->getDocument("app_config/release")))["latestVersion"], "2.0.1");
  // Differs from the accepted record in one field, so the refusal must come from "1.2", which has
  // two parts where "1.0.0" has three.
  Json bad = release;
  bad["minimumVersion"] = "1.2";
  EXPECT_EQ(failureCode<DocumentStoreError>(app->store().setDocument("app_config/release", bad, false)),
            "permission-denied");

  const auto headers = await(adminSignedInHeaders());
  const Json body = {{"title", "Crew change"}, {"body", "Helicopter at 06:00"}, {"email", crewEmail.toStdString()}};
  const AppHttpAnswer sent = await(AppHttp::postFunction(
      "adminSendNotification", headers, QByteArray::fromStdString(body.dump()), std::chrono::seconds(30)));
  ASSERT_EQ(sent.status, 200);
  EXPECT_EQ(Json::parse(sent.body.toStdString())["sent"], 2);
  // The inbox is read as the recipient, so staff signs out first.
  await(app->auth().signOut());
  await(app->auth().signInWithPassword(crewEmail, "secret-pass-1"));
  Query q;
  q.collectionPath = "notifications";
  q.where("uid", QueryFilter::Op::equal, Json(crew.toStdString()));
  const auto mine = await(app->store().runQuery(q));
  ASSERT_EQ(mine.size(), 1u);
  EXPECT_EQ(mine[0].data["title"], "Crew change");
}

// Balances entered by staff: a negative amount is refused by the server too.
TEST_F(AdminConsole, AiBalancesAreCheckedOnTheServer) {
  const QString staff = app->signUp(CloudTestEnv::uniqueEmail());
  makeStaff(staff);
  // A provider name of its own keeps balances from other tests out of the match below.
  const QString provider = CloudTestEnv::unique("p");
  auto post = [&](const char* name, const Json& body) {
    const auto headers = await(adminSignedInHeaders());
    return await(
        AppHttp::postFunction(name, headers, QByteArray::fromStdString(body.dump()), std::chrono::seconds(30)));
  };
  // The caller already has the claim, so 400 speaks of the amount; a missing claim would give 403.
  EXPECT_EQ(post("adminSetAiBalance", Json{{"provider", provider.toStdString()}, {"balanceUsd", -5}}).status, 400);
  EXPECT_EQ(post("adminSetAiBalance", Json{{"provider", provider.toStdString()}, {"balanceUsd", 250.5}}).status, 200);
  const Json usage = Json::parse(post("adminAiUsage", Json::object()).body.toStdString());
  // Without this flag a missing provider row would pass, as the checks inside the loop would never
  // run.
  bool found = false;
  for (const auto& s : usage["statuses"])
    if (s.value("provider", "") == provider.toStdString()) {
      EXPECT_EQ(s["remainingUsd"], 250.5);
      EXPECT_EQ(s["source"], "admin_balance");
      found = true;
    }
  EXPECT_TRUE(found);
}

// Without the claim every staff function answers 403 and every staff collection refuses
// its reads; with it, a feedback message takes only a read state.
TEST_F(AdminConsole, EveryStaffFunctionAndCollectionAsksForTheClaim) {
  const QString uid = app->signUp(CloudTestEnv::uniqueEmail());
  // Taken before makeStaff, so these headers carry a token without the claim throughout the loop.
  const auto headers = await(adminSignedInHeaders());
  // The body is an empty object, yet the answer is 403 and not 400: the claim is checked before
  // the fields.
  for (const char* fn : {"adminListUsers", "adminAccountAction", "adminLookupUser", "adminSetEntitlement",
                         "adminSendNotification", "adminAiUsage", "adminSetAiBalance"})
    EXPECT_EQ(await(AppHttp::postFunction(fn, headers, "{}", std::chrono::seconds(30))).status, 403) << fn;
  await(admin->store->setDocument("suggestions/" + uid, Json{{"status", "new"}, {"text", "Hi"}}, false));
  // No document "x" is written here; the refusal does not depend on one being there.
  for (const char* path : {"suggestions/x", "admin_audit/x", "ai_provider_health/x", "savings_summary/total",
                           "qa_cache/x", "ai_entitlements/x"})
    EXPECT_EQ(failureCode<DocumentStoreError>(app->store().getDocument(path)), "permission-denied") << path;
  EXPECT_EQ(
      failureCode<DocumentStoreError>(app->store().updateDocument("suggestions/" + uid, Json{{"status", "read"}})),
      "permission-denied");
  makeStaff(uid);
  // The same update that was refused above now passes. Changing the text, or setting the status to
  // "spam", is still refused for staff.
  await(app->store().updateDocument("suggestions/" + uid, Json{{"status", "read"}}));
  EXPECT_EQ(
      failureCode<DocumentStoreError>(app->store().updateDocument("suggestions/" + uid, Json{{"text", "changed"}})),
      "permission-denied");
  EXPECT_EQ(
      failureCode<DocumentStoreError>(app->store().updateDocument("suggestions/" + uid, Json{{"status", "spam"}})),
      "permission-denied");
  await(app->store().deleteDocument("suggestions/" + uid));
  // Checked with the owner's rights, so an empty result means the document is gone and not merely
  // hidden by the rules.
  EXPECT_FALSE(await(admin->store->getDocument("suggestions/" + uid)));
}

}  // namespace
