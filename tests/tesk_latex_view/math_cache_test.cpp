// The shared caches: least recently used at 256 entries, shared results between views, and
// keys that own what they name, so a turned-over cache never serves another formula's layout.
#include "view_test_util.h"

#include <gtest/gtest.h>

namespace tesk::latex::view {
namespace {

LayoutOptions display()
{
    LayoutOptions o;
    o.displayMode = true;
    return o;
}

TEST(MathCache, SameSourceSameObjects)
{
    MathCache::clear();
    const auto a = MathCache::parse(QStringLiteral("x^2+y"), ParseOptions::mathView());
    const auto b = MathCache::parse(QStringLiteral("x^2+y"), ParseOptions::mathView());
    EXPECT_EQ(a, b);
    EXPECT_NE(a, MathCache::parse(QStringLiteral("x^2+y"), ParseOptions()));
    const auto fonts = MathTextFonts::defaults();
    EXPECT_EQ(MathCache::prepared(a, display(), fonts), MathCache::prepared(b, display(), fonts));
    LayoutOptions rtl = display();
    rtl.textDirection = TextRunDirection::rtl;
    EXPECT_NE(MathCache::prepared(a, display(), fonts), MathCache::prepared(a, rtl, fonts));
    EXPECT_EQ(MathCache::shaperFor(fonts), MathCache::shaperFor(fonts));
    EXPECT_EQ(MathCache::painterFor(fonts), MathCache::painterFor(fonts));
}

TEST(MathCache, LeastRecentlyUsedAt256)
{
    MathCache::clear();
    const auto opts = ParseOptions::mathView();
    const auto first = MathCache::parse(QStringLiteral("f_0"), opts);
    for (int i = 1; i < 256; ++i) MathCache::parse(QStringLiteral("f_{%1}").arg(i), opts);
    EXPECT_EQ(MathCache::parseCount(), 256);
    // A hit makes the first the newest: it survives the next 255 formulas, goes with the 256th.
    EXPECT_EQ(MathCache::parse(QStringLiteral("f_0"), opts), first);
    for (int i = 256; i < 511; ++i) MathCache::parse(QStringLiteral("f_{%1}").arg(i), opts);
    EXPECT_EQ(MathCache::parse(QStringLiteral("f_0"), opts), first);
    for (int i = 511; i < 767; ++i) MathCache::parse(QStringLiteral("f_{%1}").arg(i), opts);
    EXPECT_NE(MathCache::parse(QStringLiteral("f_0"), opts), first);
    EXPECT_EQ(MathCache::parseCount(), 256);
}

TEST(MathCache, TurnedOverCachesNeverServeAnotherFormula)
{
    MathCache::clear();
    const auto fonts = MathTextFonts::defaults();
    auto itemsInOwnSource = [](const ParseResult &r, const MathLayout &l) {
        for (const auto &item : l.items())
            if (item->info.span.end > r.source().text().size()) return false;
        return true;
    };
    const QString firstTex = QStringLiteral("\\sum_{k=0}^{n} k");
    for (int i = 0; i < 300; ++i) {
        // Results are dropped as soon as they leave the caches, so addresses come back.
        const QString tex = i == 0 ? firstTex : QStringLiteral("%1 + \\frac{a_{%1}}{b}").arg(i);
        const auto r = MathCache::parse(tex, ParseOptions::mathView());
        MathCache::prepared(r, display(), fonts)->layoutAt();
    }
    const auto again = MathCache::parse(firstTex, ParseOptions::mathView());
    const auto layout = MathCache::prepared(again, display(), fonts)->layoutAt();
    EXPECT_TRUE(itemsInOwnSource(*again, *layout));
    const auto shown = test::show(firstTex);
    EXPECT_EQ(shown.render->label(), QStringLiteral("the sum from k equals 0 to n of k"));
    EXPECT_EQ(MathCache::preparedCount(), 256);
}

} // namespace
} // namespace tesk::latex::view
