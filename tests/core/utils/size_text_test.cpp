#include "core/utils/size_text.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <cmath>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

QString withoutMark(const QString& s) { return s.endsWith(u'"') ? s.chopped(1) : s; }

TEST(SizeText, InchesTable) {
  const struct {
    double size;
    const char* text;
  } cases[] = {{9.625, "9 5/8"}, {13.375, "13 3/8"}, {0.5, "1/2"},   {5, "5"},
               {5.002, "5"},     {4.2, "4.2"},       {4.276, "4.276"}, {4.0625, "4 1/16"},
               {12.25, "12 1/4"}, {4.9961, "5"},     {4.2004, "4.2"},  {1e30, "1000000000000000019884624838656"}};
  for (const auto& c : cases) {
    const QString got = SizeText::inches(c.size);
    EXPECT_TRUE(got.endsWith(u'"')) << c.size;
    EXPECT_EQ(withoutMark(got), QString::fromLatin1(c.text)) << c.size;
  }
}

TEST(SizeText, InchesWithoutASizeIsTheDashAlone) {
  for (double x : {0.0, -0.0, -1.0, kInf, -kInf, kNaN}) EXPECT_EQ(SizeText::inches(x), QStringLiteral("\u2014")) << x;
}

TEST(SizeText, FractionTable) {
  const struct {
    double value;
    const char* text;  // nullptr: none
  } cases[] = {{4.5, "4 1/2"}, {0.75, "3/4"},       {7, "7"},       {2.999999, "3"}, {0.015625, "1/64"},
               {0.1, nullptr}, {5.00003, "5"},      {0, "0"},       {-0.0, "0"},     {9.625, "9 5/8"},
               {1.5, "1 1/2"}, {0.984375, "63/64"}, {-4.5, "-4 1/2"}, {kNaN, nullptr}, {kInf, nullptr}};
  for (const auto& c : cases) {
    const auto got = SizeText::fraction(c.value);
    if (!c.text) {
      EXPECT_FALSE(got.has_value()) << c.value << " gave " << got->toStdString();
    } else {
      ASSERT_TRUE(got.has_value()) << c.value;
      EXPECT_EQ(*got, QString::fromLatin1(c.text)) << c.value;
    }
  }
}

TEST(SizeText, DirectionWrappers) {
  EXPECT_EQ(SizeText::ltr(QStringLiteral("\u2014")), QStringLiteral("\u2014"));
  EXPECT_EQ(SizeText::ltr(QString()), QString());
  EXPECT_EQ(SizeText::ltr(QStringLiteral("9 5/8\"")), QStringLiteral("\u20669 5/8\"\u2069"));
  EXPECT_EQ(SizeText::own(QString()), QString());
  EXPECT_EQ(SizeText::own(QStringLiteral("\u2014")), QStringLiteral("\u2068\u2014\u2069"));
  EXPECT_EQ(SizeText::own(QStringLiteral("DP")), QStringLiteral("\u2068DP\u2069"));
}

// A caption opening with a Latin abbreviation keeps to the reading side of a right-to-left
// interface, and is left alone in a left-to-right one.
TEST(SizeText, ReadingSideFollowsTheInterface) {
  const Qt::LayoutDirection before = QGuiApplication::layoutDirection();
  QGuiApplication::setLayoutDirection(Qt::LeftToRight);
  EXPECT_EQ(SizeText::readingSide("MAASP:"), "MAASP:");
  QGuiApplication::setLayoutDirection(Qt::RightToLeft);
  EXPECT_TRUE(SizeText::readingSide(QString::fromUtf8("MAASP \u0628\u0639\u062F:")).isRightToLeft());
  EXPECT_EQ(SizeText::readingSide(""), "");
  QGuiApplication::setLayoutDirection(before);
}

TEST(FactorText, Format) {
  EXPECT_EQ(FactorText{6}.format(0.0875), QStringLiteral("0.0875"));
  EXPECT_EQ(FactorText{6}.format(0.05), QStringLiteral("0.0500"));
  EXPECT_EQ(FactorText{6}.format(0.123456), QStringLiteral("0.123456"));
  EXPECT_EQ(FactorText{4}.format(2), QStringLiteral("2.0000"));
  EXPECT_EQ(FactorText{9}.format(0.0873120001), QStringLiteral("0.087312"));
  EXPECT_EQ(FactorText{6}.format(0.1234567), QStringLiteral("0.123457"));
}

TEST(FactorText, ForCardPicksTheFirstDecimalsThatMultiplyOut) {
  // 0.0087412 bbl/ft over 10000 ft: 4 decimals print 0.0087 -> 87.00, 5 give 0.00874 -> 87.40,
  // 6 give 0.008741 -> 87.41 = the volume 87.412 rounded to 87.41.
  EXPECT_EQ(FactorText::forCard(0.0087412, 10000, 87.412).decimals, 6);
  // Already right with 4.
  EXPECT_EQ(FactorText::forCard(0.0875, 1000, 87.5).decimals, 4);
  // The shown volume is rounded: 4.999 shows 5.00, which 0.0500 (4 decimals) already gives.
  EXPECT_EQ(FactorText::forCard(0.04999, 100, 4.999).decimals, 4);
  // The nudge: 0.29 is stored as 0.28999..., cut must still give 0.29.
  EXPECT_EQ(FactorText::forCard(0.0029, 100, 0.29).decimals, 4);
}

TEST(FactorText, ForCardFallsBackToSix) {
  EXPECT_EQ(FactorText::forCard(0.0875, 1000, 12.0).decimals, 6);
  EXPECT_EQ(FactorText::forCard(kNaN, 1000, 87.5).decimals, 6);
}

TEST(FactorText, ForCardAnnulusTest) {
  // hole 0.15 - string 0.0623 = 0.0877 (annulus). 4 decimals multiply out, and the difference agrees.
  EXPECT_EQ(FactorText::forCard(0.0877, 1000, 87.7, 0.15, 0.0623).decimals, 4);
  // The volume fits from 4 decimals on, but rounded to 4 the hole and string factors give
  // 0.1501 - 0.0623 = 0.0878 against 0.0877; with 5 they give 0.08771, the factor.
  EXPECT_EQ(FactorText::forCard(0.08771, 10, 0.8771, 0.15005, 0.06234).decimals, 5);
  // With the string factor absent the annulus test is skipped.
  EXPECT_EQ(FactorText::forCard(0.08771, 10, 0.8771, 0.15005, std::nullopt).decimals, 4);
  EXPECT_EQ(FactorText::forCard(0.08771, 10, 0.8771, std::nullopt, 0.06234).decimals, 4);
}

}  // namespace
