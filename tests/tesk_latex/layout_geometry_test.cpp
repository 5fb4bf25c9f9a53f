// The plane geometry beneath the diagrams: vectors, borders, trims, thinning, crossings, cuts
// and arrow tips, each a pure function of its arguments.
#include "tesk_latex/layout/geometry.h"

#include <gtest/gtest.h>

using namespace tesk::latex;
using namespace tesk::latex::layout_detail;

namespace {

constexpr double eps = 1e-9;
const double t = 0.04; // the rule thickness of Latin Modern Math

} // namespace

TEST(DiagramGeometry, VectorsBordersAndTrims)
{
    EXPECT_EQ(unit({0, 0}), (Pt{1, 0}));
    EXPECT_EQ(leftOf({1, 0}), (Pt{0, -1})) << "left of rightward is up, y down";
    const Rect r{-1, -1, 1, 1};
    EXPECT_EQ(border({0, 0}, {1, 0}, r), (Pt{1, 0}));
    EXPECT_EQ(border({5, 0}, {1, 0}, r), (Pt{5, 0})) << "outside, behind the direction";
    EXPECT_EQ(border({0, 0}, {1e-10, -1e-10}, r), (Pt{0, 0})) << "no direction";

    const Polyline p{{0, 0}, {1, 0}, {2, 0}};
    EXPECT_TRUE(trimPolyline(p, 1, 1).empty()) << "the trims reach the length";
    EXPECT_EQ(trimPolyline(p, 1, 0.5), (Polyline{{1, 0}, {1.5, 0}}))
        << "the vertex at the trim distance is not kept twice";
    EXPECT_EQ(trimPolyline(p, 0.5, 0.5), (Polyline{{0.5, 0}, {1, 0}, {1.5, 0}}));
    EXPECT_EQ(offsetPolyline({{0, 0}, {0, 0}}, 1), (Polyline{{0, -1}, {0, -1}})) << "a zero chord offsets as rightward";
}

TEST(DiagramGeometry, ThinningKeepsBothEnds)
{
    const struct {
        size_t points, kept;
    } cases[] = {{3, 3}, {39, 39}, {81, 41}, {100, 51}, {100000, 41}};
    for (const auto &c : cases) {
        Polyline p;
        for (size_t i = 0; i < c.points; ++i) p.push_back({double(i), 0});
        const Polyline out = thin(p);
        EXPECT_EQ(out.size(), c.kept) << c.points;
        EXPECT_EQ(out.front(), p.front());
        EXPECT_EQ(out.back(), p.back()) << c.points;
    }
}

TEST(DiagramGeometry, CrossingsAndCuts)
{
    // A crossing on a shared vertex counts once for each segment that touches it; parallel and
    // collinear segments give none.
    EXPECT_EQ(crossings({{0, -1}, {0, 0}, {0, 1}}, {{-1, 0}, {1, 0}}).size(), 2u);
    EXPECT_TRUE(crossings({{0, 0}, {2, 0}}, {{1, 0}, {3, 0}}).empty());
    const auto right = crossings({{0, -1}, {0, 1}}, {{-1, 0}, {1, 0}});
    ASSERT_EQ(right.size(), 1u);
    EXPECT_NEAR(right[0].sine, 1, eps);

    const Polyline line{{0, 0}, {10, 0}};
    ASSERT_EQ(cutPolyline(line, {}, {}), std::vector<Polyline>{line});
    // A straight line keeps exact end points and stays two points a piece.
    const auto pieces = cutPolyline(line, {{4, -1, 6, 1}}, {});
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].front(), (Pt{0, 0}));
    EXPECT_EQ(pieces[1].back(), (Pt{10, 0}));
    EXPECT_NEAR(pieces[0].back().x, 4, 0.011);
    EXPECT_NEAR(pieces[1].front().x, 6, 0.011);
    EXPECT_EQ(pieces[1].size(), 2u);
    // Runs of one sample (at 0 and at 0.6, between two removed stretches) are dropped.
    const auto kept = cutPolyline({{0, 0}, {1, 0}}, {}, {{{0.3, 0}, 0.3}, {{0.7, 0}, 0.1 - 1e-9}});
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_NEAR(kept[0].front().x, 0.8, 1e-12);
    EXPECT_EQ(cutPolyline({{0, 0}, {1, 0}}, {}, {{{0.295, 0}, 0.3}, {{0.705, 0}, 0.3}}).size(), 0u);

    // Long segments are sampled more widely: at most the cap a segment, whatever its length.
    EXPECT_EQ(cutSamples({{0, 0}, {1, 0}}), 101);
    EXPECT_EQ(cutSamples({{0, 0}, {1638, 0}, {1638, 1e300}}), 1 + 2 * maxSamplesPerSegment);
    const auto far = cutPolyline({{0, 0}, {1e300, 0}}, {}, {{{0, 0}, 1}});
    ASSERT_EQ(far.size(), 1u);
    EXPECT_EQ(far[0].back(), (Pt{1e300, 0}));
}

TEST(DiagramGeometry, TipsAndTheirCuts)
{
    EXPECT_TRUE(tipPaths(DiagramTip::none, {0, 0}, {1, 0}, false, 1, 1).empty());
    const auto arrow = tipPaths(DiagramTip::arrow, {0, 0}, {1, 0}, false, 1, 1);
    ASSERT_EQ(arrow.size(), 1u);
    EXPECT_EQ(arrow[0].size(), 3u);
    EXPECT_EQ(tipPaths(DiagramTip::twoHeads, {0, 0}, {1, 0}, false, 1, 1).size(), 2u);
    // A harpoon's barb stays above a rightward line at either end.
    const auto head = tipPaths(DiagramTip::harpoon, {0, 0}, {1, 0}, false, 1, 1);
    const auto tail = tipPaths(DiagramTip::harpoon, {0, 0}, {-1, 0}, false, 1, 1, true);
    EXPECT_LT(head[0][0].y, 0);
    EXPECT_LT(tail[0].back().y, 0);
    // A hook built at either end curls to the same side.
    EXPECT_LT(tipPaths(DiagramTip::hook, {0, 0}, {1, 0}, false, 1, 1)[0].back().y, 0);
    EXPECT_LT(tipPaths(DiagramTip::hook, {0, 0}, {-1, 0}, false, 1, 1, true)[0].back().y, 0);

    EXPECT_EQ(tipCut(DiagramTip::arrow, false, 0.25, 0.19, 0.1, t), t);
    EXPECT_NEAR(tipCut(DiagramTip::arrow, true, 0.3, 0.3, 0.1, t), (0.1 + t) / 0.6, eps);
    EXPECT_EQ(tipCut(DiagramTip::hook, true, 0.3, 0.3, 0.1, t), 0);
}
