// The trip screens on a long trip: 5,000 rows, one stand a row along real per-stand
// lengths, readings on every other row. The report of the whole record, and one reading
// entered through the live sheet's reading dialog up to the redrawn entry table and header.
#include "core/diagnostics/detached_task.h"
#include "core/platform/preferences.h"
#include "core/routing/navigator.h"
#include "core/runtime/fake_clock.h"
#include "core/widgets/dialogs.h"
#include "fakes/memory_preferences.h"
#include "features/trip_sheet/calc/trip_sync.h"
#include "features/trip_sheet/controllers/trip_controller.h"
#include "features/trip_sheet/export/trip_sheet_report.h"
#include "features/trip_sheet/screens/live_trip_sheet_screen.h"
#include "features/trip_sheet/widgets/trip_dialog.h"
#include "features/trip_sheet/widgets/trip_entry_table.h"

#include "trip_bench_data.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>

namespace {

using tripbench::environment;
using tripbench::kRows;
using tripbench::longString;

// The whole string pulled out, planned to surface, with a reading on every other row.
const TripDocumentP& longTrip() {
  static const TripDocumentP trip = [] {
    environment();
    TripDocument base;
    base.components = FixedList<TripComponentP>({longString()});
    TripDocumentP d = TripSync::start(TripDocument::make(std::move(base)));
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

void pump() {
  for (int i = 0; i < 4; ++i) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

void BM_TripReportFromDoc(benchmark::State& state) {
  const TripDocument& d = *longTrip();
  for (auto _ : state) benchmark::DoNotOptimize(TripSheetReports::fromDoc(d).sections.size());
  state.counters["rows"] = d.rows.size();
}
BENCHMARK(BM_TripReportFromDoc)->Unit(benchmark::kMillisecond);

// Open the reading dialog of an unread row, type a level, confirm; the table and header
// follow the controller's change.
void BM_ReadingThroughTheDialog(benchmark::State& state) {
  environment();
  AutoSaved<TripController> controller;
  controller.loadTrip(longTrip());
  QWidget window;
  window.resize(1200, 900);
  auto* nav = new Navigator(&window);
  nav->resize(1200, 900);
  auto* live = new LiveTripSheetScreen(controller);
  auto pushed = nav->push(std::make_unique<Route>(RouteSettings{LiveTripSheetScreen::kRoute, {}}, live));
  window.show();
  pump();
  const int row = 1;  // an unread row near the top
  bool on = false;
  for (auto _ : state) {
    startDetached(live->readingDialog(row), QStringLiteral("bench"));
    TripDialog* dlg = nullptr;
    for (TripDialog* d : nav->findChildren<TripDialog*>())
      if (!d->isFinished()) dlg = d;
    if (!dlg) {
      state.SkipWithError("no reading dialog");
      break;
    }
    dlg->findChild<QLineEdit*>(QStringLiteral("trip.ttField"))
        ->setText(on ? QStringLiteral("58.1") : QStringLiteral("57.9"));
    dlg->answer(0);  // the confirm button: stores the reading, opens nothing
    pump();
    benchmark::DoNotOptimize(live->table()->model().rowCount());
    on = !on;
  }
  state.counters["rows"] = controller.trip()->rows.size();
  delete nav;
  pump();
}
BENCHMARK(BM_ReadingThroughTheDialog)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
