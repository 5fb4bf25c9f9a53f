// The assistant's app tools at the sizes a long-serving rig laptop reaches: search_files
// over a Documents tree of 20,000 files beside GNU find on the same tree (with the longest
// hold-up of the UI thread meanwhile), the sheet choice on a 2,000-character request, a
// saved-record query over 5,000 records, and a PDF export of 200 records.
#include "agent/tools/general_tools.h"
#include "agent/tools/saved_records.h"
#include "agent/bridge/sheet_intent.h"
#include "core/utils/json.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Runs the event loop until the task ends; answers its result and the longest stretch the
// loop was held up meanwhile (a repeating zero timer beats whenever the loop is free).
template <class T>
std::pair<T, qint64> drive(QCoro::Task<T> task) {
  // Empty until the task has ended, which is what the waiting loop tests. The wrapper coroutine
  // shares ownership, so the slot lives as long as either side needs it.
  auto value = std::make_shared<std::optional<T>>();
  // Captures nothing and takes all it needs as parameters. Parameters are kept in the coroutine's
  // frame across a suspension, whereas captures would live in the lambda object.
  auto run = [](QCoro::Task<T> t, std::shared_ptr<std::optional<T>> out) -> QCoro::Task<void> {
    out->emplace(co_await t);
  };
  // QCoro tasks start at once, so the work up to the first suspension is done before the clock
  // below starts and is not part of longest.
  auto running = run(std::move(task), value);
  QElapsedTimer beat;
  beat.start();
  qint64 longest = 0, last = 0;
  QTimer heart;
  heart.setInterval(0);
  // Each beat measures the gap since the one before. Beats at 2, 3 and 15 ms give gaps of 2, 1 and
  // 12, so longest is 12 ms.
  QObject::connect(&heart, &QTimer::timeout, [&] {
    const qint64 now = beat.nsecsElapsed();
    longest = std::max(longest, now - last);
    last = now;
  });
  heart.start();
  while (!*value) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
  heart.stop();
  // Counts the stretch from the last beat to the end as well; a hold-up just before the task
  // finished has no later beat to show it.
  longest = std::max(longest, beat.nsecsElapsed() - last);
  return {std::move(**value), longest};
}

// 20,000 files in 200 folders three deep; five of them match "zzmatch".
QString tree() {
  // Static, so both search rows walk the same tree; QTemporaryDir deletes it when the process
  // exits. The flag below keeps the files from being written again on the second call.
  static QTemporaryDir dir;
  static bool made = false;
  if (!made) {
    made = true;
    for (int f = 0; f < 200; ++f) {
      // Twenty report folders share a well folder: f = 47 gives wells/w2/reports47.
      const QString folder = dir.path() + QStringLiteral("/wells/w%1/reports%2").arg(f / 20).arg(f);
      QDir().mkpath(folder);
      for (int i = 0; i < 100; ++i) {
        // True for folders 7, 47, 87, 127 and 167, and there only for file 3, which makes the five
        // matches. Both search rows should report that number.
        const bool match = f % 40 == 7 && i == 3;
        QFile file(folder + QStringLiteral("/%1 trip report %2.pdf")
                                .arg(match ? QStringLiteral("zzmatch") : QStringLiteral("sheet"))
                                .arg(i));
        // Opening for writing is enough to create the file, which stays empty; the destructor
        // closes it.
        file.open(QIODevice::WriteOnly);
      }
    }
  }
  return dir.path();
}

