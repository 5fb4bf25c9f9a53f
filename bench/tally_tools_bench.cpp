// The tally tools at the sizes a rig reaches: a length typed into a 3,130-row combined
// string with its grid's three part controllers kept in step, the assistant reading and
// filling 5,000 rows, the inventory report, and the tallies home listing 100 saved tallies
// of 1,000 rows each.
//
//   build-bench/bench/tally_tools_bench --benchmark_min_time=0.5s

#include "core/platform/preferences.h"
#include "core/units/units_controller.h"
#include "core/utils/iso_stamp.h"
#include "core/utils/json.h"
#include "features/tallies/assistant/tally_agent_fill.h"
#include "features/tallies/controllers/tally_editor_controller.h"
#include "features/tallies/home/tallies_home_list.h"
#include "features/tallies/inventory/inventory.h"
#include "features/tallies/inventory/inventory_report.h"
#include "features/tallies/services/tally_library.h"
#include "features/tallies/services/tally_settings_store.h"
#include "features/tallies/string_builder/combined_grid.h"
#include "features/tallies/string_builder/string_build_controller.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <qcoro/qcorotask.h>

namespace {

// The singletons receive raw pointers, so this struct keeps ownership and must outlive everything
// that asks for an instance. Preferences are installed before the units controller is built, and
// they go to a temporary folder, so a run leaves the user's own settings alone.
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
// Built at the first call and shared by later benchmarks. The calls sit inside benchmark bodies,
// so main has already created the QApplication by then.
Setup& setup() {
  static Setup s;
  return s;
}

// Fills a sheet with predictable rows, so runs can be compared. Lengths repeat every seven rows in
// steps of a tenth: with length 31, row index 8 gets 31 + 1 / 10 = 31.1. A bottom hole assembly
// starts with the bit, and its other rows are drill collars.
TallySheet sheetOf(TallyKind kind, int rows, double length) {
  TallySheet s;
  s.kind = kind;
  s.standSize = kind == TallyKind::drillPipe ? 3 : 1;
  s.header.title = QStringLiteral("Part %1").arg(nameOf(kind));
  for (int i = 0; i < rows; ++i) {
    StringItem r =
        StringItem::make(kind == TallyKind::bha ? (i == 0 ? ItemType::bit : ItemType::drillCollar) : ItemType::joint);
    r.length = length + (i % 7) / 10.0;
    r.od = kind == TallyKind::casing ? 9.625 : 5;
    r.serial = QStringLiteral("S%1").arg(i + 1);
    s.items.append(r);
  }
  return s;
}

// A length typed into the drill pipe: the build is committed and the grid's three part
// controllers are fed the new sheets and carries.
void BM_UpdateSegmentWithGridSync(benchmark::State& state) {
  setup();
  AutoSaved<StringBuildController> c(false);
  StringBuild b;
  b.header.mudWeight = 10.5;
  // The order matters: the loop edits segments[1], which has to be the drill pipe.
  b.segments = {BuildSegment::make(sheetOf(TallyKind::bha, 30, 30)),
                BuildSegment::make(sheetOf(TallyKind::drillPipe, 3000, 31)),
                BuildSegment::make(sheetOf(TallyKind::casing, 100, 40))};
  c.load(b, std::nullopt);
  // The grid refers to the controller, so it is declared after it and destroyed before it.
  CombinedGridModel grid(c);
  if (grid.parts().size() != 3) state.SkipWithError("the grid does not show three parts");
  int n = 0;
  for (auto _ : state) {
    // A copy is edited and handed back, so the build changes only through updateSegment; the
    // copying is part of the measured time.
    BuildSegment dp = c.build().segments[1];
    // The counter gives each round a length different from the last: 30.1, 30.2, up to 30.9, then
    // 30.0. No round repeats the value already in the row, which starts at 31.2.
    dp.sheet.items[1500].length = 30 + (++n % 10) / 10.0;
    c.updateSegment(dp);
  }
}
BENCHMARK(BM_UpdateSegmentWithGridSync)->Unit(benchmark::kMillisecond);

// Five entries stand for 1,000 joints each, with lengths from 30.5 to 30.9 ft, so a short call
// expands to 5,000 rows.
Json fiveThousandRows() {
  Json rows = Json::array();
  for (int i = 0; i < 5; ++i) rows.push_back(Json{{"count", 1000}, {"length_ft", 30.5 + i / 10.0}});
  return Json{{"kind", "drill_pipe"}, {"rows", rows}};
}

void BM_ReadSheetFiveEntriesOf1000(benchmark::State& state) {
  setup();
  const Json call = fiveThousandRows();
  for (auto _ : state) benchmark::DoNotOptimize(TallyAgentFill::readSheet(call, TallyKind::drillPipe, {}));
}
BENCHMARK(BM_ReadSheetFiveEntriesOf1000)->Unit(benchmark::kMillisecond);

// More than forty rows go in one step: the controller takes all 5,000 at once.
void BM_ApplySheet5000OneStep(benchmark::State& state) {
  setup();
  TallyEditorController c(TallyKind::drillPipe, true);
  const TallyRead read = TallyAgentFill::readSheet(fiveThousandRows(), TallyKind::drillPipe, {});
  for (auto _ : state) {
    // The callback's coroutine finishes at once, so awaiting it adds no delay to the timing.
    auto filling = TallyAgentFill::applySheet(c, read, QStringLiteral("new"), []() -> QCoro::Task<void> { co_return; });
    benchmark::DoNotOptimize(QCoro::waitFor(filling));
  }
  // The same controller is filled in every round, so exactly 5,000 rows at the end also shows that
  // a fill replaces the earlier rows instead of adding to them.
  if (c.sheet().items.size() != 5000) state.SkipWithError("not all rows went in");
}
BENCHMARK(BM_ApplySheet5000OneStep)->Unit(benchmark::kMillisecond);

Inventory largeInventory() {
  Inventory inv;
  inv.title = "Rig 7";
  for (int f = 0; f < 6; ++f)
    inv.fields << InventoryField::make(QStringLiteral("Field %1").arg(f), static_cast<CountsIn>(f % 3));
  for (int i = 0; i < 500; ++i) {
    InventoryItem it = InventoryItem::make(static_cast<InventoryType>(i % 8));
    it.od = 5 + (i % 4);
    it.weight = 19.5;
    it.grade = "G105";
    it.length = 30.0 * i;
    // withQuantity returns the changed item, so the result must be assigned back. Fields are
    // created first because their ids key the quantities. Item 6 in field 0 gets 42 % 40 = 2.
    for (int f = 0; f < 6; ++f) it = it.withQuantity(inv.fields[f].id, (i * 7 + f) % 40);
    inv.items << it;
  }
  // Entries lie an hour apart, oldest first, with five moves each: 1,000 changes in all.
  for (int e = 0; e < 200; ++e) {
    InventoryLogEntry entry{
        QDateTime(QDate(2026, 1, 1), QTime(8, 0)).addSecs(e * 3600), QStringLiteral("save %1").arg(e), {}};
    for (int k = 0; k < 5; ++k)
      entry.changes << InventoryChange{InventoryAction::moved, "5\" 19.5# G105", k + 1,
                                       std::nullopt,           "Field 0",        "Field 1"};
    inv.log << entry;
  }
  return inv;
}

void BM_InventoryReport500Items200Entries(benchmark::State& state) {
  setup();
  const Inventory inv = largeInventory();
  for (auto _ : state) benchmark::DoNotOptimize(InventoryReport::of(inv));
}
BENCHMARK(BM_InventoryReport500Items200Entries)->Unit(benchmark::kMillisecond);

// Saved files as the store holds them: JSON text, read and parsed on every listing.
class TextHub final : public TallySheetHub {
 public:
  // Keeps only the pointer, so the list must outlive each hub; the benchmark's list is static.
  TextHub(TallyKind kind, const QList<QByteArray>* files) : kind_(kind), files_(files) {}
  TallyKind kind() const override { return kind_; }
  // Only the drill pipe hub returns files. If every kind did, the listing would count the same 100
  // tallies once per kind.
  QCoro::Task<QList<TallyStoreSheet>> sheets() override {
    QList<TallyStoreSheet> out;
    if (kind_ == TallyKind::drillPipe)
      for (const QByteArray& f : *files_) {
        TallyStoreSheet s;
        s.data = Json::parse(f.constData(), f.constData() + f.size());
        s.name = json::textOr(s.data, "sheetName");
        s.modified = IsoStamp::parse(json::textOr(s.data, "modifiedAt")).at;
        out.append(s);
      }
    co_return out;
  }
  QCoro::Task<std::optional<Json>> read(QString) override { co_return std::nullopt; }
  QCoro::Task<void> write(QString, Json, bool) override { co_return; }
  QCoro::Task<void> remove(QString) override { co_return; }

