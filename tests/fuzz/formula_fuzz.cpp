// The formula language as the grids run it. Each line of the input is typed into a cell of
// a four-row drill-pipe tally (A1 references, stored with row keys as the grid stores them):
// a length, a typed running total, the remarks and a custom column, row by row; the
// seventeenth line, when there is one, is the custom column's own formula. The tally is
// worked out twice, once with formulas nested inline and once with every nested cell on the
// engine's own stack, and the two must agree cell for cell (loops, blocks past the sheet,
// the total row and errors inside functions included). The same lines are the own entries of
// four formula columns of a trip sheet of four read rows, every cell of which is read.

#include "core/sheet_grid/cell_value.h"
#include "core/sheet_grid/formula.h"
#include "core/sheet_grid/formula_text.h"
#include "features/tallies/calc/tally_engine.h"
#include "features/tallies/models/tally_sheet.h"
#include "features/trip_sheet/grid/trip_sheet_cells.h"
#include "features/trip_sheet/models/trip_models.h"
#include "fuzz_support.h"

#include <vector>

namespace {

constexpr int kRows = 4;
const QStringList& typedColumns() {
  static const QStringList columns{"length", "runningTotal", "remarks", "c:x"};
  return columns;
}

// A typed line as the tally grid keeps it in sheet mode: a formula stored with row keys
// (one that does not store keeps the row as it was), a number in a length or over the
// running total, a text in the remarks or the custom column.
void typeInto(StringItem& row, const QString& column, const QString& typed, const FormulaText& text) {
  if (FormulaText::isFormula(typed)) {
    try {
      const QString stored = text.store(typed);
      text.show(stored);
      row.formulas.set(column, stored);
    } catch (const FormulaError&) {
    }
    return;
  }
  if (column == QLatin1String("length")) row.length = CellValue::parseNumber(typed);
  else if (column == QLatin1String("runningTotal")) row.overrides.set(column, typed);
  else if (column == QLatin1String("remarks")) row.remarks = typed;
  else row.custom.set(QStringLiteral("x"), typed);
}

QStringList everyCell(const TallySheet& sheet, int inlineLimit) {
  TallyEngine e(sheet);
  e.setInlineLimit(inlineLimit);
  QStringList out;
  for (int i = 0; i <= e.count(); ++i)
    for (const QString& c : e.columns()) {
      try {
        out << e.value(i, c).debugText();
      } catch (const FormulaError& err) {
        out << QStringLiteral("raised ") + err.code();
      }
    }
  e.ensureAll();
  e.totalsTyped();
  for (const auto& [k, v] : e.cells()) out << k + QLatin1Char('=') + v.debugText();
  for (const auto& [k, v] : e.notes()) out << k + QLatin1Char('~') + (v ? QString::number(*v) : QString());
  return out;
}

void trip(const QStringList& lines) {
  TripComponent pipe = TripComponent::ofKind(QStringLiteral("5in DP"), TripComponentKind::drillPipe, 0.0076, 93);
  pipe.id = QStringLiteral("dp");
  TripDocument d;
  d.components = FixedList<TripComponentP>({TripComponent::make(pipe)});
  std::vector<TripColumn> columns;
  for (const char* id : {"a", "b", "c", "d"}) columns.push_back(TripColumn{id, id, QStringLiteral("={tt@+0}")});
  d.columns = FixedList<TripColumn>(std::move(columns));
  d.entryMore = true;
  std::vector<TripRowP> rows;
  for (int i = 0; i <= kRows; ++i) {
    TripRow r;
    r.id = QStringLiteral("t%1").arg(i);
    r.componentId = pipe.id;
    r.bitDepth = 1000 - 93 * i;
    r.tripTank = 40 - 0.7 * i;
    rows.push_back(TripRow::make(std::move(r)));
  }
  d.rows = FixedList<TripRowP>(rows);
  const TripDocumentP plain = TripDocument::make(std::move(d));
  // The own entries as the trip grid stores them: A1 references with the sheet's row keys.
  const TripSheetCells shape(plain);
  const FormulaText text(QStringList{QStringLiteral("number")} + shape.columns(), shape.rowKeys());
  for (int i = 1; i <= kRows; ++i)
    rows[size_t(i)] = rows[size_t(i)]->with([&](TripRow& r) {
      for (int c = 0; c < 4; ++c) {
        QString typed = lines.value((i - 1) * 4 + c);
        if (typed.isEmpty()) continue;
        if (FormulaText::isFormula(typed)) {
          try {
            typed = text.store(typed, c % 2 == 1);
            text.show(typed, i - 1, c % 2 == 1);
          } catch (const FormulaError& e) {
            typed = e.code();
          }
        }
        r.custom = r.custom.with(QString(QChar(u'a' + c)), typed);
      }
    });
  const TripSheetCells cells(plain->with([&](TripDocument& x) { x.rows = FixedList<TripRowP>(std::move(rows)); }));
  for (const QString& row : cells.rowKeys())
    for (const QString& key : cells.columns()) cells.value(row, key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 16 * 1024) return 0;
  const QList<QByteArray> parts = fuzz::split(fuzz::bytes(data, size), '\n', kRows * 4 + 1);
  QStringList lines;
  for (const QByteArray& p : parts) lines << fuzz::text(p);

  TallySheet sheet;
  sheet.kind = TallyKind::drillPipe;
  sheet.standSize = 3;
  sheet.header.mudWeight = 10;
  sheet.customColumns.append(CustomColumn{"x", "X", lines.value(kRows * 4), ""});
  for (int i = 0; i < kRows; ++i) {
    StringItem r = StringItem::make(ItemType::joint);
    r.key = QStringLiteral("k%1").arg(i);
    r.length = 30 + i;
    sheet.items.append(r);
  }
  QStringList keys;
  for (const StringItem& r : sheet.items) keys << r.key;
  const FormulaText text(TallyEngine::defaultColumns(sheet), keys);
  for (int i = 0; i < kRows * 4 && i < lines.size(); ++i) {
    const QString& typed = lines[i];
    FormulaText::scan(typed);
    typeInto(sheet.items[i / 4], typedColumns()[i % 4], typed, text);
  }
  // The custom column's formula stored as the column editor stores it.
  if (FormulaText::isFormula(sheet.customColumns[0].formula)) {
    try {
      sheet.customColumns[0].formula = text.store(sheet.customColumns[0].formula);
    } catch (const FormulaError&) {
      sheet.customColumns[0].formula.clear();
    }
  }
  fuzz::check(everyCell(sheet, 1000) == everyCell(sheet, 1), "nested and stacked evaluation disagree");

  trip(lines);
  return 0;
}
