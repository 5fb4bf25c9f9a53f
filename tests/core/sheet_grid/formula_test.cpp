/*
 * Follows formulas from stored text, where a reference is {column@row}, to a value read from a
 * small in-memory grid. Most tests go through evalStored, so a bad text shows up as an error
 * value; those about parsing itself call Formula::parse and catch what it throws. Parsed formulas
 * live in one cache shared by the whole process, so a test that counts its entries has to clear it
 * first. The last tests check the comparison, power and reference helpers on their own.
 */
#include <gtest/gtest.h>

#include <QRandomGenerator>

#include "core/sheet_grid/formula.h"
#include "eval_helpers.h"

namespace {

// The test framework builds a new fixture for each test, so cells set in one test are not seen in
// the next. Cells are set in sheet text such as "=C1", while eval takes stored text such as
// "={a@r1}". The row argument is zero-based, 0 being r1, and is the row that relative references
// count from.
class FormulaTest : public ::testing::Test {
 protected:
  MemoryGridSource src{{"a", "b", "c"}, {"r1", "r2", "r3"}};
  CellValue eval(const char* f, int row = 0) { return evalStored(QString::fromUtf8(f), src, row); }
};

}  // namespace

TEST_F(FormulaTest, OperatorsAndPrecedence) {
  // The cases pin the binding order. Unary minus binds tighter than "^", so -2^2 is 4, and "^"
  // groups from the right: 2^3^2 is 2^9, or 512, where grouping from the left would give 64. "+"
  // comes before "&", which comes before comparisons. A comparison across kinds goes by kind and
  // not by content, so "10">9 is true as any text is above a number, and 1<2<3 is false because it
  // ends as TRUE<3.
  const EvalCase cases[] = {
      // clang-format off
      {"=1+2*3", num(7)},        {"=(1+2)*3", num(9)},     {"=2^3^2", num(512)},   {"=-2^2", num(4)},
      {"=2^-1", num(0.5)},       {"=--3", num(3)},         {"=+5", num(5)},        {"=50%", num(0.5)},
      {"=5%%", num(0.0005)},     {"=(1+1)%", num(0.02)},   {"=-5%", num(-0.05)},   {"=1&2", txt("12")},
      {"=1+1&1", txt("21")},     {"=1&1=11", boolean(false)}, {"=\"abc\"=\"ABC\"", boolean(true)},
      {"=TRUE>1", boolean(true)}, {"=\"10\">9", boolean(true)}, {"=1<2<3", boolean(false)},
      {"=1/0", err("#DIV/0!")},  {"=0^0", err("#NUM!")},   {"=0^-1", err("#DIV/0!")},
      {"=(-8)^(1/3)", err("#NUM!")}, {"=1e999", err("#NUM!")}, {"=\"a\"+1", err("#VALUE!")},
      {"=\"5\"+1", num(6)},      {"=\"50%\"*2", num(1)},   {"=1/0&\"x\"", err("#DIV/0!")},
      {"=#N/A", err("#N/A")},    {"=#NULL!", err("#NULL!")}, {"=foo", err("#NAME?")},
      {"=FOO(1)", err("#NAME?")}, {"=sum(1,2)", num(3)},    {"=SUM(1;2)", num(3)},  {"=TRUE()", boolean(true)},
      {"=", CellValue()},        {"", CellValue()},        {"  = 1 + 1 ", num(2)}, {"=\"a\"\"b\"", txt("a\"b")},
      {"=10^400", err("#NUM!")}, {"=1<>1", boolean(false)}, {"=2>=2", boolean(true)}, {"=\"b\"<=\"A\"", boolean(false)},
      // clang-format on
  };
  for (const auto& c : cases) EXPECT_TRUE(sameValue(eval(c.formula), c.want)) << c.formula;
}

