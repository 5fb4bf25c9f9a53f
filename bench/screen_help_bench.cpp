// One screen guide drawing painted at the guide's size, and the tubular lookup over a large
// data sheet.
#include "agent/bridge/tubular_lookup.h"
#include "core/l10n/app_strings.h"
#include "core/theme/app_palettes.h"
#include "features/shared/help/help_drawing.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

namespace {
void PaintDrawing(benchmark::State& state) {
  int argc = 1;
  char name[] = "bench";
  char* argv[] = {name};
  // Static because the benchmark function is entered again for each topic and Qt allows one
  // application object per process.
  static QApplication* app = new QApplication(argc, argv);
  (void)app;
  const auto topic = static_cast<ScreenHelpTopic>(state.range(0));
  QImage img(640, 360, QImage::Format_ARGB32_Premultiplied);
  const HelpDrawing::Ink ink{AppPalettes::brand().light, &AppStrings::english(), QFont()};
  // The painter is made and ended inside the timed loop, so its set-up counts; the image is not
  // cleared, so each pass paints over the last.
  for (auto _ : state) {
    QPainter p(&img);
    HelpDrawing::paint(p, QSizeF(640, 360), topic, ink);
  }
}
// DenseRange includes both ends, hence the - 1.
BENCHMARK(PaintDrawing)->DenseRange(0, kScreenHelpTopicCount - 1)->Unit(benchmark::kMicrosecond);

void SearchTubulars(benchmark::State& state) {
  QList<TubularRow> rows;
  const char* sizes[] = {"5", "5-1/2\"", "4 1/2 in", "6 5/8", "3 1/2", "2 7/8 in", "9 5/8\"", "13 3/8"};
  // The moduli fix which values meet: row 56 is size "5", Drill Pipe, 19.5, G105, and every plain
  // "5" row has an even index, so none is S-135.
  for (int i = 0; i < 5403; ++i) {
    TubularRow r;
    r.type = i % 3 ? QStringLiteral("Drill Pipe") : QStringLiteral("Casing");
    r.size = QString::fromLatin1(sizes[i % 8]);
    r.nominalWeight = 19.5 + i % 7;
    r.grade = i % 2 ? QStringLiteral("S-135") : QStringLiteral("G105");
    rows.append(r);
  }
  // The rows are built before the loop and stay untimed; DoNotOptimize keeps the unused result
  // from being optimised away.
  for (auto _ : state) benchmark::DoNotOptimize(TubularLookup::search(rows, "5", "dp", 19.5, "S-135"));
}
BENCHMARK(SearchTubulars)->Unit(benchmark::kMillisecond);
}  // namespace
