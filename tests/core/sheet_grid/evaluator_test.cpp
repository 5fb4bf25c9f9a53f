#include <gtest/gtest.h>

#include "core/sheet_grid/sheet_evaluator.h"
#include "fakes/memory_grid_source.h"

namespace {

QStringList rowsOf(int n) {
  QStringList rows;
  rows.reserve(n);
  for (int i = 1; i <= n; ++i) rows << QStringLiteral("r%1").arg(i);
  return rows;
}

// Column A is the row number, so the data columns a, b, c are B, C, D.

// A running total down the sheet: each row adds its own amount to the row above.
TEST(SheetEvaluatorTest, LongRunningTotalNeedsNoRecursion) {
  const int n = 100000;
  MemoryGridSource src({"a", "b"}, rowsOf(n));
  src.set("r1", "b", "=B1");
  for (int i = 1; i <= n; ++i) {
    src.set(QStringLiteral("r%1").arg(i), "a", "1");
    if (i > 1) src.set(QStringLiteral("r%1").arg(i), "b", QStringLiteral("=C%1+B%2").arg(i - 1).arg(i));
  }
  EXPECT_EQ(src.valueOf(QStringLiteral("r%1").arg(n), "b"), CellValue::number(n));
  EXPECT_EQ(src.valueOf("r300", "b"), CellValue::number(300));
}

TEST(SheetEvaluatorTest, LoopsReadCycleAndTheirReadersCarryTheError) {
  MemoryGridSource src({"a", "b", "c"}, rowsOf(3));
  src.set("r1", "a", "=C1");
  src.set("r1", "b", "=B1");
  src.set("r1", "c", "=B1+1");
  src.set("r2", "a", "=B2");          // itself
  src.set("r3", "a", "=SUM(C1:C3)");  // a block holding a loop cell
  src.set("r3", "b", "5");
  const CellValue cycle = CellValue::error("#CYCLE!");
  EXPECT_EQ(src.valueOf("r1", "c"), cycle);
  EXPECT_EQ(src.valueOf("r1", "a"), cycle);
  EXPECT_EQ(src.valueOf("r1", "b"), cycle);
  EXPECT_EQ(src.valueOf("r2", "a"), cycle);
  EXPECT_EQ(src.valueOf("r3", "a"), cycle);
}

// Siblings waiting on the stack are not mistaken for a loop.
TEST(SheetEvaluatorTest, SharedReadersAreNoLoop) {
  MemoryGridSource src({"a", "b", "c"}, rowsOf(4));
  src.set("r1", "a", "2");
  src.set("r2", "a", "=B1*2");
  src.set("r3", "a", "=B2+B1");
  src.set("r4", "a", "=SUM(B1:B3)+B3");
  src.set("r4", "b", "=B4+SUM(B1:B4)");
  EXPECT_EQ(src.valueOf("r4", "b"), CellValue::number(48));
  EXPECT_EQ(src.valueOf("r4", "a"), CellValue::number(18));
}

// A long chain of deeply nested formulas: no stack overflow.
TEST(SheetEvaluatorTest, DeepFormulasDownALongChain) {
  const int n = 2000;
  MemoryGridSource src({"a"}, rowsOf(n));
  src.set("r1", "a", "1");
  QString open, close;
  for (int k = 0; k < 65; ++k) {
    open += QStringLiteral("ABS(");
    close += QStringLiteral(")");
  }
  for (int i = 2; i <= n; ++i)
    src.set(QStringLiteral("r%1").arg(i), "a", "=" + open + QStringLiteral("B%1").arg(i - 1) + close);
  EXPECT_EQ(src.valueOf(QStringLiteral("r%1").arg(n), "a"), CellValue::number(1));
}

}  // namespace
