// The amscd diagram: arrow columns, label widths, row heights of object and arrow rows, and
// the diagram centred on the math axis; objects are rules of known size.
#include "layout_test_util.h"

#include <gtest/gtest.h>

using namespace tesk::latex;
using tesk::latex::test::layOut;

namespace {

constexpr double eps = 1e-9;
const double axis = 0.25; // Latin Modern Math

std::vector<const RectItem *> rects(const test::Laid &l, double height)
{
    std::vector<const RectItem *> out;
    for (const ItemPtr &i : l.layout->items())
        if (const auto *r = itemAs<RectItem>(i); r && std::abs(r->height - height) < 1e-9) out.push_back(r);
    return out;
}

QString cd(const QString &body) { return QStringLiteral("\\begin{CD}") + body + QStringLiteral("\\end{CD}"); }
const QString object = QStringLiteral("\\rule{1em}{0.2em}");

} // namespace

TEST(CdDiagrams, ArrowColumnsTakeTheirLabels)
{
    const struct {
        QString arrow;
        double column;
    } cases[] = {
        {QStringLiteral("@>>>"), 4}, {QStringLiteral("@>\\rule{30pt}{1pt}>>"), 4.7}, // a 3 em label: 3 + 1.7
        {QStringLiteral("@>\\rule{20pt}{1pt}>>"), 4},                                // 2 + 1.7 is less than 4
        {QStringLiteral("@<<\\rule{30pt}{1pt}<"), 4.7},                              // below the arrow as well
    };
    for (const auto &c : cases) {
        const auto l = layOut(cd(object + c.arrow + object), false);
        const auto r = rects(l, 0.2);
        ASSERT_EQ(r.size(), 2u) << c.arrow.toStdString();
        EXPECT_NEAR(r[1]->x - r[0]->x, 1 + c.column, eps) << c.arrow.toStdString();
        EXPECT_NEAR(l.box().width, 2 + c.column, eps) << c.arrow.toStdString();
    }
}

TEST(CdDiagrams, RowsStackAndCentreOnTheAxis)
{
    // One object row of a 0.68 high object: at least 0.84 high and 0.36 deep, H = 1.2.
    const auto one = layOut(cd(QStringLiteral("\\rule{1em}{0.68em}")), false);
    EXPECT_NEAR(one.box().height, 0.6 + axis, eps);
    EXPECT_NEAR(one.box().depth, 0.6 - axis, eps);

    // Object row, arrow row of down, blank and up arrows, object row: 1.2 + 0.3 + 2.3 + 0.3 + 1.2.
    const QString o = object;
    const auto l =
        layOut(cd(o + QStringLiteral("@>>>") + o + QStringLiteral("@>>>") + o + QStringLiteral("\\\\@VVV@.@AAA\\\\") +
                   o + QStringLiteral("@>>>") + o + QStringLiteral("@>>>") + o),
            false);
    EXPECT_NEAR(l.box().height + l.box().depth, 5.3, eps);
    EXPECT_NEAR(l.box().height, 5.3 / 2 + axis, eps);
    const auto objects = rects(l, 0.2);
    ASSERT_EQ(objects.size(), 6u);
    EXPECT_NEAR(objects[3]->y - objects[0]->y, 0.36 + 0.3 + 2.3 + 0.3 + 0.84, eps) << "baseline to baseline";
    // The vertical arrows stand in the object columns: their items lie over columns 0 and 2.
    bool overFirst = false, overLast = false;
    for (const ItemPtr &i : l.layout->items())
        if (const auto *g = itemAs<GlyphItem>(i)) {
            if (g->x >= 0 && g->x < 1) overFirst = true;
            if (g->x >= 10 && g->x < 11) overLast = true;
        }
    EXPECT_TRUE(overFirst && overLast);
}

TEST(CdDiagrams, VerticalArrowsBalanceTheirSideLabels)
{
    // A label on the left only: the arrow keeps the middle, with the label's width and the
    // 0.15 gap as empty space on the right.
    const auto l = layOut(cd(QStringLiteral("@V\\rule{20pt}{1pt}VV")), false);
    const GlyphItem *arrow = nullptr;
    for (const ItemPtr &i : l.layout->items())
        if (const auto *g = itemAs<GlyphItem>(i)) arrow = g;
    ASSERT_NE(arrow, nullptr);
    const double centre = arrow->x + arrow->advance() / 2;
    EXPECT_NEAR(centre, l.box().width / 2, 1e-6);
}

TEST(CdDiagrams, LabelsBeyondTheGridStayInsideTheBox)
{
    // Side labels of vertical arrows in the outer columns, and a label above the first row.
    const auto l = layOut(
        cd(QStringLiteral("A @>\\rule{30pt}{20pt}>> B \\\\ @V\\rule{20pt}{1pt}VV @AA\\rule{20pt}{1pt}A \\\\ C @>>> D")),
        false);
    for (const ItemPtr &i : l.layout->items()) {
        double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
        if (const auto *r = itemAs<RectItem>(i)) {
            x0 = r->x, x1 = r->x + r->width, y0 = r->y, y1 = r->y + r->height;
        } else {
            continue;
        }
        EXPECT_GE(x0, -1e-9);
        EXPECT_LE(x1, l.box().width + 1e-9);
        EXPECT_GE(y0, -l.box().height - 1e-9);
        EXPECT_LE(y1, l.box().depth + 1e-9);
    }
}
