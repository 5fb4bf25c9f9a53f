// Paint times of the well schematic: a full well (6 casings, 3 open-hole sections, 60
// string components) in the report layout, every mode at a large screen size, and the
// report picture with its PNG encoding.

#include "features/shared/export/schematic_picture.h"
#include "features/shared/painters/well_schematic_painter.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

struct Well {
  QList<SchematicCasing> casings;
  QList<SchematicHole> holes;
  QList<SchematicDrillString> string;
};

// Built on the first call and shared by all the benchmarks here; later calls only return the same
// object.
const Well& fullWell() {
  static const Well well = [] {
    Well w;
    // Only the liners fill the last field: 8700 lies 300 above the 9000 of the casing before it,
    // and 10800 lies 200 above 11000, so each liner overlaps its predecessor.
    w.casings = {{"300", "30", {}, "Conductor", {}},
                 {"1500", "20", QString("19"), "Surface casing", {}},
                 {"5000", "13 3/8", QString("12.415"), "Intermediate casing", {}},
                 {"9000", "9 5/8", QString("8.681"), "Production casing", {}},
                 {"11000", "7", QString("6.184"), "Production liner", QString("8700")},
                 {"12500", "5", QString("4.276"), "Drilling liner", QString("10800")}};
    w.holes = {{"13000", "4 1/2"}, {"13400", "4 1/4"}, {"13600", "4"}};
    // Listed from the drill pipe down to the bit, which is the order that surfaceFirst tells the
    // painter and the picture to expect. The components come to 1 + 30 + 1 + 20 + 7 + 1 = 60.
    w.string.append({"9000", "3 1/2", "Drill pipe", QString("2.764")});
    for (int i = 0; i < 30; ++i) w.string.append({"31", "3 1/2", "HWDP", QString("2.0625")});
    w.string.append({"32", "3 1/8", "Jar", {}});
    for (int i = 0; i < 20; ++i) w.string.append({"31", "3 1/8", "Drill collar", QString("1.25")});
    const char* bha[] = {"Stabilizer", "MWD", "Crossover", "Motor", "Float sub", "Stabilizer", "LWD"};
    for (const char* t : bha) w.string.append({"12", "3 1/8", t, {}});
    w.string.append({"1", "3 7/8", "PDC Bit", {}});
    return w;
  }();
  return well;
}

// The painter object is made anew on each call, so its construction is part of the time measured.
// The QPainter ends when this returns, before the caller touches the pixels.
void paintInto(QImage& image, QSizeF size, WellSchematicMode mode, bool large) {
  const Well& w = fullWell();
  QPainter p(&image);
  WellSchematicPainter(w.casings, large, DrillStringOrder::surfaceFirst, w.string, w.holes, mode,
                       SchematicScale::exaggerated, {false, SchematicStringDetail::everyComponent})
      .paint(p, size);
}

void BM_ReportLayout(benchmark::State& state) {
  QImage image(300, 760, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    paintInto(image, QSizeF(300, 760), WellSchematicMode::engineering, true);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_ReportLayout)->Unit(benchmark::kMillisecond);

void BM_Mode1200x900(benchmark::State& state) {
  const auto mode = static_cast<WellSchematicMode>(state.range(0));
  const char* names[] = {"stepped", "simplified", "geological", "plottedChart", "engineering"};
  // The argument is both the enum value and the index here, so the names must follow the enum's
  // numeric order: argument 2 runs mode value 2 and is labelled "geological".
  state.SetLabel(names[state.range(0)]);
  QImage image(1200, 900, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    paintInto(image, QSizeF(1200, 900), mode, true);
    benchmark::DoNotOptimize(image.constBits());
  }
}
// Both ends are included, giving five runs; a further mode needs a higher bound and another name
// in the array, or the label is read past its end.
BENCHMARK(BM_Mode1200x900)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// No size or mode is passed, so the time is for whatever picture the function itself settles on.
// The well is fetched before the loop to keep building it out of the timing.
void BM_RenderSchematicPng(benchmark::State& state) {
  const Well& w = fullWell();
  for (auto _ : state) {
    auto png = renderSchematicPng(w.casings, w.string, w.holes, DrillStringOrder::surfaceFirst);
    benchmark::DoNotOptimize(png);
  }
}
BENCHMARK(BM_RenderSchematicPng)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Set before the application object, which picks its platform plugin when constructed; a value
  // already in the environment wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);  // fonts for the labels
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