void BM_SearchFiles20000(benchmark::State& state) {
  const QString root = tree();
  qint64 stall = 0;
  int count = 0;
  for (auto _ : state) {
    FileSearchLimits limits;
    // Above the 20,000 files and 211 folders of the tree, so this limit does not cut the walk
    // short.
    limits.entries = 25000;
    auto [out, held] = drive(FileSearchTool::run(Json{{"query", "zzmatch"}}, root, limits));
    // Keeps the worst hold-up over all rounds, not a mean.
    stall = std::max(stall, held);
    count = out["count"].get<int>();
  }
  state.counters["matches"] = count;
  state.counters["ui_stall_ms"] = double(stall) / 1e6;
}
BENCHMARK(BM_SearchFiles20000)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_GnuFind20000(benchmark::State& state) {
  const QString root = tree();
  const QString find = QStandardPaths::findExecutable(QStringLiteral("find"));
  int lines = 0;
  for (auto _ : state) {
    QProcess p;
    // Arguments go to find as a list with no shell between, so the asterisks arrive unexpanded and
    // find itself matches them.
    p.start(find, {root, QStringLiteral("-iname"), QStringLiteral("*zzmatch*")});
    p.waitForFinished(30000);
    lines = p.readAllStandardOutput().count('\n');
  }
  state.counters["matches"] = lines;
}
BENCHMARK(BM_GnuFind20000)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_SheetIntentResolve2000(benchmark::State& state) {
  QString request = QStringLiteral("please carry the readings over and fill the trip sheet for well Bravo-12 ");
  while (request.size() < 2000)
    request += QStringLiteral("pulling out of hole with 5in drill pipe, 93 ft stands, wet trip, ");
  // The loop overshoots by part of a phrase; this cuts the request to exactly 2,000 characters.
  request.truncate(2000);
  // The request says Bravo-12 where the saved name has B-12, so none of these names stands in it
  // word for word.
  const QStringList saved{"Well A-1 trip", "Well B-12 trip", "Well B-13 trip", "Alpha 7 run 2", "Charlie 3",
                          "Delta pull 4",  "Echo 5",         "Foxtrot 6",      "Golf 7",        "Hotel 8"};
  for (auto _ : state) benchmark::DoNotOptimize(SheetIntent::resolve(false, true, request, saved, std::nullopt));
}
BENCHMARK(BM_SheetIntentResolve2000)->Unit(benchmark::kMicrosecond);

void BM_QueryDatabase5000(benchmark::State& state) {
  std::vector<Json> stored;
  // Each third record, from 0, is Casing: 1,667 of 5,000. The query below asks for casing in lower
  // case and at most 50.
  for (int i = 0; i < 5000; ++i)
    stored.push_back(Json{{"id", "d" + std::to_string(i)},
                          {"type", i % 3 ? "Drill Pipe" : "Casing"},
                          {"size", "5"},
                          {"nominalWeight", 19.5},
                          {"grade", "S-135"},
                          {"thread", "NC50"},
                          {"pipeID", 4.276},
                          {"toolJointOD", 6.625},
                          {"fluidCapacity", 0.01776},
                          {"fluidDisplacement", 0.00652},
                          {"isCustom", true}});
  // The loader refers to stored and does not own it. It hands out a copy on each call, so copying
  // 5,000 records is part of each round's time.
  SavedRecords::setLoader([&](QString) -> QCoro::Task<std::vector<Json>> {
    std::vector<Json> copy = stored;
    co_return copy;
  });
  for (auto _ : state) {
    auto [out, held] = drive(
        SavedRecords::query(Json{{"query_type", "datasheets"}, {"filters", {{"type", "casing"}}}, {"limit", 50}}));
    benchmark::DoNotOptimize(out);
  }
  // Takes the loader away before stored goes out of scope, since a later call would read a vector
  // that no longer exists.
  SavedRecords::setLoader(nullptr);
}
BENCHMARK(BM_QueryDatabase5000)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_PdfExport200(benchmark::State& state) {
  std::vector<Json> records;
  for (int i = 0; i < 200; ++i)
    records.push_back(Json{{"id", "t" + std::to_string(i)},
                           {"sheet_name", "Trip sheet " + std::to_string(i)},
                           {"well_name", "Bravo-12"},
                           {"rig_name", "Rig 7"},
                           {"date", "2026-03-01"},
                           {"job_type", "pooh"},
                           {"operation", "pooh"},
                           {"condition", "wet"},
                           {"components", 3},
                           {"trip_rows", 120}});
  qsizetype size = 0;
  for (auto _ : state) size = SavedRecords::pdf(records, QStringLiteral("TRIP SHEETS Export")).size();
  state.counters["pdf_kb"] = double(size) / 1024;
}
BENCHMARK(BM_PdfExport200)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  // No platform is chosen here, unlike in the benches that default to offscreen, so
  // QT_QPA_PLATFORM must be set where there is no display.
  QGuiApplication app(argc, argv);  // the PDF writer lays out text with the platform fonts
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
