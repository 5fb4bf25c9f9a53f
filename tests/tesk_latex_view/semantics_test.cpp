// Accessibility: the spoken label of the formula, part nodes nested along its structure with
// stable identities, and the accessibility interface screen readers query.
#include "tesk_latex_view/math_widget.h"
#include "view_test_util.h"

#include <QAccessible>
#include <QAccessibleInterface>

#include <gtest/gtest.h>

namespace tesk::latex::view {
namespace {

TEST(Semantics, OneFractionGivesItsChildren)
{
    auto s = test::show(QStringLiteral("\\frac{a+1}{b}"));
    const auto nodes = s.render->assembleSemantics();
    // A braced row's parts are its elements': a, +, 1 of the numerator, b of the denominator.
    ASSERT_EQ(nodes.size(), 4u);
    QStringList labels;
    for (const auto &n : nodes) labels << n->label;
    EXPECT_EQ(
        labels, (QStringList{QStringLiteral("a"), QStringLiteral("plus"), QStringLiteral("1"), QStringLiteral("b")}));
    EXPECT_LT(nodes[0]->rect.bottom(), nodes[3]->rect.top() + 1e-9);
    // One part with one child, or none: no part nodes.
    EXPECT_TRUE(test::show(QStringLiteral("x")).render->assembleSemantics().empty());
    EXPECT_TRUE(test::show(QStringLiteral("\\sqrt{x}")).render->assembleSemantics().empty());
    EXPECT_TRUE(test::show(QString()).render->assembleSemantics().empty());
}

TEST(Semantics, IdenticalPartsAndStableIdentities)
{
    auto s = test::show(QStringLiteral("x + x"));
    auto first = s.render->assembleSemantics();
    ASSERT_EQ(first.size(), 3u);
    EXPECT_NE(first[0], first[2]);
    EXPECT_NE(first[0]->rect, first[2]->rect);
    EXPECT_EQ(first[0]->label, first[2]->label);
    // The same places keep their nodes; after a clear every part gets a new one.
    auto again = s.render->assembleSemantics();
    EXPECT_EQ(again[0], first[0]);
    s.render->clearSemantics();
    auto fresh = s.render->assembleSemantics();
    EXPECT_NE(fresh[0], first[0]);
}

TEST(Semantics, NestingStopsAtSevenLevels)
{
    QString tex = QStringLiteral("x");
    for (int i = 0; i < 12; ++i) tex = QStringLiteral("\\frac{%1}{y} + z").arg(tex);
    auto s = test::show(tex);
    int depth = 0;
    std::function<void(const std::vector<std::shared_ptr<SemanticsNode>> &, int)> walk = [&](const auto &list, int d) {
        for (const auto &n : list) {
            depth = std::max(depth, d);
            walk(n->children, d + 1);
        }
    };
    walk(s.render->assembleSemantics(), 1);
    EXPECT_LE(depth, 7);
    EXPECT_GE(depth, 5);
}

TEST(Semantics, TheAccessibilityInterface)
{
    Math m(QStringLiteral("a + \\frac{1}{2}"));
    m.resize(m.sizeHint());
    m.show();
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&m);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::Equation);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("a plus 1 over 2"));
    ASSERT_EQ(iface->childCount(), 3);
    QAccessibleInterface *frac = iface->child(2);
    ASSERT_NE(frac, nullptr);
    EXPECT_EQ(frac->text(QAccessible::Name), QStringLiteral("1 over 2"));
    EXPECT_EQ(frac->parent(), iface);
    EXPECT_EQ(iface->indexOfChild(frac), 2);
    ASSERT_EQ(frac->childCount(), 2);
    EXPECT_EQ(frac->child(1)->text(QAccessible::Name), QStringLiteral("2"));
    EXPECT_TRUE(m.rect().translated(m.mapToGlobal(QPoint(0, 0))).contains(frac->rect()));
    EXPECT_EQ(iface->child(2), frac); // the same interface on every query
}

} // namespace
} // namespace tesk::latex::view
