// Fill commands: dot leaders, rules, braces, arrows and spaces realised at the width their
// column leaves over, or at 2 em standing alone.
#include "layout_test_util.h"
#include "tesk_latex/font/math_font.h"
#include "tesk_latex/layout/budget.h"

#include <gtest/gtest.h>

using namespace tesk::latex;
using tesk::latex::test::layOut;

namespace {

constexpr double eps = 1e-6;

std::vector<const GlyphItem *> dots(const test::Laid &l)
{
    std::vector<const GlyphItem *> out;
    for (const ItemPtr &i : l.layout->items())
        if (const auto *g = itemAs<GlyphItem>(i); g && g->font && g->glyph == g->font->glyph(U'.')) out.push_back(g);
    return out;
}

std::vector<const RectItem *> rects(const test::Laid &l)
{
    std::vector<const RectItem *> out;
    for (const ItemPtr &i : l.layout->items())
        if (const auto *r = itemAs<RectItem>(i)) out.push_back(r);
    return out;
}

// A one-column array whose first row holds the cell and whose second row is a rule of w em
// (0.1 em high), so the column is w em wide. Text style: 1 em is 1.
QString column(const QString &cell, double w)
{
    return QStringLiteral("\\begin{array}{l}%1\\\\\\rule{%2em}{0.1em}\\end{array}").arg(cell).arg(w);
}

} // namespace

TEST(Fills, DotLeadersFillTheirWidthCentred)
{
    const struct {
        double width;
        size_t count;
        double margin;
    } cases[] = {
        {2, 4, 0.12},     // standing alone and in a 2 em column alike
        {0.43, 0, 0.215}, // narrower than one dot
        {1000, 2272, (1000 - 2272 * 0.44) / 2},
    };
    for (const auto &c : cases) {
        const auto l = layOut(column(QStringLiteral("\\dotfill"), c.width), false);
        const auto d = dots(l);
        ASSERT_EQ(d.size(), c.count) << c.width;
        if (d.empty()) continue;
        const double advance = d[0]->advance();
        // Column pad 0.5, then the margin, then the gap 0.081 before the first dot.
        EXPECT_NEAR(d[0]->x, 0.5 + c.margin + 0.081, eps) << c.width;
        EXPECT_NEAR(d[1]->x - d[0]->x, 2 * 0.081 + advance, eps) << c.width;
    }
    const auto alone = layOut(QStringLiteral("\\dotfill"), false);
    const auto d = dots(alone);
    ASSERT_EQ(d.size(), 4u);
    EXPECT_NEAR(d[0]->x, 0.12 + 0.081, eps);
}

TEST(Fills, HdotsforSpacesItsDotsByItsFactor)
{
    const auto l = layOut(
        QStringLiteral("\\begin{matrix}\\hdotsfor[2]{2}\\\\\\rule{3em}{0.1em}&\\rule{3em}{0.1em}\\end{matrix}"), false);
    const auto d = dots(l);
    ASSERT_GE(d.size(), 2u);
    EXPECT_NEAR(d[1]->x - d[0]->x, 2.0 / 6 + d[0]->advance(), eps) << "a gap of f × 1.5 mu on each side";
}

TEST(Fills, GluesShareTheSpareWidthEqually)
{
    const QString a = QStringLiteral("\\rule{1em}{0.2em}");
    // Two 1 em rules in a 5 em column: 3 em spare.
    for (const auto &[cell, gaps] : std::vector<std::pair<QString, std::vector<double>>>{
             {a + QStringLiteral("\\hfill ") + a, {3}},
             {a + QStringLiteral("\\hfill ") + a + QStringLiteral("\\hfill ") + a, {1}}, // 3 rules in 5 em: 2 spare
             {a + QStringLiteral("\\hfil ") + a + QStringLiteral("\\hfill ") + a, {1}},
             {QStringLiteral("\\textcolor{red}{") + a + QStringLiteral("\\hfill}") + a, {3}},
             {QStringLiteral("\\text{") + a + QStringLiteral("\\hfill}") + a, {3}},
         }) {
        const auto l = layOut(column(cell, 5), false);
        std::vector<double> xs;
        for (const RectItem *r : rects(l))
            if (std::abs(r->height - 0.2) < eps) xs.push_back(r->x);
        std::sort(xs.begin(), xs.end());
        ASSERT_GE(xs.size(), 2u) << cell.toStdString();
        for (size_t i = 1; i < xs.size(); ++i)
            EXPECT_NEAR(xs[i] - xs[i - 1], 1 + gaps.front(), eps) << cell.toStdString();
    }
    // A fill inside a fraction is neither counted nor realised: the cell keeps its width.
    const auto inFraction = layOut(column(QStringLiteral("\\frac{") + a + QStringLiteral("\\hfill}{x}"), 5), false);
    EXPECT_NEAR(inFraction.box().width, 6, eps);
}

