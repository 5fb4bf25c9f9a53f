// A base character with combining marks: marks placed by attachment, overlays centred,
// enclosing marks drawn around the base.
#include "layout_test_util.h"

#include "tesk_latex/font/math_font.h"
#include "tesk_latex/layout/engine_p.h"

#include <gtest/gtest.h>

using namespace tesk::latex;
using namespace tesk::latex::layout_detail;

namespace {

constexpr double eps = 1e-9;

struct Fixture {
    std::shared_ptr<const ParseResult> result =
        std::make_shared<const ParseResult>(parseLatex(QString(), ParseOptions::mathView()));
    Engine engine{result, LayoutOptions{}, MathFont::latinModern(), std::make_shared<test::FixedShaper>()};
    Box symbol(const QString &text)
    {
        return engine.symbol(SymbolNode(SourceSpan(0, 1), text, AtomType::Ord), engine.firstContext());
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
    // A mark neither font has leaves the letter alone (a private-use code point is no mark
    // of any font; the combining range test is the engine's, so go through marked directly).
    const SymbolNode n(SourceSpan(0, 1), QStringLiteral("x"), AtomType::Ord);
    EXPECT_EQ(f.engine.marked(n, {U'x', 0x1AFF}, f.engine.firstContext()).items->size(), 1u);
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

    EXPECT_EQ(Engine::circle(0, 0, 1).size(), 6u);
    const PathCommand q = Engine::quarter(true, 0, 0, 1, 1);
    EXPECT_NEAR(q.x1, 0.5523, eps);
    EXPECT_NEAR(q.y1, 0, eps);
}
