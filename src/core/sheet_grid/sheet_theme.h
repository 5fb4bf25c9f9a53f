#pragma once

// Colour themes of grid sheets and the looks that carry cell styles into reports.

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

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

enum class ReportAlign { left, center, right };

struct ReportLook {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  std::optional<long long> color;
  std::optional<double> size;
  std::optional<ReportAlign> align;
  bool wrap = false;

  static ReportLook fromStyle(const CellStyle& s);
  // The seven fields as text joined by "|"; equal looks share one key.
  QString key() const;
  bool operator==(const ReportLook&) const = default;
};

// One cell of a report table. The report model proper lives with the report export;
// this is the part of it a grid look reads and writes.
struct ReportCell {
  QString text;
  std::optional<QString> secondText;
  bool bold = false;
  std::optional<long long> fill;
  std::optional<ReportLook> look;
  bool operator==(const ReportCell&) const = default;
};

struct SheetReportLooks {
  SheetLayout layout;
  QStringList columns;  // "number" first, then the shown columns
  int decimals = 2;

  // The row's cells with looks applied; the same list when the layout has no styles or rules.
  std::vector<ReportCell> row(const QString& rowKey, const std::vector<ReportCell>& cells) const;
};
