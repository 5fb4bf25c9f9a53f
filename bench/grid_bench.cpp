// The grid view over 10,000 rows × 20 columns (numbers, texts, same-row formulas; 300
// styled cells, five rules with one duplicate rule, a merge every 50 rows), offscreen,
// with QTableView over a plain table model of the same texts as the peer.
//
//   build-bench/bench/grid_bench --benchmark_min_time=0.5s

#include <benchmark/benchmark.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <chrono>
#include <memory>
#include <vector>

#include "core/sheet_grid/formula.h"
#include "core/sheet_grid/sheet_cell_ops.h"
#include "core/sheet_grid/sheet_dialogs.h"
#include "core/sheet_grid/sheet_grid_controller.h"
#include "core/sheet_grid/sheet_grid_view.h"
#include "core/sheet_grid/sheet_keys.h"
#include "core/utils/json.h"
#include "fakes/memory_grid_source.h"

namespace {

constexpr int kRows = 10000, kCols = 20;

QString colId(int c) { return QStringLiteral("c%1").arg(c); }

// A source whose own shownText is a lookup: the view's cost, not the source's.
class BenchSource : public SheetGridSource {
 public:
  BenchSource() {
    for (int c = 0; c < kCols; ++c) cols_ << colId(c);
    for (int r = 0; r < kRows; ++r) {
      rows_ << QStringLiteral("r%1").arg(r);
      rowAt_.insert(rows_.last(), r);
    }
    for (int c = 0; c < kCols; ++c) colAt_.insert(cols_[c], c);
    _text.assign(static_cast<size_t>(kRows) * kCols, QString());
    _typed = _text;
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kCols; ++c) {
        QString& t = _text[r * kCols + c];
        switch (c % 3) {
          case 0: t = QString::number(30 + (r * 7 + c) % 1000 / 100.0); break;
          case 1: t = QStringLiteral("SN-%1").arg(r * kCols + c); break;
          default: t = QString::number((30 + (r * 7 + c - 1) % 1000 / 100.0) * 2);  // =B*2 of the row
        }
        _typed[r * kCols + c] = c % 3 == 2 ? QStringLiteral("={%1@+0}*2").arg(colId(c - 1)) : t;
      }
    for (int i = 0; i < 300; ++i) {
      CellStyle s;
      s.bold = i % 2 == 0;
      s.fill = 0xFFDDEBF7;
      layout_.cells.insert(cellKey(rows_[(i * 33) % kRows], cols_[i % kCols]), s);
    }
    auto rule = [&](const QString& col, CondOp op, const QString& a) {
      CondRule r;
      r.id = QStringLiteral("rule%1").arg(layout_.conditions.size());
      r.column = col;
      r.op = op;
      r.a = a;
      r.style.fill = 0xFFFFC7CE;
      layout_.conditions.push_back(r);
    };
    rule(colId(0), CondOp::greater, QStringLiteral("39"));
    rule(colId(3), CondOp::less, QStringLiteral("31"));
    rule(colId(1), CondOp::duplicate, QString());
    rule(QStringLiteral("*"), CondOp::contains, QStringLiteral("999"));
    rule(colId(6), CondOp::between, QStringLiteral("33"));
    layout_.conditions.back().b = QStringLiteral("34");
    for (int r = 0; r < kRows; r += 50) layout_.merges.push_back({rows_[r], colId(4), colId(5)});
  }

  const SheetLayout& layout() const override { return layout_; }
  void setLayout(const SheetLayout& l) override {
    layout_ = l;
    notifyChanged();
  }
  QStringList rowKeys() const override { return rows_; }
  QStringList layoutColumns() const override { return QStringList{QStringLiteral("number")} + cols_; }
  QString shownText(const QString& row, const QString& column) const override {
    const int r = rowAt_.value(row, -1);
    if (r < 0) return {};
    if (column == QLatin1String("number")) return QString::number(r + 1);
    const int c = colAt_.value(column, -1);
    return c < 0 ? QString() : _text[r * kCols + c];
  }
  std::optional<QString> formulaOf(const QString& row, const QString& column) const override {
    const QString t = typedText(row, column);
    if (t.startsWith(QLatin1Char('='))) return t;
    return std::nullopt;
  }
  QString typedText(const QString& row, const QString& column) const override {
    const int r = rowAt_.value(row, -1), c = colAt_.value(column, -1);
    return r < 0 || c < 0 ? QString() : _typed[r * kCols + c];
  }
  bool isNumeric(const QString& column) const override { return colAt_.value(column) % 3 != 1; }
  bool canType(const QString& column) const override { return column != QLatin1String("number"); }
  QStringList writeCells(const QMap<QString, QString>& texts, int) override {
    for (auto it = texts.begin(); it != texts.end(); ++it) {
      const auto [row, col] = splitCellKey(it.key());
      const int r = rowAt_.value(row, -1), c = colAt_.value(col, -1);
      if (r < 0 || c < 0) continue;
      _typed[r * kCols + c] = it.value();
      _text[r * kCols + c] = it.value().startsWith(QLatin1Char('=')) ? QStringLiteral("0") : it.value();
    }
    notifyChanged();
    return {};
  }
  void reorderRows(const QStringList&) override {}
  void restore(const BenchSource& from) {
    _text = from._text;
    _typed = from._typed;
    layout_ = from.layout_;
    clearSelection();
    notifyChanged();
  }

