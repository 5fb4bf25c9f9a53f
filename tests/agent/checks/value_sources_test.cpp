#include "agent/checks/value_sources.h"

#include <gtest/gtest.h>
#include "support/processor_time.h"

TEST(ValueSources, NumbersAreReadAtTheirWrittenPrecision) {
  struct Case {
    const char16_t* text;
    QList<WrittenNumber> numbers;
  } cases[] = {
      {u"12,5", {{1, 12.5}}},
      {u"1,234", {{0, 1234}}},
      {u"1,234.5", {{1, 1234.5}}},
      {u"9 5/8", {{4, 9.625}, {0, 9}}},
      {u"5-1/2 and 3/4", {{4, 5.5}, {0, 5}, {4, 0.75}}},
      {u"a 12.50 b", {{2, 12.5}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ValueSources::numbersIn(QString::fromUtf16(c.text)), c.numbers)
        << QString::fromUtf16(c.text).toStdString();
  // Arabic-Indic digits with the Arabic decimal separator.
  EXPECT_EQ(ValueSources::numbersIn(ValueSources::westernDigits(u"٥٫٥ ppg"_qs)), (QList<WrittenNumber>{{1, 5.5}}));
}

TEST(ValueSources, ParentsHoldAValueAtItsPrecision) {
  ValueSources s;
  s.addUser("pump at 11.6 spm");
  s.addTool("{\"mw\": 12.46, \"tvd\": 12.4}");
  s.addMemory("casing 9 5/8");
  // The integer 12 and the double 12.0 have no decimals: 11.6 holds them.
  EXPECT_EQ(s.parentOf(12.0), ValueParent::user);
  EXPECT_EQ(s.parentOf(12), ValueParent::user);
  // The text "12.0" was written with one: nothing rounds to 12.0 but 12.0 itself.
  EXPECT_FALSE(s.parentOf(u"12.0"_qs).has_value());
  EXPECT_EQ(s.parentOf(u"12.5"_qs), ValueParent::tool);  // 12.46
  EXPECT_FALSE(s.parentOf(u"12.50"_qs).has_value());
  EXPECT_EQ(s.parentOf(u"9"_qs), ValueParent::memory);
  EXPECT_EQ(s.parentOf(u"9 5/8"_qs), ValueParent::memory);
  EXPECT_FALSE(s.parentOf(u"not a number"_qs).has_value());
  // Twenty decimals are read as fifteen; the value keeps its place.
  ValueSources t;
  t.addUser("12.5");
  EXPECT_EQ(t.parentOf(u"12.50000000000000000000"_qs), ValueParent::user);
  EXPECT_EQ(ValueSources::roundTo(1e300, 15), 1e300);
  EXPECT_EQ(ValueSources::roundTo(-2.5, 0), -3);
  EXPECT_EQ(ValueSources::decimalsOf(0.1), 1);
  EXPECT_EQ(ValueSources::decimalsOf(1e-20), 15);
}

TEST(ValueSources, TextsMatchFlattened) {
  ValueSources s;
  s.addUser("well a1");
  EXPECT_TRUE(s.hasText("Well-A 1"));
  EXPECT_FALSE(s.hasText("   "));
  EXPECT_FALSE(s.hasText("well b"));
  s.addUser("   ");
  EXPECT_EQ(s.texts(ValueParent::user).size(), 1);

  const ValueSources fresh = s.withUserTexts({});
  EXPECT_TRUE(fresh.texts(ValueParent::user).isEmpty());
  ValueSources withTool = s;
  withTool.addTool("result 450 psi");
  EXPECT_EQ(withTool.withUserTexts({"new 3 ft"}).parentOf(450.0), ValueParent::tool);
  EXPECT_EQ(withTool.withUserTexts({"new 3 ft"}).parentOf(3.0), ValueParent::user);
}

TEST(ValueSources, UnsourcedFigures) {
  ValueSources s;
  s.addUser("TVD 10,000 ft and casing 9 5/8");
  const QString reply =
      "Gradient 0.052 psi/ft\n"
      "| 13 ppg |\n"
      "<next>Run at 14 ppg</next>\n"
      "1. 12 ppg kill weight\n"
      "At 10,000 ft use a 9 in bit, 5 in, then 5 in hole\n"
      "Decimal comma 12,5 ppg\n"
      "٥٫٥ ppg\n"
      "Rate 3 bbl/min";
  EXPECT_EQ(s.unsourcedFigures(reply), (QStringList{"12 ppg", "5 in", "5.5 ppg", "3 bbl/min"}));
  // Units in any case, the Kelvin sign and the long s that match them without regard to case,
  // and lines of numbers alone.
  EXPECT_EQ(s.unsourcedFigures(QString::fromUtf16(u"7 PSI\n8 \u212ALB\n4 \u017FPM\n1 1 1 1\n2 3 4, 5.5\n6\"")),
            (QStringList{"7 PSI", QString::fromUtf16(u"8 \u212ALB"), QString::fromUtf16(u"4 \u017FPM"), "6\""}));
}

TEST(ValueSources, HugeTextsStayFast) {
  const QStringList inputs = {QString(100000, u'1').replace(u"11"_qs, u"1 "_qs).repeated(5),
                              QString::fromUtf16(u"٥٫٥ ppg 😀 ").repeated(80000),
                              QString("12.5 ppg 3 in hole ").repeated(50000)};
  for (const QString& text : inputs) {
    testsupport::CpuTimer t;
    t.start();
    ValueSources s;
    s.addUser(text.left(1 << 20));
    s.unsourcedFigures(text.left(1 << 20));
    EXPECT_LT(t.elapsed(), 2000);  // loose here; the benchmark holds the real figure
  }
}
