// The advanced kill sheet's page with 10 casings, 10 string components and the annular rows
// they make: a keystroke in the SIDPP field (every section hears it; only the live rows
// change) and a string edit (the string, the annulus and the drawing are built again).
#include "core/database/auto_save_mixin.h"
#include "fakes/data_layer_env.h"
#include "features/kill_sheet/advanced/advanced_surface_sheet_controller.h"
#include "features/kill_sheet/advanced/advanced_surface_sheet_screen.h"

#include <benchmark/benchmark.h>

#include <QApplication>

namespace {

void fill(AdvancedSurfaceSheetController& c) {
  for (int i = 1; i <= 10; ++i) {
    AdvancedCasingSection k;
    k.shoeSize = QStringLiteral("13.375");
    k.typeId(QStringLiteral("12.415"));
    k.shoeMd = k.shoeTvd = QString::number(i * 900);
    c.addCasing(k);
  }
  AdvancedHoleSection h;
  h.holeSize = QStringLiteral("12.25");
  h.wellMd = h.wellTvd = QStringLiteral("10000");
  c.addHole(h);
  for (int i = 0; i < 10; ++i) {
    AdvancedDrillStringSection d;
    d.od = QStringLiteral("5");
    d.typeId(QStringLiteral("4.276"));
    d.length = QStringLiteral("990");
    d.adjustedWeight = QStringLiteral("19.50");
    c.addDrillString(d);
  }
  AdvancedMudPump p;
  p.name = QStringLiteral("MP 1");
  p.output = QStringLiteral("0.1");
  p.scrReadings = {AdvancedScrReading{QStringLiteral("30"), QStringLiteral("400")}};
  p.selectedScrIndex = 0;
  c.addMudPump(p);
  c.setCurrentMudWeight(QStringLiteral("10"));
  c.setLotPressure(QStringLiteral("1500"));
  c.setShoeTestMw(QStringLiteral("10"));
  c.setSicp(QStringLiteral("700"));
  for (int i = 0; i < 3; ++i) c.addExtraVolume({QStringLiteral("Pill"), QStringLiteral("20"), QString()});
}

struct Page {
  DataLayerEnv env;
  AutoSaved<AdvancedSurfaceSheetController> sheet;
  AdvancedSurfaceSheetScreen* screen;
  Page() {
    fill(sheet);
    screen = new AdvancedSurfaceSheetScreen(&sheet);
    screen->resize(900, 1400);
    screen->show();
    screen->calculate();
    QApplication::processEvents();
  }
  ~Page() { delete screen; }
};

void BM_SidppKeystroke(benchmark::State& state) {
  Page page;
  int i = 0;
  for (auto _ : state) {
    page.sheet.setSidpp(QString::number(500 + (i++ % 50)));
    QApplication::processEvents();
  }
  state.counters["annular_rows"] = static_cast<double>(page.sheet.state().annulars.size());
}
BENCHMARK(BM_SidppKeystroke)->Unit(benchmark::kMillisecond);

void BM_StringEdit(benchmark::State& state) {
  Page page;
  int i = 0;
  for (auto _ : state) {
    AdvancedDrillStringSection d = page.sheet.state().drillStrings[0];
    d.length = QString::number(980 + (i++ % 9));
    page.sheet.updateDrillString(0, d);
    QApplication::processEvents();
  }
}
BENCHMARK(BM_StringEdit)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
