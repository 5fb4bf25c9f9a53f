// Held-back tails of streamed text, completion of open formulas, the reveal engine and cutting run trees.
#include "vellum/plusparse/html_tags.h"
#include "vellum/streaming/inline_hold.h"
#include "vellum/streaming/math_stream.h"
#include "vellum/streaming/reveal_engine.h"
#include "vellum/streaming/reveal_spans.h"

#include <gtest/gtest.h>

using namespace vellum;

namespace {

qsizetype safe(const QString &t, bool dollar = false) { return inlineSafeLength(t, dollar, MarkdownHtml::defaults()); }

TEST(InlineHold, EmphasisWithinTheShortWindow)
{
    const QString near = QStringLiteral("Some text and **bold start");
    EXPECT_EQ(safe(near), near.indexOf(QLatin1String("**")));
    const QString far = QStringLiteral("**") + QString(60, QLatin1Char('a'));
    EXPECT_EQ(safe(far), far.size());
    EXPECT_EQ(safe(QStringLiteral("done **bold** now")), 17);
}

TEST(InlineHold, LineMarkersAreNotEmphasis)
{
    EXPECT_EQ(safe(QStringLiteral("intro\n* bullet")), 14);
    EXPECT_EQ(safe(QStringLiteral("intro\n* * *")), 11);
    EXPECT_EQ(safe(QStringLiteral("intro\n***")), 9);
}

TEST(InlineHold, CodeSpans)
{
    const QString open = QStringLiteral("run `cmd --fla");
    EXPECT_EQ(safe(open), 4);
    EXPECT_EQ(safe(QStringLiteral("a `x ** y` b")), 12);
}

TEST(InlineHold, LinksAndDefinitions)
{
    const QString dest = QStringLiteral("see [the label](https://exa");
    EXPECT_EQ(safe(dest), 4);
    EXPECT_EQ(safe(QStringLiteral("see [the label] ok")), 18);
    EXPECT_EQ(safe(QStringLiteral("see [partial lab")), 4);
    EXPECT_EQ(safe(QStringLiteral("text\n[label]:")), 5);
    EXPECT_EQ(safe(QStringLiteral("text\n[label]: \nx")), 5);
}

TEST(InlineHold, TablesBeingTyped)
{
    EXPECT_EQ(safe(QStringLiteral("intro\n| a | b")), 6);
    EXPECT_EQ(safe(QStringLiteral("intro\n| a | b |\n|--")), 6);
    EXPECT_EQ(safe(QStringLiteral("intro\n| a | b |\n")), 6);
}

TEST(InlineHold, ListMarkersAndOpeners)
{
    EXPECT_EQ(safe(QStringLiteral("intro\n12.")), 6);
    EXPECT_EQ(safe(QStringLiteral("intro\n- [ ] **x")), 6);
    EXPECT_EQ(safe(QStringLiteral("text <")), 5);
    EXPECT_EQ(safe(QStringLiteral("text \\")), 5);
    EXPECT_EQ(safe(QStringLiteral("text <di")), 5);
    EXPECT_EQ(safe(QStringLiteral("text <zz")), 8);
    EXPECT_EQ(safe(QStringLiteral("text <b>bold")), 5);
    EXPECT_EQ(safe(QStringLiteral("Title\n---")), 6);
    EXPECT_EQ(safe(QString()), 0);
}

TEST(InlineHold, DollarsOnlyWithTheSwitch)
{
    const QString t = QStringLiteral("value $x + y");
    EXPECT_EQ(safe(t, false), t.size());
    EXPECT_EQ(safe(t, true), 6);
    const QString dd = QStringLiteral("formula $$x");
    EXPECT_EQ(safe(dd, false), 8);
    EXPECT_EQ(safe(QStringLiteral("costs $5 and $10"), true), 16);
}

TEST(InlineHold, Helpers)
{
    EXPECT_EQ(lastUnpairedStar(u"a **b** *c"), 8);
    EXPECT_EQ(lastUnpairedStar(u"*a* **"), -1);
    EXPECT_EQ(lastOpenUnderscore(u"x _open"), 2);
    EXPECT_EQ(lastOpenUnderscore(u"x _closed_ y"), -1);
    EXPECT_EQ(lastOpenUnderscore(u"snake_case"), -1);
    EXPECT_EQ(lastUnclosedHtmlTag(u"<b>x</b> <i>y", MarkdownHtml::defaults()), 9);
    EXPECT_EQ(lastUnclosedHtmlTag(u"<code>a<b>", MarkdownHtml::defaults()), 0);
    EXPECT_EQ(partialTag(u"x <a href", MarkdownHtml::defaults()), 2);
    EXPECT_EQ(partialTag(u"x <https://ex", MarkdownHtml::defaults()), 2);
    EXPECT_EQ(partialTag(u"x <https://ex y", MarkdownHtml::defaults()), -1);
    EXPECT_EQ(maskLineMarkers(QStringLiteral("* a\n*b")), QStringLiteral("  a\n*b"));
}

TEST(OpenMath, CompletesBracketFormulas)
{
    auto r = completeOpenMath(QStringLiteral("\\(x^2 + y"), false);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->completion, QStringLiteral("\\(x^2 + y \\)"));
    EXPECT_EQ(r->start, 0);
    r = completeOpenMath(QStringLiteral("Then \\[a + \\frac"), false);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->completion, QStringLiteral("\\[a +  \\]"));
    EXPECT_EQ(r->start, 5);
    EXPECT_FALSE(completeOpenMath(QStringLiteral("\\(\\begin{"), false));
    EXPECT_FALSE(completeOpenMath(QStringLiteral("\\(a\\) done"), false));
    EXPECT_FALSE(completeOpenMath(QStringLiteral("`\\(x` code"), false));
    EXPECT_FALSE(completeOpenMath(QStringLiteral("`open \\(x"), false));
}

