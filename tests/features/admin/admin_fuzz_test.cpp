// Damaged documents in every collection the console reads: wrong types, numbers where maps
// belong, huge maps, 10,000-line stacks and dates as text. Every figure reads with its
// default or the record is left out; nothing crashes, in the models or in the tabs.

#include "core/platform/document_store.h"
#include "core/utils/json.h"
#include "fakes/data_layer_env.h"
#include "fakes/memory_document_store.h"
#include "features/admin/problems/problem_report.h"
#include "features/admin/problems/report_text.h"
#include "features/admin/stats/models_summary.h"
#include "features/admin/stats/school_numbers.h"
#include "features/admin/stats/stats_summary.h"
#include "features/admin/views/admin_models_tab.h"
#include "features/admin/views/admin_problems_tab.h"
#include "features/admin/views/admin_reports_tab.h"
#include "features/admin/views/admin_school_tab.h"
#include "features/admin/views/admin_stats_tab.h"
#include "support/run_until.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

using namespace admin;

namespace {

// A value of any kind, nested at most `depth` deep, with the keys the console reads.
Json anyValue(QRandomGenerator& r, int depth) {
  // Drawing from real field names makes random maps land on fields the console reads; random names
  // would mostly be ignored. Some are prefixes with an odd ending, such as time_lt1.
  static const char* keys[] = {
      "total",      "answers", "models",  "steps",     "counts",        "timings",    "platforms",    "calls",
      "ok",         "ms",      "n",       "engine",    "engine_models", "reasons",    "usd",          "attempts",
      "role",       "mode",    "outcome", "timestamp", "stack",         "feature",    "errorMessage", "kind",
      "country",    "days",    "do",      "status",    "time_lt1",      "time_gte",   "cost_fast",    "vz_answers_fast",
      "transcript", "trace",   "signals", "shape",     "tools",         "pointerIds", "costByModel",  "title",
      "createdAt",  "sender"};
  // Cases 0 to 5 are plain values, 6 is an array, and 7 and 8 both fall to the default, so a map
  // is twice as likely as an array. At depth 0 the bound of 6 leaves plain values only, which ends
  // the recursion.
  switch (r.bounded(depth > 0 ? 9 : 6)) {
    case 0: return Json(nullptr);
    case 1: return Json(r.bounded(2) == 1);
    case 2: return Json(qint64(r.generate64() % 2000001) - 1000000);
    // The cast comes before the subtraction because generate64 is unsigned: a remainder of 0 has
    // to become -1000000 and not wrap round to a huge number.
    case 3: return Json(r.generateDouble() * 1e6 - 5e5);
    case 4: return Json("2026-03-0" + std::to_string(r.bounded(9) + 1));  // a date as text
    case 5:
      return DocumentStore::timestamp(QDateTime(QDate(2026, 3, 1), QTime(0, 0), Qt::UTC).addSecs(r.bounded(86400)));
    case 6: {
      Json a = Json::array();
      for (int i = 0, n = int(r.bounded(4)); i < n; ++i) a.push_back(anyValue(r, depth - 1));
      return a;
    }
    default: {
      Json m = Json::object();
      // Draws up to five members. A key drawn twice overwrites its first value, so the map can
      // come out smaller.
      for (int i = 0, n = int(r.bounded(6)); i < n; ++i)
        m[keys[r.bounded(int(std::size(keys)))]] = anyValue(r, depth - 1);
      return m;
    }
  }
}

// The same seed gives the same documents on each run, so a failure can be repeated.
std::vector<Json> damaged(quint32 seed, int count) {
  QRandomGenerator r(seed);
  std::vector<Json> out;
  for (int i = 0; i < count; ++i) {
    Json d = anyValue(r, 4);
    // A document must be an object at the top. Any other value is kept, but moved under "answers",
    // where a map is expected.
    if (!d.is_object()) d = Json{{"answers", d}, {"counts", anyValue(r, 3)}};
    out.push_back(std::move(d));
  }
  return out;
}

// Documents made to hurt: maps and numbers swapped, a huge map, a very long stack.
std::vector<Json> pointed() {
  Json huge = Json::object();
  // Members are appended straight to the underlying container, which does not check for
  // duplicates, so the keys have to differ, as k0 to k19999 do. With a linear search for each
  // insert this would take about 200 million comparisons.
  auto& members = huge.get_ref<Json::object_t&>();
  for (int i = 0; i < 20000; ++i) members.emplace_back("k" + std::to_string(i), i);  // keys are new: no search
  std::string stack;
  // Line i takes 24 characters plus its number twice, so the whole stack comes to 317,780
  // characters.
  for (int i = 0; i < 10000; ++i)
    stack += "at frame " + std::to_string(i) + " (//app.js:1:" + std::to_string(i) + ")\n";
  // Eight documents, each aimed at particular readers: the shapes are wrong where a map, list,
  // number or date is expected. The fifth is well formed apart from the length of its stack, so
  // the long text is also tried in a record that has no other damage.
  return {
      Json{{"answers", 5}, {"models", Json{{"m", 3}}}, {"steps", "x"}, {"counts", Json::array({1, 2})}, {"timings", 7}},
      // clang-format off
      Json{{"answers", Json{{"total", Json{{"deep", 1}}}, {"time_", 2}, {"time_gte", 1}, {"time_fast", 1}, {"cost_lt", 1}}},
           {"counts", huge}, {"platforms", Json{{"win", "many"}}}},
      Json{{"engine", Json{{"unknown_mode", 4}, {"deep", Json{{"tasks", "3"}}}}}, {"engine_models", Json{{"m", Json{{"calls", -1}}}}},
           {"reasons", Json::array()}, {"engine_reasons", Json{{"r", Json::object()}}}},
      Json{{"feature", 7}, {"errorMessage", Json{{"x", 1}}}, {"stack", stack}, {"context", std::string(5000, 'c')},
           {"timestamp", "yesterday"}, {"userId", Json::array({1})}, {"route", 3}},
      Json{{"feature", "f"}, {"stack", stack}, {"timestamp", DocumentStore::timestamp(QDateTime::currentDateTimeUtc())}},
      Json{{"attempts", Json::array({1, "x", Json{{"model", 5}, {"role", "no-such-role"}, {"ms", "fast"}}, Json::object()})},
           {"costByModel", Json{{"m", "cheap"}}}, {"mode", Json::object()}, {"costUsd", -1}, {"ms", 1e308}, {"usd", "a lot"}},
      Json{{"transcript", Json::array({1, Json{{"role", 2}, {"text", Json::object()}}})}, {"trace", Json{{"steps", 3}}},
           {"timestamp", 12}, {"title", Json::array()}},
      Json{{"signals", "retry"}, {"shape", Json{{"tools", "read"}, {"screen", 4}}}, {"pointerIds", Json{{"a", 1}}}, {"count", "9"}},
      // clang-format on
  };
}

TEST(AdminFuzz, TheModelsReadDamagedDocumentsWithTheirDefaults) {
  // 400 random documents and the eight pointed ones make 408.
  std::vector<Json> docs = damaged(2026, 400);
  for (Json& p : pointed()) docs.push_back(std::move(p));
  std::vector<DayDocument> days;
  std::map<QString, Json> users;
  for (size_t i = 0; i < docs.size(); ++i) {
    // The remainder keeps the day between 01 and 28, so the date exists in any month. With 408
    // documents each date comes up 14 or 15 times: `days` keeps all of them, while the `users` map
    // keeps the last one for a date.
    const QString day = QStringLiteral("2026-03-%1").arg(int(i % 28) + 1, 2, 10, QChar('0'));
    days.emplace_back(day, docs[i]);
    users[day] = docs[i];
  }
  QStringList leftOut;
  // sumDocs fills `leftOut`, which the summary below takes, so it has to run first.
  const Json totals = sumDocs(days, &leftOut);
  const StatsSummary s(totals, totals, 30, UsersSummary(users), leftOut);
  EXPECT_FALSE(s.report().isEmpty());
  (void)s.warnings();
  (void)s.buckets("time_");
  (void)s.users().report();
  const ModelsSummary m(totals, sumModelCosts(docs));
  std::vector<Json> problems;
  // Here the readers get the raw documents one at a time, not the sums. The calls cast to void
  // have no expected value; they only have to return without throwing.
  for (const Json& d : docs) {
    EXPECT_FALSE(ModelsSummary::taskLine(d).isNull());
    (void)ModelsSummary::partsOf(d);
    (void)ModelsSummary::taskCost(d);
    if (ModelsSummary::isProblem(d)) problems.push_back(d);
    EXPECT_FALSE(reportAsText(d).isEmpty());
    EXPECT_FALSE(caseDescription(d).isEmpty());
  }
  EXPECT_TRUE(m.report(30, problems).startsWith("Vessio models, last 30 day(s)\n"));
  // An entry may lack a name or counters, but not both, since such a row would say nothing.
  for (const auto& r : m.engineModels()) EXPECT_FALSE(r.name.isEmpty() && r.counters.empty());
  const ProblemReport report(docs, QDateTime(QDate(2026, 3, 1), QTime(0, 0)), docs, docs,
                             QDateTime(QDate(2026, 3, 7), QTime(0, 0)));
  // Each document must be either counted as an error or counted as skipped, so the two add up to
  // 408 and none is lost silently.
  EXPECT_EQ(report.errorCount() + report.skipped(), int(docs.size()));
  const QString text = report.toText();
  // Two documents carry the long stack, about 636,000 characters together. The bound has room for
  // six copies of that pair, so a report that repeated them for many records would fail.
  EXPECT_LT(text.size(), 4'000'000);
  for (const ErrorGroup& g : report.errors()) EXPECT_LE(g.whereLines().size(), 4);
  (void)SchoolNumbers::from({"A", "b"}, {{"vz_case_A", std::nan("")}}, docs);
}

// The same documents in the store, through every tab that reads them.
TEST(AdminFuzz, TheTabsShowDamagedDocuments) {
  DataLayerEnv env;
  auto cloud = env.signIn("staff");
  // The tabs count their days back from this clock. At 28 March a range of 30 days takes in all
  // the dates used below.
  env.clock.setNow(QDateTime(QDate(2026, 3, 28), QTime(9, 0), Qt::UTC));
  std::vector<Json> docs = damaged(77, 60);
  for (Json& p : pointed()) docs.push_back(std::move(p));
  int i = 0;
  for (const Json& d : docs) {
    // 68 documents share 28 dates, so later ones go to the same daily paths as earlier ones. The
    // last written are numbers 40 to 67, which include all eight pointed documents.
    const QString day = QStringLiteral("2026-03-%1").arg(i % 28 + 1, 2, 10, QChar('0'));
    for (const char* c : {"ai_stats_daily", "app_stats_daily", "app_users_daily", "ai_spend_daily"})
      cloud.store->put(QString::fromLatin1(c) + u'/' + day, d);
    // The increment happens here, so `i` is already one higher when the status is chosen below:
    // document d0 becomes "open" and d1 "live".
    const QString id = QStringLiteral("d%1").arg(i++);
    // The copy gets valid dates, a category and a status, so that a query on these fields can
    // still select it; its other fields stay damaged.
    Json stamped = d;
    // This is local time while the clock is set in UTC, but 10:00 on the 27th lies before 09:00
    // UTC on the 28th in every time zone.
    stamped["timestamp"] = DocumentStore::timestamp(QDateTime(QDate(2026, 3, 27), QTime(10, 0)));
    stamped["at"] = stamped["timestamp"];
    stamped["createdAt"] = stamped["timestamp"];
    stamped["category"] = "contact";
    stamped["status"] = i % 2 ? "open" : "live";
    for (const char* c :
         {"ai_tasks", "app_errors", "assistant_reports", "suggestions", "school_cases", "school_lessons"})
      cloud.store->put(QString::fromLatin1(c) + u'/' + id, stamped);
  }
  AdminStatsTab stats;
  stats.setDays(30);
  // The wait also ends on an error, so a failed load is reported at once with its text instead of
  // running into the timeout. The check after it then insists on a summary.
  ASSERT_TRUE(runUntil([&] { return stats.summary().has_value() || !stats.errorText().isEmpty(); }, 10000));
  EXPECT_TRUE(stats.summary().has_value()) << stats.errorText().toStdString();
  AdminModelsTab models;
  models.setDays(30);
  ASSERT_TRUE(runUntil([&] { return models.loaded().has_value() || !models.errorText().isEmpty(); }, 10000));
  EXPECT_TRUE(models.loaded().has_value()) << models.errorText().toStdString();
  AdminProblemsTab problems;
  ASSERT_TRUE(runUntil([&] { return problems.report().has_value() || !problems.errorText().isEmpty(); }, 10000));
  EXPECT_TRUE(problems.report().has_value()) << problems.errorText().toStdString();
  AdminReportsTab reports;
  // At least one damaged report has to survive into the list; a tab that dropped them all would
  // time out here.
  ASSERT_TRUE(runUntil([&] { return !reports.listed().empty(); }, 10000));
  AdminSchoolTab school;
  ASSERT_TRUE(runUntil([&] { return school.numbers().has_value(); }, 10000));
  school.setView(AdminSchoolTab::View::lessons);
  // Nothing is compared after the switch to lessons: the rounds let the view handle its pending
  // events, and getting through them without a crash is the test.
  for (int k = 0; k < 20; ++k) QCoreApplication::processEvents();
}

}  // namespace
