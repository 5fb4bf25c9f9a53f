// Accents, wide accents and over-arrows, braces with labels, bars and extensible arrows.
#include "layout_test_util.h"

#include "tesk_latex/font/math_font.h"

#include <gtest/gtest.h>

using namespace tesk::latex;
using tesk::latex::test::layOut;

namespace {

constexpr double eps = 1e-9;
const MathFont &lm() { return MathFont::latinModern(); }

std::vector<const GlyphItem *> glyphs(const Box &b)
{
    std::vector<const GlyphItem *> out;
    for (const ItemPtr &i : *b.items)
        if (const auto *g = itemAs<GlyphItem>(i)) out.push_back(g);
    return out;
}

template <class T> int count(const Box &b)
{
    int n = 0;
    for (const ItemPtr &i : *b.items) n += itemAs<T>(i) != nullptr;
    return n;
}

} // namespace

TEST(Accents, AttachmentsRaiseAndSkew)
{
    const auto hx = layOut(QStringLiteral("\\hat{x}"));
    auto g = glyphs(hx.box());
    ASSERT_EQ(g.size(), 2u);
    const double bodyAttach = lm().metrics(g[0]->glyph).topAccentAttachment;
    EXPECT_NEAR(g[1]->x + lm().metrics(g[1]->glyph).topAccentAttachment, bodyAttach, eps)
        << "at the letter's attachment";
    EXPECT_NEAR(g[1]->y, 0, eps) << "x is below accentBaseHeight";

    const auto hxy = layOut(QStringLiteral("\\hat{xy}"));
    g = glyphs(hxy.box());
    ASSERT_EQ(g.size(), 3u);
    EXPECT_NEAR(g[2]->x + lm().metrics(g[2]->glyph).topAccentAttachment, hxy.box().width / 2, eps)
        << "centred over a compound body";

    const auto ha = layOut(QStringLiteral("\\hat{A}"));
    g = glyphs(ha.box());
    const double raise = lm().metrics(g[0]->glyph).height - lm().constant(QStringLiteral("accentBaseHeight"));
    EXPECT_NEAR(g[1]->y, -raise, eps);

    const auto skewed = layOut(QStringLiteral("\\skew{6}{\\hat}{A}"));
    const auto sg = glyphs(skewed.box());
    ASSERT_EQ(sg.size(), 2u);
    EXPECT_NEAR(sg[1]->x - g[1]->x, 6.0 / 18, eps);

    // Wide accents reach the body's width; over-arrows are stretched to it.
    const auto wide = layOut(QStringLiteral("\\widehat{xxxxxxxxxxxx}"));
    EXPECT_GE(wide.box().height, layOut(QStringLiteral("xxxxxxxxxxxx")).box().height);
    const auto arrow = layOut(QStringLiteral("\\overrightarrow{xxxxxx}"));
    const Box xs = layOut(QStringLiteral("xxxxxx")).box();
    EXPECT_GE(arrow.box().width, xs.width - eps);
    // amsmath's arrow row: the arrow's baseline on the formula's top, the row as high as TeX
    // boxes an arrow (0.116875 em above the axis); the barbs stand above the box.
    const double axis = lm().constant(QStringLiteral("axisHeight"));
    EXPECT_NEAR(arrow.box().height, xs.height + axis + 0.116875, eps);
    double inkTop = 0;
    for (const ItemPtr &i : *arrow.box().items)
        if (const auto *g = itemAs<GlyphItem>(i); g && g->info.span.start == 0)
            inkTop = std::max(inkTop, -(g->y - lm().metrics(g->glyph).height * g->size));
    EXPECT_NEAR(inkTop, xs.height + lm().metrics(lm().glyph(0x2192)).height, eps);
    const auto tri = layOut(QStringLiteral("\\widetriangle{x}"));
    EXPECT_EQ(count<LineItem>(tri.box()), 3);
    EXPECT_GE(tri.box().width, 0.5 - eps);
    const auto seg = layOut(QStringLiteral("\\underlinesegment{xx}"));
    EXPECT_EQ(count<RectItem>(seg.box()), 3);
    EXPECT_GT(seg.box().depth, layOut(QStringLiteral("xx")).box().depth);
}

