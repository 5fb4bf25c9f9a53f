/*
 * Checks the conversion between sheet text such as A1 and stored text such as {c1@r1}. store and
 * show go each way through the ordered column and row keys given to FormulaText, where the first
 * key is column A or row 1. scan, rewrite and rewriteStored need no keys: they find references in
 * the text or pass them through a function.
 */
#include <gtest/gtest.h>

#include "print_helpers.h"

#include "core/sheet_grid/cell_value.h"
#include "core/sheet_grid/formula_text.h"

namespace {
QString s(const char* t) { return QString::fromUtf8(t); }

// Returns either the stored text or the code of the error thrown, so one string comparison covers
// both outcomes.
QString storeCode(const FormulaText& ft, const char* text, bool relative = false) {
  try {
    return ft.store(s(text), relative);
  } catch (const FormulaError& e) {
    return e.code();
  }
}
}  // namespace

TEST(FormulaTextTest, IsFormulaAndLetters) {
  EXPECT_TRUE(FormulaText::isFormula(s("  =1")));
  EXPECT_FALSE(FormulaText::isFormula(s("1=1")));
  // The letters have no zero digit: after Z (25) comes AA (26), and ZZ is 27*26-1 = 701. A
  // negative index has no letters, so it is left out of the way back.
  const std::pair<int, const char*> letters[] = {{0, "A"}, {25, "Z"}, {26, "AA"}, {701, "ZZ"}, {702, "AAA"}, {-1, ""}};
  for (const auto& [i, l] : letters) {
    EXPECT_EQ(FormulaText::letterOf(i), s(l));
    if (i >= 0) {
      EXPECT_EQ(FormulaText::indexOfLetters(s(l)), i);
    }
  }
  EXPECT_EQ(FormulaText::indexOfLetters(s("aa")), 26);
}

TEST(FormulaTextTest, Scan) {
  auto refs = FormulaText::scan(s("SUM(A1:B2)"));
  // A range between cells is scanned as two references, while A:C or 1:3 further down is a single
  // one with a second column or row. Columns count from 0 and rows from 1, as typed, so B2 is
  // column 1, row 2.
  ASSERT_EQ(refs.size(), 2u);
  EXPECT_EQ(refs[0].column, 0);
  EXPECT_EQ(refs[0].row, 1);
  EXPECT_EQ(refs[1].column, 1);
  EXPECT_EQ(refs[1].row, 2);
  // Several of these contain something like a cell but are not one: a function name before its
  // bracket, letters after the digits, four column letters, a quoted string, or the tail of a
  // longer name.
  for (const char* none : {"LOG10(2)", "A1B", "AAAA1", "1.5", "\"A1\"", "ATAN2(1,1)", "x.A1", "_A1"})
    EXPECT_TRUE(FormulaText::scan(s(none)).empty()) << none;
  refs = FormulaText::scan(s("$a$1"));
  ASSERT_EQ(refs.size(), 1u);
  EXPECT_EQ(refs[0].column, 0);
  EXPECT_EQ(refs[0].row, 1);
  EXPECT_TRUE(refs[0].columnFixed && refs[0].rowFixed);
  refs = FormulaText::scan(s("A:C"));
  ASSERT_EQ(refs.size(), 1u);
  EXPECT_EQ(refs[0].column2, 2);
  EXPECT_FALSE(refs[0].row);
  refs = FormulaText::scan(s("1:3"));
  ASSERT_EQ(refs.size(), 1u);
  EXPECT_EQ(refs[0].row, 1);
  EXPECT_EQ(refs[0].row2, 3);
  // A row number too long for any integer is clamped, not overflowed.
  refs = FormulaText::scan(s("A99999999999999999999999999"));
  ASSERT_EQ(refs.size(), 1u);
  EXPECT_GT(*refs[0].row, 1LL << 30);
}

