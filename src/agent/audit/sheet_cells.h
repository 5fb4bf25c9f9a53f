#pragma once

// One workbook sheet as the assistant's audit reads it: the cells that hold values by 0-based
// row and column, and the formula text (without "=") of every formula cell.

#include <QList>
#include <QString>

#include <array>
#include <map>
#include <set>
#include <span>
#include <utility>
#include <variant>

// A cell value: empty, a truth value, a whole number, a real number or a text.
using AuditCell = std::variant<std::monostate, bool, qint64, double, QString>;
using AuditRow = QList<AuditCell>;
using AuditTable = QList<AuditRow>;

inline bool isEmptyCell(const AuditCell& c) { return std::holds_alternative<std::monostate>(c); }

// A cell that holds a value, at its 0-based row and column.
struct SheetCell {
  int row = 0;
  int column = 0;
  AuditCell value;
};

struct SheetCells {
  QString name;
  // The cells that hold a value, by row and within a row by column. An empty cell or row
  // takes no room: a sheet with one value in column XFD of each row costs those values, not
  // 16,383 empty places before each.
  QList<SheetCell> cells;
  // Keyed by (row, column); the order of the keys is the reading order.
  std::map<std::pair<int, int>, QString> formulas;
  // The text a date or time cell shows under its number format ("2024-03-01 06:30"), by
  // (row, column); the cell's value stays its serial number.
  std::map<std::pair<int, int>, QString> shown;
  // What a spreadsheet does not show: the sheet itself ("hidden" or "veryHidden", empty when
  // shown), rows and columns by 0-based index, and the merged ranges (0-based first row,
  // first column, last row, last column), whose cells after the first are covered.
  QString state;
  std::set<int> hiddenRows;
  std::set<int> hiddenColumns;
  QList<std::array<int, 4>> merges;
  // The earlier sheet of the same workbook (its place in the reader's list) whose part this
  // one lists again, or -1. Such a listing keeps only its own name and state: its cells,
  // formulas and layout are that sheet's, read once, so that a workbook listing one part
  // thousands of times costs the part once. Readers of the list take them from there.
  int sameAs = -1;

  // Empty where no cell holds a value.
  AuditCell value(int row, int column) const;
  // The rows that hold values, in order: each with its cells in column order.
  QList<std::span<const SheetCell>> rows() const;
  // Up to the last row and the last column that hold a value; 0 for an empty sheet.
  int rowCount() const;
  int columnCount() const;
  // Puts a value in its place, replacing what stood there; an empty value empties it.
  void put(int row, int column, AuditCell value);
  // Cells appended in any order put in order; of two in one place the later one stays.
  void order();
  // The sheet as a table, each row up to its last value and the rows between empty. A row
  // that would take the table past `maxPlaces` places, empty ones counted, ends it there.
  AuditTable table(qint64 maxPlaces) const;
};
