// A sheet of 10,000 rows by 10 columns in which every cell refers to the row above:
// full recalculation, and the recalculation after one edited cell. The bench sheet stores
// its references relative to the row; the typed sheet stores them by row key, as a sheet
// stores what the crew typed, so every row's formula text differs.

#include <benchmark/benchmark.h>

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "core/sheet_grid/formula.h"
#include "features/custom_tabs/models/custom_tab.h"
#include "features/formulas/models/drilling_formula.h"

#include <muParser.h>
#include <string>

namespace {

constexpr int kRows = 10000;
constexpr int kCols = 10;

QString columnKey(int c) { return QStringLiteral("c%1").arg(c); }

// Formula text of a cell, in the stored form: even columns add, odd columns sum a range.
QString formulaOf(int row, int col) {
  if (row == 0) return QString::number(col + 1);
  const QString self = columnKey(col), next = columnKey(std::min(col + 1, kCols - 1));
  if (col % 2 == 0) return QStringLiteral("={%1@-1}*0.5+{%2@-1}*0.5+1").arg(self, next);
  return QStringLiteral("=ROUND(SUM({%1@-1}:{%2@-1})/2,4)+IF({%1@-1}>1000,1,0)").arg(self, next);
}

// Values are computed in row order, so a reference always reads a finished value.
class BenchSheet : public CellSource {
 public:
  BenchSheet() : _text(kRows * kCols), _values(kRows * kCols) {
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kCols; ++c) _text[idx(r, c)] = formulaOf(r, c);
  }

  void recalcFrom(int firstRow) {
    for (int r = firstRow; r < kRows; ++r)
      for (int c = 0; c < kCols; ++c) compute(r, c);
  }

  // Recomputes the edited cell and everything that depends on it, row by row.
  int edit(int row, int col, const QString& text) {
    _text[idx(row, col)] = text;
    std::vector<bool> dirty(kCols, false);
    dirty[col] = true;
    compute(row, col);
    int computed = 1;
    for (int r = row + 1; r < kRows; ++r) {
      std::vector<bool> next(kCols, false);
      bool any = false;
      for (int c = 0; c < kCols; ++c) {
        const bool d = dirty[c] || dirty[std::min(c + 1, kCols - 1)];
        if (!d) continue;
        compute(r, c);
        next[c] = any = true;
        ++computed;
      }
      if (!any) break;
      dirty = next;
    }
    return computed;
  }

  CellValue cell(const CellRef& ref, int row) override {
    const int r = row + ref.rowOffset.value_or(0);
    const int c = QStringView(ref.column).mid(1).toInt();
    if (r < 0 || r >= kRows || c < 0 || c >= kCols) throw FormulaError(QStringLiteral("#REF!"));
    return _values[idx(r, c)];
  }

  CellRange block(const CellRef& from, const CellRef& to, int row) override {
    const int r = row + from.rowOffset.value_or(0);
    const int c0 = QStringView(from.column).mid(1).toInt(), c1 = QStringView(to.column).mid(1).toInt();
    if (r < 0 || r >= kRows) throw FormulaError(QStringLiteral("#REF!"));
    CellRange out{1, c1 - c0 + 1, {}};
    for (int c = c0; c <= c1; ++c) out.values.push_back(_values[idx(r, c)]);
    return out;
  }

  double last() const { return _values.back().numberValue(); }

 private:
  static size_t idx(int r, int c) { return static_cast<size_t>(r) * kCols + c; }
  void compute(int r, int c) {
    const QString& t = _text[idx(r, c)];
    if (!t.startsWith(QLatin1Char('='))) {
      _values[idx(r, c)] = CellValue::fromTyped(t);
      return;
    }
    try {
      _values[idx(r, c)] = Formula::parse(t)->value(*this, r);
    } catch (const FormulaError& e) {
      _values[idx(r, c)] = CellValue::error(e.code());
    }
  }
  std::vector<QString> _text;
  std::vector<CellValue> _values;
};

// The same formulas stored by row key: {c0@r41} names row 41 of column c0.
QString rowKey(int r) { return QStringLiteral("r%1").arg(r); }

QString typedFormulaOf(int row, int col) {
  if (row == 0) return QString::number(col + 1);
  const QString self = columnKey(col), next = columnKey(std::min(col + 1, kCols - 1)), above = rowKey(row - 1);
  if (col % 2 == 0) return QStringLiteral("={%1@%3}*0.5+{%2@%3}*0.5+1").arg(self, next, above);
  return QStringLiteral("=ROUND(SUM({%1@%3}:{%2@%3})/2,4)+IF({%1@%3}>1000,1,0)").arg(self, next, above);
}

class TypedSheet : public CellSource {
 public:
  TypedSheet() : _text(kRows * kCols), _values(kRows * kCols), _parsed(kRows * kCols) {
    for (int r = 0; r < kRows; ++r) {
      _rows.insert(rowKey(r), r);
      for (int c = 0; c < kCols; ++c) _text[idx(r, c)] = typedFormulaOf(r, c);
    }
  }

