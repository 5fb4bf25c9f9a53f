// The console's figures against the emulator: staff alone read the backend's collections,
// the day-key filter of a period answers as the real store does (no upper bound), and the
// store counts a query's documents without sending them.

#include "cloud/accounts/accounts_env.h"
#include "cloud/admin/admin_fixtures.h"
#include "core/config/app_http.h"
#include "core/utils/json.h"
#include "features/admin/services/admin_api.h"
#include "core/platform/document_store.h"
#include "features/admin/problems/problem_report.h"
#include "features/admin/stats/stats_summary.h"

#include <gtest/gtest.h>

namespace {

const char* const kStaffCollections[] = {"app_stats_daily", "ai_stats_daily", "ai_spend_daily",    "app_users_daily",
                                         "ai_tasks",        "app_errors",     "assistant_reports", "school_cases",
                                         "school_lessons",  "school_meta",    "shared_custom_tabs"};

struct AdminFigures : ::testing::Test {
  void SetUp() override {
    REQUIRE_EMULATORS();
    app = std::make_unique<AppCloud>(env);
    admin = std::make_unique<EmulatorAdmin>(env);
  }
  void TearDown() override { app.reset(); }
  void makeStaff(const QString& uid) {
    admin->updateAccount(uid, Json::parse(R"({"customAttributes": "{\"admin\": true}"})"));
    await(app->auth().idToken(true));
  }
  AppHttpAnswer school(const Json& body) {
    const auto headers = await(adminSignedInHeaders());
    return await(AppHttp::postFunction("schoolAdmin", headers, QByteArray::fromStdString(body.dump()),
                                       std::chrono::seconds(30)));
  }
  static Json bodyOf(const AppHttpAnswer& a) { return Json::parse(a.body.toStdString()); }
  static Query all(const char* collection) {
    Query q;
    q.collectionPath = QString::fromLatin1(collection);
    return q;
  }

  CloudTestEnv env;
  std::unique_ptr<AppCloud> app;
  std::unique_ptr<EmulatorAdmin> admin;
};

// Every collection of the console refuses a signed-in user without the claim, for reads of
// one document, queries and counts alike; the school's settings too, and no client writes
// any of them, staff included.
TEST_F(AdminFigures, OnlyStaffReadTheBackendsCollections) {
  const QString uid = app->signUp(CloudTestEnv::uniqueEmail());
  for (const char* c : kStaffCollections) {
    const QString one = QString::fromLatin1(c) + "/x";
    EXPECT_EQ(failureCode<DocumentStoreError>(app->store().getDocument(one)), "permission-denied") << c;
    EXPECT_EQ(failureCode<DocumentStoreError>(app->store().runQuery(all(c))), "permission-denied") << c;
    EXPECT_EQ(failureCode<DocumentStoreError>(app->store().countQuery(all(c))), "permission-denied") << c;
  }
  EXPECT_EQ(failureCode<DocumentStoreError>(app->store().getDocument("app_config/school")), "permission-denied");
  EXPECT_EQ(school(Json{{"action", "studyNow"}}).status, 403);
  makeStaff(uid);
  for (const char* c : kStaffCollections) {
    EXPECT_NO_THROW(await(app->store().runQuery(all(c)))) << c;
    EXPECT_NO_THROW(await(app->store().countQuery(all(c)))) << c;
    if (QLatin1String(c) != QLatin1String("shared_custom_tabs")) {
      EXPECT_EQ(failureCode<DocumentStoreError>(
                    app->store().setDocument(QString::fromLatin1(c) + "/x", Json{{"a", 1}}, false)),
                "permission-denied")
          << c;
    }
  }
  EXPECT_NO_THROW(await(app->store().getDocument("app_config/school")));
  EXPECT_EQ(
      failureCode<DocumentStoreError>(app->store().setDocument("app_config/school", Json{{"limitUsd", 1}}, false)),
      "permission-denied");
}

// A period of 30 written days: the summary of the last 7 reads those 7 and the day dated
// ahead, whatever the local zone; the count of the same filter agrees.
TEST_F(AdminFigures, APeriodReadsItsDaysOnAndAfterItsFirstKey) {
  const QDate last(2400, 1, 30);  // a range of its own: no other test writes these days
  std::vector<fixtures::Day> days = fixtures::days(last, 30);
  fixtures::Day ahead = fixtures::days(last.addDays(6), 1, 99).front();
  days.push_back(ahead);
  fixtures::writeDays(*admin->store, days);
  const QString uid = app->signUp(CloudTestEnv::uniqueEmail());
  makeStaff(uid);

  const QDateTime now(last, QTime(12, 0), Qt::UTC);
  const admin::StatsSummary week = await(admin::loadStats(app->store(), 7, now));
  double total = 0, users = 0;
  for (size_t i = days.size() - 8; i < days.size(); ++i) {
    total += days[i].assistant["answers"]["total"].get<double>();
    users += days[i].users["total"].get<double>();
  }
  EXPECT_EQ(week.totalAnswers(), total);
  EXPECT_EQ(week.users().total(), users);
  EXPECT_EQ(week.users().days().size(), 8u);
  EXPECT_EQ(week.users().days().front().first, ahead.key);
  EXPECT_EQ(week.models().size(), 3u);
  EXPECT_TRUE(week.leftOut().isEmpty());

  Query q = all("ai_stats_daily");
  q.where("__name__", QueryFilter::Op::greaterOrEqual, Json(admin::periodStartKey(now, 7).toStdString()));
  EXPECT_EQ(await(app->store().countQuery(q)), 8);
  q.limit = 3;
  EXPECT_EQ(await(app->store().countQuery(q)), 3);
  Query none = all("ai_stats_daily");
  none.where("__name__", QueryFilter::Op::greaterOrEqual, Json("2401-01-01"));
  EXPECT_EQ(await(app->store().countQuery(none)), 0);
}

// The school's decisions go through its function, each audited; a limit below nothing or
// beyond a number is refused there too.
TEST_F(AdminFigures, TheSchoolsDecisions) {
  const QString lesson = CloudTestEnv::unique("lesson");
  await(admin->store->setDocument("school_lessons/" + lesson, Json{{"do", "Ask for the TVD"}, {"status", "draft"}},
                                  false));
  const QString uid = app->signUp(CloudTestEnv::uniqueEmail());
  makeStaff(uid);
  EXPECT_EQ(school(Json{{"action", "approve"}, {"id", lesson.toStdString()}}).status, 200);
  EXPECT_EQ((*await(app->store().getDocument("school_lessons/" + lesson)))["status"], "live");
  EXPECT_EQ(school(Json{{"action", "edit"}, {"id", lesson.toStdString()}, {"do", "Ask for TVD and MD"}}).status, 200);
  EXPECT_EQ((*await(app->store().getDocument("school_lessons/" + lesson)))["do"], "Ask for TVD and MD");
  EXPECT_TRUE(bodyOf(school(Json{{"action", "approve"}, {"id", "no-such-lesson"}})).contains("problem"));
  EXPECT_EQ(school(Json{{"action", "setLimit"}, {"usd", -5}}).status, 400);
  EXPECT_EQ(school(Json{{"action", "setLimit"}, {"usd", "5"}}).status, 400);
  EXPECT_EQ(school(Json{{"action", "setLimit"}, {"usd", 2.5}}).status, 200);
  EXPECT_EQ((*await(app->store().getDocument("app_config/school")))["dailyLimitUsd"], 2.5);
  const Json seeded = bodyOf(school(Json{{"action", "seed"}}));
  EXPECT_TRUE(seeded["added"].is_number());
  const Json studied = bodyOf(school(Json{{"action", "studyNow"}}));
  EXPECT_TRUE(studied["studied"].is_number());
  EXPECT_EQ(bodyOf(school(Json{{"action", "studyNow"}}))["studied"], 0);  // nothing open is left
  Query open = all("school_cases");
  open.where("status", QueryFilter::Op::equal, Json("open"));
  EXPECT_EQ(await(app->store().countQuery(open)), 0);
  QStringList actions;
  for (const auto& d : await(admin->store->queryCollection("admin_audit")))
    if (d.data.value("caller", "") == uid.toStdString()) actions << QString::fromStdString(d.data.value("action", ""));
  actions.sort();
  QStringList expected{"school_approve", "school_edit", "school_seed", "school_setLimit"};
  if (studied["studied"].get<double>() > 0)
    expected << "school_studyNow";  // only a study that did something is audited
  EXPECT_EQ(actions, expected);
}

// An error record's time is the request's: one with a time of its own is refused, and a
// record that came in some other way with a time that is not a store time is never in a
// range, so the problems of the day still load.
TEST_F(AdminFigures, ErrorRecordsCarryTheRequestTime) {
  const QString uid = app->signUp(CloudTestEnv::uniqueEmail());
  const QString tag = CloudTestEnv::unique("boom");
  Json record = {{"errorMessage", ("Tally failed " + tag).toStdString()},
                 {"feature", "Tally"},
                 {"userId", uid.toStdString()},
                 {"timestamp", "2026-03-01T10:00:00Z"}};
  EXPECT_EQ(failureCode<DocumentStoreError>(app->store().addDocument("app_errors", record)), "permission-denied");
  record["timestamp"] = DocumentStore::timestamp(QDateTime::currentDateTimeUtc());
  EXPECT_EQ(failureCode<DocumentStoreError>(app->store().addDocument("app_errors", record)), "permission-denied");
  record["timestamp"] = DocumentStore::serverTimestamp();
  await(app->store().addDocument("app_errors", record));
  Json odd = record;
  odd["timestamp"] = "yesterday";
  await(admin->store->setDocument("app_errors/" + tag, odd, false));
  makeStaff(uid);
  const QDateTime today(QDate::currentDate(), QTime(0, 0));
  const admin::ProblemReport r = await(admin::loadProblems(app->store(), today.addDays(-1), today));
  int mine = 0;
  for (const auto& g : r.errors())
    if (g.message.contains("Tally failed")) mine += g.count;
  EXPECT_GE(mine, 1);
  EXPECT_EQ(r.skipped(), 0);
}

}  // namespace
