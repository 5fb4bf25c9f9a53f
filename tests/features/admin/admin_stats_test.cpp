// The figures of the statistics tab: the daily documents added up, the users summary,
// the shares and averages with their guards, the bucket order, the warnings with their
// boundaries and the text report.

#include "core/utils/json.h"
#include "features/admin/stats/stats_summary.h"
#include "features/admin/stats/stats_text.h"
#include "features/admin/stats/users_summary.h"
#include "fakes/data_layer_env.h"
#include "fakes/memory_document_store.h"
#include "support/await_task.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace admin;

namespace {

// Checks the figures without any widget, from the bottom up: the formatting helpers, sumDocs,
// which merges daily documents into one total, StatsSummary, which derives averages, buckets,
// warnings and the report from two such totals, and UsersSummary, which keeps its days apart. The
// last test runs loadStats over an in-memory store and so covers the path from query to summary.
// Most expectations are exact strings, so wording, order and rounding are all part of what is
// fixed here. The JSON given to this helper must parse, as the result is dereferenced unchecked.
Json statsJson(const char* text) { return *json::parse(text); }

// Puts both texts through sumDocs as a single day, so values that are not numbers are dropped
// before the summary sees them. The period is 7 days and there are no users.
StatsSummary summaryOf(const char* assistant, const char* app = "{}") {
  return StatsSummary(sumDocs({{"2026-03-01", statsJson(assistant)}}), sumDocs({{"2026-03-01", statsJson(app)}}), 7,
                      UsersSummary());
}

TEST(AdminStatsText, SharesAndSeconds) {
  // A half rounds up: 1 of 8 is 12.5% and gives 13%. A whole of zero or below has no share and
  // gives a dash, while 0 of 4 is a real 0%.
  struct Case {
    double part, whole;
    const char* text;
  } cases[] = {{1, 3, "33%"}, {2, 3, "67%"},    {3, 7, "43%"},     {1, 8, "13%"},
               {1, 2, "50%"}, {0, 0, "\u2013"}, {5, -1, "\u2013"}, {0, 4, "0%"}};
  for (const auto& c : cases)
    EXPECT_EQ(percent(c.part, c.whole), QString::fromUtf8(c.text)) << c.part << "/" << c.whole;
  // The argument is in milliseconds; 12345 is 12.345 s and is cut to one decimal.
  EXPECT_EQ(seconds(2400), "2.4 s");
  EXPECT_EQ(seconds(0), "0.0 s");
  EXPECT_EQ(seconds(12345), "12.3 s");
  // Whole numbers lose their decimals although the sums are kept as doubles.
  EXPECT_EQ(plain(12), "12");
  EXPECT_EQ(plain(2.5), "2.5");
}

// The period starts at the UTC date; the zone the console runs in does not move it.
TEST(AdminStatsText, ThePeriodFollowsTheUtcDateInAnyZone) {
  const char* before = std::getenv("TZ");
  // Copied at once, because setenv may invalidate the pointer that getenv returned.
  const std::string saved = before ? before : "";
  // Dubai is four hours ahead, so 00:10 on 10 March is still 20:10 UTC on 9 March, and the period
  // of one day starts on the 9th. In Anchorage 23:30 on 9 March is already 10 March in UTC. The
  // first day is days - 1 before the UTC date, since that date counts itself: 7 days back from 9
  // March start on 3 March, 30 days back from 10 March on 9 February.
  struct Case {
    const char* zone;
    QDate localDay;
    QTime localTime;
    int days;
    const char* first;
  } cases[] = {
      {"Asia/Dubai", QDate(2026, 3, 10), QTime(0, 10), 1, "2026-03-09"},  // just after local midnight, ahead of UTC
      {"Asia/Dubai", QDate(2026, 3, 10), QTime(0, 10), 7, "2026-03-03"},
      {"America/Anchorage", QDate(2026, 3, 9), QTime(23, 30), 1, "2026-03-10"},  // behind UTC, late evening
      {"America/Anchorage", QDate(2026, 3, 9), QTime(23, 30), 30, "2026-02-09"},
  };
  for (const auto& c : cases) {
    setenv("TZ", c.zone, 1);
    // The C library takes over a changed TZ here, so this must come before the local time is built
    // and converted.
    tzset();
    const QDateTime now(c.localDay, c.localTime, Qt::LocalTime);
    EXPECT_EQ(periodStartKey(now, c.days), c.first) << c.zone << " " << c.days;
  }
  // An unset variable has to be removed again, not set to empty, because an empty TZ has a meaning
  // of its own. The old pointer serves only as a flag here; the text comes from the copy.
  if (before) setenv("TZ", saved.c_str(), 1);
  else unsetenv("TZ");
  // Without this, later tests in the same process could go on in the last zone of the table.
  tzset();
}

TEST(AdminStatsText, DocumentsAddUpToAnyDepthInFirstSeenOrder) {
  // The second day names its keys in another order and adds m2, but the order of the first day
  // stands. Calls of m1 add up to 3 + 2 = 5, and ok, seen on one day only, is kept. The text and
  // the array are dropped, and sums come out as doubles, hence 5.0.
  const Json total = sumDocs(
      {{"2026-03-01",
        statsJson(R"({"answers": {"total": 2, "ms": 1500}, "models": {"m1": {"calls": 3}}, "note": "x"})")},
       {"2026-03-02",
        statsJson(
            R"({"models": {"m2": {"calls": 1}, "m1": {"calls": 2, "ok": 2}}, "answers": {"total": 3.5}, "list": [1]})")}});
  EXPECT_EQ(json::dump(total),
            R"({"answers":{"total":5.5,"ms":1500.0},"models":{"m1":{"calls":5.0,"ok":2.0},"m2":{"calls":1.0}}})");
}

// A key that is a number on one day and a map on another no longer fails the period: the
// map stands, the number is left out and the day is named, whichever came first.
TEST(AdminStatsText, AnOddDayIsLeftOutAndNamed) {
  // The loop below adds the first document again as a third day. In the middle row the number
  // therefore comes twice, on 1 and 3 March, around a single map. The last row has the clash one
  // level down, under a key that itself contains a dot.
  struct Case {
    const char* first;
    const char* second;
    const char* oddDay;
  } cases[] = {
      {R"({"answers": {"total": 4}})", R"({"answers": 7})", "2026-03-02"},
      {R"({"answers": 7})", R"({"answers": {"total": 4}})", "2026-03-01"},
      {R"({"models": {"gemini-2.5": {"calls": 4}}})", R"({"models": {"gemini-2.5": 9}})", "2026-03-02"},
  };
  for (const auto& c : cases) {
    QStringList leftOut;
    const Json total = sumDocs(
        {{"2026-03-01", statsJson(c.first)}, {"2026-03-02", statsJson(c.second)}, {"2026-03-03", statsJson(c.first)}},
        &leftOut);
    // This compares the pointers, not the texts, to recognise the middle row. That row leaves out
    // two days, the others one.
    ASSERT_EQ(leftOut.size(), c.first == cases[1].first ? 2 : 1) << c.first;
    // In the middle row the number on 1 March turns out to be odd only once the map of 2 March
    // arrives, and still it has to be named first.
    EXPECT_TRUE(leftOut[0].startsWith(QString::fromLatin1(c.oddDay) + ": ")) << leftOut[0].toStdString();
    // Two days with a map give 4 + 4 = 8, the single one of the middle row gives 4.
    const StatsSummary s(total, Json::object(), 7, UsersSummary());
    if (QString::fromLatin1(c.first).contains("answers"))
      EXPECT_EQ(s.totalAnswers(), 4 * (c.first == cases[1].first ? 1 : 2));
    else EXPECT_EQ(s.models().at(0).calls(), 8);
  }
  QStringList leftOut;
  sumDocs({{"2026-03-01", statsJson(R"({"models": {"gemini-2.5": {"calls": 4}}})")},
           {"2026-03-02", statsJson(R"({"models": {"gemini-2.5": 9}})")}},
          &leftOut);
  // The note joins the path with dots, so the dot inside the model's name looks like another
  // level.
  EXPECT_EQ(leftOut,
            QStringList({"2026-03-02: \"models.gemini-2.5\" is a number on this day and a map on others; left out"}));
}

TEST(AdminStatsText, BucketsSortByTheirEdge) {
  // The keys are given out of order and mixed with a cost bucket and a plain total, so both the
  // choice by prefix and the sorting have something to do.
  const StatsSummary s = summaryOf(
      R"({"answers": {"time_lt10": 4, "time_gte10": 1, "time_lt5": 3, "time_lt1": 2, "time_fast": 9, "time_gte": 5,
                      "time_lt2_5": 6, "cost_lt0_5usd": 1, "total": 3}})");
  QStringList order;
  for (const auto& b : s.buckets("time_")) order << b.first;
  // Names come back without their prefix. One without a number, such as fast, goes first, and
  // gte10 comes after lt10 although both carry a 10.
  EXPECT_EQ(order, QStringList({"fast", "lt1", "lt2_5", "lt5", "lt10", "gte", "gte10"}));
  // The underscore stands for the decimal point.
  EXPECT_DOUBLE_EQ(StatsSummary::bucketEdge("lt2_5"), 2.5);
  // A gte name gets a very large edge, which puts the open end after the lt buckets.
  EXPECT_DOUBLE_EQ(StatsSummary::bucketEdge("gte"), 1.0e9);
  ASSERT_EQ(s.buckets("cost_").size(), 1u);
}

