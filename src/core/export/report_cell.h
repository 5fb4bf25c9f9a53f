#pragma once

#include <QString>
#include <optional>

#include "core/sheet_grid/report_look.h"

// One cell of a report table. `formula` is a spreadsheet formula template with row
// placeholders ("{r}", "{p}", "{first}", "{r-1}", "{first+2}"); only the Excel writer
// resolves it.
struct ReportCell {
  QString text;
  std::optional<QString> formula;
  bool bold = false;
  std::optional<long long> fill;
  std::optional<ReportLook> look;
  // A text that only looks like a number (a serial "000123", remarks "1,234") stays a
  // text cell in a workbook.
  bool keepText = false;
  bool operator==(const ReportCell&) const = default;
};

// A cell holding only a text (bold for a totals cell).
inline ReportCell textCell(const QString& text, bool bold = false) {
  ReportCell c;
  c.text = text;
  c.bold = bold;
  return c;
}