TEST_F(FormulaTest, LiteralsBelowTheRangeReadAsTheNearestDouble) {
  src.set("r1", "a", "0");
  src.set("r2", "a", "1e-400");  // typed: the number 0, not a text
  src.set("r3", "a", "5");
  // Too small a literal becomes 0 or a tiny subnormal, but one past the top of the range is #NUM!.
  // So 1/1E-400 divides by zero, while 3e-324 rounds up to the smallest subnormal, about 4.9e-324,
  // and stays above 0. The COUNTIF criterion is read the same way, as the number 0, and so matches
  // both r1 and r2.
  const EvalCase cases[] = {
      {"=1E-400", num(0)},
      {"=\"1e-400\"+0", num(0)},
      {"=1E-400+1", num(1)},
      {"=1/1E-400", err("#DIV/0!")},
      {"=-1e-999", num(0)},
      {"=1e-310*1e10", num(1e-300)},
      {"=3e-324>0", boolean(true)},
      {"=1e308*10", err("#NUM!")},
      {"=1.7976931348623159e308", err("#NUM!")},
      {"=COUNTIF({a@r1}:{a@r3},\"1e-400\")", num(2)},
      {"=ISNUMBER({a@r2})", boolean(true)},
  };
  for (const auto& c : cases) EXPECT_TRUE(sameValue(eval(c.formula), c.want)) << c.formula;
}

TEST_F(FormulaTest, SyntaxErrorsThrowFromParse) {
  // A semicolon separates arguments inside a call, as in SUM(1;2), but means nothing at the top
  // level, so "=1;2" fails here.
  for (const char* bad :
       {"=1 2", "=(1", "=1)", "=1;2", "=[1]", "=\"abc", "=1+", "=SUM(1", "=SUM(1 2)", "={a@}", "=#FOO"}) {
    try {
      Formula::parse(QString::fromUtf8(bad));
      // This records a failure without leaving the loop, so the remaining texts are still tried.
      // An exception of another type is not caught below and fails the test.
      ADD_FAILURE() << bad << " parsed";
    } catch (const FormulaError& e) {
      EXPECT_EQ(e.code(), QStringLiteral("#ERR!")) << bad;
    }
  }
  // These have the shape of a reference but cannot be resolved as one: the offset "+x" is not a
  // number, and the second end of a range has to be a reference too. They carry their own code, so
  // a reader can tell a bad reference from bad syntax.
  for (const char* bad : {"={c@+x}", "={a@r1}:1", "={a@r1}:"}) {
    try {
      Formula::parse(QString::fromUtf8(bad));
      ADD_FAILURE() << bad << " parsed";
    } catch (const FormulaError& e) {
      EXPECT_EQ(e.code(), QStringLiteral("#REF!")) << bad;
    }
  }
}

TEST_F(FormulaTest, References) {
  src.set("r1", "a", "5");
  src.set("r2", "a", "7");
  src.set("r1", "b", "hello");
  EXPECT_TRUE(sameValue(eval("={a@r1}+{a@r2}"), num(12)));
  // At row 0 the offset +1 lands on r2, so this is 7*2. The same kind of offset going above the
  // first row is #REF! in the last check, not a wrap to the end.
  EXPECT_TRUE(sameValue(eval("={a@+1}*2", 0), num(14)));
  EXPECT_TRUE(sameValue(eval("={a@-1}", 1), num(5)));
  EXPECT_TRUE(sameValue(eval("={c@r1}+1"), num(1)));        // empty counts as 0
  EXPECT_TRUE(sameValue(eval("={c@r1}&\"x\""), txt("x")));  // and as "" in "&"
  EXPECT_TRUE(sameValue(eval("={a@*}"), num(5)));           // a whole column as one value
  EXPECT_TRUE(sameValue(eval("=SUM({a@*})"), num(12)));
  EXPECT_TRUE(sameValue(eval("=SUM({*@r1})"), num(5)));  // the text in b is skipped
  EXPECT_TRUE(sameValue(eval("={zz@r1}"), err("#REF!")));
  EXPECT_TRUE(sameValue(eval("={a@r9}:{a@r1}"), err("#REF!")));
  EXPECT_TRUE(sameValue(eval("={a@-1}", 0), err("#REF!")));
}

TEST_F(FormulaTest, CyclesAreValues) {
  // Column A is the row-number column, so B is the first data column "a".
  src.set("r1", "a", "=C1");
  // Closes the loop: B1 reads C1, which reads B1 again. The error comes back as an ordinary value,
  // so nothing has to be caught.
  src.set("r1", "b", "=B1+1");
  EXPECT_EQ(src.valueOf("r1", "a"), err("#CYCLE!"));
  src.set("r2", "a", "=B2");
  EXPECT_EQ(src.valueOf("r2", "a"), err("#CYCLE!"));
  // A3 is in the row-number column, which is not one of the data columns, so the result is a bad
  // reference and not a loop.
  src.set("r3", "a", "=A3");
  EXPECT_EQ(src.valueOf("r3", "a"), err("#REF!"));
}

