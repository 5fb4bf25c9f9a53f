#pragma once

#include "core/export/layout_grid.h"

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

// Writers of a layout grid: PDF (A4, shrunk or paged without splitting joined rows), Word
// (one fixed table on A4), PowerPoint (slides of up to 40 rows), Excel (one sheet with
// merges, fills, borders, number formats and safe formulas) and CSV (UTF-8 with BOM).
// The Office writers throw std::runtime_error when the package cannot be made.

// Runs on the calling thread (it waits for nothing: the report fonts load synchronously).
QByteArray buildLayoutPdf(const LayoutGrid& grid);
QByteArray buildLayoutDocx(const LayoutGrid& grid);
QByteArray buildLayoutPptx(const LayoutGrid& grid);
QByteArray buildLayoutXlsx(const LayoutGrid& grid);
QByteArray buildLayoutCsv(const LayoutGrid& grid);

namespace layout {

// The cell's text colour: its own, else black without a fill, else white on dark fills.
QString textColor(const GridCell& cell);
// Typographic dashes, quotes, the ellipsis and the bullet in plain ASCII.
QString pdfSafe(const QString& text);
// A CSV field that a spreadsheet would run as a formula, made plain text; others as given.
QString csvSafe(const QString& text);
// The workbook's sheet name for a grid title.
QString layoutSheetName(const QString& title);

// The page geometry of the PDF, worked out as it is drawn (for tests and the renderer).
struct PdfPlan {
  bool landscape = false;
  double width = 0, height = 0;  // content area
  std::vector<double> edges;     // column edges, columnCount + 1
  double fontSize = 0;
  std::vector<double> rowHeights;
  std::vector<std::pair<int, int>> pages;  // first and last row of each page
};
PdfPlan planPdf(const LayoutGrid& grid);

// Row ranges of the presentation's slides.
std::vector<std::pair<int, int>> slideRows(const LayoutGrid& grid);

}  // namespace layout
