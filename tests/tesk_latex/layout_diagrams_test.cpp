// Commutative diagrams of the tikz-cd kind: cells are rules of known size, so the grid, the
// arrows' end points, the labels' places and the cuts can be checked in em.
#include "layout_test_util.h"
#include "tesk_latex/font/math_font.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tesk::latex;
using tesk::latex::test::layOut;

namespace {

struct Pt {
    double x = 0, y = 0;
    friend Pt operator+(Pt a, Pt b) { return {a.x + b.x, a.y + b.y}; }
    friend Pt operator-(Pt a, Pt b) { return {a.x - b.x, a.y - b.y}; }
    friend Pt operator*(Pt v, double k) { return {v.x * k, v.y * k}; }
};
using Polyline = std::vector<Pt>;
double len(Pt v) { return std::hypot(v.x, v.y); }

constexpr double eps = 1e-9;
// Latin Modern Math.
const double axis = 0.25, t = 0.04;
double xh() { return MathFont::latinModern().xHeight(); }

QString cd(const QString &body, const QString &options = {})
{
    return QStringLiteral("\\begin{tikzcd}") + options + body + QStringLiteral("\\end{tikzcd}");
}
// A 1 em wide, 0.2 em high cell.
const QString cell = QStringLiteral("\\rule{1em}{0.2em}");

std::vector<const PathItem *> paths(const test::Laid &l)
{
    std::vector<const PathItem *> out;
    for (const ItemPtr &i : l.layout->items())
        if (const auto *p = itemAs<PathItem>(i)) out.push_back(p);
    return out;
}
std::vector<const RectItem *> rects(const test::Laid &l)
{
    std::vector<const RectItem *> out;
    for (const ItemPtr &i : l.layout->items())
        if (const auto *r = itemAs<RectItem>(i)) out.push_back(r);
    return out;
}
// The stroked lines of a layout (paths with no curve commands), each as its points.
std::vector<Polyline> lines(const test::Laid &l)
{
    std::vector<Polyline> out;
    for (const PathItem *p : paths(l)) {
        Polyline line;
        bool straight = true;
        for (const PathCommand &c : *p->commands) {
            if (c.verb == PathVerb::moveTo && !line.empty()) {
                out.push_back(line);
                line.clear();
            }
            if (c.verb == PathVerb::quadTo || c.verb == PathVerb::cubicTo) straight = false;
            line.push_back({c.x, c.y});
        }
        if (straight && !line.empty()) out.push_back(line);
    }
    return out;
}
size_t moves(const PathItem &p)
{
    size_t n = 0;
    for (const PathCommand &c : *p.commands) n += c.verb == PathVerb::moveTo;
    return n;
}

} // namespace

