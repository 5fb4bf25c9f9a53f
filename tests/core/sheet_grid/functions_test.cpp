#include <gtest/gtest.h>

#include <set>

#include "core/sheet_grid/formula.h"
#include "eval_helpers.h"

namespace {

// Column v holds 1, "1", empty, "apple", "Apple"; column w holds 10..50;
// column e holds an error in its second row; column t holds "c", "Banana", "3", 4, "".
class FunctionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* v[] = {"1", "'", "", "apple", "Apple"};
    (void)v;
    src.set("r1", "v", "1");
    src.set("r3", "v", "");
    src.set("r4", "v", "apple");
    src.set("r5", "v", "Apple");
    for (int i = 1; i <= 5; ++i) src.set(QStringLiteral("r%1").arg(i), "w", QString::number(i * 10));
    src.set("r1", "e", "1");
    src.set("r2", "e", "=1/0");
    src.set("r1", "t", "c");
    src.set("r2", "t", "Banana");
    src.set("r4", "t", "4");
    src.set("r1", "s", "1");
    src.set("r2", "s", "5");
    src.set("r3", "s", "7");
    src.set("r1", "k", "2");  // a text cell holding "2" (set below)
  }
  CellValue eval(const char* f) { return evalStored(QString::fromUtf8(f), src); }
  void check(const std::vector<EvalCase>& cases) {
    for (const auto& c : cases) EXPECT_TRUE(sameValue(eval(c.formula), c.want)) << c.formula;
  }
  MemoryGridSource src{{"v", "w", "e", "t", "s", "k"}, {"r1", "r2", "r3", "r4", "r5"}};
};

// Texts that would read as numbers are put in through a formula so they stay texts.
void putText(MemoryGridSource& src, const char* row, const char* col, const char* text) {
  src.set(row, col, QStringLiteral("=\"%1\"").arg(QString::fromUtf8(text)));
}

}  // namespace

TEST_F(FunctionsTest, TableHasAllFunctions) { EXPECT_EQ(kFormulaFunctions().size(), 67u); }

TEST_F(FunctionsTest, SumsAndCounts) {
  putText(src, "r1", "k", "2");
  check({
      // clang-format off
      {"=SUM(1,\"2\",TRUE)", num(4)},     {"=SUM({k@r1})", num(0)},          {"=SUM(\"a\")", err("#VALUE!")},
      {"=SUM(1,,2)", num(3)},             {"=AVERAGE(1,,2)", num(1)},        {"=SUM()", num(0)},
      {"=COUNT(1,\"2\",\"a\",TRUE,1/0)", num(3)}, {"=COUNTA(,)", num(2)},     {"=COUNT({e@*})", num(1)},
      {"=COUNT({e@r2})", err("#DIV/0!")}, {"=SUM({e@*})", err("#DIV/0!")},   {"=PRODUCT()", num(0)},
      {"=PRODUCT(2,3)", num(6)},          {"=MAX()", num(0)},                {"=MIN()", num(0)},
      {"=MAX({w@*})", num(50)},           {"=MIN({w@*},5)", num(5)},         {"=AVERAGE()", err("#DIV/0!")},
      {"=MEDIAN(1,3,2,4)", num(2.5)},     {"=MEDIAN(3,1,2)", num(2)},        {"=MEDIAN()", err("#NUM!")},
      {"=COUNTBLANK({v@*})", num(2)},     {"=COUNTA({v@*})", num(3)},        {"=VAR(1,2,3,4)", num(5.0 / 3)},
      {"=STDEVP(2,4,4,4,5,5,7,9)", num(2)}, {"=STDEV(1)", err("#DIV/0!")},   {"=STDEVP()", err("#DIV/0!")},
      // clang-format on
      {"=SUMPRODUCT({w@r1}:{w@r2},{s@r1}:{s@r2})", num(110)},
      {"=SUMPRODUCT({w@r1}:{w@r2},{s@r1}:{s@r3})", err("#VALUE!")},
      {"=SUMPRODUCT()", err("#VALUE!")},
  });
}

TEST_F(FunctionsTest, CountIfTable) {
  putText(src, "r2", "v", "1");
  check({
      {"=COUNTIF({v@*},1)", num(1)},
      {"=COUNTIF({v@*},\"1\")", num(2)},
      {"=COUNTIF({v@*},\"apple\")", num(2)},
      {"=COUNTIF({v@*},\"a*\")", num(2)},
      {"=COUNTIF({v@*},\"<>a*\")", num(3)},
      {"=COUNTIF({v@*},\"\")", num(1)},
      {"=COUNTIF({v@*},0)", num(1)},
      {"=COUNTIF({v@*},\"?pple\")", num(2)},
      {"=COUNTIF({v@*},#N/A)", err("#N/A")},
  });
}

