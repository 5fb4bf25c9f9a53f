// The sheet grid's recalculation: the sheet evaluator, which works the formula cells out in
// the order their references need (its own stack, each value kept until the sheet changes,
// a loop read as "#CYCLE!"), on a sheet of 10,000 rows by 10 columns whose formulas run
// through the rows in a scrambled order: neither row order nor its reverse is an order they
// can be worked out in. Its peer is LibreOffice Calc on the same sheet, run beside it by
// bench/calc_peer/run.sh, which checks that both end on the same figure and prints both
// times and their ratio:
//   - the full recalculation, every cell's value asked for (Calc: calculateAll());
//   - one typed cell halfway down the chain, and then every cell's value again, which is
//     what the grid holds after the change (Calc: the cell set, then calculate(), which works
//     out the cells the change made dirty).

#include <benchmark/benchmark.h>

#include <QHash>
#include <QString>
#include <QStringList>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/sheet_grid/formula.h"
#include "core/sheet_grid/sheet_evaluator.h"
#include "features/custom_tabs/models/custom_tab.h"
#include "features/formulas/models/drilling_formula.h"

#include <muParser.h>
#include <string>

namespace {

constexpr int kRows = 10000;
constexpr int kCols = 10;
// Step k of the chain is row k * kStride mod kRows (a stride prime to kRows visits every row
// once); bench/calc_peer/chain_sheet.py writes the same sheet for Calc.
constexpr int kStride = 7919;
constexpr int kEditedStep = kRows / 2;
constexpr int kEditedColumn = 3;

int rowAtStep(int step) { return static_cast<int>((static_cast<long long>(step) * kStride) % kRows); }
QString columnKey(int c) { return QStringLiteral("c%1").arg(c); }
QString rowKey(int r) { return QStringLiteral("r%1").arg(r); }

// The stored formula of a cell reading the row `above` in the chain: even columns add, odd
// columns sum a range. References are stored by row key, as the grid stores what was typed.
QString chainFormula(int col, int above) {
  const QString self = columnKey(col), next = columnKey(std::min(col + 1, kCols - 1)), key = rowKey(above);
  if (col % 2 == 0) return QStringLiteral("={%1@%3}*0.5+{%2@%3}*0.5+1").arg(self, next, key);
  return QStringLiteral("=ROUND(SUM({%1@%3}:{%2@%3})/2,4)+IF({%1@%3}>1000,1,0)").arg(self, next, key);
}

class ChainSheet final : public EvaluatedSheet {
 public:
  ChainSheet() : _text(kRows * kCols) {
    for (int r = 0; r < kRows; ++r) rows_.insert(rowKey(r), r);
    for (int c = 0; c < kCols; ++c) {
      columns_.insert(columnKey(c), c);
      _text[idx(0, c)] = QString::number(c + 1);
    }
    for (int step = 1; step < kRows; ++step)
      for (int c = 0; c < kCols; ++c) _text[idx(rowAtStep(step), c)] = chainFormula(c, rowAtStep(step - 1));
  }

  void type(int row, int col, const QString& text) { _text[idx(row, col)] = text; }

  int rowCount() const override { return kRows; }
  int columnCount() const override { return kCols; }
  int rowIndex(const QString& key) const override { return rows_.value(key, -1); }
  int columnIndex(const QString& column) const override { return columns_.value(column, -1); }
  QString formulaAt(int row, int column) const override {
    const QString& t = _text[idx(row, column)];
    return t.startsWith(QLatin1Char('=')) ? t : QString();
  }
  CellValue plainAt(int row, int column) const override { return CellValue::fromTyped(_text[idx(row, column)]); }

 private:
  static size_t idx(int r, int c) { return static_cast<size_t>(r) * kCols + c; }
  QHash<QString, int> rows_, columns_;
  std::vector<QString> _text;
};

// Every cell's value, in row order, as the grid asks for them; the errors counted.
int valueOfEveryCell(SheetEvaluator& eval) {
  int errors = 0;
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) errors += eval.value(r, c).isError();
  return errors;
}

// The figures both programs print: column c0 of the chain's last row, which every step of the
// chain leads to, and column c2 of the step after the typed cell, which reads it.
double lastOfChain(SheetEvaluator& eval) { return eval.value(rowAtStep(kRows - 1), 0).numberValue(); }
double afterEdited(SheetEvaluator& eval) { return eval.value(rowAtStep(kEditedStep + 1), 2).numberValue(); }

void report(benchmark::State& state, SheetEvaluator& eval, int errors) {
  state.counters["last"] = lastOfChain(eval);
  state.counters["after_edit"] = afterEdited(eval);
  state.counters["evaluations"] = double(eval.evaluations());
  state.counters["errors"] = errors;
  if (errors) state.SkipWithError("cells in error: the sheet was not worked out");
}

void BM_SheetFullRecalculation(benchmark::State& state) {
  ChainSheet sheet;
  SheetEvaluator eval(sheet);
  int errors = valueOfEveryCell(eval);
  for (auto _ : state) {
    eval.invalidate();
    errors = valueOfEveryCell(eval);
  }
  report(state, eval, errors);
  state.SetItemsProcessed(state.iterations() * kRows * kCols);
}
BENCHMARK(BM_SheetFullRecalculation)->Unit(benchmark::kMillisecond);

