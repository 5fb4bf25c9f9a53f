#pragma once

#include <QString>
#include <optional>

#include "core/sheet_grid/report_look.h"

// One cell of a report table. `formula` is a spreadsheet formula template with row
// placeholders ("{r}", "{p}", "{first}", "{r-1}", "{first+2}"); only the Excel writer
// resolves it.
struct ReportCell {
  QString text;
  std::optional<QString> formula{};
  bool bold = false;
  std::optional<long long> fill{};
  std::optional<ReportLook> look{};
  // A text that only looks like a number (a serial "000123", remarks "1,234") stays a
  // text cell in a workbook.
  bool keepText = false;
  // A figure the sheet computed, in the column's stored unit, and the decimals `text` shows
  // it to. A unit table shows the cell in the user's unit from this number, never by
  // reading `text` back.
  std::optional<double> figure{};
  int decimals = 0;
  bool operator==(const ReportCell&) const = default;
};

// A cell holding only a text (bold for a totals cell).
inline ReportCell textCell(const QString& text, bool bold = false) {
  ReportCell c;
  c.text = text;
  c.bold = bold;
  return c;
}

// A computed figure: `text` as it reads in the stored unit, `value` the number behind it.
inline ReportCell figureCell(const QString& text, double value, int decimals) {
  ReportCell c;
  c.text = text;
  c.figure = value;
  c.decimals = decimals;
  return c;
}