// An opener with a finished blank line after it can no longer close (a formula never runs
// across one), so it is not completed; one whose last line may still grow is.
TEST(OpenMath, AnOpenerBeforeABlankLineStaysText)
{
    EXPECT_FALSE(completeOpenMath(QStringLiteral("- \\[ a\n\n  b"), false));
    EXPECT_FALSE(completeOpenMath(QStringLiteral("\\( a\n \n b \\) c"), false));
    auto r = completeOpenMath(QStringLiteral("\\[ a\n\n\\[ b"), false);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->completion, QStringLiteral("\\[ b \\]"));
    EXPECT_EQ(r->start, 6);
    r = completeOpenMath(QStringLiteral("\\[ a\n  "), false);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->start, 0);
}

TEST(OpenMath, DollarsOnlyWithTheSwitch)
{
    EXPECT_FALSE(completeOpenMath(QStringLiteral("a $x+1"), false));
    auto r = completeOpenMath(QStringLiteral("a $x+1"), true);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->completion, QStringLiteral("\\(x+1 \\)"));
    EXPECT_EQ(r->start, 2);
    r = completeOpenMath(QStringLiteral("$$a+b"), true);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->completion, QStringLiteral("\\[a+b \\]"));
    EXPECT_FALSE(completeOpenMath(QStringLiteral("$$\\sum"), true)); // only a partial command so far
    EXPECT_FALSE(completeOpenMath(QStringLiteral("costs $5"), true));
    EXPECT_FALSE(completeOpenMath(QStringLiteral("$x$ done"), true));
}

TEST(RevealEngine, Rates)
{
    RevealEngine e;
    e.tick(40, 0.1);
    EXPECT_DOUBLE_EQ(e.position(), 30); // 300 characters per second
    RevealEngine big;
    big.tick(400, 0.01);
    EXPECT_NEAR(big.position(), 10, 1e-9); // 400 / 0.4 = 1000 per second
    RevealEngine fast;
    fast.beginFastForward();
    fast.tick(400, 0.01);
    EXPECT_NEAR(fast.position(), 400 / 0.15 * 0.01, 1e-9);
}

TEST(RevealEngine, ArrivalsSpreadOverTheTick)
{
    RevealEngine e;
    e.tick(100, 0.1);
    EXPECT_EQ(e.revealed(), 30);
    EXPECT_NEAR(e.arrival(0), e.clock() - 0.1 + 0.1 / 30, 1e-12);
    EXPECT_NEAR(e.arrival(29), e.clock(), 1e-12);
    EXPECT_DOUBLE_EQ(e.progressFor(30), 0);
    EXPECT_DOUBLE_EQ(e.progressFor(29), 0); // revealed at this very moment
    EXPECT_NEAR(e.progressFor(0), (0.1 - 0.1 / 30) / 0.25, 1e-9);
}

