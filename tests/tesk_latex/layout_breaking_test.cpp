// Line breaking over chunks, and fractions refitted to a width with centred broken lines.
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
    LayoutContext ctx() { return engine.firstContext(); }
};

Chunk atom(double w, std::optional<int> penalty = std::nullopt)
{
    Chunk c;
    c.box = Box(w, 0.5, 0.1, ItemList{std::make_shared<const RectItem>(0, -0.5, w, 0.6, ItemInfo{})});
    c.type = AtomType::Ord;
    c.penalty = penalty;
    return c;
}

Chunk glue(double w, int penalty)
{
    Chunk c;
    c.box = Box::space(w);
    c.discardable = c.stretchable = true;
    c.penalty = penalty;
    return c;
}

std::vector<double> widths(const std::vector<Box> &lines)
{
    std::vector<double> out;
    for (const Box &b : lines) out.push_back(b.width);
    return out;
}

} // namespace

TEST(LineBreaking, CostsChooseTheLines)
{
    Fixture f;
    const auto none = f.engine.breakLines({}, f.ctx(), 5);
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none.front().width, 0);

    // Everything fits: one line although breaks are allowed.
    EXPECT_EQ(widths(f.engine.breakLines({atom(1, 0), atom(1, 0), atom(1)}, f.ctx(), 5)), std::vector<double>({3}));
    // A forced break always ends a line; 10000 never breaks.
    EXPECT_EQ(
        widths(f.engine.breakLines({atom(1), atom(1, -10000), atom(1)}, f.ctx(), 5)), std::vector<double>({2, 1}));
    EXPECT_EQ(widths(f.engine.breakLines({atom(3, 10000), atom(3)}, f.ctx(), 4)), std::vector<double>({6}))
        << "no break point: overfull";
    // Glue at a break vanishes at the line's ends.
    EXPECT_EQ(widths(f.engine.breakLines({atom(3), glue(0.5, 0), atom(3)}, f.ctx(), 4)), std::vector<double>({3, 3}));
    // An interval wider than the width is a line of its own.
    EXPECT_EQ(
        widths(f.engine.breakLines({atom(1, 0), atom(6, 0), atom(1)}, f.ctx(), 4)), std::vector<double>({1, 6, 1}));
}

TEST(LineBreaking, RefitsJustificationAndBreakBoxes)
{
    Fixture f;
    // A too-long line with a refittable chunk whose removal leaves under 80 %: kept, refitted.
    Chunk wide = atom(3);
    double offered = 0;
    wide.refit = [&offered](double w) {
        offered = w;
        return Box(w - 0.5, 0.5, 0.1);
    };
    const auto refit = f.engine.breakLines({atom(1, 0), wide}, f.ctx(), 3);
    ASSERT_EQ(refit.size(), 1u);
    EXPECT_NEAR(offered, 2, eps);
    EXPECT_NEAR(refit.front().width, 2.5, eps);

    // Justified: stretchable glue inside a broken line takes the slack; the last line does not.
    const std::vector<Chunk> para = {atom(1), glue(0.3, 0), atom(1), glue(0.3, 0), atom(2.5)};
    const auto just = f.engine.breakLines(para, f.ctx(), 3, true);
    ASSERT_EQ(just.size(), 2u);
    EXPECT_NEAR(just[0].width, 3, eps);
    EXPECT_NEAR(just[1].width, 2.5, eps);
    EXPECT_NEAR(f.engine.breakLines(para, f.ctx(), 3)[0].width, 2.3, eps);

    // A hyphen break box ends the broken line.
    Chunk syl = atom(2, 50);
    syl.breakBox = Box(0.3, 0.5, 0);
    EXPECT_EQ(widths(f.engine.breakLines({syl, atom(2)}, f.ctx(), 3)), std::vector<double>({2.3, 2}));

    // Right-to-left runs are emitted in reverse inside the line.
    Chunk r1 = atom(1), r2 = atom(2);
    r1.rtlRun = r2.rtlRun = 1;
    const auto rtl = f.engine.breakLines({atom(0.5), r1, r2}, f.ctx(), 10);
    ASSERT_EQ(rtl.front().items->size(), 3u);
    EXPECT_NEAR(itemAs<RectItem>(rtl.front().items->at(1))->width, 2, eps);
}

TEST(LineBreaking, FractionsFitTheirWidthInCentredLines)
{
    const auto result = std::make_shared<const ParseResult>(
        parseLatex(QStringLiteral("\\frac{a+b+c+d+e+f}{x}"), ParseOptions::mathView()));
    LayoutOptions display;
    display.displayMode = true;
    Engine e(result, display, MathFont::latinModern(), std::make_shared<test::FixedShaper>());
    const auto *frac = nodeAs<FracNode>(result->root()->nodes.front());
    ASSERT_NE(frac, nullptr);
    const LayoutContext c = e.firstContext();
    const Box whole = e.frac(*frac, c);
    const Box fitted = e.fracFit(*frac, c, 2.0);
    EXPECT_LT(fitted.width, whole.width);
    EXPECT_LE(fitted.width, 2.0 + eps);
    EXPECT_GT(fitted.height, whole.height) << "the numerator's lines stack upwards";
    EXPECT_NEAR(e.fracFit(*frac, c, 100).width, whole.width, eps) << "nothing to break when it fits";
}

TEST(LineBreaking, LeftRightGroupsBreakBetweenTheirPieces)
{
    const auto result = std::make_shared<const ParseResult>(
        parseLatex(QStringLiteral("\\frac{\\left(a+b+c+d+e+f+g\\right)^2}{x}"), ParseOptions::mathView()));
    Engine e(result, LayoutOptions{}, MathFont::latinModern(), std::make_shared<test::FixedShaper>());
    const auto *frac = nodeAs<FracNode>(result->root()->nodes.front());
    ASSERT_NE(frac, nullptr);
    const LayoutContext c = e.firstContext().copyWith({.style = MathStyle::display});
    const Box whole = e.frac(*frac, c);
    const Box fitted = e.fracFit(*frac, c, 2.5);
    EXPECT_LT(fitted.width, whole.width) << "the group broke inside";
    EXPECT_GT(fitted.height, whole.height);
}
