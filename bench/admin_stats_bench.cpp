// The console's figures at the sizes the backend writes: 30 daily documents of 3,000
// counters added up, the statistics and models reports, 1,000 error records with 2 KB stacks
// grouped and written out, and the statistics tab laid out with a 30-day summary.
// Release build: ./admin_stats_bench (a summary of each against its bound follows).

#include "core/platform/document_store.h"
#include "core/utils/json.h"
#include "fakes/memory_document_store.h"
#include "features/admin/problems/problem_report.h"
#include "features/admin/stats/models_summary.h"
#include "features/admin/stats/stats_summary.h"
#include "features/admin/views/admin_stats_tab.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLayout>
#include <cstdio>
#include <random>

using namespace admin;

namespace {

// The day is the random seed, so a given day and counter count produce the same document on each
// run and timings can be compared.
Json dailyDocument(int day, int counters) {
  std::mt19937 rng(day);
  Json counts = Json::object();
  // Works on the object's underlying container, because emplace_back appends without looking for
  // an equal key. The keys must therefore be unique, which the number at the end of each name
  // ensures.
  auto& c = counts.get_ref<Json::object_t&>();
  for (int i = 0; i < counters; ++i) {
    // Spreads the names over the prefixes by i % 5: 7 gives error_7, while 3 and 4 both give c_.
    // Of 3,000 counters, 600 each are vz_, screen_ and error_, and 1,200 are c_.
    const char* prefix = i % 5 == 0 ? "vz_" : i % 5 == 1 ? "screen_" : i % 5 == 2 ? "error_" : "c_";
    c.emplace_back(prefix + std::to_string(i), int(rng() % 500));
  }
  Json models = Json::object();
  for (const char* m : {"gemini-2.5-flash", "gpt-4.1-mini", "claude-haiku", "deepseek-chat"})
    models[m] = Json{{"calls", 40 + rng() % 40}, {"ok", 38}, {"error", rng() % 3}, {"ms", 50000}};
  // The figures agree with each other: 86 answered and 4 failed make the total of 90, and so do
  // the four time counts, 10 + 50 + 20 + 10. Keep the sums when changing one of them.
  return Json{{"answers", Json{{"total", 90},
                               {"answered", 86},
                               {"failed", 4},
                               {"ms", 400000},
                               {"usd", 0.4},
                               {"time_lt1", 10},
                               {"time_lt5", 50},
                               {"time_lt10", 20},
                               {"time_gte10", 10}}},
              {"models", models},
              {"steps", Json{{"plan", Json{{"calls", 90}, {"ok", 90}, {"ms", 9000}}}}},
              {"counts", counts},
              {"timings", Json{{"vz_answer", Json{{"ms", 90000}, {"n", 30}}}}},
              {"platforms", Json{{"windows", 70}, {"android", 30}}}};
}

// Built once and then shared by reference, for 1 to 30 March 2026. The dates are fixed, which
// suits the functions that are handed the documents directly; statsTab makes its own.
const std::vector<DayDocument>& month() {
  static const std::vector<DayDocument> days = [] {
    std::vector<DayDocument> out;
    for (int d = 0; d < 30; ++d)
      out.emplace_back(QDate(2026, 3, 1).addDays(d).toString(Qt::ISODate), dailyDocument(d, 3000));
    return out;
  }();
  return days;
}

// Mixes the cases by index: each third task is accurate and the others deep, and each seventh,
// from 0, has failed, which makes 43 of 300. Each task carries one good planner attempt and one
// worker attempt that ended in an error.
const std::vector<Json>& tasks() {
  static const std::vector<Json> out = [] {
    std::vector<Json> t;
    for (int i = 0; i < 300; ++i)
      t.push_back(
          Json{{"mode", i % 3 ? "deep" : "accurate"},
               {"outcome", i % 7 ? "done" : "failed"},
               {"ms", 30000 + i * 1000},
               {"usd", 0.1 + i * 0.002},
               {"costByModel", Json{{"gemini-2.5-flash", 0.2}}},
               {"attempts",
                Json::array({Json{{"model", "gemini-2.5-flash"}, {"role", "planner"}, {"outcome", "ok"}, {"ms", 4000}},
                             Json{{"model", "gemini-2.5-flash"},
                                  {"role", "worker"},
                                  {"outcome", "error"},
                                  {"reason", "429"},
                                  {"ms", 9000}}})}});
    return t;
  }();
  return out;
}

const std::vector<Json>& errorRows() {
  static const std::vector<Json> rows = [] {
    std::vector<Json> out;
    std::string stack;
    // Stops at the first length of 2,048 or more. The current length goes into each line as its
    // number, so no two lines of the stack are equal.
    while (stack.size() < 2048)
      stack += "    at TallyController::applyJoint (tally_controller.cpp:" + std::to_string(stack.size()) + ")\n";
    // The different periods make rows repeat without being equal. A pair of feature and message
    // comes back after 360 rows, the least common multiple of 40 and 90, so the 1,000 rows hold
    // 360 such pairs. Timestamps are one second apart, from 08:00:00 to 08:16:39 UTC.
    for (int i = 0; i < 1000; ++i)
      out.push_back(
          Json{{"feature", "f" + std::to_string(i % 40)},
               {"errorMessage", "Bad joint " + std::to_string(i % 90) + " in run"},
               {"stack", stack},
               {"userId", "u" + std::to_string(i % 130)},
               {"platform", "windows"},
               {"appVersion", "2.1.0"},
               {"route", "/tally"},
               {"context", "joint " + std::to_string(i)},
               {"timestamp", DocumentStore::timestamp(QDateTime(QDate(2026, 3, 9), QTime(8, 0), Qt::UTC).addSecs(i))}});
    return out;
  }();
  return rows;
}

void BM_SumDocs30x3000(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(sumDocs(month()));
}
BENCHMARK(BM_SumDocs30x3000)->Unit(benchmark::kMillisecond);

void BM_StatsReport(benchmark::State& state) {
  // Added up before the loop, so the row times report() alone. The same totals are then passed for
  // both of the summary's first two arguments.
  const Json totals = sumDocs(month());
  const StatsSummary s(totals, totals, 30, UsersSummary());
  for (auto _ : state) benchmark::DoNotOptimize(s.report());
}
BENCHMARK(BM_StatsReport)->Unit(benchmark::kMillisecond);

void BM_ModelsReport300Tasks(benchmark::State& state) {
  const ModelsSummary m(sumDocs(month()), {{"gemini-2.5-flash", 3.0}, {"gpt-4.1-mini", 1.0}});
  for (auto _ : state) benchmark::DoNotOptimize(m.report(30, tasks()));
}
BENCHMARK(BM_ModelsReport300Tasks)->Unit(benchmark::kMillisecond);

void BM_GroupErrors1000(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(groupErrors(errorRows()));
}
BENCHMARK(BM_GroupErrors1000)->Unit(benchmark::kMillisecond);

void BM_ProblemsText1000(benchmark::State& state) {
  // Built once outside the loop; only the writing of the text is timed.
  const ProblemReport r(errorRows(), QDateTime(QDate(2026, 3, 3), QTime(0, 0)), {}, {},
                        QDateTime(QDate(2026, 3, 9), QTime(0, 0)));
  for (auto _ : state) benchmark::DoNotOptimize(r.toText());
}
BENCHMARK(BM_ProblemsText1000)->Unit(benchmark::kMillisecond);

// The tab from its load to its laid-out cards, the period's documents in the in-memory
// store: a month of `counters` counters a day (300 is a busy month of the app: about 60
// screens and 60 features with errors; 3,000 puts 600 rows in each of those two lists).
void statsTab(benchmark::State& state, int counters) {
  auto store = MemoryDocumentStore::install();
  // The tab is told a number of days and no dates, so the documents are keyed back from the
  // current UTC day. The fixed March dates of month() would not do here.
  const QDate today = QDateTime::currentDateTimeUtc().date();
  for (int d = 0; d < 30; ++d) {
    const QString key = today.addDays(-d).toString(Qt::ISODate);
    store->put("ai_stats_daily/" + key, dailyDocument(d, counters));
    store->put("app_stats_daily/" + key, dailyDocument(d, counters));
    store->put("app_users_daily/" + key, Json{{"total", 40}, {"country", Json{{"NO", 20}, {"GB", 20}}}});
  }
  for (auto _ : state) {
    // A new tab for each round, so construction, loading, layout and destruction all count, and no
    // round finds the cards of the one before.
    AdminStatsTab tab;
    tab.resize(1000, 800);
    // The loop below runs events until the tab has a summary. Layout has to wait for that, or it
    // would be timed without the cards.
    tab.setDays(30);
    while (!tab.summary()) QCoreApplication::processEvents();
    tab.show();
    // Forces the layout now and does not leave it to a later event. The processEvents call after
    // it delivers what showing the tab has queued.
    tab.layout()->activate();
    QCoreApplication::processEvents();
  }
}
void BM_StatsTabLayout30Days(benchmark::State& state) { statsTab(state, 300); }
BENCHMARK(BM_StatsTabLayout30Days)->Unit(benchmark::kMillisecond)->Iterations(10);
void BM_StatsTabLayout30Days3000Counters(benchmark::State& state) { statsTab(state, 3000); }
// The number of rounds is fixed here, so the library does not search for one by itself.
BENCHMARK(BM_StatsTabLayout30Days3000Counters)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  // Must come before QApplication, which chooses its platform while it is constructed. A value set
  // by the caller is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Comes after QApplication, which takes Qt's own options out of argc and argv, so the library
  // reads what is left.
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