TEST(Bars, OverlineCrampsUnderlineClearsDescenders)
{
    const auto over = layOut(QStringLiteral("\\overline{x^2}"));
    const auto plain = layOut(QStringLiteral("x^2"));
    EXPECT_LT(-glyphs(over.box()).at(1)->y, -glyphs(plain.box()).at(1)->y) << "a cramped superscript sits lower";
    const auto under = layOut(QStringLiteral("\\underline{y}"));
    const auto y = layOut(QStringLiteral("y"));
    ASSERT_EQ(count<RectItem>(under.box()), 1);
    for (const ItemPtr &i : *under.box().items)
        if (const auto *r = itemAs<RectItem>(i)) {
            EXPECT_GT(r->y, y.box().depth);
        }
    EXPECT_NEAR(under.box().height, y.box().height, eps);
}

TEST(Braces, FittedShapesAndLabels)
{
    const auto ob = layOut(QStringLiteral("\\overbrace{x}"));
    const auto x = layOut(QStringLiteral("x"));
    EXPECT_GT(ob.box().height, x.box().height);
    const auto bodyGlyph = glyphs(ob.box()).at(0);
    EXPECT_NEAR(bodyGlyph->x, (ob.box().width - x.box().width) / 2, 1e-6) << "the body is centred under a wider brace";

    const auto sub = layOut(QStringLiteral("\\underbrace{abc}_{n}"));
    const auto plain = layOut(QStringLiteral("\\underbrace{abc}"));
    EXPECT_GT(sub.box().depth, plain.box().depth + 0.2);
    const auto sup = layOut(QStringLiteral("\\underbrace{abc}^{n}"));
    EXPECT_GT(sup.box().height, plain.box().height) << "a superscript of an underbrace stands over it as a limit";
    EXPECT_NEAR(sup.box().depth, plain.box().depth, 1e-6);

    // TeX's 3 pt run from the formula to the brace's bar and from the bar to the box's edge:
    // the bar (the thickness of the brace's extender) stands in the middle of the ink, whose
    // tips hang past it on both sides. For a glyph of the font and for an assembly of its
    // pieces, over and under; a bracket has no tips and keeps 3 pt from its ink.
    const auto stretch = lm().horizontalStretch(lm().glyph(0x23DE));
    ASSERT_TRUE(stretch);
    double bar = 0;
    for (const StretchPart &p : stretch->parts)
        if (p.extender) bar = lm().metrics(p.glyph).height + lm().metrics(p.glyph).depth;
    ASSERT_GT(bar, 0.05);
    struct Case {
        const char *over, *under, *body;
        double bar; // 0: the ink is the box
    } cases[] = {
        {"\\overbrace", "\\underbrace", "x", bar},
        {"\\overbrace", "\\underbrace", "1+2+\\cdots+n", bar},
        {"\\overbracket", "\\underbracket", "1+2+\\cdots+n", 0},
    };
    for (const Case &c : cases) {
        const QString body = QString::fromLatin1(c.body);
        const Box content = layOut(body).box();
        const auto over = layOut(QString::fromLatin1(c.over) + QLatin1Char('{') + body + QLatin1Char('}'));
        const auto under = layOut(QString::fromLatin1(c.under) + QLatin1Char('{') + body + QLatin1Char('}'));
        // The ink's extent of the brace's items, y down.
        auto ink = [&](const Box &b) {
            double top = 1e9, bottom = -1e9;
            for (const ItemPtr &item : *b.items)
                if (const auto *g = itemAs<GlyphItem>(item)) {
                    if (g->info.span.start > 0) continue; // the body's own glyphs
                    const GlyphMetrics &m = lm().metrics(g->glyph);
                    top = std::min(top, g->y - m.height * g->size);
                    bottom = std::max(bottom, g->y + m.depth * g->size);
                } else if (const auto *r = itemAs<RectItem>(item); r && r->info.span.start == 0) {
                    top = std::min(top, r->y);
                    bottom = std::max(bottom, r->y + r->height);
                }
            return std::pair{top, bottom};
        };
        const auto [overTop, overBottom] = ink(over.box());
        const auto [underTop, underBottom] = ink(under.box());
        const double half = c.bar > 0 ? c.bar / 2 : (overBottom - overTop) / 2;
        const double overBar = (overTop + overBottom) / 2 + half, underBar = (underTop + underBottom) / 2 - half;
        EXPECT_NEAR(overBar, -(content.height + 0.3), 1e-6) << c.over << " " << c.body;
        EXPECT_NEAR(over.box().height, content.height + 0.3 + 2 * half + 0.3, 1e-6) << c.over << " " << c.body;
        EXPECT_NEAR(underBar, content.depth + 0.3, 1e-6) << c.under << " " << c.body;
        EXPECT_NEAR(under.box().depth, content.depth + 0.3 + 2 * half + 0.3, 1e-6) << c.under << " " << c.body;
        if (c.bar > 0) {
            EXPECT_GT(overBottom, overBar + 0.05) << "the tips hang towards the formula";
            EXPECT_GT(overTop, -over.box().height) << "and stay inside the box";
        }
    }
}

