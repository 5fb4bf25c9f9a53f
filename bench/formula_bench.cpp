// The recalculation a crew's edit runs in the two grids that hold formulas, and the drilling
// formula catalogue and the custom tabs' calculators (below).
//
// The grids: bench/calc_peer/run.sh runs these beside LibreOffice Calc on the same sheets,
// which this program writes (--write-sheets=<folder>: the sheets as flat ODS files and a
// manifest of the edited cell and of the cells whose figures both must end on), checks that
// both end on the same figures and prints both times and their ratio.
//   - A drill-pipe tally of 10,000 joints with ten custom columns whose formulas read the
//     row above (averages, a rounded sum of a range, a test of the running total), so that
//     every column is a chain down the whole tally. In full: the tally worked out as it is
//     opened (TallyMath::compute; Calc: calculateAll()). One typed cell: a joint length
//     typed halfway down and the tally worked out again as the editor does on the commit
//     (TallyRecompute::update, from the edited row down; Calc: the cell set, then
//     calculate()).
//   - A trip of 5,000 stands pulled out, a trip-tank reading on every stand, with four
//     formula columns of the crew's own (one reads another). In full: the trip grid's
//     cells made from the document (the trip calculation) and every figure and own cell read
//     (TripSheetCells). One typed cell: a reading typed halfway down; the grid makes its
//     cells again from the new document and every cell is read again. Calc's sheet holds the
//     trip calculation's figures as the formulas that give them for this trip (expected
//     volume from the depths moved, measured volume from the readings, running totals).
//
//   build-bench/bench/formula_bench [--write-sheets=<folder>] [benchmark flags]

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "features/custom_tabs/models/custom_tab.h"
#include "features/formulas/models/drilling_formula.h"
#include "features/tallies/calc/tally_engine.h"
#include "features/tallies/calc/tally_math.h"
#include "features/tallies/models/tally_sheet.h"
#include "features/trip_sheet/grid/trip_sheet_cells.h"
#include "features/trip_sheet/models/trip_models.h"
#include "trip_bench_data.h"

#include <muParser.h>
#include <string>

namespace {

// ---- the sheets --------------------------------------------------------------------------------

// A figure both programs must end on: its name, and the cell of Calc's sheet that holds it
// (0-based column and row).
struct Figure {
  const char* name;
  int column;
  int row;
};

QString number(double v) { return QString::number(v, 'g', 17); }

// Calc's cell: a number, or a formula in OpenFormula's syntax ("of:=...").
QString valueCell(double v) {
  return QStringLiteral("<table:table-cell office:value-type=\"float\" office:value=\"%1\"/>").arg(number(v));
}
QString formulaCell(const QString& f) {
  return QStringLiteral("<table:table-cell table:formula=\"of:=%1\" office:value-type=\"float\" office:value=\"0\"/>")
      .arg(f.toHtmlEscaped());
}
// "C12" for column 2, row 11 (0-based); at() makes it the reference "[.C12]", range() the
// block "[.C1:.D1]".
QString cellName(int column, int row) {
  return QStringLiteral("%1%2").arg(QChar(char16_t(u'A' + column))).arg(row + 1);
}
QString at(int column, int row) { return "[." + cellName(column, row) + "]"; }
QString range(int column0, int row0, int column1, int row1) {
  return "[." + cellName(column0, row0) + ":." + cellName(column1, row1) + "]";
}

bool writeSheet(const QString& path, const std::vector<QString>& rows) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  f.write(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
      "xmlns:of=\"urn:oasis:names:tc:opendocument:xmlns:of:1.2\" office:version=\"1.2\" "
      "office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\">"
      "<office:body><office:spreadsheet><table:table table:name=\"Sheet1\">");
  for (const QString& r : rows) f.write(("<table:table-row>" + r + "</table:table-row>\n").toUtf8());
  f.write("</table:table></office:spreadsheet></office:body></office:document>\n");
  return f.error() == QFile::NoError;
}

// ---- the tally ---------------------------------------------------------------------------------

constexpr int kJoints = 10000;
constexpr int kCustom = 10;
constexpr int kEditedJoint = kJoints / 2;

QString customKey(int k) { return QStringLiteral("c:x%1").arg(k); }

// Column k of the row above, in stored form.
QString above(int k) { return QStringLiteral("{c:x%1@-1}").arg(std::min(k, kCustom - 1)); }

// Even columns average themselves and their neighbour one row up and add a hundredth of the
// joint's length; odd ones round the sum of the same two and add 1 once the running total
// passes 1,000 ft.
QString customFormula(int k) {
  if (k % 2 == 0) return QStringLiteral("=%1*0.5+%2*0.5+{length@+0}/100").arg(above(k), above(k + 1));
  return QStringLiteral("=ROUND(SUM(%1:%2)/2,4)+IF({runningTotal@+0}>1000,1,0)").arg(above(k), above(k + 1));
}

