// Reflection, laps, phantoms, smashes, rules, image placeholders, references and the text
// shown for source that failed to parse.
#include "layout_test_util.h"

#include "tesk_latex/font/math_font.h"

#include <gtest/gtest.h>

#include <set>

using namespace tesk::latex;
using tesk::latex::test::layOut;

namespace {

constexpr double eps = 1e-9;

// A hand-made node laid out alone in script style.
Box inScript(const NodePtr &n)
{
    const SourceSpan sp(0, 1);
    // The box is returned by value because the Laid it comes from is a temporary that ends with
    // this statement. Script style scales sizes that follow the font by 0.7, while pt lengths stay
    // as they are: a default image is 0.7 high, one of 20pt is 2.
    return test::layOutNodes(
        {std::make_shared<const StyleNode>(sp, MathStyle::script, std::make_shared<const RowNode>(sp, NodeList{n}))},
        false)
        .box();
}

} // namespace

TEST(SmallBoxes, ReflectionMirrorsWithinTheWidthAndTwiceRestores)
{
    // A glyph, a rule, a strike's line, a text run and a scaled glyph's path, reflected in the
    // width of their box: every item lands at the mirror image of its place.
    const QString content = QStringLiteral("x\\rule{1em}{0.1em}\\cancel{y}\\text{ab}\\widehat{xxxxxxxxxxxx}");
    // The braces make the plain content one group, like the argument of \mathreflectbox, so both
    // are spaced alike.
    const auto plain = layOut(QStringLiteral("{%1}").arg(content));
    const auto reflected = layOut(QStringLiteral("\\mathreflectbox{%1}").arg(content));
    const auto twice = layOut(QStringLiteral("\\mathreflectbox{\\mathreflectbox{%1}}").arg(content));
    const double W = plain.box().width;
    EXPECT_NEAR(reflected.box().width, W, eps);
    const ItemList &a = plain.layout->items(), &r = reflected.layout->items(), &back = twice.layout->items();
    // Items are compared by index, so the counts must agree first, and reflection must keep both
    // the order and the kind of the items.
    ASSERT_EQ(r.size(), a.size());
    ASSERT_EQ(back.size(), a.size());
    std::set<ItemKind> kinds;
    for (std::size_t i = 0; i < a.size(); ++i) {
        kinds.insert(a[i]->kind);
        if (const auto *g = itemAs<GlyphItem>(a[i])) {
            // An item from x to x + w lands with its left edge at W - x - w: with W = 10, a glyph
            // at 2 that advances 3 moves to 5.
            EXPECT_NEAR(itemAs<GlyphItem>(r[i])->x, W - g->x - g->advance(), eps) << i;
            EXPECT_EQ(itemAs<GlyphItem>(r[i])->flip, !g->flip) << i;
            EXPECT_NEAR(itemAs<GlyphItem>(back[i])->x, g->x, eps) << i;
            EXPECT_EQ(itemAs<GlyphItem>(back[i])->flip, g->flip) << i;
        } else if (const auto *q = itemAs<RectItem>(a[i])) {
            EXPECT_NEAR(itemAs<RectItem>(r[i])->x, W - q->x - q->width, eps) << i;
        } else if (const auto *l = itemAs<LineItem>(a[i])) {
            // A line's ends are points without a width, so each maps to W minus itself and x1
            // stays the first end.
            EXPECT_NEAR(itemAs<LineItem>(r[i])->x1, W - l->x1, eps) << i;
            EXPECT_NEAR(itemAs<LineItem>(r[i])->x2, W - l->x2, eps) << i;
        } else if (const auto *t = itemAs<TextItem>(a[i])) {
            EXPECT_NEAR(itemAs<TextItem>(r[i])->x, W - t->x - t->width, eps) << i;
            EXPECT_TRUE(itemAs<TextItem>(r[i])->mirrored) << i;
            EXPECT_NEAR(itemAs<TextItem>(back[i])->x, t->x, eps) << i;
            EXPECT_FALSE(itemAs<TextItem>(back[i])->mirrored) << i;
        } else if (const auto *p = itemAs<PathItem>(a[i])) {
            const auto *m = itemAs<PathItem>(r[i]);
            ASSERT_EQ(m->commands->size(), p->commands->size()) << i;
            // closePath carries no point of its own, so there is nothing to mirror in it.
            for (std::size_t k = 0; k < p->commands->size(); ++k)
                if ((*p->commands)[k].verb != PathVerb::closePath) {
                    EXPECT_NEAR((*m->commands)[k].x, W - (*p->commands)[k].x, eps) << i << " " << k;
                }
            ASSERT_TRUE(p->source && m->source) << i;
            // The source transform maps x to a x + e. Mirroring gives W - (a x + e) = -a x + (W -
            // e), hence the changed sign and the new offset.
            EXPECT_NEAR(m->source->transform.a, -p->source->transform.a, eps) << i;
            EXPECT_NEAR(m->source->transform.e, W - p->source->transform.e, eps) << i;
        }
    }
    // If the content stopped yielding one of the five kinds, its branch above would be skipped
    // without notice; this comparison then fails.
    EXPECT_EQ(
        kinds, std::set<ItemKind>({ItemKind::glyph, ItemKind::rect, ItemKind::line, ItemKind::text, ItemKind::path}));

    const auto full = layOut(QStringLiteral("\\mathreflectbox{x}"));
    ASSERT_EQ(full.layout->items().size(), 1u);
    const auto *flipped = itemAs<GlyphItem>(full.layout->items().front());
    ASSERT_NE(flipped, nullptr);
    EXPECT_NEAR(flipped->x, 0, eps) << "a glyph that fills its box only flips";
    EXPECT_TRUE(flipped->flip);
}

