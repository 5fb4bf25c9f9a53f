// Big formulas: the part rectangles of the index agree with a plain scan, and a formula of
// 30,000 symbols gets its selection units and part nodes in time that grows with its size
// (the timing case carries the perf label).
#include "view_test_util.h"

#include <gtest/gtest.h>
#include "support/processor_time.h"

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

const QStringList formulas = {
    QStringLiteral("\\text{KMW} = \\frac{\\text{SIDPP}}{0.052 \\times \\text{TVD}} + \\text{OMW}"),
    QStringLiteral("v_a = \\frac{24.5\\,Q}{D_h^2 - D_p^2} = \\frac{24.5 \\times 350}{8.5^2 - 5^2}"),
    QStringLiteral("\\left( \\frac{a}{b} \\right)^{n} \\leq \\left[ 1 + \\frac{x_i}{3} \\right]"),
    QStringLiteral("\\sqrt{\\frac{P_1}{P_2}} = \\sqrt[3]{27} \\quad (\\text{ratio})"),
    QStringLiteral("\\sum_{i=1}^{n} V_i = \\sum_{i=1}^{n} C_i L_i = 420\\,\\text{bbl}"),
    QStringLiteral("\\textcolor{red}{P_{\\text{annulus}} > \\text{MAASP}} \\tag{2}"),
    QStringLiteral("\\hat{x} + \\vec{v} \\cdot \\overline{ab} = \\underbrace{1+1}_{2}"),
    QStringLiteral("x + x + \\frac{x}{x}"),
};

TEST(ViewRobustness, PartRectanglesMatchAPlainScan)
{
    for (const QString &tex : formulas) {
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
    testsupport::CpuTimer t;
    t.start();
    EXPECT_GE(r.units().size(), 30000u);
    r.dispatchSelectionEvent({SelectionEvent::Kind::selectAll});
    EXPECT_FALSE(r.assembleSemantics().empty());
    // An items × units scan would take minutes here.
    EXPECT_LT(t.elapsed(), 5000);
}

} // namespace
} // namespace tesk::latex::view