TEST(RevealEngine, ShrinkingTargetSettles)
{
    RevealEngine e;
    e.tick(100, 0.1);
    e.tick(10, 0.01);
    EXPECT_EQ(e.revealed(), 30);
    EXPECT_EQ(e.settled(), 10);
}

TEST(RevealEngine, KeepsTickingWhileTheLastCharacterFades)
{
    RevealEngine e;
    EXPECT_TRUE(e.tick(3, 0.1)); // all three revealed in this tick
    EXPECT_TRUE(e.tick(3, 0.1));
    EXPECT_FALSE(e.tick(3, 0.2));
    e.snapToEnd(50);
    for (int i = 0; i < 50; ++i) EXPECT_DOUBLE_EQ(e.progressFor(i), 1);
    EXPECT_FALSE(e.stillRevealing(50));
    EXPECT_TRUE(e.stillRevealing(51));
    e.reset();
    EXPECT_EQ(e.revealed(), 0);
}

TEST(RevealEngine, NegativeIndexesStayInsideTheArrivalTimes)
{
    // A negative count or index must not reach before the 64 arrival times.
    RevealEngine e;
    e.snapToEnd(-5);
    EXPECT_FALSE(e.tick(0, 0.1)); // reached 0; no character was revealed
    EXPECT_DOUBLE_EQ(e.position(), 0);
    RevealEngine f;
    f.tick(10, 0.1);
    const double p = f.progressFor(-1);
    EXPECT_GE(p, 0);
    EXPECT_LE(p, 1);
    EXPECT_DOUBLE_EQ(f.arrival(-1), f.arrival(63));
}

TEST(RevealSpans, CountsAndCuts)
{
    RevealRun text = RevealRun::plain(QStringLiteral("abc"));
    RevealRun ph;
    ph.kind = RevealRun::Kind::Placeholder;
    text.children = {ph, ph};
    EXPECT_EQ(revealCount(text), 5);
    RevealRun empty;
    EXPECT_EQ(revealCount(empty), 0);

    const QString withPair = QStringLiteral("ab") + QString::fromUcs4(U"\U0001F600", 1);
    const RevealRuns cut = applyReveal(0xFF000000u, [](int64_t) { return 1.0; }, 3, {RevealRun::plain(withPair)});
    ASSERT_EQ(cut.size(), 1u);
    ASSERT_EQ(cut[0].children.size(), 1u);
    EXPECT_EQ(*cut[0].children[0].text, QStringLiteral("ab"));

    RevealRun link = RevealRun::plain(QStringLiteral("label"));
    link.kind = RevealRun::Kind::Link;
    auto payload = std::make_shared<int>(7);
    link.style = payload;
    const RevealRuns part = applyReveal(0xFF000000u, nullptr, 3, {RevealRun::plain(QStringLiteral("x")), link});
    ASSERT_EQ(part.size(), 2u);
    EXPECT_EQ(*part[0].text, QStringLiteral("x")); // fully shown runs stay as they are
    EXPECT_EQ(part[1].kind, RevealRun::Kind::Link);
    EXPECT_EQ(part[1].style, link.style);
    ASSERT_EQ(part[1].children.size(), 1u);
    EXPECT_EQ(*part[1].children[0].text, QStringLiteral("la"));
    EXPECT_EQ(countRevealCharacters(applyReveal(0xFF000000u, nullptr, 100, {link})), 5);
}

TEST(RevealSpans, RevealableViewsRebuildWithTheirOwnCursor)
{
    RevealRun block;
    block.kind = RevealRun::Kind::Revealable;
    block.revealSpans = {RevealRun::plain(QStringLiteral("hello"))};
    block.rebuild = [inner = block.revealSpans](const std::function<RevealRuns(const RevealRuns &)> &transform) {
        RevealRun r;
        r.kind = RevealRun::Kind::Revealable;
        r.revealSpans = transform(inner);
        return r;
    };
    const RevealRuns out = applyReveal(0xFF000000u, nullptr, 4, {RevealRun::plain(QStringLiteral("ab")), block});
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(countRevealCharacters(out[1].revealSpans), 2);
}

} // namespace
