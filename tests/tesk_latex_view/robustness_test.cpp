// Big formulas: the part rectangles of the index agree with a plain scan, and a formula of
// 30,000 symbols gets its selection units and part nodes in time that grows with its size
// (the timing case carries the perf label).
#include "tesk_latex/formula_corpus.h"
#include "view_test_util.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace tesk::latex::view {
namespace {

std::optional<QRectF> scanRect(const RenderMath &r, SourceSpan span)
{
    std::optional<EmRect> u;
    for (const auto &item : r.mathLayout()->items()) {
        const SourceSpan s = item->info.span;
        if (s.start == s.end || s.start < span.start || s.end > span.end) continue;
        u = u ? u->united(itemBounds(*item)) : itemBounds(*item);
    }
    if (!u) return std::nullopt;
    return r.toLocal(*u);
}

TEST(ViewRobustness, PartRectanglesMatchAPlainScan)
{
    for (const QString &tex : tesk::latex::test::formulaCorpus(80, 99)) {
        auto s = test::show(tex);
        std::function<void(const std::vector<MathPart> &)> walk = [&](const std::vector<MathPart> &parts) {
            for (const auto &p : parts) {
                EXPECT_EQ(s.render->partRect(p.node->span), scanRect(*s.render, p.node->span)) << tex.toStdString();
                walk(p.children);
            }
        };
        walk(mathParts(*s.result));
    }
}

QString thirtyThousandSymbols()
{
    QString tex;
    for (int i = 0; i < 6000; ++i) tex += QStringLiteral("x+\\frac{a}{b}-");
    return tex;
}

TEST(ViewRobustness, ThirtyThousandSymbolsStayLinear)
{
    ParseOptions o = ParseOptions::mathView();
    o.maxNodes = 10'000'000;
    o.maxTokens = 10'000'000;
    auto result = std::make_shared<const ParseResult>(parseLatex(thirtyThousandSymbols(), o));
    LayoutOptions lo;
    lo.displayMode = true;
    auto layout = prepareFormula(result, lo, MathCache::shaperFor(MathTextFonts::defaults()))->layoutAt();
    ASSERT_GE(layout->items().size(), 30000u);
    RenderMath r;
    r.setResult(result);
    r.setMathLayout(layout);
    r.setFontSize(20);
    r.performLayout(QSizeF(1e7, 1e4));
    QElapsedTimer t;
    t.start();
    EXPECT_GE(r.units().size(), 30000u);
    r.dispatchSelectionEvent({SelectionEvent::Kind::selectAll});
    EXPECT_FALSE(r.assembleSemantics().empty());
    // An items × units scan would take minutes here.
    EXPECT_LT(t.elapsed(), 5000);
}

} // namespace
} // namespace tesk::latex::view
