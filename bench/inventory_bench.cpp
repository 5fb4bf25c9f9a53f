// The inventory report is built synchronously on the export action: 500 kinds of pipe and
// 200 saved log entries must turn into the report model well within a frame's patience.

#include "core/platform/preferences.h"
#include "core/units/units_controller.h"
#include "features/tallies/inventory/inventory.h"
#include "features/tallies/inventory/inventory_report.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

struct Setup {
  QTemporaryDir dir;
  std::unique_ptr<JsonFilePreferences> prefs;
  std::unique_ptr<UnitsController> units;
  Setup() {
    prefs = std::make_unique<JsonFilePreferences>(dir.filePath("prefs.json"));
    Preferences::setInstance(prefs.get());
    units = std::make_unique<UnitsController>();
    UnitsController::setInstance(units.get());
  }
};

Inventory large() {
  Inventory inv;
  inv.title = "Rig 7";
  inv.location = "Yard 2";
  for (int f = 0; f < 6; ++f)
    inv.fields << InventoryField::make(QStringLiteral("Field %1").arg(f), static_cast<CountsIn>(f % 3));
  for (int i = 0; i < 500; ++i) {
    InventoryItem it = InventoryItem::make(static_cast<InventoryType>(i % 8));
    it.od = 5 + (i % 4);
    it.weight = 19.5;
    it.grade = "G105";
    it.length = 30.0 * i;
    for (int f = 0; f < 6; ++f) it = it.withQuantity(inv.fields[f].id, (i * 7 + f) % 40);
    it = it.withNote(inv.fields[i % 6].id, QStringLiteral("note %1").arg(i));
    inv.items << it;
  }
  for (int e = 0; e < 200; ++e) {
    InventoryLogEntry entry{
        QDateTime(QDate(2026, 1, 1), QTime(8, 0)).addSecs(e * 3600), QStringLiteral("save %1").arg(e), {}};
    for (int c = 0; c < 5; ++c)
      entry.changes << InventoryChange{InventoryAction::moved, "5\" 19.5# G105", c + 1,
                                       std::nullopt,           "Field 0",        "Field 1"};
    inv.log << entry;
  }
  return inv;
}

void BM_InventoryReport(benchmark::State& state) {
  static Setup setup;
  const Inventory inv = large();
  for (auto _ : state) benchmark::DoNotOptimize(InventoryReport::of(inv));
}
BENCHMARK(BM_InventoryReport)->Unit(benchmark::kMillisecond);

}  // namespace
