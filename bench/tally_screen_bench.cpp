// The tally editor screen offscreen: opening it on a 3,000-joint tally to its first shown
// frame, the paste dialog on a 5,000-line clipboard text to its preview, and the row form
// on row 2,999.
//
//   build-bench/bench/tally_screen_bench --benchmark_min_time=0.5s

#include "core/diagnostics/detached_task.h"
#include "core/platform/preferences.h"
#include "core/routing/navigator.h"
#include "core/sheet_grid/sheet_grid_view.h"
#include "core/units/units_controller.h"
#include "core/widgets/dialogs.h"
#include "features/tallies/controllers/tally_editor_controller.h"
#include "features/tallies/controllers/tally_row_edits.h"
#include "features/tallies/screens/tally_editor_screen.h"
#include "features/tallies/services/tally_settings_store.h"
#include "features/tallies/widgets/item_editor_sheet.h"
#include "features/tallies/widgets/tally_dialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QScrollBar>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>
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
Setup& setup() {
  static Setup s;
  return s;
}

TallySheet drillPipe(int joints) {
  TallySheet s;
  s.kind = TallyKind::drillPipe;
  s.header.well = "W-7";
  s.header.mudWeight = 10.5;
  PipeSpec spec;
  spec.label = "5 in 19.5# S135";
  spec.od = 5;
  spec.id = 4.276;
  spec.weight = 22.6;
  s.spec = spec;
  for (int i = 0; i < joints; ++i) {
    StringItem r = StringItem::make(ItemType::joint);
    r.length = 29.5 + (i % 17) * 0.13;
    r.serial = QStringLiteral("DP%1").arg(i + 1);
    s.items << r;
  }
  return s;
}

// The same tally with a custom formula column on every row and 300 per-cell formulas.
TallySheet withFormulas(int joints) {
  TallySheet s = drillPipe(joints);
  s.customColumns.append(CustomColumn{"m", "Length m", "={length@+0}*0.3048", "m"});
  for (int i = 0; i < 300; ++i) {
    StringItem& r = s.items[i * (joints / 300)];
    if (i % 3 == 0) r.formulas.set("remarks", "={runningTotal@+0}-{runningTotal@-1}");
    else if (i % 3 == 1) r.formulas.set("c:m", "=ROUND({length@+0}*0.3048,2)");
    else r.formulas.set("serial", "=\"DP-\"&{number@+0}");
  }
  return s;
}

// A window with a navigator and the editor on it.
struct Host {
  QWidget window;
  Navigator* nav = new Navigator(&window);
  TallyEditorScreen* screen = nullptr;
  explicit Host(const TallySheet& sheet) {
    window.resize(1280, 800);
    nav->resize(1280, 800);
    (void)nav->push(std::make_unique<Route>(RouteSettings{QStringLiteral("/"), {}}, new QLabel("home")));
    TallyEditorOptions o;
    o.sheet = sheet;
    screen = new TallyEditorScreen(o);
    (void)nav->push(std::make_unique<Route>(RouteSettings{QStringLiteral("/tallies/editor"), {}}, screen));
    window.show();
    QApplication::processEvents();
  }
  ~Host() {
    while (nav->depth() > 1) nav->removeRoute(nav->stack().back());
    QApplication::processEvents();
  }
  DialogBody* shown(const QString& name) {
    for (int i = 0; i < 200; ++i) {
      for (DialogBody* d : nav->findChildren<DialogBody*>())
        if (!d->isFinished() && d->objectName() == name && d->isVisible()) return d;
      QApplication::processEvents();
    }
    return nullptr;
  }
};

