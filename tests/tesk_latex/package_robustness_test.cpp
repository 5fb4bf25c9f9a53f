// Package commands on input still arriving and on hostile input: every prefix of an example
// parses without "unexpectedEnd", and the bombs (option lists, self-naming units, long
// numbers, huge widths, generated arrays) end in bounded time.
#include "package_test_util.h"

#include "package_corpus.h"
#include "tesk_latex/parse.h"

#include <gtest/gtest.h>

#include "support/processor_time.h"

#include <ctime>
#include <functional>

using namespace tesk::latex;
using namespace tesk::latex::test;

namespace {

using testsupport::cpuMs;

QString repeated(const QString &unit, int n) { return unit.repeated(n); }

} // namespace

TEST(PackageRobustness, EveryPrefixOfAnExampleIsAFormulaStillArriving)
{
    struct Set {
        const QStringList &examples;
        ParseOptions options;
    } sets[] = {{siExamples(), appOptions()}, {physicsExamples(), physicsOptions()},
        {chemistryExamples(), appOptions()}, {packageExamples(), appOptions()}};
    for (const Set &set : sets)
        for (const QString &s : set.examples)
            for (qsizetype n = 0; n <= s.size(); ++n) {
                const ParseResult r = parseLatex(s.left(n), set.options);
                for (const Diagnostic &d : r.diagnostics())
                    EXPECT_FALSE(d.code == QLatin1String("unexpectedEnd") ||
                                 d.message.startsWith(QLatin1String("Unexpected end of input")))
                        << s.left(n).toStdString() << ": " << d.toString().toStdString();
            }
}

TEST(PackageRobustness, BombsEndInBoundedTime)
{
#if defined(__SANITIZE_ADDRESS__)
    const qint64 factor = 4; // the sanitizers run unoptimised code three to four times slower
#else
    const qint64 factor = 1;
#endif
    for (const PackageBomb &b : packageBombs()) {
        std::optional<ParseResult> r;
        // Generous for unoptimised and sanitizer builds; the benchmark shows the real figures.
        const qint64 ms = cpuMs([&] { r.emplace(parseLatex(b.input, b.physics ? physicsOptions() : appOptions())); });
        EXPECT_LT(ms, factor * b.debugMs) << b.name;
        ASSERT_TRUE(r) << b.name;
    }
}

TEST(PackageRobustness, TheWideUnitStaysNamedAndTheListEndsInTheTokenLimit)
{
    const QString wide = wideUnits();
    // A unit that stays named is written as its definition, here ten names of the level below.
    EXPECT_EQ(fully(wide + QStringLiteral("\\si{\\ui}"), appOptions()),
        tex(QLatin1Char('{') + repeated(QStringLiteral("\\uh"), 10) + QLatin1Char('}')));
    // 10^4 metres fit the allowance exactly; the unit tokens it took are charged as produced.
    const Expansion four = expandWith(wide + QStringLiteral("\\si{\\ue}"), appOptions());
    EXPECT_FALSE(four.limit);
    const Expansion list = expandWith(
        wide + QStringLiteral("\\qtylist{") + repeated(QStringLiteral("1;"), 20000) + QStringLiteral("}{\\ue}"),
        appOptions());
    ASSERT_TRUE(list.limit);
    EXPECT_EQ(list.limit->code, QStringLiteral("maxTokens"));
    // Each use of a large unit charges its expansion, so a parse cannot repeat it without end.
    const Expansion many = expandWith(wide + repeated(QStringLiteral("\\si{\\ue}"), 100), appOptions());
    ASSERT_TRUE(many.limit);
    EXPECT_EQ(many.limit->code, QStringLiteral("maxTokens"));
}
