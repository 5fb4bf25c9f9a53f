// Proof trees: leaves, inferences with one and two premises, rule kinds, labels and the root
// at the top, measured with text of known width (every unit 0.5 em).
#include "layout_test_util.h"

#include <gtest/gtest.h>

#include <map>

using namespace tesk::latex;
using tesk::latex::test::layOut;

namespace {

constexpr double eps = 1e-9;

// Items are keyed by their text, so when a text occurs twice the later item wins; the tests that
// look items up give each formula its own letter. The pointers lead into the layout's items and
// hold only while the Laid they came from lives.
std::map<QString, const TextItem *> textsOf(const test::Laid &l)
{
    std::map<QString, const TextItem *> out;
    for (const ItemPtr &i : l.layout->items())
        if (const auto *t = itemAs<TextItem>(i)) out[t->text] = t;
    return out;
}

std::vector<const RectItem *> rulesOf(const test::Laid &l)
{
    std::vector<const RectItem *> out;
    for (const ItemPtr &i : l.layout->items())
        if (const auto *r = itemAs<RectItem>(i)) out.push_back(r);
    return out;
}

QString proof(const QString &body)
{
    return QStringLiteral("\\begin{prooftree}") + body + QStringLiteral("\\end{prooftree}");
}

} // namespace

TEST(ProofTrees, AxiomsAndInferencesStackWithTheirGaps)
{
    const auto axiom = layOut(proof(QStringLiteral("\\AxiomC{A}")), false);
    EXPECT_NEAR(axiom.box().width, 0.5 + 0.8, eps) << "0.4 of space either side";
    // operator[] would insert a null pointer for a missing text, so the key is checked before its
    // item is read.
    ASSERT_TRUE(textsOf(axiom).count(QStringLiteral("A")));
    EXPECT_NEAR(textsOf(axiom)[QStringLiteral("A")]->y, 0, eps);
    EXPECT_TRUE(rulesOf(axiom).empty()) << "a leaf draws no rule";

    const auto two = layOut(proof(QStringLiteral("\\AxiomC{A}\\AxiomC{B}\\BinaryInfC{C}")), false);
    auto t = textsOf(two);
    ASSERT_TRUE(t.count(QStringLiteral("A")) && t.count(QStringLiteral("B")) && t.count(QStringLiteral("C")));
    const double a = t[QStringLiteral("A")]->x, b = t[QStringLiteral("B")]->x, c = t[QStringLiteral("C")]->x;
    // Measured from A's right edge to B's left edge. With 0.4 of space beside each letter, 1.4454
    // of it lies between the premises' boxes.
    EXPECT_NEAR(b - (a + 0.5), 2.2454, eps);
    EXPECT_NEAR(c + 0.25, (a + b + 0.5) / 2, eps) << "centred under the two";
    const auto r = rulesOf(two);
    ASSERT_EQ(r.size(), 1u);
    // The rule spans both premises with their side space: 0.4 + 0.5 + 2.2454 + 0.5 + 0.4 = 4.0454
    // wide, though the conclusion alone needs 1.3.
    EXPECT_NEAR(r[0]->x, a - 0.4, eps);
    EXPECT_NEAR(r[0]->x + r[0]->width, b + 0.5 + 0.4, eps);
    EXPECT_NEAR(r[0]->height, 0.04, eps);
    EXPECT_NEAR(t[QStringLiteral("C")]->y, 0, eps) << "the root on the baseline";
    // The rule lies 0.2 above the conclusion's top and 0.2 below the premises' bottom.
    EXPECT_NEAR(r[0]->y + r[0]->height, -0.7 - 0.2, eps);
    // y grows downwards. The rule's bottom is at -0.9 and its top at -0.94, so the premises'
    // descent ends at -1.14 and their baseline is at -1.34.
    EXPECT_NEAR(t[QStringLiteral("A")]->y + 0.2, r[0]->y - 0.2, eps);
}

