// Hostile and broken input: the item budget, deep nesting, huge lengths, long rows and
// random formulas lay out in bounded time with finite geometry.
#include "layout_test_util.h"

#include "formula_corpus.h"
#include "parser_seeds.h"

#include <gtest/gtest.h>

#include "support/processor_time.h"

#include <cmath>
#include <optional>
#include <random>

using namespace tesk::latex;
using tesk::latex::test::layOut;

namespace {

bool finite(double v) { return std::isfinite(v); }

// Every coordinate and extent finite; every id resolves or is absent.
void expectSound(const test::Laid &l, const QString &tex)
{
    // ASSERT_TRUE returns from this function only, so a caller's loop goes on to its next formula.
    // The source goes into the message because a failing random formula would otherwise be hard to
    // find again.
    const Box &b = l.box();
    ASSERT_TRUE(finite(b.width) && finite(b.height) && finite(b.depth)) << tex.toStdString();
    for (const ItemPtr &i : *b.items) {
        // A path is sound only if all its commands are, so its loop joins each result to the last
        // with &&; a plain assignment would let a good last point hide a bad earlier one.
        bool ok = true;
        if (const auto *g = itemAs<GlyphItem>(i)) ok = finite(g->x) && finite(g->y) && finite(g->size);
        else if (const auto *r = itemAs<RectItem>(i))
            ok = finite(r->x) && finite(r->y) && finite(r->width) && finite(r->height);
        else if (const auto *t = itemAs<TextItem>(i)) ok = finite(t->x) && finite(t->y) && finite(t->width);
        else if (const auto *p = itemAs<PathItem>(i))
            for (const PathCommand &c : *p->commands)
                ok = ok && finite(c.x) && finite(c.y) && finite(c.x1) && finite(c.y1) && finite(c.x2) && finite(c.y2);
        ASSERT_TRUE(ok) << tex.toStdString();
        (void)i->info.nodeId();
    }
    // Equation numbers have boxes of their own beside the items, so the loop above does not reach
    // them.
    for (const EquationNumber &n : l.layout->numbers)
        ASSERT_TRUE(finite(n.box.width) && finite(n.dy)) << tex.toStdString();
}

QString repeated(const QString &s, int n)
{
    QString out;
    // Reserving the whole length once spares the appends from growing the string again and again;
    // with n at 0 the result is empty.
    out.reserve(s.size() * n);
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

} // namespace

TEST(LayoutBudget, TowersOfDelimitersAreCutButKeepTheirSize)
{
    const QString one = QStringLiteral("\\left(\\rule{1pt}{16000pt}\\right)");
    const auto single = layOut(one);
    EXPECT_FALSE(single.layout->cut);
    EXPECT_EQ(single.box().items->size(), 2 * 502u + 1)
        << "two assemblies of 500 extenders and their two ends, and the rule";

    // At 1005 items a tower, 3000 towers would need 3,015,000 items, three times the budget of
    // 1,000,000 checked below. The source has 32 characters a tower, 96,000 in all.
    const QString many = repeated(one, 3000);
    ASSERT_GT(many.size(), 90000);
    const auto l = layOut(many);
    EXPECT_TRUE(l.layout->cut);
    EXPECT_LE(l.box().items->size(), 1000000u);
    // There are 2999 gaps of 1/6 em between 3000 towers. The tolerance is relative because
    // rounding adds up over thousands of sums.
    EXPECT_NEAR(l.box().width, 3000 * single.box().width + 2999 / 6.0, 1e-6 * l.box().width)
        << "inner atoms with thin spaces between";
    // Height does not add up along a row, so no rounding gathers and the row must be as tall as
    // one tower.
    EXPECT_DOUBLE_EQ(l.box().height, single.box().height);
    expectSound(l, QStringLiteral("3000 towers"));
}

// A cut layout is shown as its source, so the budget's worth of items made before the cut
// is never composed: the layout stays small however many towers the formula holds.
TEST(LayoutBudget, ACutLayoutComposesNoItemsButKeepsItsSizeAndNumbers)
{
    const QString one = QStringLiteral("\\left(\\rule{1pt}{16000pt}\\right)");
    // 900 towers need 904,500 items and stay under the budget; the 1200 below need 1,206,000 and
    // go over it. The uncut row serves as the measure for the cut one.
    const auto uncut = layOut(repeated(one, 900) + QStringLiteral("\\tag{1}"));
    ASSERT_FALSE(uncut.layout->cut);
    EXPECT_EQ(uncut.box().items->size(), 900 * (2 * 502u + 1));
    const auto l = layOut(repeated(one, 1200) + QStringLiteral("\\tag{1}"));
    ASSERT_TRUE(l.layout->cut);
    EXPECT_TRUE(l.layout->items().empty());
    ASSERT_EQ(l.layout->numbers.size(), 1u);
    // Only the drawing goes: the number's box is empty yet as wide as in the uncut layout.
    EXPECT_TRUE(l.layout->numbers.front().box.items.empty());
    EXPECT_DOUBLE_EQ(l.layout->numbers.front().box.width, uncut.layout->numbers.front().box.width);
    EXPECT_DOUBLE_EQ(l.box().height, uncut.box().height) << "assemblies past the cut are as tall as drawn ones";
    EXPECT_DOUBLE_EQ(l.box().depth, uncut.box().depth);
    // 900 towers have 899 gaps; adding the missing one gives 900 equal steps. For 1200 towers the
    // extra gap is taken off again at the end.
    const double perTower = (uncut.box().width + 1 / 6.0) / 900; // a tower and the thin space after it
    EXPECT_NEAR(l.box().width, 1200 * perTower - 1 / 6.0, 1e-6 * l.box().width);
}

TEST(LayoutBudget, TowersOfDelimitersEndInBoundedTime)
{
#if defined(__SANITIZE_ADDRESS__)
    const qint64 factor = 4; // the sanitizers run unoptimised code three to four times slower
#else
    const qint64 factor = 1;
#endif
    const QString many = repeated(QStringLiteral("\\left(\\rule{1pt}{16000pt}\\right)"), 3000);
    // Parsing happens before the clock starts, so the limit below covers only preparing the
    // formula and laying it out.
    const auto r = std::make_shared<const ParseResult>(parseLatex(many, ParseOptions::mathView()));
    std::shared_ptr<const MathLayout> layout;
    // Generous for unoptimised builds; the benchmark shows the real figure.
    const qint64 ms = testsupport::cpuMs(
        [&] { layout = prepareFormula(r, LayoutOptions{}, std::make_shared<test::FixedShaper>())->layoutAt(); });
    EXPECT_LT(ms, factor * 1000);
    // Only a cut layout shows that the timed run really met the budget.
    EXPECT_TRUE(layout->cut);
}

TEST(LayoutRobustness, DeepNestingWithinTheParsersLimit)
{
    const int n = 128; // the parser's nesting limit
    const QStringList kinds = {QStringLiteral("\\frac{%1}{x}"), QStringLiteral("\\sqrt{%1}"),
        QStringLiteral("\\left(%1\\right)"), QStringLiteral("x^{%1}"), QStringLiteral("\\hat{%1}"),
        QStringLiteral("{%1}_a")};
    for (const QString &k : kinds) {
        QString tex = QStringLiteral("y");
        // The formula grows from the inside out: y, then \frac{y}{x}, then \frac{\frac{y}{x}}{x}.
        // arg() returns a new string, so the template k keeps its %1 for the next round.
        for (int i = 0; i < n; ++i) tex = k.arg(tex);
        const auto l = layOut(tex);
        expectSound(l, k);
        if (!k.contains(QLatin1String("hat"))) { // accents wait for their builder
            EXPECT_GT(l.box().width, 0) << k.toStdString();
        }
    }
}

TEST(LayoutRobustness, HugeLengthsAreClampedToTheLargestDimension)
{
    // At 10 pt to the em, 16383pt is 1638.3 em.
    const auto rule = layOut(QStringLiteral("\\rule{16383pt}{16383pt}"));
    EXPECT_NEAR(rule.box().width, 1638.3, 1e-9);
    EXPECT_NEAR(rule.box().height, 1638.3, 1e-9);
    // The width of x is added to the negative space, so the bound is a little looser than -1638.3.
    const auto space = layOut(QStringLiteral("\\hspace{-20000pt}x"));
    EXPECT_LT(space.box().width, -1600);
    expectSound(space, QStringLiteral("hspace"));
    // 16000pt is 1600 em, below the largest dimension, so the x must be lifted by all of it.
    const auto raised = layOut(QStringLiteral("\\raisebox{16000pt}{x}"));
    expectSound(raised, QStringLiteral("raisebox"));
    EXPECT_GT(raised.box().height, 1599);
}

TEST(LayoutRobustness, LongRowsLayOut)
{
    const auto atoms = layOut(repeated(QStringLiteral("x+"), 50000));
    expectSound(atoms, QStringLiteral("100000 atoms"));
    // The bound lies far below the 100,000 characters: it only shows that the row was not dropped.
    EXPECT_GT(atoms.box().items->size(), 40000u);
    const auto digits = layOut(repeated(QStringLiteral("1234567890"), 10000));
    expectSound(digits, QStringLiteral("100 KB of digits"));
}

TEST(LayoutRobustness, FuzzSeedsRandomFormulasAndTheCorpus)
{
    // Braces, \left and \right are opened and closed in separate parts, so a random sequence is
    // often unbalanced and tries recovery from errors as well as layout.
    const QStringList parts = {
        // clang-format off
        QStringLiteral("\\frac{"), QStringLiteral("}{"), QStringLiteral("}"), QStringLiteral("\\sqrt["), QStringLiteral("]{"), QStringLiteral("^"),
        QStringLiteral("_"), QStringLiteral("\\left("), QStringLiteral("\\right)"), QStringLiteral("\\left."), QStringLiteral("\\middle|"),
        QStringLiteral("\\hat{"), QStringLiteral("\\rule{2pt}{3em}"), QStringLiteral("\\rule[-1pt]{-3pt}{-4pt}"), QStringLiteral("\\hspace{-2em}"),
        QStringLiteral("\\raisebox{1em}{"), QStringLiteral("\\Large "), QStringLiteral("\\scriptstyle "), QStringLiteral("\\color{red}"),
        QStringLiteral("\\textcolor{blue}{"), QStringLiteral("x"), QStringLiteral("2"), QStringLiteral("+"), QStringLiteral("="), QStringLiteral("\\sum"),
        QStringLiteral("\\int"), QStringLiteral("\\limits"), QStringLiteral("\\text{a b}"), QStringLiteral("\\undefinedcmd"), QStringLiteral("{"),
        QStringLiteral("\\\\"), QStringLiteral("\\tag{1}"), QStringLiteral("\\big("), QStringLiteral("\\binom{"), QStringLiteral("\\sin"),
        QStringLiteral("'"), QStringLiteral("\u2026"), QStringLiteral("\u0628\u064E"), QStringLiteral("\\begin{aligned}"), QStringLiteral("&"),
        QStringLiteral("\\vspace{-3em}"), QStringLiteral("\\mathbb{R}"), QStringLiteral("\\boldsymbol{\\alpha}"),
        // clang-format on
    };
    // The standard fixes the output of mt19937, and the choices below use % rather than a
    // distribution, whose results may differ between libraries, so this seed gives the same
    // formulas everywhere.
    std::mt19937 rng(20261227);
    for (int trial = 0; trial < 1500; ++trial) {
        QString tex;
        const int n = 1 + int(rng() % 24);
        for (int i = 0; i < n; ++i) tex += parts[int(rng() % parts.size())];
        expectSound(layOut(tex, trial % 2 == 0), tex);
    }
    for (const QString &f : test::parserSeeds()) {
        expectSound(layOut(f), f);
        expectSound(layOut(f, false), f);
    }
    for (const QString &f : test::formulaCorpus(300)) expectSound(layOut(f), f);
    for (const QString &f : test::environmentCorpus(100)) expectSound(layOut(f), f);
}

TEST(ArrayRobustness, HostileArraysEndInBoundedTime)
{
#if defined(__SANITIZE_ADDRESS__)
    const qint64 factor = 4;
#else
    const qint64 factor = 1;
#endif
    QString words;
    for (int i = 0; i < 100000; ++i) words += QStringLiteral("word ");
    // The spans sit at both ends of the 32-bit range, where adding a row or changing the sign
    // could overflow, and 99999999999999999999 does not fit 64 bits either. The table of 100,000
    // cells has 1000 rows of 100.
    const struct {
        const char *name;
        QString tex;
        bool roomy = false; // parsed without the view's limits, so that all of it reaches the layout
    } shapes[] = {
        {"100,000 cells", QStringLiteral("\\begin{matrix}") +
                              repeated(repeated(QStringLiteral("x&"), 99) + QStringLiteral("x\\\\"), 1000) +
                              QStringLiteral("\\end{matrix}")},
        {"huge spans", QStringLiteral("\\begin{array}{cc}\\multicolumn{2147483647}{c}{x}&\\multirow{-2147483648}{*}{y}"
                                      "\\\\a&\\multirow{2147483647}{*}{b}\\end{array}")},
        {"rules at columns 0 and 10^9",
            QStringLiteral("\\begin{array}{cc}\\cline{0-1000000000}\\cmidrule{1000000000-0}a&b\\end{array}")},
        {"only ranged intertext rows",
            QStringLiteral("\\begin{align}\\cline{1-2}\\intertext{a}\\\\\\cmidrule{2-3}\\intertext{b}\\end{align}")},
        {"a p{1600em} cell of 100,000 words",
            QStringLiteral("\\begin{array}{p{1600em}}") + words + QStringLiteral("\\end{array}")},
        {"dot leaders in 3,000 cells", QStringLiteral("\\begin{array}{l}") +
                                           repeated(QStringLiteral("\\dotfill\\\\"), 3000) +
                                           QStringLiteral("\\rule{1000em}{1pt}\\end{array}")},
        {"tikz-cd arrows outside the grid or to their own cell",
            QStringLiteral("\\begin{tikzcd}A\\arrow[l,\"f\"]\\arrow[u]\\arrow[rrrr]\\arrow[to=0-0]\\arrow[to="
                           "99999999999999999999-3]\\arrow[from=-5-2]&B\\end{tikzcd}")},
        {"tikz-cd rows 1638 em apart", QStringLiteral("\\begin{tikzcd}[row sep=1638em]A\\arrow[d,dashed,\"f\" "
                                                      "description]\\arrow[dr,dotted,bend left,\"g\" description]"
                                                      "\\arrow[d,Rightarrow,shift left=1638em,\"h\" "
                                                      "description]&B\\arrow[dl,crossing over]\\\\C&D\\end{tikzcd}")},
        {"10,000 bent crossing tikz-cd arrows",
            QStringLiteral("\\begin{tikzcd}A") +
                repeated(QStringLiteral("\\arrow[dr,bend left=20,crossing over,\"f\" description]"), 5000) +
                QStringLiteral("&B\\\\C") +
                repeated(QStringLiteral("\\arrow[ur,bend right=20,crossing over,\"g\"]"), 5000) +
                QStringLiteral("&D\\end{tikzcd}"),
            true},
    };
    for (const auto &s : shapes) {
        // The Laid is made inside the timed lambda and read after it, so an empty optional holds
        // its place.
        std::optional<test::Laid> l;
        // Generous for unoptimised builds; the benchmark shows the real figures.
        ParseOptions parse = ParseOptions::mathView();
        if (s.roomy) parse.maxNodes = parse.maxTokens = parse.maxExpand = 10'000'000;
        // Unlike the delimiter test, parsing is timed here too, since layOut does both.
        const qint64 ms = testsupport::cpuMs([&] { l.emplace(layOut(s.tex, true, {}, parse)); });
        EXPECT_LT(ms, factor * 3000) << s.name << ": " << ms << " ms";
        ASSERT_TRUE(l) << s.name;
        if (s.roomy) {
            // A diagnostic would mean that the parser may have dropped some of the 10,000 arrows,
            // and the time would then prove little. The other shapes may be reported on and only
            // have to end in time with finite geometry.
            ASSERT_TRUE(l->result->diagnostics().empty()) << s.name;
        }
        expectSound(*l, QString::fromLatin1(s.name));
    }
}