 private:
  QStringList rows_, cols_;
  QHash<QString, int> rowAt_, colAt_;
  std::vector<QString> _text, _typed;
  SheetLayout layout_;
};

class TableModel : public QAbstractTableModel {
 public:
  explicit TableModel(const BenchSource& s) : s_(s), rows_(s.rowKeys()), cols_(s.dataColumns()) {}
  int rowCount(const QModelIndex& = {}) const override { return static_cast<int>(rows_.size()); }
  int columnCount(const QModelIndex& = {}) const override { return static_cast<int>(cols_.size()); }
  QVariant data(const QModelIndex& i, int role) const override {
    if (role != Qt::DisplayRole) return {};
    return s_.shownText(rows_[i.row()], cols_[i.column()]);
  }

 private:
  const BenchSource& s_;
  QStringList rows_, cols_;
};

struct Screen {
  explicit Screen(SheetGridSource& src) {
    window.resize(1920, 1080);
    auto* box = new QVBoxLayout(&window);
    box->setContentsMargins(0, 0, 0, 0);
    grid = new SheetGrid(src, controller);
    RibbonHooks hooks = RibbonHooks::none();
    keys = new SheetKeys(src, hooks, grid);
    box->addWidget(keys);
    window.show();
    QApplication::setActiveWindow(&window);
    keys->setFocus();
    QApplication::processEvents();
  }
  void paint() { grid->viewport()->repaint(); }
  SheetGridController controller;
  QWidget window;
  SheetGrid* grid = nullptr;
  SheetKeys* keys = nullptr;
};

BenchSource& base() {
  static BenchSource s;
  return s;
}

void BM_RepaintOurs(benchmark::State& state) {
  BenchSource src;
  Screen screen(src);
  for (auto _ : state) screen.paint();
}
BENCHMARK(BM_RepaintOurs)->Unit(benchmark::kMillisecond);

void BM_RepaintQTableView(benchmark::State& state) {
  BenchSource src;
  TableModel model(src);
  QTableView view;
  view.setModel(&model);
  view.verticalHeader()->setDefaultSectionSize(46);
  view.resize(1920, 1080);
  view.show();
  QApplication::processEvents();
  for (auto _ : state) view.viewport()->repaint();
}
BENCHMARK(BM_RepaintQTableView)->Unit(benchmark::kMillisecond);

// Both in one run, alternating, with the ratio. The interaction benchmarks below run
// to the repainted frame: the event loop paints what the step made dirty.
void BM_RepaintRatio(benchmark::State& state) {
  BenchSource src;
  Screen screen(src);
  TableModel model(src);
  QTableView view;
  view.setModel(&model);
  view.verticalHeader()->setDefaultSectionSize(46);
  view.resize(1920, 1080);
  view.show();
  QApplication::processEvents();
  double ours = 0, peer = 0;
  QElapsedTimer t;
  for (auto _ : state) {
    t.start();
    screen.paint();
    ours += t.nsecsElapsed();
    t.start();
    view.viewport()->repaint();
    peer += t.nsecsElapsed();
  }
  state.counters["ours_ms"] = ours / state.iterations() / 1e6;
  state.counters["qtableview_ms"] = peer / state.iterations() / 1e6;
  state.counters["ratio"] = ours / peer;
}
BENCHMARK(BM_RepaintRatio)->Unit(benchmark::kMillisecond);

// The shared test source: its row lookups are linear.
void BM_RepaintOverMemorySource(benchmark::State& state) {
  QStringList rows, cols;
  for (int r = 0; r < kRows; ++r) rows << QStringLiteral("r%1").arg(r);
  for (int c = 0; c < kCols; ++c) cols << colId(c);
  MemoryGridSource src(cols, rows);
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c)
      src.set(rows[r], cols[c],
              base().typedText(rows[r], cols[c]).startsWith('=') ? QString("=B%1*2").arg(r + 1)
                                                                 : base().typedText(rows[r], cols[c]));
  Screen screen(src);
  for (auto _ : state) screen.paint();
}
BENCHMARK(BM_RepaintOverMemorySource)->Unit(benchmark::kMillisecond);

