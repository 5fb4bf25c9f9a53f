#include "core/utils/quantity_input.h"

#include <gtest/gtest.h>

namespace {

using quantity::Problem;

TEST(QuantityInput, EachTextNamesWhatIsWrongWithIt) {
  const struct {
    QString text;
    Problem problem;
  } cases[] = {
      {"11800", Problem::none},       {"13 3/8", Problem::none},
      {"3048 m", Problem::none},      {"", Problem::empty},
      {"   ", Problem::empty},        {"abc", Problem::unreadable},
      {"NaN", Problem::unreadable},   {"inf", Problem::unreadable},
      {"5 psi", Problem::unreadable}, {"-12.5", Problem::notPositive},
      {"-0", Problem::notPositive},   {"0", Problem::notPositive},
      {"1e400", Problem::outOfRange}, {"-1e400", Problem::outOfRange},
      {"2e6", Problem::outOfRange},   {QString(65, QLatin1Char('1')), Problem::tooLong},
  };
  for (const auto& c : cases) {
    const auto r = quantity::positive(c.text, UnitKind::length);
    EXPECT_EQ(r.problem, c.problem) << c.text.toStdString();
    EXPECT_EQ(r.value.has_value(), c.problem == Problem::none) << c.text.toStdString();
  }
  EXPECT_DOUBLE_EQ(*quantity::positive("3048 m", UnitKind::length).value, 10000);
  // "1/0" has no finite value: out of range or no number, never a value.
  EXPECT_FALSE(quantity::positive("1/0", UnitKind::length).usable());
}

TEST(QuantityInput, RatesAndSignedNumbers) {
  EXPECT_TRUE(quantity::positiveRate("30").usable());
  EXPECT_EQ(quantity::positiveRate("0").problem, Problem::notPositive);
  EXPECT_EQ(quantity::positiveRate("20000").problem, Problem::outOfRange);
  // A finite number of its kind may be 0 or below 0, within what the kind can be.
  EXPECT_TRUE(quantity::finite("-5", UnitKind::pressure).usable());
  EXPECT_TRUE(quantity::finite("0", UnitKind::pressure).usable());
  EXPECT_EQ(quantity::finite(QString(64, QLatin1Char('9')), UnitKind::pressure).problem, Problem::outOfRange);
  EXPECT_TRUE(quantity::isBlank(" \t "));
}

}  // namespace