TEST(Fills, RulesBracesAndArrows)
{
    // \hrulefill standing alone: 2 em on the baseline, 0.04 em high; at width 0 still 0.04 high.
    const auto alone = layOut(QStringLiteral("\\hrulefill"), false);
    ASSERT_EQ(rects(alone).size(), 1u);
    EXPECT_NEAR(rects(alone)[0]->width, 2, eps);
    EXPECT_NEAR(rects(alone)[0]->height, 0.04, eps);
    EXPECT_NEAR(rects(alone)[0]->y, -0.04, eps);
    const auto zero = layOut(QStringLiteral("\\begin{array}{l}\\hrulefill\\end{array}"), false);
    ASSERT_EQ(rects(zero).size(), 1u);
    EXPECT_NEAR(rects(zero)[0]->width, 0, eps);
    EXPECT_NEAR(rects(zero)[0]->height, 0.04, eps);

    // Braces: below 1.8 em one stretched brace, from 1.8 em four pieces and two rules.
    auto braceRules = [](const test::Laid &l) {
        std::vector<const RectItem *> out;
        for (const RectItem *r : rects(l))
            if (std::abs(r->height - 0.08) < eps) out.push_back(r);
        return out;
    };
    EXPECT_TRUE(braceRules(layOut(column(QStringLiteral("\\downbracefill"), 1.7), false)).empty());
    // The rectangles point into their layouts: each layout is kept while they are read.
    const auto atPieces = layOut(column(QStringLiteral("\\downbracefill"), 1.8), false);
    const auto pieces = braceRules(atPieces);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_NEAR(pieces[0]->width, 0, eps);
    const auto atWide = layOut(column(QStringLiteral("\\upbracefill"), 3.8), false);
    const auto wide = braceRules(atWide);
    ASSERT_EQ(wide.size(), 2u);
    EXPECT_NEAR(wide[0]->width, 1, eps) << "(3.8 − 1.8) ÷ 2";
    const auto aloneBrace = layOut(QStringLiteral("\\upbracefill"), false);
    const auto alonePieces = braceRules(aloneBrace);
    ASSERT_EQ(alonePieces.size(), 2u) << "2 em standing alone";
    EXPECT_NEAR(alonePieces[0]->width, 0.1, eps);
    EXPECT_NEAR(alonePieces[0]->y, -0.04, eps) << "centred on the baseline";

    // An arrow fill vanishes at 0 em and keeps the arrow's own least length beyond.
    const auto none = layOut(QStringLiteral("\\begin{array}{l}\\rightarrowfill\\end{array}"), false);
    EXPECT_TRUE(none.layout->items().empty());
    const auto arrow = layOut(column(QStringLiteral("\\rightarrowfill"), 1), false);
    EXPECT_GT(arrow.layout->items().size(), 1u);
}

TEST(Fills, LeadersInThousandsOfCellsArePaidFromTheItemBudget)
{
    // 3,000 cells of 2,272 dots each would be 6.8 million dots: the budget stops them.
    QString tex = QStringLiteral("\\begin{array}{l}");
    for (int i = 0; i < 3000; ++i) tex += QStringLiteral("\\dotfill\\\\");
    tex += QStringLiteral("\\rule{1000em}{0.1em}\\end{array}");
    const auto l = layOut(tex, false);
    EXPECT_TRUE(l.layout->cut);
    EXPECT_LE(dots(l).size(), size_t(LayoutBudget::defaultLimit));
}
