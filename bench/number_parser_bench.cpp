#include "core/utils/number_parser.h"

#include <benchmark/benchmark.h>

#include <QStringList>

// Entry fields re-read their text on every keystroke and grids re-read whole
// columns, so the reader sits on a hot path.
static void BM_ParseMix(benchmark::State& state) {
  const QStringList texts{QStringLiteral("12.5"),    QStringLiteral("1,234.5"),
                          QStringLiteral("9 5/8\""), QStringLiteral("\u0661\u0662\u066B\u0665"),
                          QStringLiteral("30 ft"),   QStringLiteral("not a number"),
                          QStringLiteral("4\u00BD"), QStringLiteral("-2.5e3")};
  for (auto _ : state) {
    for (const QString& t : texts) benchmark::DoNotOptimize(NumberParser::parse(t));
  }
  state.SetItemsProcessed(state.iterations() * texts.size());
}
BENCHMARK(BM_ParseMix);

static void BM_ParsePlain(benchmark::State& state) {
  const QString t = QStringLiteral("12345.678");
  for (auto _ : state) benchmark::DoNotOptimize(NumberParser::parse(t));
}
BENCHMARK(BM_ParsePlain);
