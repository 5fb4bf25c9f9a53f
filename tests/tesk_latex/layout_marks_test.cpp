// A base character with combining marks: marks placed by attachment, overlays centred,
// enclosing marks drawn around the base.
#include "layout_test_util.h"

#include "tesk_latex/font/math_font.h"

#include <gtest/gtest.h>

using namespace tesk::latex;

namespace {

constexpr double eps = 1e-9;

// A symbol of a base and its marks, laid out alone in text style.
struct Fixture {
    Box symbol(const QString &text)
    {
        return test::layOutNodes({std::make_shared<const SymbolNode>(SourceSpan(0, 1), text, AtomType::Ord)}, false)
            .box();
    }
};

const MathFont &lm() { return MathFont::latinModern(); }
const GlyphItem *glyphAt(const Box &b, size_t i) { return itemAs<GlyphItem>(b.items->at(i)); }

} // namespace

TEST(CombiningMarks, MarksMeetTheBaseAttachment)
{
    Fixture f;
    const Box x = f.symbol(QStringLiteral("x"));
    const Box acute = f.symbol(QStringLiteral("x\u0301"));
    ASSERT_EQ(acute.items->size(), 2u);
    const auto *mark = glyphAt(acute, 1);
    EXPECT_NEAR(mark->x + lm().metrics(mark->glyph).topAccentAttachment, x.width / 2 + x.accent, eps);
    EXPECT_NEAR(mark->y, -std::max(0.0, x.height - lm().xHeight()), eps)
        << "raised only by what the letter has above the x-height";
    EXPECT_NEAR(acute.width, x.width, eps);
    EXPECT_NEAR(acute.accent, x.accent, eps);

    const Box X = f.symbol(QStringLiteral("X"));
    const Box acuteX = f.symbol(QStringLiteral("X\u0301"));
    EXPECT_NEAR(glyphAt(acuteX, 1)->y, -(X.height - lm().xHeight()), eps);

    const Box two = f.symbol(QStringLiteral("x\u0302\u0301"));
    ASSERT_EQ(two.items->size(), 3u);
    EXPECT_LT(glyphAt(two, 2)->y, glyphAt(two, 1)->y) << "the second mark above stands over the first";

    const Box below = f.symbol(QStringLiteral("x\u0323"));
    EXPECT_NEAR(glyphAt(below, 1)->y, 0, eps);

    const Box overlay = f.symbol(QStringLiteral("x\u20D2"));
    if (overlay.items->size() == 2) {
        const auto *line = glyphAt(overlay, 1);
        const GlyphMetrics &m = line->font->metrics(line->glyph);
        EXPECT_NEAR(line->x + (m.inkLeft + m.inkRight) / 2, x.width / 2, eps);
        EXPECT_NEAR(line->y, 0, eps);
    }
    // A mark neither font has leaves the letter alone (U+1AFF is in a block of combining marks
    // but no font has it).
    EXPECT_EQ(f.symbol(QStringLiteral("x\u1AFF")).items->size(), 1u);
}

TEST(CombiningMarks, EnclosingMarksDrawAroundTheBase)
{
    Fixture f;
    const double t = lm().constant(QStringLiteral("fractionRuleThickness"));
    const Box one = f.symbol(QStringLiteral("1"));
    const Box circled = f.symbol(QStringLiteral("1\u20DD"));
    const double R = std::max(one.width / 2, (one.height + one.depth) / 2) + 0.12;
    EXPECT_NEAR(circled.width, 2 * (1.1 * R + t), eps);
    EXPECT_EQ(circled.italic, 0);
    EXPECT_EQ(circled.accent, 0);
    ASSERT_EQ(circled.items->size(), 2u);
    const auto *path = itemAs<PathItem>(circled.items->at(1));
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->strokeWidth, t);
    EXPECT_FALSE(path->fill);
    EXPECT_EQ(path->commands->size(), 6u);
    EXPECT_NEAR(glyphAt(circled, 0)->x, (circled.width - one.width) / 2, eps) << "the base is centred";

    const Box keycap = f.symbol(QStringLiteral("x\u20E3"));
    EXPECT_EQ(itemAs<PathItem>(keycap.items->at(1))->commands->size(), 12u) << "rounded square and the bottom line";

    const Box accented = f.symbol(QStringLiteral("x\u20DD\u0301"));
    ASSERT_EQ(accented.items->size(), 3u);
    const auto *acute = glyphAt(accented, 2);
    EXPECT_NEAR(acute->x + lm().metrics(acute->glyph).topAccentAttachment, accented.width / 2, eps)
        << "centred over the circle";

    // A rounded square's corners are quarter circles, each leaving along its side with its first
    // control point 0.5523 of the way to the corner's far end.
    const Box rounded = f.symbol(QStringLiteral("x\u20E2"));
    const auto *square = itemAs<PathItem>(rounded.items->at(1));
    ASSERT_NE(square, nullptr);
    ASSERT_GE(square->commands->size(), 3u);
    const PathCommand &from = square->commands->at(1), &corner = square->commands->at(2);
    ASSERT_EQ(corner.verb, PathVerb::cubicTo);
    EXPECT_NEAR((corner.x1 - from.x) / (corner.x - from.x), 0.5523, eps);
    EXPECT_NEAR(corner.y1, from.y, eps);
}