TEST_F(FunctionsTest, CriteriaOperators) {
  putText(src, "r3", "t", "3");
  check({
      {"=COUNTIF({t@*},\">b\")", num(2)},  // "c" and "Banana", no number or empty cell
      {"=COUNTIF({t@*},\"<5\")", num(2)},  // the text "3" and the number 4
      {"=COUNTIF({w@*},\">=30\")", num(3)},
      {"=COUNTIF({w@*},\"<>30\")", num(4)},
      {"=SUMIF({w@*},\">20\")", num(120)},
      {"=SUMIF({w@*},\">20\",{s@r1}:{s@r2})", num(0)},  // passing cells outside the sum block are ignored
      {"=SUMIF({w@*},\"<25\",{s@*})", num(6)},
      {"=AVERAGEIF({w@*},\">100\")", err("#DIV/0!")},
      {"=AVERAGEIF({w@*},\"<=20\")", num(15)},
      {"=SUMIFS({w@*},{s@*},\">1\")", num(50)},
      {"=SUMIFS({w@*},{s@r1}:{s@r2},\">1\")", err("#VALUE!")},
      {"=COUNTIFS({w@*},\">10\",{s@*},\"<>\")", num(2)},
      {"=COUNTIFS({w@*},\">10\",{s@*})", err("#VALUE!")},
      {"=AVERAGEIFS({w@*},{w@*},\">10\")", num(35)},
  });
  // Wildcards: "~" escapes, "*" crosses line breaks.
  putText(src, "r1", "k", "a*b");
  check({{"=COUNTIF({k@*},\"a~*b\")", num(1)}, {"=COUNTIF({k@*},\"a~?b\")", num(0)}});
}

TEST_F(FunctionsTest, RankAndKth) {
  check({
      {"=RANK(5,{s@*})", num(2)},
      {"=RANK(5,{s@*},1)", num(2)},
      {"=RANK(6,{s@*})", err("#N/A")},
      {"=RANK(1,{s@*},1)", num(1)},
      {"=LARGE({s@*},1.2)", num(5)},
      {"=SMALL({s@*},0)", err("#NUM!")},
      {"=SMALL({s@*},3)", num(7)},
      {"=LARGE({s@*},4)", err("#NUM!")},
      {"=SMALL({s@*},1e300)", err("#NUM!")},
  });
}

TEST_F(FunctionsTest, Rounding) {
  check({
      // clang-format off
      {"=ROUND(2.5,0)", num(3)},         {"=ROUND(-2.5,0)", num(-3)},       {"=ROUND(1.005,2)", num(1.01)},
      {"=ROUND(2.675,2)", num(2.68)},    {"=ROUND(1234,-2)", num(1200)},    {"=ROUNDUP(-2.1,0)", num(-3)},
      {"=ROUNDDOWN(-2.19,1)", num(-2.1)}, {"=TRUNC(-2.19,1)", num(-2.1)},   {"=ROUND(1.234,1.9)", num(1.2)},
      {"=ROUND(2.5)", num(3)},           {"=ROUND(1,1e300)", num(1)},       {"=ROUND(1e300,-400)", num(0)},
      {"=INT(-2.5)", num(-3)},           {"=MOD(-1,3)", num(2)},            {"=MOD(1,-3)", num(-2)},
      {"=MOD(5,0)", err("#DIV/0!")},     {"=MOD(0.3,0.1)", num(0.1)},       {"=MROUND(10,3)", num(9)},
      {"=MROUND(10,-3)", err("#NUM!")},  {"=MROUND(5,0)", num(0)},          {"=CEILING(-2.5,2)", num(-2)},
      {"=FLOOR(-2.5,2)", num(-4)},       {"=FLOOR(2.5,-2)", err("#NUM!")},  {"=FLOOR(3,0)", err("#DIV/0!")},
      {"=FLOOR(0,0)", num(0)},           {"=CEILING(2.1)", num(3)},         {"=CEILING(2.5,-2)", err("#NUM!")},
      {"=ABS(-3)", num(3)},              {"=SIGN(-0.1)", num(-1)},          {"=SIGN(0)", num(0)},
      // clang-format on
  });
}