TEST_F(FormulaTest, CacheSharesAndClears) {
  Formula::clearCache();
  const auto f1 = Formula::parse(QStringLiteral("=1+41"));
  // Compares the pointers, not the values: the second parse must hand back the very same formula.
  EXPECT_EQ(f1, Formula::parse(QStringLiteral("=1+41")));
  EXPECT_NE(f1, Formula::parse(QStringLiteral(" =1+41")));  // keyed by the text exactly as given
  Formula::clearCache();
  // The texts "=0" to "=4000" make 4001 separate entries, which the cache still holds. The next
  // new text finds it over its limit, empties it and adds itself, which leaves 1. Code that keeps
  // a formula past such a clear must not count on the cache to hold it.
  for (int i = 0; i < 4001; ++i) Formula::parse(QStringLiteral("=%1").arg(i));
  EXPECT_EQ(Formula::cacheSize(), 4001);
  Formula::parse(QStringLiteral("=new"));
  EXPECT_EQ(Formula::cacheSize(), 1);
  try {
    Formula::parse(QStringLiteral("=(("));
  } catch (const FormulaError&) {
  }
  EXPECT_EQ(Formula::cacheSize(), 1);  // failures are not kept
}

TEST_F(FormulaTest, FormulasOfOneFormShareOneTreeAndKeepTheirOwnRows) {
  Formula::clearCache();
  src.set("r1", "a", "5");
  src.set("r2", "a", "7");
  src.set("r3", "a", "11");
  src.set("r1", "b", "1");
  src.set("r2", "b", "2");
  // The two texts differ only in their row keys. Those are kept with each formula, outside the
  // shared tree, so one cache entry serves both texts. With the keys put back, the first gives
  // 5*2+(5+1) = 16 and the second 7*2+(7+2) = 23.
  const auto one = Formula::parse(QStringLiteral("={a@r1}*2+SUM({a@r1}:{b@r1})"));
  const auto two = Formula::parse(QStringLiteral("={a@r2}*2+SUM({a@r2}:{b@r2})"));
  EXPECT_EQ(&one->root(), &two->root());  // parsed once
  EXPECT_EQ(Formula::cacheSize(), 1);
  // One key per reference, in the order of the text; both ends of a range count.
  EXPECT_EQ(two->rowKeys(), (QStringList{"r2", "r2", "r2"}));
  EXPECT_TRUE(sameValue(one->value(src, 0), num(16)));
  EXPECT_TRUE(sameValue(two->value(src, 0), num(23)));
  // Whatever the keys, each reference reads its own row, relative rows and whole columns as well.
  const EvalCase cases[] = {
      {"={a@r3}-{a@r1}", num(6)},
      {"={a@r1}-{a@r3}", num(-6)},
      {"={a@+1}+{a@r3}", num(18)},
      {"=SUM({a@*})+{a@r2}", num(30)},
      {"=\"{a@r1}\"&{a@r2}", txt("{a@r1}7")},
      {"={a@nowhere}", err("#REF!")},
      {"={a@r1}+\"x\"\"{b@r9}\"", err("#VALUE!")},
      {"={a@}", err("#ERR!")},
      {"={a@r1", err("#ERR!")},
      {"={a@-x}", err("#REF!")},
      {"={a@\x01}", err("#REF!")},
      {"={a@r2}:{a@r3}", num(7)},
  };
  for (const auto& c : cases) EXPECT_TRUE(sameValue(eval(c.formula), c.want)) << c.formula;
}

