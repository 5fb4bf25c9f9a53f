// The hole-volume page with 100 sections and 100 components: one edit and the page it
// rebuilds, and the report (with a drawing that returns at once).
#include "core/database/auto_save_mixin.h"
#include "fakes/data_layer_env.h"
#include "features/volumes/controllers/volume_controller.h"
#include "features/volumes/export/volume_report.h"
#include "features/volumes/screens/volume_screen.h"

#include <benchmark/benchmark.h>

#include <QApplication>

namespace {

VolumeSheetData bigSheet() {
  VolumeSheetData d;
  // The sections join end to end, section i running from i * 100 to (i + 1) * 100, so the hole
  // ends at 10,000. Every third one is open hole. The components add up to 100 * 99 = 9,900, which
  // keeps the string shorter than the hole.
  for (int i = 0; i < 100; ++i) {
    WellSectionModel w;
    w.type = i % 3 == 2 ? QStringLiteral("Open Hole") : QStringLiteral("Casing");
    w.od = QStringLiteral("13 3/8");
    w.id = QStringLiteral("12.415");
    w.startPointMd = QString::number(i * 100);
    w.md = QString::number((i + 1) * 100);
    d.wellSections.append(w);
    StringComponentModel c;
    c.od = QStringLiteral("5");
    c.id = QStringLiteral("4.276");
    c.length = QStringLiteral("99");
    c.adjustedWeight = 19.5;
    d.stringComponents.append(c);
  }
  MudPumpModel p;
  p.output = QStringLiteral("0.1");
  p.spm = QStringLiteral("60");
  d.mudPumps = {p};
  return d;
}

void BM_OneEditRebuildsThePage(benchmark::State& state) {
  // Declared before the screen, so it is destroyed after it.
  DataLayerEnv env;
  AdvancedVolumeScreen screen(nullptr);
  screen.resize(900, 1400);
  screen.show();
  screen.controller().load(bigSheet());
  // Handles the events of the first show and load here, outside the timed loop.
  QApplication::processEvents();
  int i = 0;
  for (auto _ : state) {
    StringComponentModel c = screen.controller().stringComponents()[0];
    // Runs through 90 to 98, so each pass stores a length other than the last one, and the first
    // differs from the loaded 99.
    c.length = QString::number(90 + (i++ % 9));
    screen.controller().updateStringComponent(0, c);  // notifies: the page rebuilds now
    QApplication::processEvents();
  }
}
BENCHMARK(BM_OneEditRebuildsThePage)->Unit(benchmark::kMillisecond);

void BM_ReportBuild(benchmark::State& state) {
  DataLayerEnv env;
  VolumeReport::setSchematicRenderer([](auto&&...) { return std::optional<QByteArray>(); });
  AutoSaved<VolumeController> c;
  c.load(bigSheet());
  // Done once before the loop, so the timing covers building the report alone.
  c.calculate();
  for (auto _ : state) benchmark::DoNotOptimize(VolumeReport::buildNow(c));
  VolumeReport::setSchematicRenderer({});
}
BENCHMARK(BM_ReportBuild)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Must come before QApplication, which picks its platform plugin when constructed; offscreen
  // needs no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