  // Every cell as an engine computes it: the parsed formula kept per cell (`keep`), or
  // the text parsed again each time.
  void recalc(bool keep) {
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kCols; ++c) {
        const QString& t = _text[idx(r, c)];
        if (!t.startsWith(QLatin1Char('='))) {
          _values[idx(r, c)] = CellValue::fromTyped(t);
          continue;
        }
        try {
          _values[idx(r, c)] = keep ? _parsed[idx(r, c)].of(t).value(*this, r) : Formula::parse(t)->value(*this, r);
        } catch (const FormulaError& e) {
          _values[idx(r, c)] = CellValue::error(e.code());
        }
      }
  }

  CellValue cell(const CellRef& ref, int row) override {
    const int r = rowOf(ref, row), c = QStringView(ref.column).mid(1).toInt();
    if (c < 0 || c >= kCols) throw FormulaError(QStringLiteral("#REF!"));
    return _values[idx(r, c)];
  }

  CellRange block(const CellRef& from, const CellRef& to, int row) override {
    const int r = rowOf(from, row);
    const int c0 = QStringView(from.column).mid(1).toInt(), c1 = QStringView(to.column).mid(1).toInt();
    CellRange out{1, c1 - c0 + 1, {}};
    for (int c = c0; c <= c1; ++c) out.values.push_back(_values[idx(r, c)]);
    return out;
  }

  double last() const { return _values.back().numberValue(); }

 private:
  static size_t idx(int r, int c) { return static_cast<size_t>(r) * kCols + c; }
  int rowOf(const CellRef& ref, int row) const {
    const int r = ref.rowKey ? _rows.value(*ref.rowKey, -1) : row + ref.rowOffset.value_or(0);
    if (r < 0 || r >= kRows) throw FormulaError(QStringLiteral("#REF!"));
    return r;
  }
  QHash<QString, int> _rows;
  std::vector<QString> _text;
  std::vector<CellValue> _values;
  std::vector<FormulaCell> _parsed;
};

// Full recalculation of the typed sheet (90,000 distinct formula texts), its parsed
// formulas kept per cell (FormulaCell). The peer figure: LibreOffice Calc's calculateAll()
// on the same sheet (bench/calc_peer/run.sh, both medians of five). Keeping saves only the
// parse that binds the row keys, about a quarter of the time: evaluation (the references
// bound, the cells looked up by row key, the values copied) is the rest. The sheet
// evaluator parses through the form cache on every recalculation, as the next one does.
void BM_FullRecalculationTyped(benchmark::State& state) {
  TypedSheet sheet;
  sheet.recalc(true);
  for (auto _ : state) {
    sheet.recalc(true);
    benchmark::DoNotOptimize(sheet.last());
  }
  state.SetItemsProcessed(state.iterations() * kRows * kCols);
}
BENCHMARK(BM_FullRecalculationTyped)->Unit(benchmark::kMillisecond);

// The same, parsing every text again: each column's form is in the cache, so a parse only
// binds the row keys.
void BM_FullRecalculationTypedParsing(benchmark::State& state) {
  TypedSheet sheet;
  sheet.recalc(false);
  for (auto _ : state) {
    sheet.recalc(false);
    benchmark::DoNotOptimize(sheet.last());
  }
  state.SetItemsProcessed(state.iterations() * kRows * kCols);
}
BENCHMARK(BM_FullRecalculationTypedParsing)->Unit(benchmark::kMillisecond);

// Loading the typed sheet: every text parsed from an empty cache.
void BM_TypedSheetFirstCalculation(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Formula::clearCache();
    auto sheet = std::make_unique<TypedSheet>();
    state.ResumeTiming();
    sheet->recalc(true);
    benchmark::DoNotOptimize(sheet->last());
    state.PauseTiming();
    sheet.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TypedSheetFirstCalculation)->Unit(benchmark::kMillisecond);

void BM_FullRecalculation(benchmark::State& state) {
  BenchSheet sheet;
  for (auto _ : state) {
    sheet.recalcFrom(0);
    benchmark::DoNotOptimize(sheet.last());
  }
  state.SetItemsProcessed(state.iterations() * kRows * kCols);
}
BENCHMARK(BM_FullRecalculation)->Unit(benchmark::kMillisecond);

// Parsing from an empty cache as well: every distinct text is tokenized once.
void BM_FullRecalculationColdCache(benchmark::State& state) {
  BenchSheet sheet;
  for (auto _ : state) {
    Formula::clearCache();
    sheet.recalcFrom(0);
    benchmark::DoNotOptimize(sheet.last());
  }
}
BENCHMARK(BM_FullRecalculationColdCache)->Unit(benchmark::kMillisecond);

// One edited cell in the middle of the sheet: it and its dependants below.
void BM_OneEditedCellMiddle(benchmark::State& state) {
  BenchSheet sheet;
  sheet.recalcFrom(0);
  int i = 0;
  int computed = 0;
  for (auto _ : state) {
    computed = sheet.edit(kRows / 2, 3, QString::number(++i % 97));
    benchmark::DoNotOptimize(sheet.last());
  }
  state.counters["cells"] = computed;
}
BENCHMARK(BM_OneEditedCellMiddle)->Unit(benchmark::kMillisecond);

// One edited cell in the last row: nothing depends on it.
void BM_OneEditedCellLastRow(benchmark::State& state) {
  BenchSheet sheet;
  sheet.recalcFrom(0);
  int i = 0;
  for (auto _ : state) {
    sheet.edit(kRows - 1, 3, QStringLiteral("=%1+{c3@-1}").arg(++i % 97));
    benchmark::DoNotOptimize(sheet.last());
  }
}
BENCHMARK(BM_OneEditedCellLastRow)->Unit(benchmark::kMicrosecond);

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
