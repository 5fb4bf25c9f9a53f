// The tubular catalogue's hot paths at the size a busy rig reaches: the 403 built-in rows and
// 5,000 of the crew's own. One keystroke in the search field filters, scores and sorts every
// row; the picker does the same for the worksheets; the catalogue is built at first use; a
// load merges the stored rows.
#include "core/utils/json.h"
#include "features/datasheets/controllers/datasheet_controller.h"
#include "features/datasheets/controllers/datasheet_query.h"
#include "features/datasheets/data/initial_data.h"
#include "features/datasheets/models/tubular_spec.h"

#include <benchmark/benchmark.h>

#include <QRandomGenerator>

namespace {

const char* kTypes[] = {"Drill Pipe", "HWDP", "Drill Collar", "Casing/Tubing", "Flange", "Others"};
const char* kSizes[] = {"2-3/8\"", "2-7/8\"", "3-1/2\"",  "4\"",      "4-1/2\"", "5\"",      "5-1/2\"", "6-5/8\"",
                        "7\"",     "9-5/8\"", "13-3/8\"", "18-5/8\"", "20\"",    "2 1/16\"", "13 5/8\""};
const char* kGrades[] = {"J-55", "K-55", "L-80.1", "N-80", "P-110", "G-105", "S-135", "E-75", "Q-125"};
const char* kThreads[] = {"NC50 (4-1/2 IF)", "XT-54", "NC38 (3-1/2 IF)", "5-1/2 FH", "BTC", "LTC", "VAM TOP"};

// The crew's own rows: sizes, weights, grades and connections of every kind.
const std::vector<Json>& storedRows() {
  static const std::vector<Json> rows = [] {
    QRandomGenerator rng(5000);
    std::vector<Json> out;
    out.reserve(5000);
    for (int i = 0; i < 5000; ++i) {
      TubularData r;
      r.id = QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
      r.type = kTypes[rng.bounded(6)];
      r.size = kSizes[rng.bounded(15)];
      r.nominalWeight = 5 + rng.bounded(3000) / 10.0;
      if (rng.bounded(2)) r.adjustedWeight = *r.nominalWeight + rng.bounded(40) / 10.0;
      r.grade = kGrades[rng.bounded(9)];
      if (rng.bounded(2)) r.thread = kThreads[rng.bounded(7)];
      else r.connName = kThreads[rng.bounded(7)];
      r.pipeID = 1.5 + rng.bounded(150) / 10.0;
      r.supplier = "Yard " + QString::number(rng.bounded(40));
      if (r.type == "Flange") {
        r.workingPressure = 1000.0 * (2 + rng.bounded(18));
        r.studQty = 8 + rng.bounded(4) * 4;
      }
      r.isCustom = true;
      out.push_back(r.toJson());
    }
    return out;
  }();
  return rows;
}

const QList<TubularData>& catalogue() {
  static const QList<TubularData> rows = [] {
    QStringList ignored;
    return DatasheetController::merge(storedRows(), {}, &ignored);
  }();
  return rows;
}

const char* kQueries[] = {"5", "5 1/2", "5-1/2 24.7 s-135", "13 3/8 68#", "nc50", "j-55 btc", "2 1/16 5000", "xt54"};

void BM_FilterKeystroke(benchmark::State& state) {
  const QList<TubularData>& rows = catalogue();
  const QString text = kQueries[state.range(0)];
  // Each row's words and size are read once, at its first search; a keystroke pays the rest.
  benchmark::DoNotOptimize(
      DatasheetController::filter(rows, DatasheetQuery::parse(text), std::nullopt, "size_asc", {}));
  for (auto _ : state) {
    auto found = DatasheetController::filter(rows, DatasheetQuery::parse(text), std::nullopt, "size_asc", {});
    benchmark::DoNotOptimize(found);
  }
  state.SetLabel(text.toStdString() + " over " + std::to_string(rows.size()) + " rows");
}
BENCHMARK(BM_FilterKeystroke)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

// The empty field: every row matches and the whole list is sorted.
void BM_FilterEmptyQuery(benchmark::State& state) {
  const QList<TubularData>& rows = catalogue();
  for (auto _ : state) {
    auto found = DatasheetController::filter(rows, DatasheetQuery::parse(QString()), std::nullopt, "weight_desc", {});
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_FilterEmptyQuery)->Unit(benchmark::kMillisecond);

void BM_PickerSearch(benchmark::State& state) {
  const QList<TubularData>& rows = catalogue();
  const QString text = TubularSpec::from(rows[21]).oneLine();  // a one-line text left in the field
  benchmark::DoNotOptimize(pickerSearch(rows, text, std::nullopt));
  for (auto _ : state) {
    auto found = pickerSearch(rows, text, std::nullopt);
    benchmark::DoNotOptimize(found);
  }
  state.SetLabel(text.toStdString());
}
BENCHMARK(BM_PickerSearch)->Unit(benchmark::kMillisecond);

void BM_InitialTubulars(benchmark::State& state) {
  for (auto _ : state) {
    auto rows = makeInitialTubulars();
    benchmark::DoNotOptimize(rows);
  }
}
BENCHMARK(BM_InitialTubulars)->Unit(benchmark::kMillisecond);

void BM_MergeStoredRows(benchmark::State& state) {
  const std::vector<Json>& stored = storedRows();
  for (auto _ : state) {
    QStringList toDelete;
    auto rows = DatasheetController::merge(stored, {}, &toDelete);
    benchmark::DoNotOptimize(rows);
  }
  state.SetLabel(std::to_string(stored.size()) + " stored rows");
}
BENCHMARK(BM_MergeStoredRows)->Unit(benchmark::kMillisecond);

// What the first keystroke pays once: reading every row's words and size.
void BM_FirstSearchReadsTheRows(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    QStringList ignored;
    QList<TubularData> fresh = DatasheetController::merge(storedRows(), {}, &ignored);
    state.ResumeTiming();
    auto found = DatasheetController::filter(fresh, DatasheetQuery::parse("5 1/2"), std::nullopt, "size_asc", {});
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_FirstSearchReadsTheRows)->Unit(benchmark::kMillisecond);

}  // namespace
