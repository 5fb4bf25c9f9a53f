// The formula language: each line of the input a cell of a small sheet, typed as the crew
// types it (A1 references) and stored with row keys; every cell parsed and evaluated
// (loops, blocks past the sheet, errors inside functions). Parse errors are values.

#include "core/sheet_grid/cell_value.h"
#include "core/sheet_grid/formula.h"
#include "core/sheet_grid/formula_text.h"
#include "core/sheet_grid/sheet_evaluator.h"
#include "fuzz_support.h"

namespace {

constexpr int kSide = 4;

class Sheet final : public EvaluatedSheet {
 public:
  QStringList cells;  // row by row, kSide × kSide
  QStringList columns{"a", "b", "c", "d"}, rows{"r1", "r2", "r3", "r4"};
  int rowCount() const override { return kSide; }
  int columnCount() const override { return kSide; }
  int rowIndex(const QString& rowKey) const override { return int(rows.indexOf(rowKey)); }
  int columnIndex(const QString& column) const override { return int(columns.indexOf(column)); }
  QString formulaAt(int row, int column) const override {
    const QString& t = cells[row * kSide + column];
    return FormulaText::isFormula(t) ? t : QString();
  }
  CellValue plainAt(int row, int column) const override { return CellValue::fromTyped(cells[row * kSide + column]); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 16 * 1024) return 0;
  const QList<QByteArray> lines = fuzz::split(fuzz::bytes(data, size), '\n', kSide * kSide);
  Sheet sheet;
  const FormulaText text(sheet.columns, sheet.rows);
  for (int i = 0; i < kSide * kSide; ++i) {
    const QString typed = i < lines.size() ? fuzz::text(lines[i]) : QString();
    // Typed with A1 references, stored with row keys, shown again.
    QString stored = typed;
    if (FormulaText::isFormula(typed)) {
      try {
        stored = text.store(typed, i % 2 == 1);
      } catch (const FormulaError&) {
        stored = QStringLiteral("=#REF!");  // the grid keeps such a cell as an error
      }
    }
    text.show(stored, i / kSide, i % 2 == 1);
    FormulaText::scan(typed);
    sheet.cells << stored;
    if (FormulaText::isFormula(typed)) {
      try {
        Formula::parse(typed);
      } catch (const FormulaError&) {
      }
    }
  }
  SheetEvaluator evaluator(sheet);
  for (int r = 0; r < kSide; ++r)
    for (int c = 0; c < kSide; ++c) evaluator.value(r, c);
  return 0;
}
