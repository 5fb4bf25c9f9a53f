#pragma once

// Colour themes of grid sheets and the looks that carry cell styles into reports.

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "core/export/report_cell.h"
#include "core/sheet_grid/report_look.h"
#include "core/sheet_grid/sheet_layout.h"

struct SheetTheme {
  QString name;
  quint32 headerFill = 0;
  quint32 headerText = 0;
  quint32 rowStripe = 0;
  quint32 totalsFill = 0;

  // In the order the look choosers list them.
  static const std::vector<SheetTheme>& all();
  // The named theme; "classic" for any other name.
  static const SheetTheme& byName(const QString& name);
  bool operator==(const SheetTheme&) const = default;
};

struct SheetReportLooks {
  SheetLayout layout;
  QStringList columns;  // "number" first, then the shown columns
  int decimals = 2;

  // The row's cells with looks applied; the same list when the layout has no styles or rules.
  std::vector<ReportCell> row(const QString& rowKey, const std::vector<ReportCell>& cells) const;
};
