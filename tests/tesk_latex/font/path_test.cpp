// Path commands, their text forms and the exact bounds of glyph paths.
#include "font_test_util.h"

#include "tesk_latex/font/path.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tesk::latex::test {
namespace {

// Builds paths from literal commands and checks their bounds and their text against values worked
// out by hand. The bounds depend on the parameters where a curve turns, so the two functions that
// find them are also called directly. Comparing addresses shows where one stored object must be
// returned instead of an equal copy.
GlyphPath pathOf(std::vector<PathCommand> commands) { return GlyphPath(std::move(commands)); }

TEST(GlyphPathBounds, EmptyAndCloseOnlyPathsShareTheZeroBounds)
{
    EXPECT_EQ(&GlyphPath().bounds(), &GlyphBounds::zero());
    EXPECT_EQ(&pathOf({ClosePath, ClosePath}).bounds(), &GlyphBounds::zero());
    EXPECT_EQ(GlyphBounds::zero().toString(), QStringLiteral("GlyphBounds(0.0, 0.0, 0.0, 0.0)"));
}

TEST(GlyphPathBounds, Table)
{
    const double nan = std::nan("");
    // The apex of the quadratic is 2 * 0.5 * 0.5 * 100 = 50, and the symmetric cubic rises to 300
    // * 0.5 * 0.5 = 75. For the path that begins with a curve, the turning point at t = 0.5 is
    // (50, 50) and counts in both coordinates. That is why xMin is 50 and not the 100 of the end
    // point.
    const struct {
        const char *what;
        std::vector<PathCommand> commands;
        GlyphBounds want;
    } cases[] = {
        {"a lone move counts", {MoveTo{5, 7}}, {5, 7, 5, 7}},
        {"quadratic apex, not its control point", {MoveTo{0, 0}, QuadTo{50, 100, 100, 0}}, {0, 0, 100, 50}},
        {"evenly spaced cubic: ends only", {MoveTo{0, 0}, CubicTo{10, 5, 20, 10, 30, 15}}, {0, 0, 30, 15}},
        {"cubic extrema on both axes", {MoveTo{0, 0}, CubicTo{0, 100, 100, 100, 100, 0}}, {0, 0, 100, 75}},
        // a = 5e-13 on y: the derivative is taken as linear, with its root at t = 0.5.
        {"near-linear derivative", {MoveTo{0, 0}, CubicTo{1, 1, 2, 1, 3, 5e-13}}, {0, 0, 3, 0.75}},
        {"a curve first is searched from (0, 0), which stays out", {QuadTo{50, 100, 100, 0}}, {50, 0, 100, 50}},
        {"lines and close", {MoveTo{-10, -20}, LineTo{30, 40}, ClosePath, MoveTo{5, 5}}, {-10, -20, 30, 40}},
        {"NaN never moves a bound", {MoveTo{1, 2}, LineTo{nan, 9}, LineTo{3, nan}}, {1, 2, 3, 9}},
    };
    for (const auto &c : cases) {
        const GlyphPath path = pathOf(c.commands);
        const GlyphBounds &b = path.bounds();
        EXPECT_NEAR(b.xMin, c.want.xMin, 1e-9) << c.what;
        EXPECT_NEAR(b.yMin, c.want.yMin, 1e-9) << c.what;
        EXPECT_NEAR(b.xMax, c.want.xMax, 1e-9) << c.what;
        EXPECT_NEAR(b.yMax, c.want.yMax, 1e-9) << c.what;
    }
}

TEST(GlyphPathBounds, ExtremaAtTheEndsAreNotReported)
{
    // Room for the two roots a cubic can have; only as many entries as the returned count are
    // filled.
    double t[2];
    EXPECT_EQ(font_detail::quadExtrema(0, 0, 10, t), 0);  // t = 0
    EXPECT_EQ(font_detail::quadExtrema(0, 10, 10, t), 0); // t = 1
    EXPECT_EQ(font_detail::quadExtrema(0, 5, 10, t), 0);  // d = 0
    // The derivative is proportional to 1 - 2t here, which leaves one root.
    ASSERT_EQ(font_detail::cubicExtrema(0, 100, 100, 0, t), 1);
    EXPECT_DOUBLE_EQ(t[0], 0.5);
    // A double root is reported twice.
    ASSERT_EQ(font_detail::cubicExtrema(0, 1, 0, 1, t), 2);
    EXPECT_DOUBLE_EQ(t[0], t[1]);
}

TEST(GlyphPathBounds, KeptOnThePath)
{
    const GlyphPath p = pathOf({MoveTo{0, 0}, LineTo{10, 10}});
    EXPECT_EQ(&p.bounds(), &p.bounds());
}

TEST(PathCommandText, Forms)
{
    // Whole numbers keep a trailing .0, while other values show just the digits they need.
    EXPECT_EQ(PathCommand(MoveTo{1, 2.5}).toString(), QStringLiteral("M1.0,2.5"));
    EXPECT_EQ(PathCommand(LineTo{-3, 0.1}).toString(), QStringLiteral("L-3.0,0.1"));
    EXPECT_EQ(PathCommand(QuadTo{1, 2, 3, 4}).toString(), QStringLiteral("Q1.0,2.0 3.0,4.0"));
    EXPECT_EQ(PathCommand(CubicTo{1, 2, 3, 4, 5, 6.25}).toString(), QStringLiteral("C1.0,2.0 3.0,4.0 5.0,6.25"));
    EXPECT_EQ(ClosePath.toString(), QStringLiteral("Z"));
    EXPECT_EQ((GlyphBounds{0, -10.5, 500, 700}).toString(), QStringLiteral("GlyphBounds(0.0, -10.5, 500.0, 700.0)"));
}

} // namespace
} // namespace tesk::latex::test
