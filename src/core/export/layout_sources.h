#pragma once

#include <QByteArray>
#include <QString>

// Readers that turn office files into layout HTML (see LayoutGrid). The Office readers
// throw std::runtime_error for bytes they cannot read (not a package, a missing main part,
// malformed UTF-8 or XML) and OfficePastBounds past the package bounds; the CSV reader
// takes any text.

// Every sheet with cells, a level-2 heading per sheet when there are several; a sheet is
// read within XlsxSheetBounds, its empty trailing rows and columns dropped.
QString xlsxToLayoutHtml(const QByteArray& bytes);
// Comma- or tab-separated text (tab when the first line holds one); the first line bold.
QString csvToLayoutHtml(const QString& text);
// The body's headings, paragraphs and tables with merged and shaded cells.
QString docxToLayoutHtml(const QByteArray& bytes);
// The slides in the order of their file numbers: titles, text boxes and tables.
QString pptxToLayoutHtml(const QByteArray& bytes);

namespace layout {
// "FF14365E" -> "14365E"; white, "none" and other lengths give "".
QString excelColor(const QString& argb);
}  // namespace layout