TEST(AdminStatsText, WarningsAndTheirBoundaries) {
  // A model needs 5 calls before its failures count: 4 errors of 4 calls stay silent, 1 of 5 warns
  // at 20%, and 1 of 6, about 17%, does not. For whole answers 1 failure of 20, 5%, is already
  // enough.
  struct Case {
    // The averages warn only above their limit. 50000 ms over 5 answers is exactly 10 s and stays
    // silent; 50005 ms gives 10.001 s, which warns although it still prints as 10.0. Cost behaves
    // alike: 0.05 over 5 is exactly 1 cent, 0.0505 is 1.01 cents.
    const char* assistant;
    // 8 of 10 files delivered is accepted, 7 of 10 is not. 5 questions in 5 file tasks is one each
    // and fine, 6 in 5 is more than one. Thumbs-down are measured against all ratings, 3 of 7 + 3.
    // The last row has only 4 turns, 4 failures and 4 ratings, too few to warn about.
    const char* app;
    QStringList warnings;
  } cases[] = {
      {R"({"models": {"m": {"calls": 4, "error": 4}}})", "{}", {}},
      {R"({"models": {"m": {"calls": 5, "error": 1}}})",
       "{}",
       {"m: 20% of calls failed (1 errors, 0 timeouts, 0 refused)"}},
      {R"({"models": {"m": {"calls": 6, "timeout": 1}}})", "{}", {}},
      {R"({"answers": {"total": 20, "failed": 1}})", "{}", {"Vessio could not answer 5% of questions"}},
      {R"({"answers": {"total": 5, "ms": 50000, "usd": 0.05}})", "{}", {}},
      {R"({"answers": {"total": 5, "ms": 50005, "usd": 0.0505}})",
       "{}",
       {"Answers take 10.0 s on average", "Average answer costs $0.0101, above the 1 cent target"}},
      {"{}",
       R"({"counts": {"vz_files_expected": 10, "vz_files_delivered": 8, "vz_task_with_files": 5, "vz_task_question": 5}})",
       {}},
      {"{}",
       R"({"counts": {"vz_files_expected": 10, "vz_files_delivered": 7, "vz_task_with_files": 5, "vz_task_question": 6}})",
       {"Only 70% of the files users asked for were delivered", "File tasks ask more than one question on average"}},
      {"{}",
       R"({"counts": {"vz_turn_model_a": 15, "vz_turn_model_b": 5, "vz_turn_failed": 1, "vz_check_done": 10, "vz_check_mismatch": 1,
                            "vz_rating_up": 7, "vz_rating_down": 3, "errors": 2}})",
       {"App tasks failed on every model 1 times", "The app's formulas disagreed with 10% of checked answers",
        "30% of rated answers got a thumbs-down", "2 app errors reported (see the Errors tab)"}},
      {"{}", R"({"counts": {"vz_turn_model_a": 4, "vz_turn_failed": 4, "vz_rating_down": 4}})", {}},
  };
  // Comparing whole lists also catches a warning too many or in the wrong place.
  for (const auto& c : cases) EXPECT_EQ(summaryOf(c.assistant, c.app).warnings(), c.warnings) << c.assistant << c.app;
}