 private:
  TallyKind kind_;
  const QList<QByteArray>* files_;
};

// What the home does on each visit: every kind listed with its cards' facts, then the
// filter, counts and grouping by well.
void BM_HomeListing100Saved1000Rows(benchmark::State& state) {
  setup();
  // The library may call this function several times while it settles the iteration count; the
  // static list is built only once.
  static QList<QByteArray> files;
  if (files.isEmpty())
    for (int i = 0; i < 100; ++i) {
      TallySheet s = sheetOf(TallyKind::drillPipe, 1000, 31);
      // Nine wells share the tallies: W-0 gets 12, the others 11 each.
      s.header.well = QStringLiteral("W-%1").arg(i % 9);
      Json data = s.toJson();
      data["sheetKind"] = "drillPipe";
      data["sheetName"] = json::toStd(QStringLiteral("Tally %1").arg(i));
      data["modifiedAt"] =
          json::toStd(QDateTime(QDate(2026, 1, 1), QTime(8, 0), Qt::UTC).addSecs(i * 60).toString(Qt::ISODate));
      files << QByteArray::fromStdString(data.dump());
    }
  TallySheetHub::install([](TallyKind k) { return std::make_unique<TextHub>(k, &files); });
  const TallyLibrary library;
  for (auto _ : state) {
    auto listing = library.list();
    const QList<SavedTally> saved = QCoro::waitFor(listing);
    benchmark::DoNotOptimize(talliesHome::kindCounts(saved));
    benchmark::DoNotOptimize(talliesHome::groupedByWell(talliesHome::filtered(saved, std::nullopt, QString())));
    if (saved.size() != 100) state.SkipWithError("the listing lost tallies");
  }
  // An empty factory replaces the one above, so nothing run later gets a TextHub.
  TallySheetHub::install({});
}
BENCHMARK(BM_HomeListing100Saved1000Rows)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Must precede the QApplication, which picks its platform plugin when constructed. A value
  // already set by the caller is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