TEST_F(FormulaTest, AFormulaCellParsesOnlyWhenItsTextChanges) {
  src.set("r1", "a", "5");
  src.set("r2", "a", "7");
  FormulaCell cell;
  const QString text = QStringLiteral("={a@r1}+1");
  const Formula* first = &cell.of(text);
  const FormulaNode* tree = &first->root();   // held by the cache
  EXPECT_EQ(&cell.of(QString(text)), first);  // an equal text, another copy: not parsed again
  EXPECT_TRUE(sameValue(cell.of(text).value(src, 0), num(6)));
  const Formula& next = cell.of(QStringLiteral("={a@r2}+1"));
  EXPECT_TRUE(sameValue(next.value(src, 0), num(8)));
  EXPECT_EQ(&next.root(), tree);  // a new formula on the same tree
  // Asked twice on purpose: a cell that noted its text before parsing would take the second call
  // as unchanged and return the old formula instead of throwing.
  EXPECT_THROW(cell.of(QStringLiteral("=(")), FormulaError);
  EXPECT_THROW(cell.of(QStringLiteral("=(")), FormulaError);  // a failure is not kept
  EXPECT_TRUE(sameValue(cell.of(text).value(src, 0), num(6)));
}

TEST_F(FormulaTest, DeepNestingIsAnErrorNotACrash) {
  const int n = 20000;
  const QString cases[] = {
      QStringLiteral("=") + QString(n, QLatin1Char('(')) + QStringLiteral("1") + QString(n, QLatin1Char(')')),
      QStringLiteral("=") + QString(n, QLatin1Char('(')),
      QStringLiteral("=") + QString(n, QLatin1Char('-')) + QStringLiteral("1"),
      QStringLiteral("=") + QString(n, QLatin1Char('+')) + QStringLiteral("1"),
      QStringLiteral("=2") + QStringLiteral("^2").repeated(n),
      QStringLiteral("=1") + QString(n, QLatin1Char('%')),
      QStringLiteral("=") + QStringLiteral("SUM(").repeated(n) + QString(n, QLatin1Char(')')),
  };
  // The message shows only the first 12 characters, since these texts run to tens of thousands.
  for (const QString& text : cases) EXPECT_EQ(evalStored(text, src), err("#ERR!")) << text.left(12).toStdString();
  // Nesting within the bound still works.
  const QString ok =
      QStringLiteral("=") + QString(50, QLatin1Char('(')) + QStringLiteral("1") + QString(50, QLatin1Char(')'));
  EXPECT_EQ(evalStored(ok, src), num(1));
  EXPECT_EQ(evalStored(QStringLiteral("=1") + QStringLiteral("+1").repeated(150), src), num(151));
  // A long run of operators side by side is not nesting: it evaluates, in order, however long.
  EXPECT_EQ(evalStored(QStringLiteral("=1") + QStringLiteral("+1").repeated(n), src), num(n + 1));
  // Shows that the run is worked from the left: 1-2+2 returns to 1 each time, whereas grouping
  // from the right would give 1-(2+2) = -3 for the first pair alone.
  EXPECT_EQ(evalStored(QStringLiteral("=1") + QStringLiteral("-2+2").repeated(n), src), num(1));
  EXPECT_EQ(evalStored(QStringLiteral("=\"a\"") + QStringLiteral("&1").repeated(300), src),
            CellValue::text(QStringLiteral("a") + QStringLiteral("1").repeated(300)));
  EXPECT_EQ(evalStored(QStringLiteral("=1") + QStringLiteral("+(1/0)").repeated(300), src), err("#DIV/0!"));
  // The leftmost error wins: "x"+1 gives #VALUE! first, and the divisions by zero after it do not
  // replace it.
  EXPECT_EQ(evalStored(QStringLiteral("=\"x\"+1") + QStringLiteral("+(1/0)").repeated(300), src), err("#VALUE!"));
  EXPECT_EQ(evalStored(QStringLiteral("=(1") + QStringLiteral("+1").repeated(300) + QStringLiteral(")*2"), src),
            num(602));
  // Each operand of such a run may still nest up to the bound, and no further.
  const QString nested = QString(150, QLatin1Char('(')) + QStringLiteral("1") + QString(150, QLatin1Char(')'));
  // Depth is counted for each operand and not added up along the run: 100 operands of 150 brackets
  // pass, yet a single one of 250 fails below.
  EXPECT_EQ(evalStored(QStringLiteral("=1") + (QStringLiteral("+") + nested).repeated(100), src), num(101));
  const QString tooDeep = QString(250, QLatin1Char('(')) + QStringLiteral("1") + QString(250, QLatin1Char(')'));
  EXPECT_EQ(evalStored(QStringLiteral("=1+") + tooDeep, src), err("#ERR!"));
}

