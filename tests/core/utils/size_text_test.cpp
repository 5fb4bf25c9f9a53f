#include "core/utils/size_text.h"

#include <gtest/gtest.h>

#include <QGlyphRun>
#include <QGuiApplication>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

QString withoutMark(const QString& s) { return s.endsWith(u'"') ? s.chopped(1) : s; }

TEST(SizeText, InchesTable) {
  const struct {
    double size;
    const char* text;
  } cases[] = {{9.625, "9 5/8"},  {13.375, "13 3/8"}, {0.5, "1/2"},     {5, "5"},
               {5.002, "5"},      {4.2, "4.2"},       {4.276, "4.276"}, {4.0625, "4 1/16"},
               {12.25, "12 1/4"}, {4.9961, "5"},      {4.2004, "4.2"},  {1e30, "1000000000000000019884624838656"}};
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
  } cases[] = {{4.5, "4 1/2"}, {0.75, "3/4"},       {7, "7"},         {2.999999, "3"}, {0.015625, "1/64"},
               {0.1, nullptr}, {5.00003, "5"},      {0, "0"},         {-0.0, "0"},     {9.625, "9 5/8"},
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

namespace {

// What a right-to-left line shows, left to right on the screen: each character in the order
// its glyph stands, a bracket as the glyph drawn for it (mirrored or not), the direction
// marks left out.
QString shownLeftToRight(const QString& text) {
  QTextLayout layout(text, QGuiApplication::font());
  QTextOption option;
  option.setTextDirection(Qt::RightToLeft);
  layout.setTextOption(option);
  layout.beginLayout();
  layout.createLine().setLineWidth(4000);
  layout.endLayout();
  std::vector<std::pair<double, QChar>> placed;
  for (int i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if ((c >= 0x2066 && c <= 0x2069) || (c >= 0x202A && c <= 0x202E) || c == 0x200E || c == 0x200F) continue;
    for (const QGlyphRun& run : layout.glyphRuns(i, 1)) {
      if (run.glyphIndexes().isEmpty()) continue;
      QChar shown = text[i];
      if (shown.hasMirrored()) {
        const quint32 glyph = run.glyphIndexes().front();
        if (glyph != run.rawFont().glyphIndexesForString(QString(shown)).value(0)) shown = shown.mirroredChar();
      }
      placed.emplace_back(run.positions().front().x(), shown);
      break;
    }
  }
  std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  QString out;
  for (const auto& [x, c] : placed) out += c;
  return out;
}

}  // namespace

// The wrappers as Qt lays them out in a right-to-left line. A figure with its mark keeps the
// mark after the number; sizes in brackets after an Arabic word keep their brackets around
// them, drawn mirrored the way Arabic reads; and a line that opens with a figure still reads
// right to left, with its words on the right. (An embedding, LRE ... PDF, would give the
// brackets the same glyphs, but a line opening with one would read left to right: its
// figure counts as the line's first strong character, an isolate's does not.)
TEST(SizeText, RightToLeftLinesKeepFiguresBracketsAndTheirDirection) {
  const QString drillPipe = QString::fromUtf8("\u0623\u0646\u0627\u0628\u064A\u0628");  // أنابيب
  const QString reversed = QString::fromUtf8("\u0628\u064A\u0628\u0627\u0646\u0623");   // as it stands left to right
  EXPECT_EQ(shownLeftToRight(drillPipe + " " + SizeText::ltr("6.25\"")), "6.25\" " + reversed);
  EXPECT_EQ(shownLeftToRight(drillPipe + " (" + SizeText::ltr("OD: 5.000\"") + ")"), "(OD: 5.000\") " + reversed);
  EXPECT_EQ(shownLeftToRight(drillPipe + " (" + SizeText::ltr("OD: 9.625\" ID: 8.681\"") + ") [" + drillPipe + "]"),
            "[" + reversed + "] (OD: 9.625\" ID: 8.681\") " + reversed);
  const QString opening = SizeText::ltr("12.0 bbl") + " " + drillPipe;
  EXPECT_TRUE(opening.isRightToLeft());
  EXPECT_EQ(shownLeftToRight(opening), reversed + " 12.0 bbl");
  EXPECT_EQ(shownLeftToRight(SizeText::own("MP 1 (" + SizeText::ltr("0.0831 bbl/stk") + ")")), "MP 1 (0.0831 bbl/stk)");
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
