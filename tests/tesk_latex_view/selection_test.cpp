// Selection of a formula between its units, and the TeX slice copied as typed.
#include "view_test_util.h"

#include <gtest/gtest.h>

namespace tesk::latex::view {
namespace {

using K = SelectionEvent::Kind;

SelectionEvent at(K kind, QPointF p) { return {kind, p}; }

TEST(Selection, EdgesCopyTheSlice)
{
    auto s = test::show(QStringLiteral("a+b=c"));
    RenderMath &r = *s.render;
    ASSERT_EQ(r.units().size(), 5u);
    const QRectF plus = r.toLocal(r.units()[1].bounds), eq = r.toLocal(r.units()[3].bounds);
    r.dispatchSelectionEvent(at(K::startEdge, QPointF(plus.left() + 0.1, plus.center().y())));
    EXPECT_EQ(
        r.dispatchSelectionEvent(at(K::endEdge, QPointF(eq.right() - 0.1, eq.center().y()))), SelectionResult::end);
    EXPECT_EQ(r.selectedContent(), QStringLiteral("+b="));
    EXPECT_EQ(r.value().status, SelectionGeometry::Status::uncollapsed);
    ASSERT_EQ(r.value().rects.size(), 1u);
    EXPECT_TRUE(r.value().start->leftHandle);
    // Backwards: the same text and rectangles, the handles swapped.
    const auto rects = r.value().rects;
    r.dispatchSelectionEvent({K::clear});
    r.dispatchSelectionEvent(at(K::startEdge, QPointF(eq.right() - 0.1, eq.center().y())));
    r.dispatchSelectionEvent(at(K::endEdge, QPointF(plus.left() + 0.1, plus.center().y())));
    EXPECT_EQ(r.selectedContent(), QStringLiteral("+b="));
    EXPECT_EQ(r.value().rects, rects);
    EXPECT_FALSE(r.value().start->leftHandle);
}

TEST(Selection, BoundariesOutsideTheUnits)
{
    auto s = test::show(QStringLiteral("a+b"));
    RenderMath &r = *s.render;
    const QRectF first = r.toLocal(r.units()[0].bounds), last = r.toLocal(r.units()[2].bounds);
    EXPECT_EQ(r.dispatchSelectionEvent(at(K::startEdge, QPointF(5, -100))), SelectionResult::previous);
    EXPECT_EQ(*r.selectionStart(), 0);
    EXPECT_EQ(r.dispatchSelectionEvent(at(K::endEdge, QPointF(5, 1e4))), SelectionResult::next);
    EXPECT_EQ(*r.selectionEnd(), 3);
    EXPECT_EQ(r.dispatchSelectionEvent(at(K::startEdge, QPointF(first.left() - 1, first.center().y()))),
        SelectionResult::previous);
    EXPECT_EQ(
        r.dispatchSelectionEvent(at(K::endEdge, QPointF(last.right() + 1, last.center().y()))), SelectionResult::next);
    // A word gesture just outside the right edge selects nothing and says next.
    r.dispatchSelectionEvent({K::clear});
    EXPECT_EQ(r.dispatchSelectionEvent(at(K::selectWord, QPointF(r.size().width() + 1, 5))), SelectionResult::next);
    EXPECT_FALSE(r.selectionStart().has_value());
    EXPECT_EQ(r.dispatchSelectionEvent(at(K::selectWord, QPointF(2, 2))), SelectionResult::end);
    EXPECT_EQ(r.selectedContent(), QStringLiteral("a+b"));
    // Extending forward by a character from boundary n: next, and the boundary stays.
    EXPECT_EQ(r.dispatchSelectionEvent(SelectionEvent::extend(true, true)), SelectionResult::next);
    EXPECT_EQ(*r.selectionEnd(), 3);
}

TEST(Selection, SelectAllCopiesTheInputAsTyped)
{
    const QString typed = QStringLiteral("a\r\n+\rb");
    auto s = test::show(typed);
    s.render->dispatchSelectionEvent({K::selectAll});
    EXPECT_EQ(s.render->selectedContent(), typed);
    // A part of it: the slice of the input, mapped back from the normalised source.
    auto t = test::show(QStringLiteral("x\r\n= \\frac{1}{2}"));
    RenderMath &r = *t.render;
    const int n = int(r.units().size());
    r.dispatchSelectionEvent({K::selectAll});
    r.dispatchSelectionEvent(SelectionEvent::extend(false, true));
    ASSERT_EQ(*r.selectionEnd(), n - 1);
    EXPECT_TRUE(r.selectedContent()->startsWith(QStringLiteral("x\r\n=")));
}

TEST(Selection, EmptyFormula)
{
    auto s = test::show(QString());
    RenderMath &r = *s.render;
    EXPECT_FALSE(r.value().hasContent);
    EXPECT_EQ(r.dispatchSelectionEvent(at(K::startEdge, QPointF(3, 3))), SelectionResult::next);
    r.dispatchSelectionEvent({K::selectAll});
    EXPECT_EQ(r.value().status, SelectionGeometry::Status::collapsed);
    EXPECT_EQ(r.value().start->position, QPointF(0, r.size().height()));
    EXPECT_FALSE(r.selectedContent().has_value());
}

TEST(Selection, NumeratorToDenominatorIsOneLine)
{
    auto s = test::show(QStringLiteral("y = \\frac{a+b}{c+d}"));
    RenderMath &r = *s.render;
    int a = -1, d = -1;
    const QString src = s.result->source().text();
    for (int i = 0; i < int(r.units().size()); ++i) {
        const QString t = src.mid(r.units()[i].node->span.start, r.units()[i].node->span.length());
        if (t == QLatin1String("a")) a = i;
        if (t == QLatin1String("d")) d = i;
    }
    ASSERT_TRUE(a >= 0 && d > a);
    r.dispatchSelectionEvent({K::clear});
    for (int i = 0; i < a; ++i) r.dispatchSelectionEvent(SelectionEvent::extend(true, false));
    for (int i = 0; i <= d; ++i) r.dispatchSelectionEvent(SelectionEvent::extend(true, true));
    ASSERT_EQ(r.value().rects.size(), 1u);
    EXPECT_EQ(r.selectedContent(), QStringLiteral("\\frac{a+b}{c+d}"));
}

// A formula broken over lines: one rectangle per line the selection touches, top to bottom,
// each holding its own line's selected units and every item of the selected span whose
// centre lies in its band.
TEST(Selection, OneRectanglePerLine)
{
    auto s = test::show(QStringLiteral("a+b \\\\ c+\\frac{d}{e}+g \\\\ f+h"));
    RenderMath &r = *s.render;
    const QString src = s.result->source().text();
    auto unit = [&](QLatin1String text) {
        for (int i = 0; i < int(r.units().size()); ++i)
            if (src.mid(r.units()[i].node->span.start, r.units()[i].node->span.length()) == text) return i;
        return -1;
    };
    struct Case {
        const char *from, *to;
        size_t lines;
    };
    const Case cases[] = {{"b", "d", 2}, {"a", "h", 3}, {"e", "g", 1}, {"c", "f", 2}};
    for (const Case &c : cases) {
        const int lo = unit(QLatin1String(c.from)), hi = unit(QLatin1String(c.to)) + 1;
        ASSERT_TRUE(lo >= 0 && hi > lo) << c.from;
        r.dispatchSelectionEvent({K::clear});
        for (int i = 0; i <= lo; ++i) r.dispatchSelectionEvent(SelectionEvent::extend(true, false));
        r.dispatchSelectionEvent(SelectionEvent::extend(false, false));
        while (*r.selectionEnd() < hi) r.dispatchSelectionEvent(SelectionEvent::extend(true, true));
        ASSERT_EQ(*r.selectionStart(), lo);
        ASSERT_EQ(*r.selectionEnd(), hi);
        const auto rects = r.value().rects;
        ASSERT_EQ(rects.size(), c.lines) << c.from << ".." << c.to;
        for (size_t k = 1; k < rects.size(); ++k) EXPECT_LE(rects[k - 1].bottom(), rects[k].top() + 0.01) << c.from;
        auto holds = [&](const QRectF &q) {
            for (const QRectF &rect : rects)
                if (rect.adjusted(-0.01, -0.01, 0.01, 0.01).contains(q)) return true;
            return false;
        };
        for (int i = lo; i < hi; ++i)
            EXPECT_TRUE(holds(r.toLocal(r.units()[i].bounds))) << c.from << ".." << c.to << " unit " << i;
        const SourceSpan span = selectedSpan(r.units(), lo, hi);
        for (const auto &item : s.layout->items()) {
            const SourceSpan is = item->info.span;
            if (is.start == is.end || is.start < span.start || is.end > span.end) continue;
            const QRectF b = r.toLocal(itemBounds(*item));
            EXPECT_TRUE(holds(QRectF(b.center(), QSizeF(0.001, 0.001))))
                << c.from << ".." << c.to << " " << src.mid(is.start, is.length()).toStdString();
        }
    }
}

TEST(Selection, EventsInAnyOrderNeverBreak)
{
    auto s = test::show(QStringLiteral("\\sqrt{x^2+1} - \\frac{1}{\\left(a+b\\right)}"));
    RenderMath &r = *s.render;
    quint32 seed = 7;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    int listened = 0;
    const int id = r.addListener([&] { ++listened; });
    for (int i = 0; i < 3000; ++i) {
        SelectionEvent e;
        e.kind = K(next() % 9);
        e.globalPoint = QPointF(double(next() % 600) - 100, double(next() % 300) - 100);
        e.forward = next() % 2;
        e.atEnd = next() % 2;
        e.direction = SelectionEvent::Direction(next() % 4);
        r.dispatchSelectionEvent(e);
        if (r.selectionStart() && r.selectionEnd()) {
            EXPECT_GE(*r.selectionStart(), 0);
            EXPECT_LE(*r.selectionEnd(), int(r.units().size()));
            r.selectedContent();
        }
    }
    r.removeListener(id);
    EXPECT_GT(listened, 0);
}

} // namespace
} // namespace tesk::latex::view
