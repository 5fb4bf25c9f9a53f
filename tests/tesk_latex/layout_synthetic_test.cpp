// Symbols the engine draws itself: brace end pieces and hooks as stroked paths, their boxes
// following the drawing's extreme points and half the stroke.
#include "layout_test_util.h"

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
