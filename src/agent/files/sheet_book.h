#pragma once

// The workbook codec of edit_spreadsheet's rebuilt path: a workbook decoded into sheets of
// cells (with their formats, column widths and merges), changed one operation at a time and
// written as a new package. Formulas keep the results the file stored; new formulas get
// theirs worked out where the calculator can. What a rebuilt file cannot carry (charts,
// pictures, comments, defined names, borders, ...) is listed, so that it is said.

#include "core/export/xlsx_reader.h"
#include "core/utils/json_fwd.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <vector>

// One operation the codec cannot make; the message becomes its failed line.
struct SheetOpError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct SheetBook {
  struct Sheet {
    QString name;
    std::map<std::pair<int, int>, XlsxCell> cells;  // (row, column), 0-based
    std::map<int, double> widths;
    QStringList merges;
    bool cut = false;                          // the decoder left cells out
    qint64 room = XlsxSheetBounds::kMaxCells;  // the cells with values it had room for
    // One past the last row that holds a cell.
    int rowCount() const;
  };
  std::vector<Sheet> sheets;
  std::vector<XlsxStyle> styles;
  int active = 0;
  QStringList dropped;  // what the package holds that a rebuilt file will not

  // Throws std::runtime_error for bytes that are no readable workbook.
  static SheetBook decode(const QByteArray& bytes);
  // The new package; empty when it cannot be written.
  QByteArray encode() const;
  Sheet* sheet(const QString& name);
  const Sheet* sheet(const QString& name) const;
};

namespace FileTools {
// The operations with the row rewrites: "delete_row" a one-row "delete_rows", "insert_row" a
// one-row "insert_rows" followed by a "set_row" of its values.
Json _inPlaceForms(const Json& operations);
// A value as the rebuilt path writes it; none clears the cell. A text in `keepAsText` (read
// from a page) stays text even when it begins with "=".
std::optional<XlsxCell> cellValue(const Json& value, const QSet<QString>& keepAsText = {});
// The book's default sheet, else its first.
QString _firstSheet(const SheetBook& book);
// One change; its done line, or SheetOpError.
QString applySpreadsheetOperation(SheetBook& book, const Json& operation, const QSet<QString>& keepAsText = {});
// A cell of the workbook reader as read_file shows it.
QString readerCellText(const XlsxCell& cell);
}  // namespace FileTools