TEST(AdminStatsText, EfficiencyAndAccuracy) {
  // No answers are counted here, so the rates have no base and show a dash even though 3 claims
  // were unproven. The same goes for estimates: 2 noes against 0 estimates give no line at all.
  const StatsSummary none =
      summaryOf("{}", R"({"counts": {"vz_claim_unproven": 3, "vz_estimate_fast": 0, "vz_estimate_no_fast": 2}})");
  ASSERT_EQ(none.accuracyPer100().size(), 8u);
  for (const auto& row : none.accuracyPer100()) EXPECT_EQ(row.second, "\u2013") << row.first.toStdString();
  EXPECT_TRUE(none.estimateNo().isEmpty());

  const StatsSummary s =
      summaryOf("{}", R"({"counts": {"vz_answers_fast": 8, "vz_answers_deep": 2, "vz_rounds_fast": 12,
      "vz_tokens_in_k_fast": 20, "vz_cache_read_k_fast": 5, "vz_followups_fast": 1, "vz_claim_unproven": 1, "vz_estimate": 3,
      "vz_estimate_fast": 8, "vz_estimate_no_fast": 2, "vz_estimate_no_deep": 1}})");
  const auto modes = s.efficiency();
  ASSERT_EQ(modes.size(), 2u);
  EXPECT_EQ(modes[0].mode, "fast");
  // 12 rounds over the 8 fast answers. Tokens divide by the same 8, 20 to 2.5, while the cache
  // share is taken from the tokens read: 5 of 20.
  EXPECT_EQ(modes[0].roundsPerAnswer(), "1.5");
  EXPECT_EQ(modes[0].tokensInPerAnswer(), "2.5");
  EXPECT_EQ(modes[0].cacheShare(), "25%");
  // 1 follow-up in 8 answers is 12.5 per 100, rounded up to a whole number.
  EXPECT_EQ(modes[0].followUpsPer100(), "13");
  // The second mode has answers but no token counts, so its cache share has no base.
  EXPECT_EQ(modes[1].cacheShare(), "\u2013");
  // Accuracy is counted over the answers of all modes together: 1 in 8 + 2 is 10 per 100, and the
  // 3 estimates make 30.
  EXPECT_EQ(s.accuracyPer100()[0], std::make_pair(QString("Claims unproven"), QString("10.0")));
  EXPECT_EQ(s.accuracyPer100()[6], std::make_pair(QString("Estimates given"), QString("30.0")));
  // Deep has a no but no count of its estimates, so it gets no line.
  EXPECT_EQ(s.estimateNo(), QStringList({"fast: 2 of 8 (25%)"}));
}