TEST(ProofTrees, RuleKindsLabelsAndRootAtTop)
{
    const auto dbl = layOut(proof(QStringLiteral("\\AxiomC{A}\\doubleLine\\UnaryInfC{B}")), false);
    const auto r = rulesOf(dbl);
    ASSERT_EQ(r.size(), 2u);
    // Top edge to top edge, so the clear gap is smaller by one rule's thickness; the absolute
    // value leaves the order of the two open.
    EXPECT_NEAR(std::abs(r[1]->y - r[0]->y), 0.2, eps);

    const auto none = layOut(proof(QStringLiteral("\\AxiomC{A}\\noLine\\UnaryInfC{B}")), false);
    EXPECT_TRUE(rulesOf(none).empty());
    auto tn = textsOf(none);
    // From A's bottom to B's top 0.5 stays free: with B's baseline at 0 its top is at -0.7, A's
    // bottom at -1.2 and A's baseline at -1.4.
    EXPECT_NEAR(tn[QStringLiteral("B")]->y - 0.7 - (tn[QStringLiteral("A")]->y + 0.2), 0.2 + 0.1 + 0.2, eps);

    const auto labelled =
        layOut(proof(QStringLiteral("\\AxiomC{A}\\RightLabel{R}\\LeftLabel{L}\\UnaryInfC{B}")), false);
    auto tl = textsOf(labelled);
    const auto lr = rulesOf(labelled);
    ASSERT_EQ(lr.size(), 1u);
    ASSERT_TRUE(tl.count(QStringLiteral("R")) && tl.count(QStringLiteral("L")));
    EXPECT_NEAR(tl[QStringLiteral("R")]->x, lr[0]->x + lr[0]->width + 0.3, eps);
    // L is 0.5 wide and starts at 0, so it ends at 0.5 and the rule starts at 0.8.
    EXPECT_NEAR(tl[QStringLiteral("L")]->x + 0.5, lr[0]->x - 0.3, eps);
    EXPECT_NEAR(tl[QStringLiteral("L")]->x, 0, eps) << "the left label is the tree's left edge";

    const auto top = layOut(proof(QStringLiteral("\\rootAtTop\\AxiomC{A}\\UnaryInfC{B}")), false);
    auto tt = textsOf(top);
    EXPECT_NEAR(tt[QStringLiteral("B")]->y, 0, eps);
    EXPECT_GT(tt[QStringLiteral("A")]->y, 0) << "premises hang below";
    EXPECT_GT(top.box().depth, top.box().height);
}

TEST(ProofTrees, DashedAndDottedRulesEndAndStayInTheBudget)
{
    const auto dashed = layOut(proof(QStringLiteral("\\AxiomC{AAAAAAAAAAAA}\\dashedLine\\UnaryInfC{B}")), false);
    const PathItem *path = nullptr;
    for (const ItemPtr &i : dashed.layout->items())
        if (const auto *p = itemAs<PathItem>(i)) path = p;
    ASSERT_NE(path, nullptr);
    ASSERT_GE(path->commands->size(), 4u);
    EXPECT_EQ(path->commands->front().verb, PathVerb::moveTo);
    EXPECT_NEAR(path->commands->front().x, 0.3983 / 2, eps) << "half a gap after the rule's start";
    // A final moveTo would be a dash started but never drawn.
    EXPECT_NE(path->commands->back().verb, PathVerb::moveTo);

    // 10,000 steps end, with finite sizes.
    QString tall = QStringLiteral("\\AxiomC{A}");
    // Each inference takes the tree so far as its premise, so the source describes one branch
    // 10,001 formulas high.
    for (int i = 0; i < 10000; ++i) tall += QStringLiteral("\\dottedLine\\UnaryInfC{A}");
    const auto deep = layOut(proof(tall), false);
    EXPECT_TRUE(std::isfinite(deep.box().width) && std::isfinite(deep.box().height + deep.box().depth));
}
