#pragma once

#include <QByteArray>
#include <QString>
#include <map>
#include <optional>
#include <variant>
#include <vector>

#include "core/export/report_model.h"

// A typed cell value of the workbook.
struct ExcelFormula {
  QString text;
  bool operator==(const ExcelFormula&) const = default;
};
using ExcelValue = std::variant<QString, long long, double, ExcelFormula>;

class ReportExcel {
 public:
  static QByteArray build(const SheetReport& report, ReportColors colors, ReportLayout layout);
  // A number only from a plain decimal integer (no leading zero, at most 15 digits), a
  // plain decimal, or a number grouped with thousands commas; a formula only when it
  // parses in the app's formula language and stays on its sheet; everything else text.
  static ExcelValue cellValue(const ReportCell& cell, std::optional<int> excelRow = std::nullopt,
                              std::optional<int> firstRow = std::nullopt);
  // Whether a resolved formula may go into the workbook as a formula.
  static bool safeFormula(const QString& formula);
  static QString sheetName(const QString& name);
  static QString column(int oneBased);
};