// The peer's one-cell change types 0, 1, 2, ... into the cell; so does this, and the
// figure printed is the one after the last.
void BM_SheetOneCellChange(benchmark::State& state) {
  ChainSheet sheet;
  SheetEvaluator eval(sheet);
  int errors = valueOfEveryCell(eval);
  int typed = 0;
  for (auto _ : state) {
    sheet.type(rowAtStep(kEditedStep), kEditedColumn, QString::number(typed++ % 97));
    eval.invalidate();  // what the grid's source does on any change of the sheet
    errors = valueOfEveryCell(eval);
  }
  report(state, eval, errors);
  state.counters["typed"] = double((typed - 1) % 97);
}
BENCHMARK(BM_SheetOneCellChange)->Unit(benchmark::kMillisecond);

// The same change when only the first screen of rows (40) is shown: the grid asks for those
// cells only, and the evaluator works out what they need.
void BM_SheetOneCellChangeFirstScreen(benchmark::State& state) {
  ChainSheet sheet;
  SheetEvaluator eval(sheet);
  int typed = 0;
  for (auto _ : state) {
    sheet.type(rowAtStep(kEditedStep), kEditedColumn, QString::number(typed++ % 97));
    eval.invalidate();
    for (int r = 0; r < 40; ++r)
      for (int c = 0; c < kCols; ++c) benchmark::DoNotOptimize(eval.value(r, c));
  }
  state.counters["evaluations"] = double(eval.evaluations());
}
BENCHMARK(BM_SheetOneCellChangeFirstScreen)->Unit(benchmark::kMillisecond);

// Loading the sheet: every text parsed from an empty cache.
void BM_SheetFirstCalculation(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Formula::clearCache();
    auto sheet = std::make_unique<ChainSheet>();
    auto eval = std::make_unique<SheetEvaluator>(*sheet);
    state.ResumeTiming();
    benchmark::DoNotOptimize(valueOfEveryCell(*eval));
    state.PauseTiming();
    eval.reset();
    sheet.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SheetFirstCalculation)->Unit(benchmark::kMillisecond);

// ---- the drilling formula catalogue and the custom tabs' calculators -------------------------

// Every row of the catalogue calculated once, each input at 1.5 (rows that give no result
// included): the assistant's checks recompute figures this way.
void BM_DrillingFormulaCalculateAll(benchmark::State& state) {
  std::vector<QHash<QString, double>> inputs;
  for (const DrillingFormula& f : drillingFormulaTable()) {
    QHash<QString, double> v;
    for (const QString& name : f.variables()) v.insert(name, 1.5);
    inputs.push_back(v);
  }
  for (auto _ : state) {
    double sum = 0;
    size_t i = 0;
    for (const DrillingFormula& f : drillingFormulaTable()) sum += f.calculate(inputs[i++]).value_or(0);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(drillingFormulaTable().size()));
}
BENCHMARK(BM_DrillingFormulaCalculateAll)->Unit(benchmark::kMicrosecond);

// A free-text formula name matched against every title.
void BM_FindDrillingFormula(benchmark::State& state) {
  const QString query = QStringLiteral("kill mud weight for the well");
  for (auto _ : state) benchmark::DoNotOptimize(findDrillingFormula(query));
}
BENCHMARK(BM_FindDrillingFormula)->Unit(benchmark::kMicrosecond);

// A calculator of 50 results, each over the inputs and the result before it, recomputed as a
// keystroke recomputes it: every expression parsed and evaluated again.
CalculatorBlock fiftyOutputs() {
  CalculatorBlock b;
  b.inputs = {CalcInput{"target_mw", "Target MW", "ppg", 12.5}, CalcInput{"current_mw", "Current MW", "ppg", 10},
              CalcInput{"volume", "Volume", "bbl", 500}};
  for (int i = 0; i < 50; ++i) {
    const QString previous = i == 0 ? QStringLiteral("volume") : QStringLiteral("r%1").arg(i - 1);
    b.outputs.push_back(
        CalcOutput{QStringLiteral("r%1").arg(i), QString(),
                   QStringLiteral("945 * (target_mw - current_mw) / (22.5 - target_mw) + %1 / 100 ^ 2").arg(previous),
                   QString(), 2});
  }
  return b;
}

void BM_CalculatorKeystroke50(benchmark::State& state) {
  const CalculatorBlock b = fiftyOutputs();
  QHash<QString, double> inputs{{"target_mw", 12.5}, {"current_mw", 10}, {"volume", 500}};
  for (auto _ : state) {
    inputs["volume"] += 1e-9;
    benchmark::DoNotOptimize(b.calculate(inputs));
  }
}
BENCHMARK(BM_CalculatorKeystroke50)->Unit(benchmark::kMicrosecond);

// The same 50 results with muparser, parsed and evaluated again per keystroke.
void BM_CalculatorKeystroke50Muparser(benchmark::State& state) {
  const CalculatorBlock b = fiftyOutputs();
  double target = 12.5, current = 10, volume = 500;
  std::vector<double> results(b.outputs.size());
  for (auto _ : state) {
    volume += 1e-9;
    mu::Parser p;
    p.DefineVar("target_mw", &target);
    p.DefineVar("current_mw", &current);
    p.DefineVar("volume", &volume);
    for (size_t i = 0; i < b.outputs.size(); ++i) {
      p.SetExpr(b.outputs[i].expression.toStdString());
      results[i] = p.Eval();
      p.DefineVar(b.outputs[i].key.toStdString(), &results[i]);
    }
    benchmark::DoNotOptimize(results.back());
  }
}
BENCHMARK(BM_CalculatorKeystroke50Muparser)->Unit(benchmark::kMicrosecond);

}  // namespace
