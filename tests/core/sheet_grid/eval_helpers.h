/*
 * Gives the tests short builders for cell values, an evaluator that turns a thrown parse error
 * into its error value, and a comparison that allows for rounding in numbers. In a table test each
 * EvalCase goes through them: its formula to evalStored, then the result and the wanted value to
 * sameValue.
 */
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "core/sheet_grid/formula.h"
#include "fakes/memory_grid_source.h"

inline void PrintTo(const CellValue& v, std::ostream* os) { *os << v.debugText().toStdString(); }

inline CellValue num(double v) { return CellValue::rawNumber(v); }
inline CellValue txt(const char* t) { return CellValue::text(QString::fromUtf8(t)); }
inline CellValue err(const char* c) { return CellValue::error(QLatin1String(c)); }
inline CellValue boolean(bool b) { return CellValue::boolean(b); }

// Evaluates stored formula text against a source at row 0; a parse error becomes its value.
inline CellValue evalStored(const QString& text, CellSource& src, int row = 0) {
  try {
    return Formula::parse(text)->value(src, row);
  } catch (const FormulaError& e) {
    return CellValue::error(e.code());
  }
}

inline ::testing::AssertionResult sameValue(const CellValue& got, const CellValue& want) {
  if (got.isNumber() && want.isNumber()) {
    const double a = got.numberValue(), b = want.numberValue();
    // The exact test comes first because two equal infinities differ by NaN, which fails the
    // tolerance. The bound is relative above 1 and absolute below it: 1e-12 for a wanted 0.5, 1e-6
    // for 1e6.
    if (a == b || std::fabs(a - b) <= 1e-12 * std::max(1.0, std::fabs(b))) return ::testing::AssertionSuccess();
  } else if (got == want) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "got " << got.debugText().toStdString() << ", want "
                                       << want.debugText().toStdString();
}

struct EvalCase {
  const char* formula;
  CellValue want;
};