TEST_F(FormulaTest, RandomTextNeverThrowsAnythingElse) {
  // A fixed seed gives the same texts on each run, so a failure can be repeated.
  QRandomGenerator gen(12345);
  const QString alphabet = QStringLiteral("0123456789.eE+-*/^()=<>,:;&%\"{}@*#!?ABCSUMIFxyz_ $\t\n");
  src.set("r1", "a", "3");
  for (int i = 0; i < 20000; ++i) {
    QString text = QStringLiteral("=");
    const int len = static_cast<int>(gen.bounded(1, 30));
    for (int j = 0; j < len; ++j) text += alphabet[static_cast<int>(gen.bounded(alphabet.size()))];
    // The alphabet has no "a" or "r", so random characters alone never spell this reference.
    // Adding it to about a quarter of the texts lets some of them reach a real cell.
    if (gen.bounded(4) == 0) text += QStringLiteral("{a@r1}");
    try {
      const CellValue v = Formula::parse(text)->value(src, 0);
      // A result that overflows has to come out as an error value, so infinity or NaN must never
      // appear as a number.
      if (v.isNumber()) {
        EXPECT_TRUE(std::isfinite(v.numberValue())) << text.toStdString();
      }
    } catch (const FormulaError& e) {
      EXPECT_TRUE(e.code() == QLatin1String("#ERR!") || e.code() == QLatin1String("#REF!")) << text.toStdString();
    }
  }
}

// Kinds rank number, text, boolean, error, whatever they hold, and all errors tie. An empty cell
// equals both 0 and "", although 0 sorts before "", so equality does not carry over from one pair
// to the next. Against a boolean it is not taken as FALSE but sorts before it.
TEST(CompareCellsTest, OrderOfKinds) {
  EXPECT_LT(compareCells(num(1e300), txt("")), 0);
  EXPECT_LT(compareCells(txt("zzz"), boolean(false)), 0);
  EXPECT_LT(compareCells(boolean(true), err("#N/A")), 0);
  EXPECT_EQ(compareCells(err("#N/A"), err("#REF!")), 0);
  EXPECT_EQ(compareCells(CellValue(), txt("")), 0);
  EXPECT_EQ(compareCells(CellValue(), num(0)), 0);
  EXPECT_LT(compareCells(CellValue(), boolean(false)), 0);
  EXPECT_EQ(compareCells(txt("abc"), txt("ABC")), 0);
  EXPECT_LT(compareCells(boolean(false), boolean(true)), 0);
}

TEST(PowerOfTest, Rules) {
  EXPECT_EQ(powerOf(0, 0), err("#NUM!"));
  EXPECT_EQ(powerOf(0, -1), err("#DIV/0!"));
  // A negative base works only with a whole exponent, as in the next check. The double 1.0 / 3 is
  // not whole, so the real cube root of -8 is not looked for.
  EXPECT_EQ(powerOf(-8, 1.0 / 3), err("#NUM!"));
  EXPECT_EQ(powerOf(-2, 3), num(-8));
  EXPECT_EQ(powerOf(10, 400), err("#NUM!"));
}

// A "*" in the row place means the whole column, and in the column place the whole row. A leading
// sign makes the row an offset, so "+x" is refused and not taken as a row key, and an offset too
// big for 64 bits throws instead of wrapping.
TEST(RefOfStoredTest, Forms) {
  CellRef r = refOfStored(QStringLiteral("a"), QStringLiteral("*"));
  EXPECT_TRUE(r.wholeColumn);
  r = refOfStored(QStringLiteral("*"), QStringLiteral("+3"));
  EXPECT_TRUE(r.wholeRow);
  EXPECT_EQ(r.rowOffset, 3);
  r = refOfStored(QStringLiteral("a"), QStringLiteral("-1"));
  EXPECT_EQ(r.rowOffset, -1);
  r = refOfStored(QStringLiteral("a"), QStringLiteral("k7"));
  EXPECT_EQ(r.rowKey, QStringLiteral("k7"));
  EXPECT_THROW(refOfStored(QStringLiteral("a"), QStringLiteral("+x")), FormulaError);
  EXPECT_THROW(refOfStored(QStringLiteral("a"), QStringLiteral("+99999999999999999999")), FormulaError);
}