TEST(AdminStatsText, AveragesAndReadersGuardTheirBase) {
  // Each entry breaks a reader in its own way: a total of 0 beside real milliseconds, a text where
  // a number belongs, a map where a count belongs, and a number where a timing belongs.
  const StatsSummary s =
      summaryOf(R"({"answers": {"total": 0, "ms": 500, "usd": "x"}, "models": {"m": {"ms": 100}, "n": 4}})",
                R"({"counts": {"a": "text", "b": {"c": 1}}, "timings": {"t": {"ms": 10, "n": 0}, "u": 5,
                                      "vz_answer": {"ms": 3000, "n": 2}}})");
  EXPECT_EQ(s.avgAnswerMs(), 0);
  EXPECT_EQ(s.avgAnswerUsd(), 0);
  EXPECT_EQ(s.count("a"), 0);
  EXPECT_EQ(s.count("b"), 0);
  EXPECT_EQ(s.avgTiming("t"), 0);
  EXPECT_EQ(s.avgTiming("u"), 0);
  // The one sound timing, 3000 ms over 2, shows that the guards do not swallow good values.
  EXPECT_EQ(s.avgTiming("vz_answer"), 1500);
  // A plain number under models still yields an entry, whose figures read as 0.
  ASSERT_EQ(s.models().size(), 2u);
  for (const auto& m : s.models()) EXPECT_EQ(m.avgMs(), 0);
}

TEST(AdminStatsText, TheReportOfAnEmptyPeriodKeepsItsHeadings) {
  const StatsSummary s(Json::object(), Json::object(), 1, UsersSummary());
  const QString dash = QString::fromUtf8("\u2013");
  // Sections for users and for warnings are missing because there is nothing to put in them; the
  // other headings stay, with zeros or nothing after them. The length is written as "1 day", in
  // the singular.
  QString expected = QStringLiteral(
      "Kestrove statistics, last 1 day\n\n"
      "Vessio answers (server pipeline): 0\n"
      "  answered 0, from memory 0, handed to app screens 0, failed 0\n"
      "  average 0.0 s, average cost $0.0000, over 1 cent 0\n"
      "  translated 0, reviewed 0, web search 0\n"
      "  modes: fast 0, deep 0, accurate 0\n"
      "  time: \n"
      "  cost: \n\n"
      "Models (calls, ok, errors, timeouts, refused, hedged, avg time):\n\n"
      "Steps (calls, ok, avg time):\n\n"
      "Efficiency and accuracy (per mode):\n"
      "  Per 100 answers:\n");
  // These eight rows are printed even without data, each with a dash, since there are no answers
  // to divide by.
  for (const char* label : {"Claims unproven", "Differs from request", "Screen missed", "Values with no source",
                            "Dissatisfied", "Undone by hand", "Estimates given", "Estimates the app found wrong"})
    expected += QStringLiteral("    ") + label + QStringLiteral(": ") + dash + u'\n';
  expected += QStringLiteral("\nVessio in the app:\n\nApp: opens 0, platforms \nScreens opened:\n");
  EXPECT_EQ(s.report(), expected);
}

