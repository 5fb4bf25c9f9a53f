// Symbols the engine draws itself: brace end pieces and hooks as stroked paths, their boxes
// following the drawing's extreme points and half the stroke.
#include "layout_test_util.h"
#include "tesk_latex/layout/engine_p.h"

#include <gtest/gtest.h>

using namespace tesk::latex;
using tesk::latex::test::layOut;

namespace {

constexpr double eps = 1e-9;

const PathItem *onlyPath(const test::Laid &l)
{
    const PathItem *found = nullptr;
    for (const ItemPtr &i : l.layout->items())
        if (const auto *p = itemAs<PathItem>(i)) {
            if (found) return nullptr;
            found = p;
        }
    return found;
}

} // namespace

TEST(Synthetic, BracePiecesAreStrokedQuarterTurns)
{
    const struct {
        const char *tex;
        double height, depth;
        bool turnOnRight;
    } cases[] = {
        {"\\braceld", 0.04, 0.24, false},
        {"\\bracerd", 0.04, 0.24, true},
        {"\\bracelu", 0.24, 0.04, false},
        {"\\braceru", 0.24, 0.04, true},
    };
    for (const auto &c : cases) {
        const auto l = layOut(QString::fromLatin1(c.tex), false);
        EXPECT_NEAR(l.box().width, 0.45, eps) << c.tex;
        EXPECT_NEAR(l.box().height, c.height, eps) << c.tex;
        EXPECT_NEAR(l.box().depth, c.depth, eps) << c.tex;
        const PathItem *p = onlyPath(l);
        ASSERT_NE(p, nullptr) << c.tex;
        EXPECT_FALSE(p->fill);
        ASSERT_TRUE(p->strokeWidth);
        EXPECT_NEAR(*p->strokeWidth, 0.08, eps) << c.tex;
        // The path starts at the turned end (0.04 in from its side) and ends on the baseline.
        const auto &cmds = *p->commands;
        ASSERT_EQ(cmds.size(), 3u);
        EXPECT_NEAR(cmds.front().x, c.turnOnRight ? 0.41 : 0.04, eps) << c.tex;
        EXPECT_NEAR(cmds.back().y, 0, eps) << c.tex;
        EXPECT_NEAR(cmds.back().x, c.turnOnRight ? 0 : 0.45, eps) << c.tex;
    }
    // Four pieces and two rules add up to the brace fill's width.
    EXPECT_NEAR(layOut(QStringLiteral("\\begin{array}{l}\\downbracefill\\\\\\rule{3.8em}{0.1em}\\end{array}"), false).box().width, 3.8 + 1, 1e-6);
}

TEST(Synthetic, HooksTurnOnTheAxis)
{
    for (const bool left : {true, false}) {
        const char32_t mirrored = 0xF002E; // no command names it
        const auto l = layOut(left ? QStringLiteral("\\lhook") : QString::fromUcs4(&mirrored, 1), false);
        const PathItem *p = onlyPath(l);
        ASSERT_NE(p, nullptr) << left;
        EXPECT_NEAR(l.box().width, 0.3, eps);
        const auto &cmds = *p->commands;
        ASSERT_EQ(cmds.size(), 5u);
        // The bar starts at the far side (x = W with the curl on the left, 0 mirrored), on the axis.
        EXPECT_NEAR(cmds.front().x, left ? 0.3 : 0, eps);
        EXPECT_NEAR(-cmds.front().y, 0.25, 1e-3) << "the math axis, y upwards";
    }
}

TEST(Synthetic, DingbatsAreFilledOutlinesOfTheirSize)
{
    const struct {
        char32_t u;
        double width, height, depth, tolerance;
    } cases[] = {
        {0x2714, 0.85, 0.738, 0.036, 2e-3}, // the stroke's mitred corner reaches below the baseline
        {0x2705, 0.92, 0.75, 0.05, 1e-9},
        {0x2794, 1.0, 0.49, 0.0, 1e-9},
    };
    for (const auto &c : cases) {
        const auto l = layOut(QString::fromUcs4(&c.u, 1), false);
        EXPECT_NEAR(l.box().width, c.width, 1e-9) << std::hex << unsigned(c.u);
        EXPECT_NEAR(l.box().height, c.height, c.tolerance) << std::hex << unsigned(c.u);
        EXPECT_NEAR(l.box().depth, c.depth, c.tolerance) << std::hex << unsigned(c.u);
        const PathItem *p = onlyPath(l);
        ASSERT_NE(p, nullptr) << std::hex << unsigned(c.u);
        EXPECT_TRUE(p->fill);
        EXPECT_FALSE(p->strokeWidth);
    }
    // The same drawing serves every use; a code point outside the table has none.
    EXPECT_EQ(layout_detail::drawnSymbol(0x2714), layout_detail::drawnSymbol(0x2714));
    EXPECT_EQ(layout_detail::drawnSymbol(0x2B04), nullptr);
}

