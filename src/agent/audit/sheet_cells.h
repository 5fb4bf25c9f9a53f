#pragma once

// One workbook sheet as the assistant's audit reads it: values by 0-based row and column,
// and the formula text (without "=") of every formula cell.

#include <QList>
#include <QString>

#include <array>
#include <map>
#include <set>
#include <utility>
#include <variant>

// A cell value: empty, a truth value, a whole number, a real number or a text.
using AuditCell = std::variant<std::monostate, bool, qint64, double, QString>;
using AuditRow = QList<AuditCell>;
using AuditTable = QList<AuditRow>;

inline bool isEmptyCell(const AuditCell& c) { return std::holds_alternative<std::monostate>(c); }

struct SheetCells {
  QString name;
  AuditTable rows;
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

  // Empty out of range.
  AuditCell value(int row, int column) const {
    if (row < 0 || column < 0 || row >= rows.size() || column >= rows[row].size()) return {};
    return rows[row][column];
  }
};
