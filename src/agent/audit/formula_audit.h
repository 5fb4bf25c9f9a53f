#pragma once

// Checks the formulas of one workbook sheet against the sheet's own stored values, with a
// small evaluator of its own (numbers only): formulas pointing at deleted cells, stored
// results the formula does not give, SUM ranges that stop short, and formulas or typed-in
// numbers that break the pattern of a calculated column.

#include "agent/audit/sheet_cells.h"

#include <QStringList>

#include <optional>

class FormulaAudit {
 public:
  // Nesting deeper than this (each parenthesis, sign or call counts one or two levels) is
  // not worked out: the evaluator recurses per level, and 100,000 levels would overflow
  // the stack.
  static constexpr int kMaxDepth = 256;
  static constexpr int kMaxRecalculated = 20000;

  // The findings, one English sentence each; empty when the sheet has no formulas.
  static QStringList check(const SheetCells& sheet);
  // The formula's value, none when it cannot be worked out (or is not finite).
  static std::optional<double> evaluate(const QString& formula, const SheetCells& sheet);
};
