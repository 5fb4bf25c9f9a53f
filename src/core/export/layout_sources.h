#pragma once

#include <QByteArray>
#include <QString>

// Readers that turn office files into layout HTML (see LayoutGrid). The Office readers
// throw std::runtime_error for bytes they cannot read (not a package, a missing main part,
// malformed UTF-8 or XML) and OfficePastBounds past the package bounds; the CSV reader
// takes any text.

// What a reader of tables kept of its source: the layout HTML stays within a size the grid
// reads whole, and the rows it holds are counted against the rows the source shows.
struct LayoutRead {
  QString html;
  qint64 rowsKept = 0;      // table rows written
  qint64 rowsInSource = 0;  // table rows the source shows (what it hides left out)
  int noResult = 0;         // formula cells the file stored no result for (shown as "—")
  // The widest table written and the widest the source shows (columns past the bounds cut).
  int columnsKept = 0;
  int columnsInSource = 0;
  bool cut() const { return rowsKept < rowsInSource || columnsKept < columnsInSource; }
};

// Every sheet the workbook shows, as a spreadsheet shows it: stored formula results, number
// formats applied, hidden rows, columns and sheets left out, a right-to-left sheet written
// so; a level-2 heading per sheet when several are shown. Rows stop where the HTML would
// pass maxHtmlBytes (UTF-8), and the rest are counted.
LayoutRead readXlsxLayout(const QByteArray& bytes, qsizetype maxHtmlBytes);
QString xlsxToLayoutHtml(const QByteArray& bytes);
// Delimited text (RFC 4180 quotes across lines; comma, semicolon or tab, found from its
// first records), the first record bold. The bytes are UTF-8 (malformed sequences replaced,
// a byte-order mark dropped); rows stop as for workbooks.
LayoutRead readCsvLayout(const QByteArray& bytes, qsizetype maxHtmlBytes);
QString csvToLayoutHtml(const QString& text);
// The body's headings, paragraphs and tables with merged and shaded cells.
QString docxToLayoutHtml(const QByteArray& bytes);
// The slides the presentation shows, in its own order (the file numbers when it lists none):
// titles, text boxes and tables.
QString pptxToLayoutHtml(const QByteArray& bytes);

namespace layout {
// "FF14365E" -> "14365E"; white, "none" and other lengths give "".
QString excelColor(const QString& argb);
}  // namespace layout
