// The two embedded math fonts, with figures read from the font files by fontTools (not by
// the code under test), and the math font's own rules on hand-made data.
#include "font_test_util.h"

#include "tesk_latex/font/math_font.h"

#include <gtest/gtest.h>

namespace tesk::latex::test {
namespace {

TEST(LatinModernMath, FileAndFontFigures)
{
    const MathFont &lm = MathFont::latinModern();
    EXPECT_EQ(lm.font().bytes().size(), 733736);
    EXPECT_EQ(lm.font().glyphCount(), 4802);
    EXPECT_EQ(lm.font().unitsPerEm(), 1000);
    EXPECT_DOUBLE_EQ(lm.xHeight(), 0.431);
    EXPECT_TRUE(lm.variations().empty());
    EXPECT_EQ(&MathFont::latinModern(), &lm); // one per process
}

TEST(LatinModernMath, Constants)
{
    const MathFont &lm = MathFont::latinModern();
    const struct {
        const char *name;
        double value;
    } cases[] = {{"axisHeight", 0.25}, {"fractionRuleThickness", 0.04}, {"scriptPercentScaleDown", 0.7},
        {"scriptScriptPercentScaleDown", 0.5}, {"radicalDegreeBottomRaisePercent", 0.6},
        {"delimitedSubFormulaMinHeight", 1.3}};
    for (const auto &c : cases) EXPECT_DOUBLE_EQ(lm.constant(QString::fromLatin1(c.name)), c.value) << c.name;
    EXPECT_DOUBLE_EQ(lm.minConnectorOverlap(), 0.02);
    for (int g : {0, 18, 1319, 4801})
        for (auto corner : {MathKernCorner::topRight, MathKernCorner::topLeft, MathKernCorner::bottomRight,
                 MathKernCorner::bottomLeft})
            for (double h : {-1.0, 0.0, 0.5, 3.0}) EXPECT_EQ(lm.kernAt(g, corner, h), 0.0);
    EXPECT_THROW(lm.constant(QStringLiteral("axisheight")), std::invalid_argument);
}

TEST(LatinModernMath, ParenthesisStretch)
{
    const MathFont &lm = MathFont::latinModern();
    EXPECT_EQ(lm.glyph(U'('), 9);
    const auto v = lm.verticalStretch(9);
    ASSERT_TRUE(v);
    const std::vector<std::pair<int, double>> variants = {{9, 0.997}, {2367, 1.095}, {2389, 1.195}, {2411, 1.445},
        {2433, 1.793}, {2455, 2.093}, {2477, 2.393}, {2499, 2.991}};
    ASSERT_EQ(v->variants.size(), variants.size());
    for (size_t i = 0; i < variants.size(); ++i) {
        EXPECT_EQ(v->variants[i].first, variants[i].first);
        EXPECT_DOUBLE_EQ(v->variants[i].second, variants[i].second);
    }
    ASSERT_EQ(v->parts.size(), 3u);
    const struct {
        int glyph;
        double start, end, full;
        bool extender;
    } parts[] = {{2503, 0, 0.249, 1.495, false}, {2504, 0.498, 0.498, 0.498, true}, {2505, 0.249, 0, 1.495, false}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(v->parts[i].glyph, parts[i].glyph);
        EXPECT_DOUBLE_EQ(v->parts[i].startConnectorLength, parts[i].start);
        EXPECT_DOUBLE_EQ(v->parts[i].endConnectorLength, parts[i].end);
        EXPECT_DOUBLE_EQ(v->parts[i].fullAdvance, parts[i].full);
        EXPECT_EQ(v->parts[i].extender, parts[i].extender);
    }
    EXPECT_FALSE(lm.horizontalStretch(9)); // vertical only
}

TEST(LatinModernMath, GlyphMeasures)
{
    const MathFont &lm = MathFont::latinModern();
    ASSERT_EQ(lm.glyph(U'1'), 18);
    const GlyphMetrics &one = lm.metrics(18);
    EXPECT_DOUBLE_EQ(one.advance, 0.5);
    EXPECT_DOUBLE_EQ(one.height, 0.666);
    EXPECT_DOUBLE_EQ(one.depth, 0);
    EXPECT_DOUBLE_EQ(one.inkLeft, 0.089);
    EXPECT_DOUBLE_EQ(one.inkRight, 0.419);
    EXPECT_DOUBLE_EQ(one.topAccentAttachment, 0.257);
    EXPECT_EQ(&lm.metrics(18), &one); // measured once
    EXPECT_DOUBLE_EQ(lm.metrics(lm.glyph(0x1D453)).italicCorrection, 0.09);

    const auto sum = lm.verticalStretch(lm.glyph(0x2211));
    ASSERT_TRUE(sum);
    ASSERT_EQ(sum->variants.size(), 2u);
    EXPECT_EQ(sum->variants[0].first, 3060);
    EXPECT_DOUBLE_EQ(sum->variants[0].second, 1.001);
    EXPECT_EQ(sum->variants[1].first, 3074);
    EXPECT_DOUBLE_EQ(sum->variants[1].second, 1.401);

    const auto arrow = lm.horizontalStretch(lm.glyph(0x2192));
    ASSERT_TRUE(arrow);
    ASSERT_GE(arrow->variants.size(), 2u);
    EXPECT_EQ(arrow->variants[0].first, 1858);
    EXPECT_DOUBLE_EQ(arrow->variants[0].second, 0.886);
    EXPECT_EQ(arrow->variants[1].first, 1860);
    EXPECT_DOUBLE_EQ(arrow->variants[1].second, 1.352);
    EXPECT_FALSE(lm.verticalStretch(lm.glyph(0x2192)));
}

TEST(LatinModernMath, ScriptVariants)
{
    const MathFont &lm = MathFont::latinModern();
    EXPECT_EQ(lm.scriptVariant(1319, 1), 1427);
    EXPECT_EQ(lm.scriptVariant(1319, 2), 1373);
    EXPECT_EQ(lm.scriptVariant(1319, 3), 1373); // past the list: the last
    EXPECT_EQ(lm.scriptVariant(1319, 0), 1319);
    ASSERT_EQ(lm.glyph(U'2'), 19);
    EXPECT_EQ(lm.scriptVariant(19, 1), 1013);
    EXPECT_EQ(lm.scriptVariant(19, 2), 606);
    EXPECT_EQ(lm.scriptVariant(9, 1), 9); // "(" has no alternate
}

TEST(FallbackMathFont, StixMathFillsTheRole)
{
    const MathFont &stix = MathFont::stixTwo();
    EXPECT_EQ(stix.font().glyphCount(), 4226);
    EXPECT_DOUBLE_EQ(stix.constant(QStringLiteral("axisHeight")), 0.25);
    EXPECT_DOUBLE_EQ(stix.constant(QStringLiteral("displayOperatorMinHeight")), 1.45);
    EXPECT_DOUBLE_EQ(stix.minConnectorOverlap(), 0.05);
    // No "ssty": every glyph is its own script variant.
    for (int g : {1, 366, 1000, 4225}) EXPECT_EQ(stix.scriptVariant(g, 1), g);
    EXPECT_EQ(stix.glyph(0x0259), 366);
    // Code points the engine sends to the fallback are there and missing from Latin Modern.
    for (char32_t cp : {U'\u0259', U'\u221B', U'\u221C', U'\u2132', U'\u2141', U'\u24C8', U'\u2641'}) {
        EXPECT_NE(stix.glyph(cp), 0) << std::hex << std::uint32_t(cp);
        EXPECT_EQ(MathFont::latinModern().glyph(cp), 0) << std::hex << std::uint32_t(cp);
    }
    int onlyInFallback = 0;
    for (char32_t cp : stix.font().codePoints())
        if (MathFont::latinModern().glyph(cp) == 0 && stix.glyph(cp) != 0) ++onlyInFallback;
    EXPECT_EQ(onlyInFallback, 1419);
    // No italics sub-table: every italic correction is 0.
    EXPECT_EQ(stix.metrics(stix.glyph(0x1D453)).italicCorrection, 0.0);
}

TEST(MathFontRules, FontWithoutMathIsRefused)
{
    const QByteArray bytes = readFile(fixturePath("variable-glyf.ttf"));
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_EQ(formatError([&] { MathFont::fromBytes(bytes); }),
        QStringLiteral("'Kestrove Test Variable' has no MATH table; it cannot be used as a math font"));
    EXPECT_EQ(formatError([&] { MathFont::fromBytes(QByteArray("wOFF\0\0\0\0\0\0\0\0", 12)); }),
        QStringLiteral("Not an OpenType font (0x774f4646)"));
}

TEST(MathFontRules, InstanceOfAFontWithoutAxesIsItself)
{
    const MathFont &lm = MathFont::latinModern();
    EXPECT_EQ(&lm.instance({}), &lm);
    EXPECT_EQ(&lm.instance({{QStringLiteral("wght"), 700}}), &lm);
}

TEST(MathFontRules, EmptyGlyphMeasuresHalfItsAdvanceForTheAccent)
{
    const MathFont &lm = MathFont::latinModern();
    const int space = lm.glyph(U' ');
    ASSERT_NE(space, 0);
    ASSERT_TRUE(lm.outline(space).isEmpty());
    const GlyphMetrics &m = lm.metrics(space);
    EXPECT_EQ(m.height, 0.0);
    EXPECT_EQ(m.depth, 0.0);
    EXPECT_EQ(m.inkLeft, 0.0);
    EXPECT_EQ(m.inkRight, 0.0);
    EXPECT_GT(m.advance, 0.0);
    EXPECT_DOUBLE_EQ(m.topAccentAttachment, m.advance / 2);
}

} // namespace
} // namespace tesk::latex::test