double jointLength(int i) { return 29.5 + (i % 17) * 0.13; }

const TallySheet& chainTally() {
  static const TallySheet sheet = [] {
    TallySheet s;
    s.kind = TallyKind::drillPipe;
    s.standSize = 3;
    s.header.mudWeight = 10.5;
    PipeSpec spec;
    spec.label = "5 in 19.5# S135";
    spec.od = 5;
    spec.id = 4.276;
    spec.weight = 22.6;
    spec.grade = "S135";
    s.spec = spec;
    for (int k = 0; k < kCustom; ++k)
      s.customColumns.append(
          CustomColumn{QStringLiteral("x%1").arg(k), QStringLiteral("X%1").arg(k), customFormula(k), QString()});
    s.items.reserve(kJoints);
    for (int i = 0; i < kJoints; ++i) {
      StringItem r = StringItem::make(ItemType::joint);
      r.key = QStringLiteral("j%1").arg(i);
      r.length = jointLength(i);
      r.serial = QStringLiteral("DP%1").arg(i + 1);
      // The first joint starts every chain from a number of its own.
      if (i == 0)
        for (int k = 0; k < kCustom; ++k) r.formulas.set(customKey(k), QStringLiteral("=%1").arg(k + 1));
      s.items.append(r);
    }
    return s;
  }();
  return sheet;
}

// Calc's sheet: A the length, B the running total, C.. the custom columns; a row a joint.
std::vector<QString> tallyForCalc() {
  std::vector<QString> rows;
  for (int i = 0; i < kJoints; ++i) {
    QString r = valueCell(jointLength(i));
    r += i == 0 ? formulaCell(at(0, 0)) : formulaCell(at(1, i - 1) + "+" + at(0, i));
    for (int k = 0; k < kCustom; ++k) {
      if (i == 0) {
        r += valueCell(k + 1);
        continue;
      }
      const int self = 2 + k, next = 2 + std::min(k + 1, kCustom - 1);
      if (k % 2 == 0) r += formulaCell(at(self, i - 1) + "*0.5+" + at(next, i - 1) + "*0.5+" + at(0, i) + "/100");
      else
        r += formulaCell(
            QStringLiteral("ROUND(SUM(%1)/2;4)+IF(%2>1000;1;0)").arg(range(self, i - 1, next, i - 1), at(1, i)));
    }
    rows.push_back(r);
  }
  return rows;
}

const std::vector<Figure>& tallyFigures() {
  static const std::vector<Figure> f{{"last_running_total", 1, kJoints - 1},
                                     {"last_x0", 2, kJoints - 1},
                                     {"last_x9", 2 + kCustom - 1, kJoints - 1},
                                     {"after_edit_x2", 4, kEditedJoint + 1}};
  return f;
}

double tallyFigure(const TallyCalc& calc, const Figure& f) {
  if (f.column == 1) return calc.rows[f.row].runningTotal.value_or(NAN);
  const CellValue v = calc.cells.valueOr(QStringLiteral("j%1|").arg(f.row) + customKey(f.column - 2), {});
  return v.isNumber() ? v.numberValue() : NAN;
}

void reportTally(benchmark::State& state, const TallyCalc& calc) {
  for (const Figure& f : tallyFigures()) state.counters[f.name] = tallyFigure(calc, f);
  state.counters["errors"] = double(calc.errors.size());
  if (!calc.errors.isEmpty()) state.SkipWithError("cells in error: the tally was not worked out");
}

const std::optional<QStringList>& tallyColumns() {
  static const std::optional<QStringList> c = TallyEngine::defaultColumns(chainTally());
  return c;
}

void BM_TallyFullRecalculation(benchmark::State& state) {
  const TallySheet& sheet = chainTally();
  TallyCalc calc = TallyMath::compute(sheet, {}, tallyColumns());
  for (auto _ : state) calc = TallyMath::compute(sheet, {}, tallyColumns());
  reportTally(state, calc);
  state.SetItemsProcessed(state.iterations() * kJoints);
}
BENCHMARK(BM_TallyFullRecalculation)->Unit(benchmark::kMillisecond);

