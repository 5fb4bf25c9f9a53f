#pragma once

// Evaluates the formula cells of one sheet in dependency order, for any cell source.
//
// A sheet whose formulas read other formula cells (a running total =B1+C2 down
// 100,000 rows, a chain of columns) must not evaluate one referenced cell inside the
// evaluation of another: that recursion ends the program once the chain is a few
// thousand cells long. SheetEvaluator keeps its own stack instead. Asked for a cell, it
// evaluates the cell's formula; when the formula reads a formula cell not yet worked
// out, that attempt is dropped, the missing cells go on the stack and are worked out
// first, and the cell is tried again. Every value is kept until `invalidate`.
//
// A cell that needs itself, directly or through other cells, reads "#CYCLE!"; so does
// every cell of that loop. Cells that merely read a loop get the error as a value and
// carry it on like any other error.
//
// Use:
//
//   class TallyCells : public EvaluatedSheet { ... };   // the sheet's cells by position
//   TallyCells cells(tally);
//   SheetEvaluator eval(cells);
//   CellValue v = eval.value(row, column);              // any cell; formulas memoised
//   eval.invalidate();                                  // after any edit of the sheet
//
// Positions are zero-based: rows in the order the formulas count rows (the row offset
// of a relative reference is added to the row being computed), columns in the order
// the stored references name them through `columnIndex`. The evaluator reads the sheet
// only through EvaluatedSheet, on the calling thread; it holds no lock.

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/sheet_grid/cell_value.h"

class Formula;

// The cells an evaluator reads.
class EvaluatedSheet {
 public:
  virtual ~EvaluatedSheet() = default;
  virtual int rowCount() const = 0;
  virtual int columnCount() const = 0;
  // Position of a row key or column id named by a stored reference; -1 when unknown.
  virtual int rowIndex(const QString& rowKey) const = 0;
  virtual int columnIndex(const QString& column) const = 0;
  // The stored formula of a cell (text starting with "="), or an empty text for a
  // cell holding a plain value.
  virtual QString formulaAt(int row, int column) const = 0;
  // The value of a cell that holds no formula.
  virtual CellValue plainAt(int row, int column) const = 0;
};

class SheetEvaluator {
 public:
  explicit SheetEvaluator(const EvaluatedSheet& sheet);
  ~SheetEvaluator();

  // The cell's value; CellEmpty outside the sheet. Never throws.
  CellValue value(int row, int column);
  // Forgets every worked-out value (the sheet changed, or its size did).
  void invalidate();
  // How many formula evaluations ran since the last invalidate (a retry counts again).
  std::int64_t evaluations() const { return evaluations_; }

 private:
  class Reader;
  enum class State : std::uint8_t { none, queued, working, done };
  int _slot(int row, int column) const { return row * columns_ + column; }
  void _ensureSize();
  void _work(int slot);

  const EvaluatedSheet& _sheet;
  int rows_ = 0;
  int columns_ = 0;
  std::vector<State> _state;
  std::vector<CellValue> values_;
  std::int64_t evaluations_ = 0;
};