TEST(Synthetic, AxisShapesAndTheEarthSign)
{
    const double a = 0.25, t = 0.04; // Latin Modern Math's axis height and rule thickness
    const struct {
        char32_t u;
        double width, height, depth;
    } cases[] = {
        {0xF0001, 0.46, 0.75, 0.25},                       // left double ceiling
        {0xF0004, 0.46, 0.75, 0.25},                       // right double floor
        {0x27CE, 2 * (0.06 + 0.32), a + 0.32, 0.32 - a},   // squared logical and
        {0xF0005, 2 * (0.06 + 0.32), a + 0.32, 0.32 - a},  // circled vee
        {0xF000E, 2 * (0.35 + 0.05), a + 0.35, 0.35 - a},  // octagon
        {0x2641, 0.4 + 1.5 * t + 0.1, 0.8 + 1.5 * t, 0.0}, // the earth stands on the baseline
    };
    for (const auto &c : cases) {
        const auto l = layOut(QString::fromUcs4(&c.u, 1), false);
        EXPECT_NEAR(l.box().width, c.width, 1e-9) << std::hex << unsigned(c.u);
        EXPECT_NEAR(l.box().height, c.height, 1e-9) << std::hex << unsigned(c.u);
        EXPECT_NEAR(l.box().depth, c.depth, 1e-9) << std::hex << unsigned(c.u);
        const PathItem *p = onlyPath(l);
        ASSERT_NE(p, nullptr) << std::hex << unsigned(c.u);
        EXPECT_FALSE(p->fill);
        ASSERT_TRUE(p->strokeWidth);
        EXPECT_NEAR(*p->strokeWidth, c.u == 0x2641 ? 1.5 * t : 1.2 * t, 1e-9);
    }
}

TEST(Synthetic, StarsFollowTheirSpokes)
{
    const double a = 0.25, u = 1.0 / 18, t = 0.04;
    // The five-spoke star: its box reaches half the stroke beyond the top spoke's end
    // (a + 6u, y up) and the two lower spokes' ends, so it is a + 6u + 0.4 t high.
    const char32_t penta = 0xF0026;
    const auto p = layOut(QString::fromUcs4(&penta, 1), false);
    EXPECT_NEAR(p.box().width, 14 * u, 1e-9);
    EXPECT_NEAR(p.box().height, a + 6 * u + 0.4 * t, 1e-9);
    const PathItem *path = onlyPath(p);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->commands->size(), 10u);
    EXPECT_NEAR(*path->strokeWidth, 0.8 * t, 1e-9);
    // Six spokes on the axis: the vertical star is narrower than the flat one.
    const char32_t flat = 0xF0022, upright = 0xF0023;
    EXPECT_NEAR(layOut(QString::fromUcs4(&flat, 1), false).box().width, 2.65 * a + 2 * u, 1e-9);
    EXPECT_NEAR(layOut(QString::fromUcs4(&upright, 1), false).box().width, 2.3 * a + 2 * u, 1e-9);
}

TEST(Synthetic, HalfCirclesParallelsAndMergeFollowTheStyle)
{
    const double a = 0.25, u = 1.0 / 18, t = 0.04;
    const char32_t left = 0xF0020, parallel = 0xF001E, merge = 0xF0016;
    const auto half = layOut(QString::fromUcs4(&left, 1), false);
    EXPECT_NEAR(half.box().width, 14 * u, 1e-9);
    EXPECT_NEAR(half.box().height, a + 6 * u + 0.4 * t, 1e-9) << "the diameter's top plus half the stroke";
    // The tall double bar is taller and wider in display style, and centred on the axis.
    const auto text = layOut(QString::fromUcs4(&parallel, 1), false);
    const auto display = layOut(QString::fromUcs4(&parallel, 1), true);
    EXPECT_NEAR(text.box().width, 8 * u, 1e-9);
    EXPECT_NEAR(display.box().width, 10 * u, 1e-9);
    EXPECT_NEAR((text.box().height - text.box().depth) / 2, a, 1e-9);
    EXPECT_GT(display.box().height + display.box().depth, text.box().height + text.box().depth + 0.39);
    // Two carets, the second moved right by 4.83u, each 0.694 high.
    const auto m = layOut(QString::fromUcs4(&merge, 1), false);
    EXPECT_NEAR(m.box().width, 16 * u, 1e-9);
    const PathItem *p = onlyPath(m);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->commands->size(), 6u);
    EXPECT_NEAR((*p->commands)[3].x - (*p->commands)[0].x, 4.83 * u, 1e-9);
}
