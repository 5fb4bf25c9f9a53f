// Enclosures: frames, backgrounds, strikes, \cancelto and the notation shapes.
#include "layout_test_util.h"

#include "tesk_latex/font/math_font.h"

#include <gtest/gtest.h>

using namespace tesk::latex;
using tesk::latex::test::layOut;

namespace {

constexpr double eps = 1e-9;

// Hand-made enclosures of an x, laid out in a style.
struct Fixture {
    const SourceSpan sp{0, 1};
    NodePtr x = std::make_shared<const SymbolNode>(sp, QStringLiteral("x"), AtomType::Ord);
    Box inStyle(const NodePtr &n, MathStyle s)
    {
        return test::layOutNodes(
            {std::make_shared<const StyleNode>(sp, s, std::make_shared<const RowNode>(sp, NodeList{n}))}, false)
            .box();
    }
    Box body(MathStyle s) { return inStyle(x, s); }
    Box encl(std::vector<QString> notation, MathStyle s = MathStyle::text, std::optional<Dimension> rule = std::nullopt,
        std::optional<LatexColor> bg = std::nullopt, const NodePtr &body = nullptr,
        std::optional<Dimension> pad = std::nullopt)
    {
        return inStyle(std::make_shared<const EncloseNode>(sp, body ? body : x, pad, rule, std::move(notation), bg), s);
    }
};

} // namespace

TEST(Enclosures, FramesPadAndRulesLieInside)
{
    Fixture f;
    for (MathStyle st : {MathStyle::text, MathStyle::script}) {
        const double s = st == MathStyle::text ? 1 : 0.7;
        const Box x = f.body(st);
        const Box boxed = f.encl({QStringLiteral("box")}, st);
        EXPECT_NEAR(boxed.width, x.width + 0.6 * s, eps);
        EXPECT_NEAR(boxed.height, x.height + 0.3 * s, eps);
        EXPECT_NEAR(boxed.depth, x.depth + 0.3 * s, eps);
        int rules = 0;
        for (const ItemPtr &i : *boxed.items)
            if (const auto *r = itemAs<RectItem>(i)) {
                ++rules;
                EXPECT_NEAR(std::min(r->width, r->height), 0.04 * s, eps);
                EXPECT_GE(r->x, -eps);
                EXPECT_LE(r->x + r->width, boxed.width + eps);
            }
        EXPECT_EQ(rules, 4);
    }
    const auto boxed = layOut(QStringLiteral("\\boxed{x}"));
    const auto x = layOut(QStringLiteral("x"));
    EXPECT_NEAR(boxed.box().width, x.box().width + 0.6, eps);

    const Box bg = f.encl({}, MathStyle::text, std::nullopt, LatexColor(0xFFFF0000u));
    ASSERT_EQ(bg.items->size(), 2u);
    EXPECT_EQ(bg.items->front()->color, LatexColor(0xFFFF0000u)) << "the background comes first";
    EXPECT_NEAR(bg.width, f.body(MathStyle::text).width + 0.6, eps);

    const Box thin = f.encl({QStringLiteral("box")}, MathStyle::text, Dimension(-1, LengthUnit::pt));
    for (const ItemPtr &i : *thin.items)
        if (const auto *r = itemAs<RectItem>(i)) {
            EXPECT_EQ(std::min(r->width, r->height), 0);
        }
}

TEST(Enclosures, StrikesLongDivisionActuarialAndCancelTo)
{
    Fixture f;
    const Box x = f.body(MathStyle::text);
    for (const char *n : {"updiagonalstrike", "downdiagonalstrike", "horizontalstrike", "verticalstrike"}) {
        const Box b = f.encl({QString::fromLatin1(n)});
        EXPECT_NEAR(b.width, x.width, eps) << n;
        EXPECT_NEAR(b.height, x.height, eps) << n;
        ASSERT_EQ(b.items->size(), 2u) << n;
        EXPECT_NE(itemAs<LineItem>(b.items->back()), nullptr) << n;
    }
    const auto xcancel = layOut(QStringLiteral("\\xcancel{x}"));
    EXPECT_NEAR(xcancel.box().width, layOut(QStringLiteral("x")).box().width, eps);

    const Box longdiv = f.encl({QStringLiteral("longdiv")});
    EXPECT_NEAR(longdiv.width, x.width + 0.5, eps);
    EXPECT_NEAR(longdiv.height, x.height + 0.1, eps);
    EXPECT_NEAR(longdiv.depth, x.depth, eps);
    EXPECT_NEAR(itemAs<GlyphItem>(longdiv.items->front())->x, 0.4, eps);
    const Box act = f.encl({QStringLiteral("actuarial")});
    EXPECT_NEAR(act.width, x.width + 0.1, eps);
    EXPECT_NEAR(act.height, x.height + 0.1, eps);

    // Notations draw in the order written.
    const Box both = f.encl({QStringLiteral("horizontalstrike"), QStringLiteral("top")});
    EXPECT_NE(itemAs<LineItem>(both.items->at(1)), nullptr);
    EXPECT_NE(itemAs<RectItem>(both.items->at(2)), nullptr);

    // \cancelto: the value hangs past the arrow's tip, one style smaller (text style in a
    // display), and takes no width.
    for (const bool display : {true, false}) {
        const auto to = layOut(QStringLiteral("\\cancelto{0}{x}"), display);
        const Box plain = layOut(QStringLiteral("x"), display).box();
        const GlyphItem *zero = nullptr;
        for (const ItemPtr &i : to.layout->items())
            if (const auto *g = itemAs<GlyphItem>(i)) zero = g; // the value comes last
        ASSERT_NE(zero, nullptr);
        EXPECT_DOUBLE_EQ(zero->size, display ? 1 : 0.7) << display;
        EXPECT_NEAR(to.box().width, plain.width, eps) << display;
        EXPECT_GT(zero->x, plain.width + 0.3) << display;
        EXPECT_LT(zero->y, -plain.height) << display;
    }
}

TEST(Enclosures, RoundedBoxesAndCircles)
{
    // Around a 1 em square without padding: the corners' radius (0.2 em) is clamped to half
    // the smaller side of a small square; the circle is the ellipse through the box's edges.
    Fixture f;
    const Dimension none(0, LengthUnit::em);
    auto square = [](const char *size) {
        return parseLatex(QStringLiteral("\\rule{%1}{%1}").arg(QLatin1String(size)), ParseOptions::mathView())
            .root()
            ->nodes.front();
    };
    auto path = [](const Box &b) -> const std::vector<PathCommand> & {
        for (const ItemPtr &i : *b.items)
            if (const auto *p = itemAs<PathItem>(i)) return *p->commands;
        static const std::vector<PathCommand> nothing;
        ADD_FAILURE() << "no path";
        return nothing;
    };
    const auto rr = path(
        f.encl({QStringLiteral("roundedbox")}, MathStyle::text, std::nullopt, std::nullopt, square("0.2em"), none));
    ASSERT_EQ(rr.size(), 10u);
    EXPECT_NEAR(rr[0].x, 0.1, eps) << "the radius is clamped to half the smaller side";
    EXPECT_NEAR(rr[0].y, -0.2, eps);
    const auto e =
        path(f.encl({QStringLiteral("circle")}, MathStyle::text, std::nullopt, std::nullopt, square("1em"), none));
    ASSERT_EQ(e.size(), 6u);
    EXPECT_NEAR(e[0].x, 1, eps);
    EXPECT_NEAR(e[0].y, -0.5, eps);
    EXPECT_NEAR(e[1].y, 0, eps);
    EXPECT_EQ(e.back().verb, PathVerb::closePath);
}
