// The tally editor on a 3,000-joint drill-pipe tally: a commit (a length changed: compute,
// numbers, shown rows, checks, notify) and an undo must each fit well inside a frame, a
// joint typed into the fast entry bar must reach the rebuilt summary tiles, checks bar and
// list tabs within 16 ms, and the grid's texts of a screenful must cost next to nothing.
// Also the tally's export report and the BHA drawing, and the memory the full history
// holds (reported as the counter history_MB).

#include "core/l10n/app_strings.h"
#include "core/platform/preferences.h"
#include "core/units/units_controller.h"
#include "features/tallies/controllers/tally_column_edits.h"
#include "features/tallies/controllers/tally_editor_controller.h"
#include "features/tallies/controllers/tally_row_edits.h"
#include "features/tallies/exports/tally_report.h"
#include "features/tallies/painters/string_diagram_painter.h"
#include "features/tallies/services/tally_settings_store.h"
#include "features/tallies/widgets/editor_bars.h"
#include "features/tallies/widgets/fast_entry_bar.h"
#include "features/tallies/widgets/string_diagram.h"
#include "features/tallies/widgets/summary_tiles.h"
#include "features/tallies/widgets/tally_parts.h"
#include "l10n/app_localizations_fwd.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

struct Setup {
  QTemporaryDir dir;
  std::unique_ptr<JsonFilePreferences> prefs;
  std::unique_ptr<UnitsController> units;
  std::unique_ptr<TallySettingsStore> settings;
  Setup() {
    prefs = std::make_unique<JsonFilePreferences>(dir.filePath("prefs.json"));
    Preferences::setInstance(prefs.get());
    units = std::make_unique<UnitsController>();
    UnitsController::setInstance(units.get());
    settings = std::make_unique<TallySettingsStore>();
    TallySettingsStore::setInstance(settings.get());
  }
};
Setup& setup() {
  static Setup s;
  return s;
}

TallySheet drillPipe(int joints) {
  TallySheet s;
  s.kind = TallyKind::drillPipe;
  s.standSize = 3;
  s.header.title = "Drill pipe";
  s.header.well = "W-12";
  s.header.mudWeight = 10.5;
  s.header.targetDepth = joints * 30.5;
  s.header.lengthBelow = 700;
  PipeSpec spec;
  spec.label = "5 in 19.5# S135";
  spec.od = 5;
  spec.id = 4.276;
  spec.weight = 22.6;
  spec.grade = "S135";
  s.spec = spec;
  for (int i = 0; i < joints; ++i) {
    StringItem r = StringItem::make(ItemType::joint);
    r.length = 29.5 + (i % 17) * 0.13;
    r.serial = QStringLiteral("DP%1").arg(i + 1);
    if (i % 97 == 5) r.status = ItemStatus::spare;
    s.items.append(r);
  }
  return s;
}

// Changes the length of a joint in the middle: every running total and depth below moves.
void changeALength(TallyEditorController& c, int n) {
  StringItem r = c.sheet().items[1500 + n % 7];
  r.length = 30 + (n % 11) * 0.01;
  c.rowEdits().updateItem(r);
}

void BM_CommitALength(benchmark::State& state) {
  setup();
  TallyEditorController c(TallyKind::drillPipe, false, drillPipe(3000));
  int n = 0;
  for (auto _ : state) changeALength(c, n++);
}
BENCHMARK(BM_CommitALength)->Unit(benchmark::kMillisecond);

void BM_Undo(benchmark::State& state) {
  setup();
  TallyEditorController c(TallyKind::drillPipe, false, drillPipe(3000));
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    changeALength(c, n++);
    state.ResumeTiming();
    c.undo();
  }
}
BENCHMARK(BM_Undo)->Unit(benchmark::kMillisecond);

// The memory of a full history: 100 commits, each a length changed somewhere else.
void BM_FullHistory(benchmark::State& state) {
  setup();
  double mb = 0;
  for (auto _ : state) {
    TallyEditorController c(TallyKind::drillPipe, false, drillPipe(3000));
    for (int k = 0; k < 101; ++k) {
      StringItem r = c.sheet().items[(k * 29) % 3000];
      r.length = 31 + k * 0.01;
      c.rowEdits().updateItem(r);
    }
    mb = static_cast<double>(c.history().approximateBytes()) / (1024.0 * 1024.0);
    benchmark::DoNotOptimize(c.undoCount());
  }
  state.counters["history_MB"] = mb;
}
BENCHMARK(BM_FullHistory)->Unit(benchmark::kMillisecond)->Iterations(3);

