// Converting and formatting a million values: the hot path of every worksheet rebuild.
#include "core/units/unit_text.h"
#include "core/units/units_controller.h"
#include "core/platform/preferences.h"
#include "fakes/memory_preferences.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <map>

namespace {

constexpr int kValues = 1'000'000;

void setUp(const char* system) {
  static MemoryPreferences prefs;
  Preferences::setInstance(&prefs);
  UnitsController::instance().selectSystem(UnitSystem::byId(QString::fromLatin1(system)));
}

// Stored value -> user's unit -> shown text, as a result card does it.
void BM_ConvertAndShow(benchmark::State& state) {
  setUp("metric_bar");
  const AppUnit unit = UnitText::unit(UnitKind::pressure);
  for (auto _ : state) {
    for (int i = 0; i < kValues; ++i) {
      QString t = UnitFormat::show(unit, 0, 1000.0 + i * 0.37);
      benchmark::DoNotOptimize(t);
    }
  }
  state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_ConvertAndShow)->Unit(benchmark::kMillisecond);

// Reading the user's unit afresh on every value, as UnitText::value does.
void BM_UnitTextValue(benchmark::State& state) {
  setUp("metric_bar");
  for (auto _ : state) {
    for (int i = 0; i < kValues; ++i) {
      QString t = UnitText::value(UnitKind::length, 2, 1000.0 + i * 0.37);
      benchmark::DoNotOptimize(t);
    }
  }
  state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_UnitTextValue)->Unit(benchmark::kMillisecond);

// A typed entry read back into a stored text.
void BM_ToStored(benchmark::State& state) {
  setUp("metric_bar");
  const QString typed = QStringLiteral("1.25");
  for (auto _ : state) {
    for (int i = 0; i < kValues; ++i) {
      QString t = UnitText::toStored(typed, UnitKind::mudWeight);
      benchmark::DoNotOptimize(t);
    }
  }
  state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_ToStored)->Unit(benchmark::kMillisecond);

}  // namespace
