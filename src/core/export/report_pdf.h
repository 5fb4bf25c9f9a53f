#pragma once

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QString>
#include <vector>

#include "core/export/pdf_fonts.h"
#include "core/export/report_model.h"

class QPdfWriter;

// The twelve colours of a PDF report, one set per colour mode.
struct PdfPalette {
  QColor navy, headerFill, headerText, accent, resultTint, stripe, rule, muted, warnTint, warnEdge, okTint, okEdge;
  static const PdfPalette& of(ReportColors colors);
};

class ReportPdf {
 public:
  // The PDF of a cleaned report. Every setting of the build travels in a context of
  // its own, so builds that overlap (other PDF tools) cannot change each other's colours.
  static QByteArray build(const SheetReport& report, const ReportBranding& branding, ReportColors colors,
                          ReportLayout layout);
  // Passing a picture for the schematic block, drawn by another part of the app.
  static PdfTheme pdfTheme(const QString& sample = {});
  // An A4 writer at 72 dpi with no margins (pages draw their own), titled and made by Kestrove.
  static void prepareWriter(QPdfWriter& writer, const QString& title, bool landscape);
  static QString stamp(const QDateTime& time);
};

// 8 upper-case hexadecimal digits: FNV-1a over the report's values and cells.
QString sheetIdOf(const SheetReport& report);
// Every visible word of the report, run together: picks the fonts.
QString textOf(const SheetReport& report);
// The text filter of PDF reports: cut to `cap` units plus "..." (cap 0: no cut),
// dashes and arrows in plain ASCII.
QString pdfFilter(const QString& text, int cap = 4000);
// Estimated width in points from per-character factors.
double estimatedTextWidth(const QString& text, bool bold, double size);
// Column widths that add up to `width`, in column order.
std::vector<double> tableColumnWidths(const ReportSection& section, double width, double headerSize, int cap = 4000);
double arabicHeaderSize(const ReportSection& section, double width);
// Tick values from the last multiple of a nice step at or below lo to the first at or
// above hi; non-finite bounds give [0, 1], and never more than kMaxTicks ticks.
std::vector<double> niceTicks(double lo, double hi);
inline constexpr int kMaxTicks = 60;
QString tickLabel(double value);