// Enter in the fast entry bar, with the summary tiles, checks bar and list tabs of the
// editor rebuilt from the change.
void BM_FastEntryEnter(benchmark::State& state) {
  setup();
  TallyEditorController c(TallyKind::drillPipe, false, drillPipe(3000));
  QWidget box;
  auto* col = new QVBoxLayout(&box);
  const AppLocalizations& l = AppStrings::english();
  auto* tiles = new SummaryTiles(sheetSummary(l, c.kind(), c.calc(), c.format(), tallyui::scheme()), false);
  QObject::connect(&c, &ChangeNotifier::changed, tiles,
                   [&] { tiles->setValues(sheetSummary(l, c.kind(), c.calc(), c.format(), tallyui::scheme())); });
  col->addWidget(tiles);
  col->addWidget(new ChecksBar(c, {}));
  col->addWidget(new ListTabs(c, {}));
  auto* entry = new FastEntryBar(c, {});
  col->addWidget(entry);
  box.resize(1200, 400);
  box.show();
  QApplication::processEvents();
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    entry->lengthField()->setText(QString::number(30.1 + (n++ % 9) * 0.1, 'f', 2));
    state.ResumeTiming();
    QTest::keyClick(entry->lengthField(), Qt::Key_Return);
    QApplication::processEvents();  // to the repainted frame
    state.PauseTiming();
    if (c.sheet().items.size() > 3050) c.undo();  // keep the tally near its size
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FastEntryEnter)->Unit(benchmark::kMillisecond);

// The grid's texts of a screenful: 40 rows by 12 columns.
void BM_ShownTextScreenful(benchmark::State& state) {
  setup();
  TallyEditorController c(TallyKind::drillPipe, false, drillPipe(3000));
  using C = TallyColumn;
  c.columnEdits().setColumns({C::item, C::stand, C::length, C::runningTotal, C::depth, C::serial, C::status, C::od,
                              C::id, C::weight, C::grade, C::remarks});
  const QStringList rows = c.rowKeys().mid(1200, 40);
  const QStringList columns = c.gridColumns().mid(0, 12);
  for (auto _ : state)
    for (const QString& r : rows)
      for (const QString& col : columns) benchmark::DoNotOptimize(c.shownText(r, col));
  state.counters["cells"] = static_cast<double>(rows.size() * columns.size());
}
BENCHMARK(BM_ShownTextScreenful)->Unit(benchmark::kMicrosecond);

void BM_ReportSheet(benchmark::State& state) {
  setup();
  const TallySheet s = drillPipe(3000);
  const TallySettings settings = TallySettingsStore::instance().settings();
  for (auto _ : state) benchmark::DoNotOptimize(TallyReport::_sheet(s, settings));
}
BENCHMARK(BM_ReportSheet)->Unit(benchmark::kMillisecond);

// A BHA of 40 blocks drawn and encoded as the report's picture.
void BM_DiagramPng40(benchmark::State& state) {
  setup();
  TallySheet bha;
  bha.kind = TallyKind::bha;
  const ItemType types[] = {ItemType::drillCollar, ItemType::stringStab, ItemType::drillCollar, ItemType::hwdp};
  for (int i = 0; i < 40; ++i) {
    StringItem r = StringItem::make(i == 0    ? ItemType::bit
                                    : i == 1  ? ItemType::motor
                                    : i == 25 ? ItemType::jar
                                              : types[i % 4]);
    r.length = i == 0 ? 1.0 : 30.0;
    r.od = i == 0 ? 8.5 : 6.5;
    r.id = 2.8125;
    bha.items.append(r);
  }
  const TallyCalc calc = TallyMath::compute(bha);
  const TallyFormat format(TallySettingsStore::instance().settings());
  const QList<DiagramPart> parts =
      diagramPartsOfSheet(calc.sheet, calc, AppStrings::english(), format, tallyui::scheme());
  state.counters["parts"] = static_cast<double>(parts.size());
  for (auto _ : state) benchmark::DoNotOptimize(renderStringDiagramPng(parts));
}
BENCHMARK(BM_DiagramPng40)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