TEST(TikzCdDiagrams, DashPatternsAlwaysEnd)
{
    // The formula in a class group of the given size, so the dash pattern (seven and four rule
    // thicknesses) shrinks with it while lengths in points stay.
    auto scaled = [](const QString &body, double size) {
        const QString tex = cd(body, QStringLiteral("[column sep=20pt, row sep=16383pt]"));
        const auto parsed = std::make_shared<const ParseResult>(parseLatex(tex, ParseOptions::mathView()));
        LayoutOptions o;
        o.classScales.insert(QStringLiteral("z"), size);
        const SourceSpan all(0, int(tex.size()));
        return test::layOutNodes({std::make_shared<const HtmlNode>(all, QStringLiteral("class"), QStringLiteral("z"),
                                     std::make_shared<const RowNode>(all, parsed->root()->nodes))},
            false, o, tex);
    };
    // A pattern that cannot advance (a zero thickness) is drawn solid.
    const auto solid = scaled(QStringLiteral("A\\arrow[r, dashed, dash]&B"), 0);
    ASSERT_EQ(paths(solid).size(), 1u);
    EXPECT_EQ(moves(*paths(solid).front()), 1u);
    EXPECT_GE(paths(solid).front()->commands->size(), 2u);

    // The pattern runs on across the vertices of a bent line: every dash but the last is 0.28
    // long along the curve, and some take in a bend.
    const auto bent = layOut(cd(cell + QStringLiteral("\\arrow[r, dashed, dash, bend left]&") + cell), false);
    ASSERT_EQ(paths(bent).size(), 1u);
    std::vector<double> lengths;
    std::size_t longest = 0, points = 0;
    const PathCommand *previous = nullptr;
    for (const PathCommand &c : *paths(bent).front()->commands) {
        if (c.verb == PathVerb::moveTo) {
            lengths.push_back(0);
            longest = std::max(longest, points);
            points = 1;
        } else if (previous) {
            lengths.back() += std::hypot(c.x - previous->x, c.y - previous->y);
            ++points;
        }
        previous = &c;
    }
    ASSERT_GT(lengths.size(), 3u);
    for (std::size_t i = 0; i + 1 < lengths.size(); ++i) EXPECT_NEAR(lengths[i], 7 * t, 1e-9) << i;
    EXPECT_LE(lengths.back(), 7 * t + 1e-9);
    EXPECT_GT(longest, 2u) << "a dash over a vertex of the line";

    // More dashes than the budget can pay are not drawn, and the layout says so: a line of
    // 1638 em in dashes of a millionth.
    EXPECT_FALSE(scaled(QStringLiteral("A\\arrow[d, dashed]\\\\B"), 1).layout->cut);
    EXPECT_TRUE(scaled(QStringLiteral("A\\arrow[d, dashed]\\\\B"), 1e-6).layout->cut);
}

TEST(TikzCdDiagrams, GridAndBaseline)
{
    EXPECT_TRUE(layOut(cd(QString())).layout->items().empty());
    const double m = 0.85 * xh(), hw = 0.5 + xh();

    // One row: the box's baseline is the row's, the cells xh beyond their width apart plus
    // the column separation.
    const auto one = layOut(cd(cell + QStringLiteral("&") + cell), false);
    EXPECT_NEAR(one.box().height, 0.2 + m, eps);
    EXPECT_NEAR(one.box().depth, m, eps);
    EXPECT_NEAR(one.box().width, 4 * hw + 2.4, eps);
    auto r = rects(one);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_NEAR(r[0]->y + r[0]->height, 0, eps);
    EXPECT_NEAR(r[1]->x - r[0]->x, 2 * hw + 2.4, eps);

    // Two rows: the baseline halfway down the grid, whatever the axis.
    const auto two = layOut(cd(cell + QStringLiteral("\\\\") + cell), false);
    const double grid = (0.2 + m) + m + 1.8 + (0.2 + m) + m;
    EXPECT_NEAR(two.box().height, grid / 2, eps);
    EXPECT_NEAR(two.box().depth, grid / 2, eps);

    // Separations between origins are exact whatever the cells.
    const auto origins =
        layOut(cd(cell + QStringLiteral("&") + cell + QStringLiteral("\\\\") + cell,
                   QStringLiteral("[column sep={5em,between origins}, row sep={3em,between origins}]")),
            false);
    r = rects(origins);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_NEAR(r[1]->x - r[0]->x, 5, eps);
    EXPECT_NEAR(r[2]->y - r[0]->y, 3, eps);
}