TEST_F(FunctionsTest, PowersLogsAndTrig) {
  check({
      // clang-format off
      {"=LOG(8,2)", num(3)},          {"=LOG(8,1)", err("#DIV/0!")}, {"=LOG(0,1)", err("#NUM!")},  {"=LOG(100)", num(2)},
      {"=LOG(100,)", num(2)},         {"=LOG10(1000)", num(3)},      {"=LN(0)", err("#NUM!")},     {"=SQRT(-1)", err("#NUM!")},
      {"=SQRT(16)", num(4)},          {"=EXP(1000)", err("#NUM!")},  {"=POWER(2,10)", num(1024)},  {"=POWER(0,0)", err("#NUM!")},
      {"=ATAN2(0,0)", err("#DIV/0!")}, {"=ATAN2(1,1)", num(0.7853981633974483)}, {"=ASIN(1.5)", err("#NUM!")},
      {"=ACOS(1)", num(0)},           {"=PI()", num(3.141592653589793)}, {"=DEGREES(PI())", num(180)},
      {"=RADIANS(180)", num(3.141592653589793)}, {"=SIN(0)", num(0)}, {"=COS(0)", num(1)},
      // clang-format on
  });
}

TEST_F(FunctionsTest, Logic) {
  check({
      // clang-format off
      {"=IF(TRUE)", boolean(true)},        {"=IF(FALSE,1)", boolean(false)},   {"=IF(TRUE,,2)", num(0)},
      {"=IF(\"yes\",1,2)", err("#VALUE!")}, {"=IF(1/0,1,2)", err("#DIV/0!")},  {"=IF(FALSE,1/0,2)", num(2)},
      {"=IF()", err("#VALUE!")},           {"=IF(FALSE,1,)", num(0)},          {"=IFS(FALSE,1)", err("#N/A")},
      {"=IFS(FALSE,1,TRUE,2,1/0,3)", num(2)}, {"=IFS(TRUE)", err("#VALUE!")},  {"=SWITCH(2,1,\"a\",2,\"b\")", txt("b")},
      {"=SWITCH(3,1,\"a\",\"z\")", txt("z")}, {"=SWITCH(3,1,\"a\")", err("#N/A")}, {"=SWITCH(1,2)", err("#VALUE!")},
      {"=AND()", err("#VALUE!")},          {"=AND({t@r1}:{t@r2})", err("#VALUE!")}, {"=XOR(TRUE,TRUE,TRUE)", boolean(true)},
      {"=OR(FALSE,1)", boolean(true)},     {"=AND(TRUE,)", boolean(false)},    {"=NOT()", boolean(true)},
      {"=NOT(1)", boolean(false)},         {"=IFERROR(1/0,5)", num(5)},        {"=IFERROR(2,1/0)", num(2)},
      {"=IFERROR(1/0)", CellValue()},      {"=IFNA(#N/A,1)", num(1)},          {"=IFNA(#REF!,1)", err("#REF!")},
      {"=TRUE()", boolean(true)},          {"=FALSE()", boolean(false)},
      // clang-format on
  });
}

TEST_F(FunctionsTest, ValueTests) {
  check({
      {"=ISNA(#N/A)", boolean(true)},
      {"=ISNA(#REF!)", boolean(false)},
      {"=ISBLANK(\"\")", boolean(false)},
      {"=ISBLANK({v@r3})", boolean(true)},
      {"=ISBLANK()", boolean(true)},
      {"=ISNUMBER({w@*})", boolean(true)},
      {"=ISTEXT(\"a\")", boolean(true)},
      {"=ISERROR({e@r2})", boolean(true)},
      {"=ISERROR(1)", boolean(false)},
  });
}

TEST_F(FunctionsTest, RandomNumbers) {
  std::set<double> seen;
  for (int i = 0; i < 200; ++i) {
    const CellValue v = eval("=RANDBETWEEN(1.2,3.8)");
    ASSERT_TRUE(v.isNumber());
    seen.insert(v.numberValue());
    const CellValue r = eval("=RAND()");
    ASSERT_TRUE(r.isNumber());
    EXPECT_GE(r.numberValue(), 0);
    EXPECT_LT(r.numberValue(), 1);
  }
  EXPECT_EQ(seen, (std::set<double>{2, 3}));
  EXPECT_EQ(eval("=RANDBETWEEN(5,1)"), err("#NUM!"));
  EXPECT_EQ(eval("=RANDBETWEEN(1,1e300)"), err("#NUM!"));
}