// The peer types lengths one after the other into the same cell; so does this, and the
// figures printed are the ones after the last. The typed value is never the one before.
void BM_TallyOneTypedLength(benchmark::State& state) {
  TallySheet sheet = chainTally();
  TallyRecompute recompute;
  recompute.update(sheet, {}, tallyColumns());
  int typed = 0;
  double last = 0;
  for (auto _ : state) {
    last = jointLength(kEditedJoint) + (typed++ % 97 + 1) / 100.0;
    sheet.items[kEditedJoint].length = last;  // the edit itself: the editor's copy of the rows
    recompute.update(sheet, {}, tallyColumns());
  }
  reportTally(state, recompute.last());
  state.counters["typed"] = last;
  state.counters["kept_rows"] = recompute.keptRows();
}
BENCHMARK(BM_TallyOneTypedLength)->Unit(benchmark::kMillisecond);

// ---- the trip ----------------------------------------------------------------------------------

constexpr int kStands = tripbench::kRows;
constexpr int kEditedRow = kStands / 2;  // the document's row index (0 is the baseline)
constexpr double kSteel = 0.0076;        // the string's steel displacement, bbl/ft

double readingAt(int i) { return 4000 - 0.71 * i + ((i * 37) % 11 - 5) / 100.0; }

const TripDocumentP& readTrip() {
  static const TripDocumentP trip = [] {
    tripbench::environment();
    const TripComponentP pipe = tripbench::longString();
    TripDocument d;
    d.components = FixedList<TripComponentP>({pipe});
    d.columns = FixedList<TripColumn>({
        TripColumn{"gain", "Gain", "={tt@-1}-{tt@+0}"},
        TripColumn{"ratio", "Ratio", "=IF({theo@+0}=0,0,ROUND({meas@+0}/{theo@+0},4))"},
        TripColumn{"sum5", "Last five", "=SUM({intDiff@-4}:{intDiff@+0})"},
        TripColumn{"flag", "Flag", "=IF(ABS({cumDiff@+0})>ABS({c:gain@+0})*10,1,0)"},
    });
    d.entryMore = true;
    std::vector<TripRowP> rows;
    rows.reserve(kStands + 1);
    double depth = pipe->length;
    for (int i = 0; i <= kStands; ++i) {
      // Pulling out, the top stand comes out first: the lengths run from the bit up.
      if (i > 0) depth -= pipe->unitLengths[size_t(kStands - i)];
      TripRow r;
      r.id = QStringLiteral("t%1").arg(i);
      r.componentId = pipe->id;
      r.bitDepth = depth;
      r.units = 1;
      r.unit = TripUnit::stand;
      r.tripTank = readingAt(i);
      rows.push_back(TripRow::make(std::move(r)));
    }
    d.rows = FixedList<TripRowP>(std::move(rows));
    return TripDocument::make(std::move(d));
  }();
  return trip;
}

// The cells the grid can show for a number: the fixed figures and the crew's own columns.
const QStringList& tripKeys() {
  static const QStringList keys{"depth",   "tt",      "theo",   "theoTotal", "meas",   "measTotal",
                                "intDiff", "cumDiff", "c:gain", "c:ratio",   "c:sum5", "c:flag"};
  return keys;
}

int everyTripCell(const TripSheetCells& cells) {
  int errors = 0;
  for (const QString& row : cells.rowKeys())
    for (const QString& key : tripKeys()) errors += cells.value(row, key).isError();
  return errors;
}

// Calc's sheet, a row a document row (the baseline first): A depth, B reading, C expected,
// D its running total, E measured, F its running total, G the interval's difference, H the
// running difference, I.. the own columns.
std::vector<QString> tripForCalc() {
  const TripDocumentP& d = readTrip();
  std::vector<QString> rows;
  for (int i = 0; i <= kStands; ++i) {
    const TripRow& r = *d->rows[size_t(i)];
    QString s = valueCell(*r.bitDepth) + valueCell(*r.tripTank);
    if (i == 0) {
      for (int c = 2; c < 8; ++c) s += valueCell(0);
    } else {
      s += formulaCell(QStringLiteral("ABS(%1-%2)*%3").arg(at(0, i), at(0, i - 1), number(kSteel)));
      s += formulaCell(at(3, i - 1) + "+" + at(2, i));
      s += formulaCell(at(1, i - 1) + "-" + at(1, i));
      s += formulaCell(at(5, i - 1) + "+" + at(4, i));
      s += formulaCell(at(4, i) + "-" + at(2, i));
      s += formulaCell(at(7, i - 1) + "+" + at(6, i));
      s += formulaCell(at(1, i - 1) + "-" + at(1, i));
      s += formulaCell(QStringLiteral("IF(%1=0;0;ROUND(%2/%1;4))").arg(at(2, i), at(4, i)));
      // The own column's first rows read past the first stand: the grid gives "#REF!",
      // Calc the baseline's row. Neither is among the figures compared.
      s += formulaCell(QStringLiteral("SUM(%1)").arg(range(6, std::max(1, i - 4), 6, i)));
      s += formulaCell(QStringLiteral("IF(ABS(%1)>ABS(%2)*10;1;0)").arg(at(7, i), at(8, i)));
    }
    rows.push_back(s);
  }
  return rows;
}

