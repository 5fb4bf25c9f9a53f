// Hit testing: item rectangles, selection units at the top and inside constructions, the
// span a selection covers, and the part tree. The sweep over sorted spans must give the
// very units a plain items × nodes scan gives.
#include "formula_corpus.h"
#include "layout_test_util.h"
#include "tesk_latex/layout/hit_test.h"

#include <gtest/gtest.h>

namespace tesk::latex {
namespace {

using test::layOut;

QString slice(const test::Laid &l, SourceSpan s) { return l.result->source().text().mid(s.start, s.length()); }

// The scan the sweep replaces: every item against every unit, first (or last) match wins.
std::vector<EmRect> scanBounds(const std::vector<SelectionUnit> &units, const MathLayout &layout, bool last)
{
    std::vector<EmRect> out(units.size());
    std::vector<bool> seen(units.size());
    for (const auto &item : layout.items()) {
        const SourceSpan s = item->info.span;
        int owner = -1;
        for (int i = 0; i < int(units.size()); ++i) {
            const SourceSpan n = units[i].node->span;
            const bool in =
                n.start == n.end ? (s.start == n.start && s.end == n.start) : (n.start <= s.start && s.end <= n.end);
            if (!in) continue;
            owner = i;
            if (!last) break;
        }
        if (owner < 0) continue;
        const EmRect r = itemBounds(*item);
        out[owner] = seen[owner] ? out[owner].united(r) : r;
        seen[owner] = true;
    }
    return out;
}

TEST(HitTest, ItemBoundsByKind)
{
    const ItemInfo info;
    EXPECT_EQ(itemBounds(TextItem(QStringLiteral("ab"), {}, 1, 2, 2, 3, info)), (EmRect{1, 0.5, 4, 2.5}));
    EXPECT_EQ(itemBounds(LineItem(0, 1, 4, 1, 0.2, info)), (EmRect{-0.1, 0.9, 4.1, 1.1}));
    EXPECT_EQ(itemBounds(RectItem(1, -2, 3, 0.5, info)), (EmRect{1, -2, 4, -1.5}));
}

TEST(HitTest, TextRunsAreBoundedByTheirInkWhereItReachesFurther)
{
    // A run at x 1, baseline 2, size 2, advance 3: its nominal box is (1, 0.5, 4, 2.5). Ink
    // (per em of size) that passes it grows the box; ink inside it changes nothing. Slanted,
    // the top leans right and the bottom left by a sixth of their height; reflected, the ink
    // is mirrored about the middle of the advance.
    struct Case {
        TextInk ink;
        bool slanted, mirrored;
        EmRect bounds;
    };
    for (const Case &c : {
             Case{{0.1, 1.2, 0.3, 0.1}, false, false, {1, 0.5, 4, 2.5}},       // inside
             Case{{-0.2, 1.75, 0.5, 0.2}, false, false, {0.6, 0.5, 4.5, 2.5}}, // an f's tail and hook
             Case{{0, 1, 0.9, 0}, false, false, {1, 0.2, 4, 2.5}},             // the ring of an Å
             Case{{0, 1.5, 0.6, 0.3}, true, false, {0.9, 0.5, 4.2, 2.6}},      // slanted
             Case{{-0.2, 1.75, 0.5, 0.2}, false, true, {0.5, 0.5, 4.4, 2.5}},  // reflected
         }) {
        TextFont font;
        font.slanted = c.slanted;
        TextItem t(QStringLiteral("f"), font, 1, 2, 2, 3, ItemInfo{});
        t.ink = c.ink;
        t.mirrored = c.mirrored;
        const EmRect r = itemBounds(t);
        SCOPED_TRACE(testing::Message() << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom);
        EXPECT_NEAR(r.left, c.bounds.left, 1e-9);
        EXPECT_NEAR(r.top, c.bounds.top, 1e-9);
        EXPECT_NEAR(r.right, c.bounds.right, 1e-9);
        EXPECT_NEAR(r.bottom, c.bounds.bottom, 1e-9);
    }
}

TEST(HitTest, TopLevelUnitsAndSpans)
{
    const auto l = layOut(QStringLiteral("a+\\frac{x}{y}"));
    const auto units = selectionUnits(*l.result, *l.layout);
    ASSERT_EQ(units.size(), 3u);
    EXPECT_EQ(slice(l, units[2].node->span), QStringLiteral("\\frac{x}{y}"));
    for (const auto &u : units) EXPECT_TRUE(u.path.empty());
    EXPECT_LT(units[0].bounds.right, units[2].bounds.left + 1e-9);
    EXPECT_EQ(slice(l, selectedSpan(units, 1, 3)), QStringLiteral("+\\frac{x}{y}"));
}

TEST(HitTest, DeepUnitsAndTheSpanBetweenThem)
{
    const auto l = layOut(QStringLiteral("\\frac{a+b}{c}+x^2"));
    const auto units = deepSelectionUnits(*l.result, *l.layout);
    QStringList texts;
    for (const auto &u : units) texts << slice(l, u.node->span);
    ASSERT_GE(units.size(), 4u) << texts.join(QLatin1Char('|')).toStdString();
    // Numerator to denominator: the whole fraction. Two atoms of one numerator: their cover.
    const int a = int(texts.indexOf(QStringLiteral("a"))), c = int(texts.indexOf(QStringLiteral("c")));
    const int b = int(texts.indexOf(QStringLiteral("b")));
    ASSERT_TRUE(a >= 0 && b >= 0 && c >= 0) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(slice(l, selectedSpan(units, a, c + 1)), QStringLiteral("\\frac{a+b}{c}"));
    EXPECT_EQ(slice(l, selectedSpan(units, a, b + 1)), QStringLiteral("a+b"));
    for (size_t i = 1; i < units.size(); ++i) EXPECT_LE(units[i - 1].node->span.start, units[i].node->span.start);
}

// Units two and three levels down: the span between two atoms is their cover inside one
// part, the construction where they lie in different parts, and the top-level cover where
// they lie under different top-level nodes.
TEST(HitTest, SpansBetweenNestedAtoms)
{
    struct Case {
        const char *tex, *from, *to, *span;
    };
    const Case cases[] = {
        {"\\sqrt{\\frac{a+b}{c}}+y", "a", "b", "a+b"},
        {"\\sqrt{\\frac{a+b}{c}}+y", "b", "c", "\\frac{a+b}{c}"},
        {"\\sqrt{\\frac{a+b}{c}}+y", "a", "y", "\\sqrt{\\frac{a+b}{c}}+y"},
        {"x^{a+b}_{c}", "a", "b", "a+b"},
        {"x^{a+b}_{c}", "b", "c", "x^{a+b}_{c}"},
        {"\\left(\\frac{p}{q^{m+n}}\\right)", "m", "n", "m+n"},
        {"\\left(\\frac{p}{q^{m+n}}\\right)", "p", "n", "\\frac{p}{q^{m+n}}"},
    };
    for (const Case &c : cases) {
        const auto l = layOut(QString::fromUtf8(c.tex));
        const auto units = deepSelectionUnits(*l.result, *l.layout);
        QStringList texts;
        for (const auto &u : units) {
            texts << slice(l, u.node->span);
            // A way down ends at the unit's own node, one slot per step.
            ASSERT_FALSE(u.path.empty());
            EXPECT_EQ(u.path.back(), u.node.get());
            EXPECT_EQ(u.via.size(), u.path.size() - 1);
        }
        const int from = int(texts.indexOf(QString::fromUtf8(c.from))),
                  to = int(texts.indexOf(QString::fromUtf8(c.to)));
        ASSERT_TRUE(from >= 0 && to > from) << c.tex << ": " << texts.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(slice(l, selectedSpan(units, from, to + 1)), QString::fromUtf8(c.span))
            << c.tex << " " << c.from << ".." << c.to;
    }
}

TEST(HitTest, SweepMatchesThePlainScanOverTheCorpus)
{
    std::vector<QString> formulas = test::formulaCorpus(120);
    // Expansions whose items all sit inside a few nodes, which overlap one another.
    for (const char *tex : {"\\def\\a{xxxxxx\\a}\\a", "\\def\\b#1{#1#1}\\b{\\b{\\b{y}}}+\\b{z}",
             "{a{b{c}d}e}\\left(\\def\\c{q\\frac{1}{2}}\\c\\c\\right)"})
        formulas.push_back(QString::fromLatin1(tex));
    for (const QString &tex : formulas) {
        const auto l = layOut(tex);
        for (bool deep : {false, true}) {
            const auto units = deep ? deepSelectionUnits(*l.result, *l.layout) : selectionUnits(*l.result, *l.layout);
            // Units without items are left out, so the scan over the kept units must agree.
            const auto expected = scanBounds(units, *l.layout, deep);
            for (size_t i = 0; i < units.size(); ++i) EXPECT_EQ(units[i].bounds, expected[i]) << tex.toStdString();
        }
    }
}

TEST(HitTest, PartTree)
{
    const auto l = layOut(QStringLiteral("\\frac{a}{b}+\\textcolor{red}{x^2}\\,y"));
    const auto parts = mathParts(*l.result);
    ASSERT_EQ(parts.size(), 4u); // fraction, plus, colour group, y; no part for the space
    EXPECT_EQ(parts[0].children.size(), 2u);
    // The colour group's one part (x^2) gives its children up to the group.
    EXPECT_EQ(parts[2].children.size(), 2u);
    EXPECT_TRUE(mathParts(*layOut(QString()).result).empty());
}

TEST(HitTest, EmptyFormula)
{
    const auto l = layOut(QString());
    EXPECT_TRUE(selectionUnits(*l.result, *l.layout).empty());
    EXPECT_TRUE(deepSelectionUnits(*l.result, *l.layout).empty());
}

} // namespace
} // namespace tesk::latex
