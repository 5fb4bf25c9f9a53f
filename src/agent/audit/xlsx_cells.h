#pragma once

// A small, forgiving reader of XLSX packages that works on the XML text of the parts
// without a spreadsheet library, and the cell-reference helpers of the formula check.

#include "agent/audit/sheet_cells.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

#include <optional>

// The largest sheet the reader accepts: columns A to XFD, rows 1 to 1,048,576.
inline constexpr int kXlsxMaxColumns = 16384;
inline constexpr int kXlsxMaxRows = 1048576;

// The sheets in the workbook's order, rows at or past maxRows left unread; none when the
// package is not read this way (no workbook or relationships part, a sheet without name or
// target, a prefixed sheetData, a cell without or with an impossible reference, a part
// past the package bounds, anything not a ZIP). A sheet whose part is missing is left out; a
// sheet whose part an earlier one lists holds only its name and state and names that one
// (SheetCells::sameAs).
std::optional<QList<SheetCells>> readXlsxCells(const QByteArray& bytes, int maxRows);

// "A" 0, "Z" 25, "AA" 26: each character's code minus 64 in base 26, minus 1. Characters
// are not checked; the result saturates instead of overflowing.
int columnIndex(QStringView letters);
// The inverse: 0 "A", 701 "ZZ", 702 "AAA"; a negative index gives "".
QString columnName(int index);
// A cell reference inside a formula: groups 1 and 3 the "$" signs, 2 the letters, 4 the row.
const QRegularExpression& cellRef();
// The formula as it reads copied rowShift rows down and columnShift columns right;
// references inside string literals stay as they are.
QString shiftFormula(const QString& formula, int rowShift, int columnShift);
// The formula with every reference written relative to the cell (row, column), both from
// 0: "A1*$C$5" in B2 reads "R[-1]C[-1]*R5CC".
QString relativeFormula(const QString& formula, int row, int column);