TEST(TikzCdDiagrams, StraightArrowsRunBorderToBorder)
{
    const double hw = 0.5 + xh();
    const auto l = layOut(cd(cell + QStringLiteral("\\arrow[r]&") + cell), false);
    const auto ls = lines(l);
    ASSERT_EQ(ls.size(), 1u);
    ASSERT_EQ(ls[0].size(), 2u) << "a straight arrow is exactly two points";
    EXPECT_NEAR(ls[0][0].x, 2 * hw, eps);
    EXPECT_NEAR(ls[0][1].x, 2 * hw + 2.4 - t, eps) << "stops the thickness short of the head";
    EXPECT_NEAR(ls[0][0].y, -axis, eps);
    EXPECT_EQ(paths(l).size(), 2u) << "the line and its head";
    for (const PathItem *p : paths(l)) EXPECT_EQ(p->strokeWidth, t);

    // A double arrow: two lines at ±P that stop (P + t)/0.6 before the head's point.
    const MathFont &f = MathFont::latinModern();
    const double e = f.metrics(f.glyph(U'=')).height, P = std::max(t, 2 * (e - axis - t)) / 2 + t / 2;
    const auto d = lines(layOut(cd(cell + QStringLiteral("\\arrow[r, Rightarrow]&") + cell), false));
    ASSERT_EQ(d.size(), 2u);
    EXPECT_NEAR(d[0][0].y - d[1][0].y, -2 * P, eps);
    EXPECT_NEAR(d[0][1].x, 2 * hw + 2.4 - (P + t) / 0.6, eps);

    // A bent arrow leaves to its left (up, going right) and keeps its ends on the borders.
    const auto bent = lines(layOut(cd(cell + QStringLiteral("\\arrow[r, bend left]&") + cell), false));
    ASSERT_EQ(bent.size(), 1u);
    EXPECT_GT(bent[0].size(), 10u);
    EXPECT_LT(bent[0][bent[0].size() / 2].y, -axis - 0.3);
}

TEST(TikzCdDiagrams, ArrowsThatCannotBeDrawn)
{
    const struct {
        const char *arrow;
        size_t items; // besides the one cell
    } cases[] = {
        {"\\arrow[l, \"x\"]", 0},
        {"\\arrow[u, \"x\"]", 0},
        {"\\arrow[rr, \"x\"]", 0}, // past the grid's columns
        {"\\arrow[to=0-0, \"x\"]", 0},
        {"\\arrow[r, phantom, \"\\rule{1em}{0.3em}\"]", 1}, // only its label
        {"\\arrow[r, draw=none, \"\\rule{1em}{0.3em}\"]", 1},
    };
    for (const auto &c : cases) {
        const auto l = layOut(cd(cell + QString::fromUtf8(c.arrow) + QStringLiteral("&")), false);
        EXPECT_EQ(l.layout->items().size(), 1 + c.items) << c.arrow;
        EXPECT_TRUE(paths(l).empty()) << c.arrow;
    }
}

TEST(TikzCdDiagrams, LabelsKeepHalfAnXHeightFromTheArrow)
{
    const double line = -axis, gap = 0.5 * xh();
    const struct {
        const char *arrow;
        double top, bottom; // of the label; NaN where not checked
    } cases[] = {
        {"\\arrow[r, \"\\rule{1em}{0.3em}\"]", NAN, line - gap},  // auto: above a rightward arrow
        {"\\arrow[r, \"\\rule{1em}{0.3em}\"']", line + gap, NAN}, // swapped: below
        {"\\arrow[l, \"\\rule{1em}{0.3em}\"]", line + gap, NAN},  // leftward: its left is down
        {"\\arrow[r, \"\\rule{1em}{0.3em}\" above]", NAN, line - gap},
        {"\\arrow[r, \"\\rule{1em}{0.3em}\" below]", line + gap, NAN},
    };
    for (const auto &c : cases) {
        const bool leftward = QString::fromUtf8(c.arrow).contains(QLatin1String("[l"));
        const QString body = leftward ? cell + QStringLiteral("&") + cell + QString::fromUtf8(c.arrow)
                                      : cell + QString::fromUtf8(c.arrow) + QStringLiteral("&") + cell;
        const auto l = layOut(cd(body), false);
        const RectItem *label = nullptr;
        for (const RectItem *r : rects(l))
            if (std::abs(r->height - 0.2) > 1e-6) label = r;
        ASSERT_TRUE(label) << c.arrow;
        if (!std::isnan(c.top)) {
            EXPECT_NEAR(label->y, c.top, eps) << c.arrow;
        }
        if (!std::isnan(c.bottom)) {
            EXPECT_NEAR(label->y + label->height, c.bottom, eps) << c.arrow;
        }
    }
}