TEST(ExtensibleArrows, LengthFollowsTheLabels)
{
    const auto empty = layOut(QStringLiteral("\\xrightarrow{}"));
    EXPECT_GE(empty.box().width, 0.98 * 1.5);
    EXPECT_LT(empty.box().width, 1.5 + 0.3);
    const auto labelled = layOut(QStringLiteral("\\xrightarrow{\\rule{20pt}{1pt}}"));
    EXPECT_GE(labelled.box().width, 0.98 * 2.7);
    EXPECT_LT(labelled.box().width, 2.7 + 0.3);
    const auto equal = layOut(QStringLiteral("\\xlongequal{\\rule{40pt}{1pt}}"));
    EXPECT_GE(equal.box().width, 0.98 * 4.7);
    const auto below = layOut(QStringLiteral("\\xleftarrow[below]{}"));
    EXPECT_GT(below.box().depth, 0.3);
}

TEST(ExtensibleArrows, DrawnShapesWhereTheFontFallsShort)
{
    const double t = lm().constant(QStringLiteral("fractionRuleThickness"));
    const double axis = lm().constant(QStringLiteral("axisHeight"));
    auto parsed = [](const char *tex) {
        return parseLatex(QString::fromLatin1(tex), ParseOptions::mathView()).root()->nodes.front();
    };
    // An over-arrow of a character the font lacks is a shaft alone, as wide as the body: one
    // rule of the thickness, running a thickness on.
    const auto shaft = test::layOutNodes({std::make_shared<const AccentNode>(
        SourceSpan(0, 1), parsed("\\rule{2em}{0pt}"), QStringLiteral("\U0001F600"), true)});
    EXPECT_NEAR(shaft.box().width, 2, eps);
    ASSERT_EQ(count<RectItem>(shaft.box()), 2);
    const auto *rule = itemAs<RectItem>(shaft.box().items->back());
    ASSERT_NE(rule, nullptr);
    EXPECT_NEAR(rule->width, 2 + t, eps);
    EXPECT_NEAR(rule->height, t, eps);

    const int eq = lm().glyph('=');
    if (!lm().horizontalStretch(eq)) {
        // Two rules 0.2 em apart, centred on the axis.
        const Box equals = layOut(QStringLiteral("\\xlongequal{}")).box();
        ASSERT_EQ(equals.items->size(), 2u);
        EXPECT_NEAR(itemAs<RectItem>(equals.items->at(0))->y, -(0.1 + t) - axis, eps);
        EXPECT_NEAR(itemAs<RectItem>(equals.items->at(1))->y, 0.1 - axis, eps);
        EXPECT_NEAR(equals.depth, 0.1 + t - axis, eps);
    }
    // Labels are centred on the wider width, the upper one at least half the top shift up: a
    // diagram's arrow of 2.5 em under a label of 3.5 (5 em in script style).
    const auto labelled = test::layOutNodes(
        {std::make_shared<const CdArrowNode>(SourceSpan(0, 1), QStringLiteral("right"), parsed("\\rule{5em}{0pt}"))});
    EXPECT_NEAR(labelled.box().width, 3.5, eps);
    const RectItem *label = nullptr;
    for (const ItemPtr &i : labelled.layout->items())
        if (const auto *r = itemAs<RectItem>(i); r && std::abs(r->width - 3.5) < eps) label = r;
    ASSERT_NE(label, nullptr);
    EXPECT_NEAR(label->x, 0, eps);
    EXPECT_LE(label->y + label->height, -0.5 * lm().constant(QStringLiteral("stretchStackTopShiftUp")) + eps);
}
