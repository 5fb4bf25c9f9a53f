// Reflection, laps, phantoms, smashes, rules, image placeholders, references and the text
// shown for source that failed to parse.
#include "layout_test_util.h"

#include "tesk_latex/font/math_font.h"
#include "tesk_latex/layout/engine_p.h"

#include <gtest/gtest.h>

using namespace tesk::latex;
using namespace tesk::latex::layout_detail;
using tesk::latex::test::layOut;

namespace {
constexpr double eps = 1e-9;
}

TEST(SmallBoxes, ReflectionMirrorsWithinTheWidthAndTwiceRestores)
{
    const MathFont &lm = MathFont::latinModern();
    const int g = lm.glyph('x');
    const double adv = lm.metrics(g).advance;
    const Box b(3, 1, 0.5,
        ItemList{std::make_shared<const GlyphItem>(&lm, g, 0.5, 0, 1, ItemInfo{}),
            std::make_shared<const RectItem>(0, -1, 1, 0.1, ItemInfo{}),
            std::make_shared<const LineItem>(0, 0, 2, 0, 0.1, ItemInfo{}),
            std::make_shared<const TextItem>(QStringLiteral("ab"), TextFont{}, 1, 0, 1, 1.5, ItemInfo{}),
            std::make_shared<const PathItem>(std::vector<PathCommand>{MoveTo{0.25, 0}, QuadTo{1, 1, 2, 0}, ClosePath},
                ItemInfo{}, std::nullopt, true, std::nullopt, GlyphSource{&lm, g, Affine{}})});
    const Box r = Engine::reflect(b);
    EXPECT_NEAR(itemAs<GlyphItem>(r.items->at(0))->x, 3 - 0.5 - adv, eps);
    EXPECT_TRUE(itemAs<GlyphItem>(r.items->at(0))->flip);
    EXPECT_NEAR(itemAs<RectItem>(r.items->at(1))->x, 2, eps);
    EXPECT_NEAR(itemAs<LineItem>(r.items->at(2))->x2, 1, eps);
    EXPECT_NEAR(itemAs<TextItem>(r.items->at(3))->x, 0.5, eps);
    EXPECT_TRUE(itemAs<TextItem>(r.items->at(3))->mirrored);
    const auto *p = itemAs<PathItem>(r.items->at(4));
    EXPECT_NEAR((*p->commands)[0].x, 2.75, eps);
    EXPECT_NEAR((*p->commands)[1].x1, 2, eps);
    EXPECT_NEAR(p->source->transform.a, -1, eps);
    EXPECT_NEAR(p->source->transform.e, 3, eps);

    const Box back = Engine::reflect(r);
    EXPECT_NEAR(itemAs<GlyphItem>(back.items->at(0))->x, 0.5, eps);
    EXPECT_FALSE(itemAs<GlyphItem>(back.items->at(0))->flip);
    EXPECT_NEAR(itemAs<TextItem>(back.items->at(3))->x, 1, eps);
    EXPECT_FALSE(itemAs<TextItem>(back.items->at(3))->mirrored);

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
    const auto y = layOut(QStringLiteral("y"));
    const auto smash = layOut(QStringLiteral("\\smash[b]{y}"));
    EXPECT_NEAR(smash.box().height, y.box().height, eps);
    EXPECT_EQ(smash.box().depth, 0);
    EXPECT_EQ(smash.layout->items().size(), 1u);

    EXPECT_EQ(layOut(QStringLiteral("\\rule{1em}{-2pt}")).box().height, 0);
    const auto shifted = layOut(QStringLiteral("\\rule[-1pt]{1em}{2pt}"));
    EXPECT_NEAR(shifted.box().depth, 0.1, eps);
    EXPECT_NEAR(shifted.box().height, 0.1, eps);
    EXPECT_NEAR(layOut(QStringLiteral("\\rule{-1em}{1em}")).box().width, -1, eps) << "a negative width stays";
}

TEST(SmallBoxes, ImagesReferencesAndErrors)
{
    auto result = std::make_shared<const ParseResult>(parseLatex(QString(), ParseOptions::mathView()));
    Engine e(result, LayoutOptions{}, MathFont::latinModern(), std::make_shared<test::FixedShaper>());
    const LayoutContext ctx = e.firstContext().copyWith({.style = MathStyle::script});
    const SourceSpan sp(0, 1);
    const Box square = e.graphics(GraphicsNode(sp, QStringLiteral("a.png")), ctx);
    EXPECT_NEAR(square.width, 0.7, eps);
    EXPECT_NEAR(square.height, 0.7, eps);
    const Box total = e.graphics(
        GraphicsNode(sp, QStringLiteral("a.png"), std::nullopt, std::nullopt, Dimension(20, LengthUnit::pt)), ctx);
    EXPECT_NEAR(total.height, 2, eps);
    EXPECT_EQ(total.depth, 0);
    const Box both = e.graphics(GraphicsNode(sp, QStringLiteral("a.png"), std::nullopt, Dimension(10, LengthUnit::pt),
                                    Dimension(15, LengthUnit::pt)),
        ctx);
    EXPECT_NEAR(both.height, 1, eps);
    EXPECT_NEAR(both.depth, 0.5, eps);
    EXPECT_NEAR(itemAs<ImageItem>(both.items->front())->height, 1.5, eps);

    auto textOf = [](const test::Laid &l) {
        QString s;
        for (const ItemPtr &i : l.layout->items())
            if (const auto *t = itemAs<TextItem>(i)) s += t->text;
        return s;
    };
    EXPECT_EQ(textOf(layOut(QStringLiteral("\\ref{a}"))), QStringLiteral("??"));
    EXPECT_EQ(textOf(layOut(QStringLiteral("\\eqref{a}"))), QStringLiteral("(?\?)"));

    const Box err = e.error(ErrorNode(sp, QStringLiteral("x"), QString()), ctx);
    EXPECT_EQ(itemAs<TextItem>(err.items->front())->text, QStringLiteral("?"));
    EXPECT_EQ(err.items->front()->color, LatexColor(0xFFCC0000u));
    const Box blue = e.error(
        ErrorNode(sp, QStringLiteral("x"), QStringLiteral("\\oops")), ctx.copyWith({.color = LatexColor(0xFF0000FFu)}));
    EXPECT_EQ(blue.items->front()->color, LatexColor(0xFF0000FFu)) << "a colour command around the error wins";
    EXPECT_EQ(itemAs<TextItem>(blue.items->front())->font, TextFont{});
}