TEST(AdminStatsText, TheReportOfABusyWeek) {
  std::map<QString, Json> users{{"2026-03-01", statsJson(R"({"total": 3, "country": {"US": 3}})")}};
  // The small model is given first but has fewer calls, so the report has to sort big above it.
  // The documents also hold a second timing, other, which the expected section on the app does not
  // list.
  const StatsSummary s(
      sumDocs(
          {{"d",
            statsJson(
                R"({"answers": {"total": 10, "answered": 9, "failed": 1, "ms": 20000, "time_lt5": 8, "time_gte5": 2},
                            "models": {"small": {"calls": 2, "ok": 2, "ms": 800}, "big": {"calls": 6, "ok": 4, "error": 2, "ms": 6000}},
                            "steps": {"plan": {"calls": 10, "ok": 10, "ms": 5000}}})")}}),
      sumDocs(
          {{"d",
            statsJson(
                R"({"counts": {"vz_message": 4, "vz_tool_calc": 2, "screen_kill_sheet": 5, "error_tally": 1, "app_open": 9},
                            "timings": {"vz_answer": {"ms": 4000, "n": 2}, "other": {"ms": 1, "n": 1}}, "platforms": {"windows": 7}})")}}),
      7, UsersSummary(users));
  const QString r = s.report();
  EXPECT_TRUE(
      r.startsWith("Kestrove statistics, last 7 days\n\nUsers (one count per device per day, guests included): 3\n"))
      << r.toStdString();
  // Worked from the figures above: big failed 2 of 6 calls, 33%, and took 6000 ms over 6, 1.0 s;
  // small took 800 over 2, 0.4 s. Prefixes are cut from the names, vz_ in the app section, screen_
  // and error_ in their lists, but the timing keeps its full name.
  for (const char* line :
       {"Needs attention:\n- big: 33% of calls failed (2 errors, 0 timeouts, 0 refused)\n- Vessio could not answer 10% "
        "of questions\n\n",
        "  time: lt5 8, gte5 2\n",
        "Models (calls, ok, errors, timeouts, refused, hedged, avg time):\n  big: 6, 67% ok, 2, 0, 0, 0, 1.0 s\n  "
        "small: 2, 100% ok, 0, 0, 0, 0, 0.4 s\n\n",
        "Steps (calls, ok, avg time):\n  plan: 10, 100% ok, 0.5 s\n",
        "Vessio in the app:\n  message: 4\n  tool_calc: 2\n  average vz_answer: 2.0 s\n\n",
        "App: opens 9, platforms windows 7\nScreens opened:\n  kill_sheet: 5\nErrors by feature:\n  tally: 1\n"})
    EXPECT_TRUE(r.contains(QString::fromUtf8(line))) << line << "\n---\n" << r.toStdString();
  // Errors by feature close the report, with nothing after them.
  EXPECT_TRUE(r.endsWith("  tally: 1\n"));
}

TEST(AdminUsersSummary, DaysGroupsAndTheReport) {
  const UsersSummary empty;
  EXPECT_EQ(empty.total(), 0);
  EXPECT_EQ(empty.averagePerDay(), 0);
  EXPECT_EQ(empty.peakDay(), 0);
  EXPECT_TRUE(empty.isEmpty());
  EXPECT_TRUE(empty.days().empty());
  // The ranges of days used are read here without any document behind them and must give 0, not
  // fail.
  for (const auto& d : empty.daysUsed()) EXPECT_EQ(d.second, 0);

  // The second day has a total of 0 and the third none at all; both count as 0. The third also
  // carries a text as a country count.
  const UsersSummary u(
      {{"2026-03-01", statsJson(R"({"total": 3, "country": {"US": 3}, "kind": {"guest": 2, "account": 1}})")},
       {"2026-03-02", statsJson(R"({"total": 0})")},
       {"2026-03-03", statsJson(R"({"country": {"US": 2, "CA": 1, "XX": "odd"}, "days": {"d1": 1}})")},
       {"2026-03-04", statsJson(R"({"total": 5, "days": {"d30_plus": 4}})")}});
  // 3 + 0 + 0 + 5. Only two days have users, which is why the average is 8 / 2.
  EXPECT_EQ(u.total(), 8);
  EXPECT_DOUBLE_EQ(u.averagePerDay(), 4.0);  // days of 0 are listed, not divided by
  EXPECT_EQ(u.peakDay(), 5);
  ASSERT_EQ(u.days().size(), 4u);
  // Days are listed with the newest first, although the map runs from the oldest.
  EXPECT_EQ(u.days().front(), std::make_pair(QString("2026-03-04"), 5.0));
  EXPECT_EQ(u.days().back(), std::make_pair(QString("2026-03-01"), 3.0));
  const auto countries = u.group("country");
  ASSERT_EQ(countries.size(), 3u);
  // 3 + 2 over two days. Groups are sorted by size, and XX keeps its place with 0 although its
  // value could not be read.
  EXPECT_EQ(countries[0], std::make_pair(QString("US"), 5.0));
  EXPECT_EQ(countries[1], std::make_pair(QString("CA"), 1.0));
  EXPECT_EQ(countries[2], std::make_pair(QString("XX"), 0.0));
  EXPECT_EQ(u.of("kind", "guest"), 2);
  EXPECT_EQ(u.of("nothing", "guest"), 0);
  // Days used shows its four ranges even where a range has no data, and the daily line repeats the
  // order of days().
  EXPECT_EQ(u.report(),
            "Users (one count per device per day, guests included): 8\n"
            "  per day: average 4.0, busiest 5\n"
            "  guest / account: guest 2, account 1\n"
            "  countries: US 5, CA 1, XX 0\n"
            "  days used: First day 1, 2 to 6 days 0, 7 to 29 days 0, 30 days or more 4\n"
            "  daily: 2026-03-04 5, 2026-03-03 0, 2026-03-02 0, 2026-03-01 3\n");
  const UsersSummary bare({{"2026-03-01", statsJson(R"({"total": 2})")}});
  // Four lines where the full report has six: two lines about groups drop out when those groups
  // are empty.
  EXPECT_EQ(bare.report().count(u'\n'), 4);
}

// The load asks each daily collection from the first key of the period on, with no end.
TEST(AdminStatsLoad, ThePeriodHasNoUpperBound) {
  DataLayerEnv env;
  auto cloud = env.signIn("staff");
  // A week that ends on 1 March starts on 23 February, so 20 February is the one day to be left
  // out and 23 February checks that the first day is included.
  for (const char* day : {"2026-02-20", "2026-02-23", "2026-03-01", "2026-03-05"}) {
    cloud.store->put(QStringLiteral("ai_stats_daily/") + day, statsJson(R"({"answers": {"total": 1}})"));
    cloud.store->put(QStringLiteral("app_users_daily/") + day, statsJson(R"({"total": 2})"));
  }
  // The time is handed to loadStats directly, so the clock of the environment plays no part in the
  // period.
  const QDateTime now(QDate(2026, 3, 1), QTime(6, 0), Qt::UTC);
  const StatsSummary week = awaitTask(loadStats(*cloud.store, 7, now));
  EXPECT_EQ(week.totalAnswers(), 3);  // 23 February, today, and a day dated ahead
  // Three days of 2 users each, chosen by the same period as the answers.
  EXPECT_EQ(week.users().total(), 6);
  // Today and the later 5 March.
  EXPECT_EQ(awaitTask(loadStats(*cloud.store, 1, now)).totalAnswers(), 2);
  // Only the users are refused. The load has to throw all the same, not return a summary whose
  // users silently read as 0.
  cloud.store->failWhen = [](const QString&, const QString& path) -> std::optional<QString> {
    if (path.startsWith("app_users_daily")) return QStringLiteral("permission-denied");
    return std::nullopt;
  };
  EXPECT_THROW(awaitTask(loadStats(*cloud.store, 7, now)), DocumentStoreError);
}

}  // namespace