TEST(SmallBoxes, LapsPhantomsSmashesAndRules)
{
    const auto x = layOut(QStringLiteral("x"));
    const double w = x.box().width;
    struct Case {
        const char *tex;
        double itemX;
    };
    // The box has no width, so the offset says which side the x hangs over: it ends at the point
    // for -w, is centred on it for -w / 2 and starts there for 0.
    for (const Case &c : {Case{"\\mathllap{x}", -w}, Case{"\\mathclap{x}", -w / 2}, Case{"\\mathrlap{x}", 0}}) {
        const auto l = layOut(QString::fromLatin1(c.tex));
        EXPECT_NEAR(l.box().width, 0, eps) << c.tex;
        ASSERT_EQ(l.layout->items().size(), 1u) << c.tex;
        const auto *g = itemAs<GlyphItem>(l.layout->items().front());
        ASSERT_NE(g, nullptr) << c.tex;
        EXPECT_NEAR(g->x, c.itemX, eps) << c.tex;
    }
    const auto h = layOut(QStringLiteral("\\hphantom{x}"));
    EXPECT_NEAR(h.box().width, w, eps);
    EXPECT_EQ(h.box().height + h.box().depth, 0);
    EXPECT_TRUE(h.layout->items().empty());
    const auto v = layOut(QStringLiteral("\\vphantom{x}"));
    EXPECT_EQ(v.box().width, 0);
    EXPECT_NEAR(v.box().height, x.box().height, eps);
    // y is used because it has a depth for [b] to remove; its height and its item stay.
    const auto y = layOut(QStringLiteral("y"));
    const auto smash = layOut(QStringLiteral("\\smash[b]{y}"));
    EXPECT_NEAR(smash.box().height, y.box().height, eps);
    EXPECT_EQ(smash.box().depth, 0);
    EXPECT_EQ(smash.layout->items().size(), 1u);

    EXPECT_EQ(layOut(QStringLiteral("\\rule{1em}{-2pt}")).box().height, 0);
    // A rule 2pt high lowered by 1pt has 1pt on each side of the baseline, 0.1 em at 10 pt to the
    // em.
    const auto shifted = layOut(QStringLiteral("\\rule[-1pt]{1em}{2pt}"));
    EXPECT_NEAR(shifted.box().depth, 0.1, eps);
    EXPECT_NEAR(shifted.box().height, 0.1, eps);
    EXPECT_NEAR(layOut(QStringLiteral("\\rule{-1em}{1em}")).box().width, -1, eps) << "a negative width stays";
}

TEST(SmallBoxes, ImagesReferencesAndErrors)
{
    // In script style: 0.7 em wide and high unless told; a total height beyond the height is
    // depth.
    const SourceSpan sp(0, 1);
    const Box square = inScript(std::make_shared<const GraphicsNode>(sp, QStringLiteral("a.png")));
    EXPECT_NEAR(square.width, 0.7, eps);
    EXPECT_NEAR(square.height, 0.7, eps);
    const Box total = inScript(std::make_shared<const GraphicsNode>(
        sp, QStringLiteral("a.png"), std::nullopt, std::nullopt, Dimension(20, LengthUnit::pt)));
    EXPECT_NEAR(total.height, 2, eps);
    EXPECT_EQ(total.depth, 0);
    // Of the total 15pt, 10pt are height and the remaining 5pt depth; the image item itself covers
    // all 1.5 em.
    const Box both = inScript(std::make_shared<const GraphicsNode>(
        sp, QStringLiteral("a.png"), std::nullopt, Dimension(10, LengthUnit::pt), Dimension(15, LengthUnit::pt)));
    EXPECT_NEAR(both.height, 1, eps);
    EXPECT_NEAR(both.depth, 0.5, eps);
    EXPECT_NEAR(itemAs<ImageItem>(both.items->front())->height, 1.5, eps);

    // The texts are joined because a reference may be laid out as several items.
    auto textOf = [](const test::Laid &l) {
        QString s;
        for (const ItemPtr &i : l.layout->items())
            if (const auto *t = itemAs<TextItem>(i)) s += t->text;
        return s;
    };
    EXPECT_EQ(textOf(layOut(QStringLiteral("\\ref{a}"))), QStringLiteral("??"));
    EXPECT_EQ(textOf(layOut(QStringLiteral("\\eqref{a}"))), QStringLiteral("(?\?)"));

    const Box err = inScript(std::make_shared<const ErrorNode>(sp, QStringLiteral("x"), QString()));
    EXPECT_EQ(itemAs<TextItem>(err.items->front())->text, QStringLiteral("?"));
    EXPECT_EQ(err.items->front()->color, LatexColor(0xFFCC0000u));
    const Box blue = inScript(std::make_shared<const ColorNode>(sp, LatexColor(0xFF0000FFu),
        std::make_shared<const RowNode>(
            sp, NodeList{std::make_shared<const ErrorNode>(sp, QStringLiteral("x"), QStringLiteral("\\oops"))})));
    // Colours are written alpha first: the error's own red above, opaque blue here.
    EXPECT_EQ(blue.items->front()->color, LatexColor(0xFF0000FFu)) << "a colour command around the error wins";
    // Fields not named keep their defaults, so the whole font is compared, not just the design
    // size.
    EXPECT_EQ(itemAs<TextItem>(blue.items->front())->font, TextFont{.designSize = 7}) << "the script's design";
}