void BM_WheelStep(benchmark::State& state) {
  BenchSource src;
  Screen screen(src);
  screen.grid->verticalScrollBar()->setValue(20000);
  int dir = -120;
  for (auto _ : state) {
    QWheelEvent e(QPointF(400, 400), QPointF(400, 400), QPoint(), QPoint(0, dir), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(screen.grid->viewport(), &e);
    QApplication::processEvents();  // to the repainted frame
    dir = -dir;
  }
}
BENCHMARK(BM_WheelStep)->Unit(benchmark::kMillisecond);

void BM_ArrowKey(benchmark::State& state) {
  BenchSource src;
  Screen screen(src);
  src.selectCell("r100", colId(3));
  screen.grid->revealCell(cellKey("r100", colId(3)));
  bool down = true;
  for (auto _ : state) {
    QTest::keyClick(screen.keys, down ? Qt::Key_Down : Qt::Key_Up);
    QApplication::processEvents();  // to the repainted frame
    down = !down;
  }
}
BENCHMARK(BM_ArrowKey)->Unit(benchmark::kMillisecond);

void BM_Click(benchmark::State& state) {
  BenchSource src;
  Screen screen(src);
  const QPoint a = screen.grid->cellRect("r3", colId(2)).center(), b = screen.grid->cellRect("r5", colId(4)).center();
  bool first = true;
  for (auto _ : state) {
    QTest::mouseClick(screen.grid->viewport(), Qt::LeftButton, {}, first ? a : b);
    QApplication::processEvents();  // to the repainted frame
    first = !first;
  }
}
BENCHMARK(BM_Click)->Unit(benchmark::kMillisecond);

void BM_TypeInEditor(benchmark::State& state) {
  BenchSource src;
  Screen screen(src);
  src.selectCell("r3", colId(1));
  QTest::keyClick(screen.keys, 'x');
  QApplication::processEvents();
  QWidget* editor = screen.grid->editor();
  int n = 0;
  for (auto _ : state) {
    QTest::keyClick(editor, n++ % 50 == 49 ? Qt::Key_Backspace : Qt::Key_A);
    QApplication::processEvents();  // to the repainted frame
  }
}
BENCHMARK(BM_TypeInEditor)->Unit(benchmark::kMillisecond);

void BM_EnterCommits(benchmark::State& state) {
  BenchSource src;
  Screen screen(src);
  int i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    src.selectCell(QStringLiteral("r%1").arg(10 + i % 10), colId(0));
    QTest::keyClick(screen.keys, '4');
    QApplication::processEvents();
    QWidget* editor = QApplication::focusWidget();
    state.ResumeTiming();
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();  // to the repainted frame
    ++i;
  }
}
BENCHMARK(BM_EnterCommits)->Unit(benchmark::kMillisecond);

void BM_SelectAllDelete(benchmark::State& state) {
  BenchSource src;
  Screen screen(src);
  for (auto _ : state) {
    QTest::keyClick(screen.keys, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(screen.keys, Qt::Key_Delete);
    QApplication::processEvents();  // to the repainted frame
    state.PauseTiming();
    src.restore(base());
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SelectAllDelete)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SelectAllBold(benchmark::State& state) {
  BenchSource src;
  Screen screen(src);
  for (auto _ : state) {
    QTest::keyClick(screen.keys, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(screen.keys, Qt::Key_B, Qt::ControlModifier);
    QApplication::processEvents();  // to the repainted frame
    state.PauseTiming();
    src.restore(base());
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SelectAllBold)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LayoutJson210k(benchmark::State& state) {
  BenchSource src;
  src.selectAll();
  SheetCellOps::toggleBold(src);
  for (auto _ : state) benchmark::DoNotOptimize(src.layout().toJson().dump());
  state.counters["cells"] = src.layout().cells.size();
}
BENCHMARK(BM_LayoutJson210k)->Unit(benchmark::kMillisecond);

void BM_FindNextOverEveryCell(benchmark::State& state) {
  BenchSource src;
  const TextOf shown = [&src](const QString& r, const QString& c) { return src.shownText(r, c); };
  for (auto _ : state) benchmark::DoNotOptimize(SheetCellOps::findCells(src, QStringLiteral("SN-19999"), shown));
}
BENCHMARK(BM_FindNextOverEveryCell)->Unit(benchmark::kMillisecond);

void BM_FilterDialogOpen10k(benchmark::State& state) {
  BenchSource src;  // column c1 holds 10,000 distinct serials
  Screen screen(src);
  const TextOf shown = [&src](const QString& r, const QString& c) { return src.shownText(r, c); };
  for (auto _ : state) {
    auto task = showFilterDialog(&screen.window, src, colId(1), QStringLiteral("Serial"), shown);
    QApplication::processEvents();
    state.PauseTiming();
    for (auto* d : screen.window.findChildren<DialogBody*>())
      if (!d->isFinished()) d->dismiss();
    QApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FilterDialogOpen10k)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