TEST(TikzCdDiagrams, DescriptionsAndCrossingsInterruptLines)
{
    // A description label opens its own arrow around its box grown by half an x-height.
    const auto d = layOut(cd(cell + QStringLiteral("\\arrow[r, \"\\rule{0.5em}{0.5em}\" description]&") + cell), false);
    const auto ls = lines(d);
    ASSERT_EQ(ls.size(), 2u);
    const RectItem *label = nullptr;
    for (const RectItem *r : rects(d))
        if (std::abs(r->height - 0.2) > 1e-6) label = r;
    ASSERT_TRUE(label);
    EXPECT_NEAR(ls[0].back().x, label->x - 0.5 * xh(), 0.011);
    EXPECT_NEAR(ls[1].front().x, label->x + label->width + 0.5 * xh(), 0.011);

    // Two arrows crossing in a square: the second, crossing over, cuts the first and stays
    // whole; without crossing over neither is cut, and crossing over on the first cuts nothing.
    const struct {
        const char *first, *second;
        size_t lines;
    } cases[] = {
        {"\\arrow[dr, dash]", "\\arrow[ur, dash, crossing over]", 3},
        {"\\arrow[dr, dash]", "\\arrow[ur, dash]", 2},
        {"\\arrow[dr, dash, crossing over]", "\\arrow[ur, dash]", 2},
        {"\\arrow[dr, dash, bend left=10]", "\\arrow[ur, dash, bend left=10, crossing over]", 3},
    };
    for (const auto &c : cases) {
        const auto l =
            layOut(cd(cell + QString::fromUtf8(c.first) + QStringLiteral("&") + cell + QStringLiteral("\\\\") + cell +
                       QString::fromUtf8(c.second) + QStringLiteral("&") + cell),
                false);
        EXPECT_EQ(lines(l).size(), c.lines) << c.first << " " << c.second;
    }
    const auto l = layOut(cd(cell + QStringLiteral("\\arrow[dr, dash]&") + cell + QStringLiteral("\\\\") + cell +
                              QStringLiteral("\\arrow[ur, dash, crossing over]&") + cell),
        false);
    const auto cut = lines(l);
    ASSERT_EQ(cut.size(), 3u);
    // The gap is centred on the crossing (the grid's centre) with radius 0.75·xh + t at a
    // right angle or wider.
    const Pt centre = (cut[0].front() + cut[1].back()) * 0.5;
    EXPECT_GE(len(cut[0].back() - centre), 0.75 * xh() + t - 0.011);
    EXPECT_EQ(cut[2].size(), 2u);
}

TEST(TikzCdDiagrams, DashesColoursAndTips)
{
    const auto dashedLayout = layOut(cd(cell + QStringLiteral("\\arrow[r, dashed]&") + cell), false);
    const auto dashed = paths(dashedLayout);
    ASSERT_EQ(dashed.size(), 2u);
    EXPECT_EQ(moves(*dashed[0]), 6u) << "2.36 em of 0.28 dashes and 0.16 gaps, the last dash short";
    const auto dottedLayout = layOut(cd(cell + QStringLiteral("\\arrow[r, dotted]&") + cell), false);
    EXPECT_EQ(moves(*paths(dottedLayout)[0]), 10u) << "0.04 dots every 0.24";

    const auto coloured = layOut(cd(cell + QStringLiteral("\\arrow[r, red, \"\\rule{1em}{0.3em}\"]&") + cell), false);
    for (const PathItem *p : paths(coloured)) {
        ASSERT_TRUE(p->color);
        EXPECT_EQ(p->color->toString(), QStringLiteral("#ff0000"));
    }
    bool labelRed = false;
    for (const RectItem *r : rects(coloured))
        labelRed = labelRed || (r->color && r->color->toString() == QStringLiteral("#ff0000"));
    EXPECT_TRUE(labelRed) << "the arrow's colour reaches its labels";

    const struct {
        const char *style;
        size_t tips;
    } tips[] = {{"", 1}, {"dash", 0}, {"<->", 2}, {"->>", 2}, {"hookrightarrow", 2}, {"|->", 2}, {">->", 2}};
    for (const auto &c : tips) {
        const auto l = layOut(
            cd(cell + QStringLiteral("\\arrow[r, ") + QString::fromUtf8(c.style) + QStringLiteral("]&") + cell), false);
        EXPECT_EQ(paths(l).size(), 1 + c.tips) << c.style;
    }
}
