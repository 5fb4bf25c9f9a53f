/*
 * Checks the reader for numbers as people type them: native digits, decimal and thousands commas,
 * fractions, unit marks and a compact form without a point. Most rules are rows of one
 * parameterized table, grouped by topic, in which an empty expectation means that the text must be
 * refused. Separate tests cover whole numbers, digit normalization and the stricter
 * decimalLiteral, and random input at the end must never make the reader throw.
 */
#include "core/utils/number_parser.h"

#include "core/utils/decimal_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <random>

namespace {

// One row of the table. It keeps only a pointer to the text, so the text must live as long as the
// tests run. The compact form is off unless a row asks for it.
struct Case {
  const char16_t* text;
  std::optional<double> expected;
  bool compact = false;
};

// GoogleTest finds this by its name and prints the typed text for a failing row instead of the raw
// bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << QString::fromUtf16(c.text).toStdString(); }

class NumberParserTable : public ::testing::TestWithParam<Case> {};

TEST_P(NumberParserTable, Reads) {
  const Case& c = GetParam();
  const auto got = NumberParser::parse(QString::fromUtf16(c.text), c.compact);
  if (!c.expected) {
    // The message is built only when the check fails, which is exactly when there is a value to
    // read.
    EXPECT_FALSE(got.has_value()) << "got " << *got;
  } else {
    ASSERT_TRUE(got.has_value());
    // Allows a few units in the last place, since fractions and shifted decimals are computed and
    // not read directly.
    EXPECT_DOUBLE_EQ(*got, *c.expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Blanks, NumberParserTable,
                         ::testing::Values(Case{u"", std::nullopt}, Case{u"   ", std::nullopt},
                                           Case{u"\t\n ", std::nullopt}));

// Arabic-Indic and Persian digits become ASCII, and their separators become a point and a comma.
// The usual comma rules then apply, which is why the third row reads as thousands.
INSTANTIATE_TEST_SUITE_P(NativeDigits, NumberParserTable,
                         ::testing::Values(Case{u"\u0661\u0662\u066B\u0665", 12.5},        // ١٢٫٥
                                           Case{u"\u06F1\u06F2\u06F3", 123},               // ۱۲۳
                                           Case{u"\u0661\u066C\u0662\u0663\u0664", 1234},  // ١٬٢٣٤
                                           Case{u"\u0967\u0968",
                                                std::nullopt}));  // Devanagari is let through by the field but not read

// A single comma marks thousands only with one to three digits before it and exactly three after:
// 1,234 is 1234, but 1,23 and 1234,567 are decimals. With several commas each later group needs
// three digits, so 1,234,56 is refused, and so is a decimal comma next to a point.
INSTANTIATE_TEST_SUITE_P(Commas, NumberParserTable,
                         ::testing::Values(Case{u"1,234", 1234}, Case{u"1,234.5", 1234.5}, Case{u"1,5", 1.5},
                                           Case{u"12,50", 12.5}, Case{u",5", 0.5}, Case{u"1.234,5", std::nullopt},
                                           Case{u"-1,5", -1.5}, Case{u"+1,5", std::nullopt}, Case{u"+3", 3},
                                           Case{u"1,234,567", 1234567}, Case{u"10 000", std::nullopt},
                                           Case{u"1,23", 1.23}, Case{u"1,2345", 1.2345},
                                           Case{u"1,234,56", std::nullopt}, Case{u"1234,567", 1234.567}));

// A zero whole part never carries thousands: these are decimal commas.
INSTANTIATE_TEST_SUITE_P(ZeroWholePart, NumberParserTable,
                         ::testing::Values(Case{u"0,125", 0.125}, Case{u"-0,125", -0.125}, Case{u"00,125", 0.125},
                                           Case{u"0,125,000", std::nullopt}, Case{u"10,125", 10125},
                                           Case{u"0,12", 0.12}));

// A whole part may be joined to its fraction by spaces, a hyphen or nothing before a fraction
// character. A leading minus covers the whole sum, so -4 1/2 is -4.5 and not -3.5. Spaces around
// the slash and a zero denominator are refused.
INSTANTIATE_TEST_SUITE_P(Fractions, NumberParserTable,
                         ::testing::Values(Case{u"4 1/2", 4.5}, Case{u"4-1/2", 4.5}, Case{u"4\u00BD", 4.5},
                                           Case{u"4 \u00BD", 4.5}, Case{u"4  1/2", 4.5}, Case{u"\u00BD", 0.5},
                                           Case{u"\u00BC", 0.25}, Case{u"2\u00BE", 2.75}, Case{u"-4 1/2", -4.5},
                                           Case{u"3/0", std::nullopt}, Case{u"4 1/0", std::nullopt},
                                           Case{u"1 / 2", std::nullopt}, Case{u"-3/4", -0.75}, Case{u"4\u00A01/2", 4.5},
                                           Case{u"1/2/3", std::nullopt}, Case{u"4 1/2 1/2", std::nullopt}));

// A unit or mark at the end is dropped and nothing is converted: 5' is 5 and 50mm is 50. Only the
// short lower-case forms count, so "feet", "FT" and "inch" are refused. A fraction may stand
// before the mark: 9 5/8" is 9.625.
INSTANTIATE_TEST_SUITE_P(MarksAndUnits, NumberParserTable,
                         ::testing::Values(Case{u"9 5/8\"", 9.625}, Case{u"12 in", 12}, Case{u"12in", 12},
                                           Case{u"10 ft", 10}, Case{u"5'", 5}, Case{u"30m", 30}, Case{u"50mm", 50},
                                           Case{u"10 feet", std::nullopt}, Case{u"10 FT", std::nullopt},
                                           Case{u"7\u201D", 7}, Case{u"7\u2033", 7}, Case{u"12 inch", std::nullopt},
                                           Case{u"5 mmx", std::nullopt}));

// A point may lead or trail, but needs a digit on one side. Words and hexadecimal forms that some
// library readers accept as numbers are refused here.
INSTANTIATE_TEST_SUITE_P(Decimals, NumberParserTable,
                         ::testing::Values(Case{u"5", 5}, Case{u"5.", 5}, Case{u".5", 0.5}, Case{u"2e3", 2000},
                                           Case{u"-2.5e3", -2500}, Case{u".", std::nullopt}, Case{u"1e", std::nullopt},
                                           Case{u"--1", std::nullopt}, Case{u"1.2.3", std::nullopt},
                                           Case{u"abc", std::nullopt}, Case{u"  42  ", 42}, Case{u"nan", std::nullopt},
                                           Case{u"inf", std::nullopt}, Case{u"0x10", std::nullopt}));

// In the compact form a bare run of three or more digits has its last two read as hundredths: 3126
// is 31.26 and 100 is 1, while 99 stays as it is. A point or a sign shows that the number was
// written out, and it is read as usual.
INSTANTIATE_TEST_SUITE_P(
    Compact, NumberParserTable,
    ::testing::Values(Case{u"3126", 31.26, true}, Case{u"100", 1, true}, Case{u"99", 99, true},
                      Case{u"31.26", 31.26, true}, Case{u"-3126", -3126, true}, Case{u"3126", 3126, false},
                      Case{u"1,234", 12.34, true},  // thousands commas go first, then the digit run reads as hundredths
                      // longer than a 64-bit whole number: still a value, never a throw
                      Case{u"123456789012345678901234567890", 1.2345678901234568e27, true}));

// Kept at namespace scope because the rows below hold only pointers into these strings.
const std::u16string kNines(400, u'9');  // a digit run beyond the range of a double
// The same run as part of a mixed number and as a numerator. A third of it is still far out of
// range, so the fraction forms must be refused as well.
const std::u16string kNinesHalf = kNines + u" 1/2", kNinesThird = kNines + u"/3";

// A reading beyond the range of a double is no number; one below it is the nearest
// double (zero or a subnormal), as a correctly rounded reader gives it.
INSTANTIATE_TEST_SUITE_P(Range, NumberParserTable,
                         ::testing::Values(Case{u"1e400", std::nullopt}, Case{u"-1e999", std::nullopt},
                                           Case{u"1e99999999999999999999", std::nullopt},
                                           Case{u"1.7976931348623159e308", std::nullopt},
                                           Case{u"1.7976931348623157e308", 1.7976931348623157e308},
                                           Case{u"1e308 m", 1e308}, Case{u"1e-400", 0.0}, Case{u"-1e-999", 0.0},
                                           Case{u"1e-310", 1e-310}, Case{u"3e-324", 4.9406564584124654e-324},
                                           Case{kNines.c_str(), std::nullopt}, Case{kNinesHalf.c_str(), std::nullopt},
                                           Case{kNinesThird.c_str(), std::nullopt},
                                           Case{kNines.c_str(), std::nullopt, true}));

TEST(NumberParser, AbsentTextGivesNone) {
  // A default QString is null and not merely empty, and must still be answered with no value.
  EXPECT_FALSE(NumberParser::parse(QString()).has_value());
  EXPECT_FALSE(NumberParser::parseInt(QString()).has_value());
}

TEST(NumberParser, NegativeZeroFromSign) {
  const auto v = NumberParser::parse(QStringLiteral("-0"));
  ASSERT_TRUE(v);
  // Negative and positive zero compare equal, so this fixes the value and leaves the sign open.
  EXPECT_EQ(*v, 0.0);
}

TEST(NumberParser, ParseInt) {
  // The value has to be whole, not its spelling: 12.0 and 1,000 pass, while 2.5 and 1/2 are
  // refused and not rounded.
  EXPECT_EQ(NumberParser::parseInt(QStringLiteral("12.0")), 12);
  EXPECT_EQ(NumberParser::parseInt(QStringLiteral("1,000")), 1000);
  EXPECT_EQ(NumberParser::parseInt(QStringLiteral("-7")), -7);
  EXPECT_EQ(NumberParser::parseInt(QStringLiteral("\u0664\u0662")), 42);
  EXPECT_FALSE(NumberParser::parseInt(QStringLiteral("2.5")));
  EXPECT_FALSE(NumberParser::parseInt(QStringLiteral("1/2")));
  EXPECT_FALSE(NumberParser::parseInt(QStringLiteral("1e999")));
  EXPECT_FALSE(NumberParser::parseInt(QStringLiteral("abc")));
  // parseInt never reads the compact form
  EXPECT_EQ(NumberParser::parseInt(QStringLiteral("3126")), 3126);
}

TEST(NumberParser, ParseIntAtTheEdgesOf64Bits) {
  EXPECT_EQ(NumberParser::parseInt(QStringLiteral("-9223372036854775808")), std::numeric_limits<long long>::min());
  // This is 2^63 - 1024, the largest double below 2^63. The lower limit, -2^63, is itself an exact
  // double and is therefore accepted.
  EXPECT_EQ(NumberParser::parseInt(QStringLiteral("9223372036854774784")), 9223372036854774784LL);
  // 2^63 and beyond are whole and finite, but have no 64-bit form
  EXPECT_FALSE(NumberParser::parseInt(QStringLiteral("9223372036854775808")));
  EXPECT_FALSE(NumberParser::parseInt(QStringLiteral("1e300")));
  EXPECT_FALSE(NumberParser::parseInt(QStringLiteral("-1e19")));
}

TEST(NumberParser, NormalizeDigitsTouchesOnlyDigitsAndSeparators) {
  // Both native digit ranges map to 0 to 9 and the two separators to a point and a comma. The
  // space, the letter and the fraction character pass through unchanged.
  EXPECT_EQ(NumberParser::normalizeDigits(QStringLiteral("\u0660\u0669\u06F0\u06F9\u066B\u066C x\u00BD")),
            QStringLiteral("0909., x\u00BD"));
  EXPECT_EQ(NumberParser::normalizeDigits(QString()), QString());
}

// Record values take only plain decimal literals: what a crew may type (a comma, a
// fraction, a unit) is none here, and so is a literal beyond the range of a double.
TEST(DecimalLiteral, TakesOnlyFiniteLiterals) {
  // Spaces around the literal and a leading plus are accepted, and so is a point without digits on
  // one side. An exponent needs at least one digit.
  const struct {
    const char* text;
    std::optional<double> expected;
  } cases[] = {
      // clang-format off
      {"12.5", 12.5}, {" -3 ", -3.0}, {"+.5", 0.5}, {"5.", 5.0}, {"1.5e3", 1500.0}, {"2E-2", 0.02},
      {"", std::nullopt}, {".", std::nullopt}, {"-", std::nullopt}, {"1e", std::nullopt}, {"1e+", std::nullopt},
      {"1,5", std::nullopt}, {"1 1/2", std::nullopt}, {"5 in", std::nullopt}, {"1e400", std::nullopt},
      {"-1e400", std::nullopt}, {"0x10", std::nullopt}, {"inf", std::nullopt}, {"nan", std::nullopt},
      // clang-format on
  };
  for (const auto& c : cases) EXPECT_EQ(decimalLiteral(QString::fromLatin1(c.text)), c.expected) << c.text;
}

// Whatever arrives from a paste or a file, the reader answers and never throws.
TEST(NumberParser, RandomInputNeverThrows) {
  // A fixed seed, so that a failure can be repeated.
  std::mt19937 rng(12345);
  // clang-format off
  const char16_t alphabet[] = {u'0', u'1', u'5', u'9', u'.', u',', u'-', u'+', u'/', u' ', u'e', u'E', u'\'', u'"',
                               u'\u00BD', u'\u0661', u'\u066B', u'\u066C', u'm', u'f', u'i', u'n', u't', u'\u201D',
                               char16_t(0xD800), char16_t(0xDC00), u'\u00A0'};
  // clang-format on
  const int alphabetSize = static_cast<int>(sizeof alphabet / sizeof alphabet[0]);
  for (int round = 0; round < 4000; ++round) {
    QString s;
    const int len = static_cast<int>(rng() % 24);
    for (int i = 0; i < len; ++i) {
      // Even rounds take any 16-bit unit, lone surrogates included. Odd rounds draw from the
      // alphabet above, whose characters matter to the grammar and so get deeper into the reader.
      if (round % 2 == 0) s.append(QChar(static_cast<char16_t>(rng() & 0xFFFF)));  // raw code units
      else s.append(QChar(alphabet[rng() % alphabetSize]));                        // near-miss grammar
    }
    EXPECT_NO_THROW({
      (void)NumberParser::parse(s);
      (void)NumberParser::parse(s, true);
      (void)NumberParser::parseInt(s);
    });
  }
  // Random bytes decoded as UTF-8, as from a damaged file. Invalid sequences turn into replacement
  // characters, and the rounds alternate between the compact and the normal form.
  for (int round = 0; round < 2000; ++round) {
    QByteArray bytes;
    const int len = static_cast<int>(rng() % 32);
    for (int i = 0; i < len; ++i) bytes.append(static_cast<char>(rng() & 0xFF));
    EXPECT_NO_THROW((void)NumberParser::parse(QString::fromUtf8(bytes), round % 2 == 0));
  }
}

}  // namespace