TEST(FormulaTextTest, Show) {
  const FormulaText ft({s("c1"), s("c2")}, {s("r1"), s("r2"), s("r3")});
  // The offset +1 counts from the zero-based row in the second argument: row 0 gives B2 and row 1
  // gives B3. With the third argument set, a row held by key gets a "$" and an offset stays plain.
  EXPECT_EQ(ft.show(s("{c1@r2}+{c2@+1}")), s("A2+B2"));
  EXPECT_EQ(ft.show(s("{c1@r2}+{c2@+1}"), 1), s("A2+B3"));
  EXPECT_EQ(ft.show(s("{c1@r2}+{c2@+1}"), 0, true), s("A$2+B2"));
  EXPECT_EQ(ft.show(s("{c1@*}:{c2@*}")), s("A:B"));
  EXPECT_EQ(ft.show(s("{*@r1}:{*@r3}")), s("1:3"));
  // An unknown column still shows its key in brackets, but an unknown row turns the whole
  // reference into #REF!.
  EXPECT_EQ(ft.show(s("{c9@r1}")), s("[c9]1"));
  EXPECT_EQ(ft.show(s("{c1@r9}")), s("#REF!"));
  EXPECT_EQ(ft.show(s("=\"{c1@r1}\"&{c1@r1}")), s("=\"{c1@r1}\"&A1"));
  // Offsets read from a file may be any size; showing them must not overflow.
  EXPECT_EQ(ft.show(s("{c1@-2}"), 5), s("A4"));
  // The largest 64-bit offset plus the largest 32-bit row would overflow if simply added. Only a
  // non-empty result is asked for, not its exact text.
  EXPECT_FALSE(ft.show(s("{c1@+9223372036854775807}"), 2147483647).isEmpty());
  EXPECT_FALSE(ft.show(s("{c1@-9223372036854775808}"), -5).isEmpty());
}

TEST(FormulaTextTest, RewriteStored) {
  const QString out =
      FormulaText::rewriteStored(s("={a@b}+\"{x@y}\"+{c@*}"), [](const QString& c, const QString& r) { return c + r; });
  EXPECT_EQ(out, s("=ab+\"{x@y}\"+c*"));
}

TEST(FormulaTextTest, ShiftRowsAndColumns) {
  // Parts marked "$" stay put, and A:A has no row to move. A shift past the start stops at the
  // edge, so A3 moved by -5 is A1.
  EXPECT_EQ(FormulaText::rewrite(s("A1+$B$1+C$2+A:A"), shiftRows(2)), s("A3+$B$1+C$2+A:A"));
  EXPECT_EQ(FormulaText::rewrite(s("A3"), shiftRows(-5)), s("A1"));
  EXPECT_EQ(FormulaText::rewrite(s("A1+$A1+1:2"), shiftColumns(1)), s("B1+$A1+1:2"));
  EXPECT_EQ(FormulaText::rewrite(s("B1"), shiftColumns(-3)), s("A1"));
  EXPECT_EQ(FormulaText::rewrite(s("b2"), shiftRows(0)), s("B2"));
  EXPECT_EQ(FormulaText::rewrite(s("A1:B2"), shiftRows(1)), s("A2:B3"));
  EXPECT_EQ(FormulaText::rewrite(s("2:$5"), shiftRows(1)), s("3:$5"));
  // A huge shift is held at row 2^30, which is 1073741824.
  EXPECT_EQ(FormulaText::rewrite(s("A1"), shiftRows(1LL << 40)), s("A1073741824"));
  EXPECT_EQ(FormulaText::a1(A1Ref{0, 0, 0, std::nullopt, true, false, 2, std::nullopt, false, false}), s("$A:C"));
}

TEST(FormulaTextTest, Store) {
  const FormulaText ft({s("number"), s("a"), s("b")}, {s("r1"), s("r2")});
  EXPECT_EQ(storeCode(ft, "=B1+C2"), s("={a@r1}+{b@r2}"));
  EXPECT_EQ(storeCode(ft, "  =SUM(B:C)  "), s("=SUM({a@*}:{b@*})"));
  EXPECT_EQ(storeCode(ft, "=b1"), s("={a@r1}"));
  EXPECT_EQ(storeCode(ft, "=SUM(1:2)"), s("=SUM({*@r1}:{*@r2})"));
  // D is past the three columns, row 3 is past the two rows, and row 0 comes before the first.
  EXPECT_EQ(storeCode(ft, "=D1"), s("#REF!"));
  EXPECT_EQ(storeCode(ft, "=B3"), s("#REF!"));
  EXPECT_EQ(storeCode(ft, "=B0"), s("#REF!"));
  // Stored as relative, B1 becomes an offset from row 0, here +0, while the "$" in B$1 keeps the
  // row key.
  EXPECT_EQ(storeCode(ft, "=B1*2", true), s("={a@+0}*2"));
  EXPECT_EQ(storeCode(ft, "=B$1*2", true), s("={a@r1}*2"));
  EXPECT_EQ(storeCode(ft, "=\"B1\"&B1"), s("=\"B1\"&{a@r1}"));
  EXPECT_EQ(storeCode(ft, "=B1+"), s("#ERR!"));
  // show and store are inverses on sheet text.
  EXPECT_EQ(ft.show(ft.store(s("=SUM(B1:C2)*$B$2"))), s("=SUM(B1:C2)*B2"));
}