void BM_OpenEditorOn3000Joints(benchmark::State& state) {
  setup();
  const TallySheet sheet = drillPipe(3000);
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    auto* window = new QWidget;
    window->resize(1280, 800);
    TallyEditorOptions o;
    o.sheet = sheet;
    auto* screen = new TallyEditorScreen(o, window);
    screen->resize(1280, 800);
    window->show();
    QApplication::processEvents();
    window->repaint();  // the first shown frame
    state.SetIterationTime(t.nsecsElapsed() / 1e9);
    delete window;
    QApplication::processEvents();
  }
}
BENCHMARK(BM_OpenEditorOn3000Joints)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PastePreviewOf5000Lines(benchmark::State& state) {
  setup();
  Host host(drillPipe(20));
  QStringList lines;
  for (int i = 0; i < 5000; ++i) lines << QStringLiteral("%1 DP%2").arg(29.5 + (i % 17) * 0.13).arg(i + 1);
  QApplication::clipboard()->setText(lines.join('\n'));
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    startDetached(TallyDialogs::paste(host.screen, host.screen->controller()), QStringLiteral("bench"));
    DialogBody* d = host.shown(QStringLiteral("pasteDialog"));
    state.SetIterationTime(t.nsecsElapsed() / 1e9);
    if (!d) {
      state.SkipWithError("the paste dialog did not show");
      break;
    }
    d->dismiss();
    QApplication::processEvents();
  }
}
BENCHMARK(BM_PastePreviewOf5000Lines)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_RowFormOnRow2999(benchmark::State& state) {
  setup();
  Host host(drillPipe(3000));
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    startDetached(showItemEditor(host.screen, host.screen->controller(), 2999), QStringLiteral("bench"));
    DialogBody* d = host.shown(QStringLiteral("itemForm"));
    state.SetIterationTime(t.nsecsElapsed() / 1e9);
    if (!d) {
      state.SkipWithError("the row form did not show");
      break;
    }
    d->dismiss();
    QApplication::processEvents();
  }
}
BENCHMARK(BM_RowFormOnRow2999)->UseManualTime()->Unit(benchmark::kMillisecond);

// A length changed in the middle of a 3,000-joint tally with a formula column, on the open
// editor: the commit, the whole tally computed again, and the screen's next frame painted.
// The frame budget is 16 ms for all three. The edited rows lie below the first screen of
// rows; in the second form they are scrolled into view.
void commitComputeRedraw(benchmark::State& state, bool editedRowShown) {
  setup();
  Host host(withFormulas(3000));
  TallyEditorController& c = host.screen->controller();
  if (editedRowShown) {
    // The edited rows in view: they and every shown row below them are painted again.
    auto* grid = host.screen->findChild<SheetGrid*>(QStringLiteral("tallyTable"));
    if (!grid) {
      state.SkipWithError("no tally grid");
      return;
    }
    grid->verticalScrollBar()->setValue(static_cast<int>(1495 * grid->rowHeight()));
    QApplication::processEvents();
    if (grid->shownRows().indexOf(c.sheet().items[1500].key) < 0 ||
        grid->cellRect(c.sheet().items[1500].key, "length").isEmpty()) {
      state.SkipWithError("the edited row is not in view");
      return;
    }
  }
  int paints = 0;
  struct PaintCounter : QObject {
    int* n;
    explicit PaintCounter(int* count) : n(count) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++*n;
      return false;
    }
  } counter(&paints);
  host.screen->installEventFilter(&counter);
  for (QWidget* w : host.screen->findChildren<QWidget*>()) w->installEventFilter(&counter);
  int n = 0;
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    StringItem r = c.sheet().items[1500 + n % 7];
    r.length = 30 + (n++ % 11) * 0.01;
    c.rowEdits().updateItem(r);
    QApplication::processEvents();  // the rebuilt parts and the repainted frame
    state.SetIterationTime(t.nsecsElapsed() / 1e9);
  }
  state.counters["paints"] = double(paints) / double(state.iterations());
  if (paints < state.iterations()) state.SkipWithError("a commit was not repainted");
  // The formula column follows the changed length: 30.xx ft in metres.
  const StringItem& last = c.sheet().items[1500 + (n - 1) % 7];
  const double metres = c.calc().customTexts.value(last.key).valueOr(QStringLiteral("c:m"), QString()).toDouble();
  if (!last.length || std::abs(metres - *last.length * 0.3048) > 0.01)
    state.SkipWithError("the formula column was not computed");
}
void BM_CommitComputeRedrawFormulas3000(benchmark::State& state) { commitComputeRedraw(state, false); }
BENCHMARK(BM_CommitComputeRedrawFormulas3000)->UseManualTime()->Unit(benchmark::kMillisecond);
void BM_CommitComputeRedrawFormulas3000InView(benchmark::State& state) { commitComputeRedraw(state, true); }
BENCHMARK(BM_CommitComputeRedrawFormulas3000InView)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
