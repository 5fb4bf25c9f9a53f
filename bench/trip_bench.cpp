// A long trip: 5,000 rows, one stand a row along real per-stand lengths, readings on every
// other row and one formula column of the crew's own. The paths the live sheet runs on
// every reading and every edit.
#include "core/platform/preferences.h"
#include "fakes/memory_preferences.h"
#include "core/runtime/fake_clock.h"
#include "core/utils/json.h"
#include "features/trip_sheet/calc/trip_calc.h"
#include "features/trip_sheet/calc/trip_sync.h"
#include "features/trip_sheet/controllers/trip_controller.h"
#include "features/trip_sheet/grid/trip_sheet_cells.h"
#include "features/trip_sheet/models/trip_legacy.h"
#include "features/trip_sheet/widgets/trip_words.h"
#include "l10n/app_localizations_fwd.h"

#include "trip_bench_data.h"

#include <benchmark/benchmark.h>
#include <map>
#include <memory>

namespace {

using tripbench::environment;
using tripbench::kRows;
using tripbench::longString;

TripDocumentP unplanned() {
  TripDocument d;
  d.components = FixedList<TripComponentP>({longString()});
  d.columns = FixedList<TripColumn>({TripColumn{"gain", "Gain", "={tt@+0}-{tt@-2}"}});
  d.entryMore = true;
  return TripDocument::make(std::move(d));
}

// The whole string pulled out, planned to surface, with a reading on every other row.
const TripDocumentP& longTrip() {
  static const TripDocumentP trip = [] {
    environment();
    TripDocumentP d = TripSync::start(unplanned());
    for (;;) {
      const TripDocumentP more = TripSync::planRest(d);
      if (more == d) break;
      d = more;
    }
    auto rows = d->rows.copy();
    double level = 60;
    for (size_t i = 0; i < rows.size(); i += 2) {
      rows[i] = rows[i]->with([&](TripRow& r) { r.tripTank = level; });
      level -= 1.4;
    }
    return d->with([&](TripDocument& x) { x.rows = FixedList<TripRowP>(std::move(rows)); });
  }();
  return trip;
}

std::unique_ptr<TripController> controllerWith(const TripDocumentP& d) {
  environment();
  auto c = std::make_unique<AutoSaved<TripController>>();
  c->loadTrip(d);
  return c;
}

void BM_ComputeSummaryWarning(benchmark::State& state) {
  const auto& d = *longTrip();
  for (auto _ : state) {
    const auto res = TripCalc::compute(d);
    benchmark::DoNotOptimize(TripCalc::summarize(d, res));
    benchmark::DoNotOptimize(TripCalc::tankWarning(d, res));
  }
  state.counters["rows"] = d.rows.size();
}
BENCHMARK(BM_ComputeSummaryWarning)->Unit(benchmark::kMillisecond);

// A reading typed on the first unread row, and the results worked out again.
void BM_ReadingThroughController(benchmark::State& state) {
  auto c = controllerWith(longTrip());
  const int row = c->firstUnread();
  bool on = false;
  for (auto _ : state) {
    c->setReading(row, on ? QStringLiteral("") : QStringLiteral("58.1"));
    benchmark::DoNotOptimize(c->results().size());
    on = !on;
  }
}
BENCHMARK(BM_ReadingThroughController)->Unit(benchmark::kMillisecond);

const TripDocumentP& wholeStringTrip() {
  static const TripDocumentP trip = [] {
    TripDocumentP d = longTrip();
    return d->with([](TripDocument& x) { x.wholeString = true; });
  }();
  return trip;
}

// A depth typed in the middle of a whole-string trip: the later rows move, the string's
// length follows the rows.
void BM_SetDepthMidTrip(benchmark::State& state) {
  auto c = controllerWith(wholeStringTrip());
  const double depth = *c->trip()->rows[2500]->bitDepth;
  bool up = false;
  for (auto _ : state) {
    c->setDepth(2500, QString::number(depth + (up ? 10 : -10)));
    up = !up;
  }
}
BENCHMARK(BM_SetDepthMidTrip)->Unit(benchmark::kMillisecond);

void BM_UndoSetDepth(benchmark::State& state) {
  auto c = controllerWith(wholeStringTrip());
  const double depth = *c->trip()->rows[2500]->bitDepth;
  for (auto _ : state) {
    state.PauseTiming();
    c->setDepth(2500, QString::number(depth - 10));
    state.ResumeTiming();
    c->undo();
  }
}
// Fixed iterations: each one also makes (untimed) the step it undoes.
BENCHMARK(BM_UndoSetDepth)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_RedoSetDepth(benchmark::State& state) {
  auto c = controllerWith(wholeStringTrip());
  const double depth = *c->trip()->rows[2500]->bitDepth;
  for (auto _ : state) {
    state.PauseTiming();
    c->setDepth(2500, QString::number(depth - 10));
    c->undo();
    state.ResumeTiming();
    c->redo();
  }
}
BENCHMARK(BM_RedoSetDepth)->Unit(benchmark::kMillisecond)->Iterations(300);

// Starting a sheet: its baseline and the first 2,000 planned rows.
void BM_StartPlans2000Rows(benchmark::State& state) {
  environment();
  const TripDocumentP d = unplanned();
  for (auto _ : state) {
    const TripDocumentP started = TripSync::start(d);
    benchmark::DoNotOptimize(started->rows.size());
  }
}
BENCHMARK(BM_StartPlans2000Rows)->Unit(benchmark::kMillisecond);

void BM_DraftText(benchmark::State& state) {
  auto c = controllerWith(longTrip());
  for (auto _ : state) benchmark::DoNotOptimize(json::dump(c->serializeState()));
}
BENCHMARK(BM_DraftText)->Unit(benchmark::kMillisecond);

void BM_DraftRead(benchmark::State& state) {
  environment();
  const QString text = json::dump(longTrip()->toJson());
  for (auto _ : state) {
    const auto parsed = json::parse(text);
    benchmark::DoNotOptimize(TripLegacy::read(*parsed));
  }
  state.counters["kB"] = text.size() / 1024.0;
}
BENCHMARK(BM_DraftRead)->Unit(benchmark::kMillisecond);

void BM_SheetCells(benchmark::State& state) {
  const TripDocumentP d = longTrip();
  for (auto _ : state) {
    TripSheetCells cells(d);
    benchmark::DoNotOptimize(cells.rowKeys().size());
  }
}
BENCHMARK(BM_SheetCells)->Unit(benchmark::kMillisecond);

// One screen of the entry table: 40 rows of the 19 fixed columns in the catalogue's words.
void BM_ScreenTexts(benchmark::State& state) {
  const TripSheetCells cells(longTrip());
  const std::unique_ptr<AppLocalizations> strings(l10n::newAppLocalizationsEn());
  const TripWordsL10n words(*strings);
  for (auto _ : state)
    for (int r = 2000; r < 2040; ++r)
      for (const QString& key : TripSheetCells::extendedKeys())
        benchmark::DoNotOptimize(cells.shown(cells.rowKeys()[r], key, words));
}
BENCHMARK(BM_ScreenTexts)->Unit(benchmark::kMillisecond);

void BM_OwnColumnEveryRow(benchmark::State& state) {
  const TripSheetCells cells(longTrip());
  for (auto _ : state)
    for (const QString& row : cells.rowKeys()) benchmark::DoNotOptimize(cells.value(row, QStringLiteral("c:gain")));
}
BENCHMARK(BM_OwnColumnEveryRow)->Unit(benchmark::kMillisecond);

}  // namespace