const std::vector<Figure>& tripFigures() {
  static const std::vector<Figure> f{{"last_theo_total", 3, kStands},
                                     {"last_meas_total", 5, kStands},
                                     {"last_cum_diff", 7, kStands},
                                     {"last_ratio", 9, kStands},
                                     {"last_sum5", 10, kStands},
                                     {"last_flag", 11, kStands},
                                     {"after_edit_meas", 4, kEditedRow + 1},
                                     {"after_edit_gain", 8, kEditedRow + 1}};
  return f;
}

double tripFigure(const TripSheetCells& cells, const Figure& f) {
  static const QStringList byColumn{"depth",   "tt",      "theo",   "theoTotal", "meas",   "measTotal",
                                    "intDiff", "cumDiff", "c:gain", "c:ratio",   "c:sum5", "c:flag"};
  const CellValue v = cells.value(QStringLiteral("t%1").arg(f.row), byColumn[f.column]);
  return v.isNumber() ? v.numberValue() : NAN;
}

void reportTrip(benchmark::State& state, const TripSheetCells& cells) {
  for (const Figure& f : tripFigures()) state.counters[f.name] = tripFigure(cells, f);
}

void BM_TripFullRecalculation(benchmark::State& state) {
  const TripDocumentP& doc = readTrip();
  auto cells = std::make_unique<TripSheetCells>(doc);
  for (auto _ : state) {
    cells = std::make_unique<TripSheetCells>(doc);
    benchmark::DoNotOptimize(everyTripCell(*cells));
  }
  reportTrip(state, *cells);
  state.SetItemsProcessed(state.iterations() * kStands);
}
BENCHMARK(BM_TripFullRecalculation)->Unit(benchmark::kMillisecond);

void BM_TripOneTypedReading(benchmark::State& state) {
  TripDocumentP doc = readTrip();
  auto cells = std::make_unique<TripSheetCells>(doc);
  int typed = 0;
  double last = 0;
  for (auto _ : state) {
    last = readingAt(kEditedRow) + (typed++ % 97 + 1) / 100.0;
    doc = doc->with([&](TripDocument& x) {
      x.rows = x.rows.replaced(kEditedRow, x.rows[size_t(kEditedRow)]->with([&](TripRow& r) { r.tripTank = last; }));
    });
    cells = std::make_unique<TripSheetCells>(doc);
    benchmark::DoNotOptimize(everyTripCell(*cells));
  }
  reportTrip(state, *cells);
  state.counters["typed"] = last;
}
BENCHMARK(BM_TripOneTypedReading)->Unit(benchmark::kMillisecond);

// The sheets for Calc and what the runner needs to know of them.
bool writeSheets(const QString& folder) {
  QDir().mkpath(folder);
  QJsonArray sheets;
  auto add = [&](const char* name, const std::vector<QString>& rows, const std::vector<Figure>& figures,
                 const char* full, const char* typed, int editColumn, int editRow, double before) {
    const QString file = QStringLiteral("%1.fods").arg(name);
    if (!writeSheet(QDir(folder).filePath(file), rows)) return false;
    QJsonArray figs;
    for (const Figure& f : figures) figs.append(QJsonObject{{"name", f.name}, {"column", f.column}, {"row", f.row}});
    sheets.append(QJsonObject{{"name", name},
                              {"file", file},
                              {"full", full},
                              {"typed", typed},
                              {"edit", QJsonObject{{"column", editColumn}, {"row", editRow}, {"before", before}}},
                              {"figures", figs}});
    return true;
  };
  if (!add("tally", tallyForCalc(), tallyFigures(), "BM_TallyFullRecalculation", "BM_TallyOneTypedLength", 0,
           kEditedJoint, jointLength(kEditedJoint)) ||
      !add("trip", tripForCalc(), tripFigures(), "BM_TripFullRecalculation", "BM_TripOneTypedReading", 1, kEditedRow,
           readingAt(kEditedRow)))
    return false;
  QFile manifest(QDir(folder).filePath("sheets.json"));
  return manifest.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
         manifest.write(QJsonDocument(QJsonObject{{"sheets", sheets}}).toJson()) > 0;
}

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

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const QString arg = QString::fromLocal8Bit(argv[i]);
    if (!arg.startsWith(QLatin1String("--write-sheets="))) continue;
    const QString folder = arg.mid(15);
    if (!writeSheets(folder)) {
      std::fprintf(stderr, "could not write the sheets into %s\n", qPrintable(folder));
      return 1;
    }
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
