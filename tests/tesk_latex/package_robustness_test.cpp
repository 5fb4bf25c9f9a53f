// Package commands on input still arriving and on hostile input: every prefix of an example
// parses without "unexpectedEnd", and the bombs (option lists, self-naming units, long
// numbers, huge widths, generated arrays) end in bounded time.
#include "package_test_util.h"

#include "package_corpus.h"
#include "tesk_latex/parse.h"

#include <gtest/gtest.h>

#include <ctime>
#include <functional>

using namespace tesk::latex;
using namespace tesk::latex::test;

namespace {

qint64 cpuMs(const std::function<void()> &work)
{
    const std::clock_t start = std::clock();
    work();
    return qint64((std::clock() - start) * 1000.0 / CLOCKS_PER_SEC);
}

QString repeated(const QString &unit, int n) { return unit.repeated(n); }

} // namespace

TEST(PackageRobustness, EveryPrefixOfAnExampleIsAFormulaStillArriving)
{
    struct Set {
        const QStringList &examples;
        ParseOptions options;
    } sets[] = {{siExamples(), appOptions()}, {physicsExamples(), physicsOptions()}};
    for (const Set &set : sets)
        for (const QString &s : set.examples)
            for (qsizetype n = 0; n <= s.size(); ++n) {
                const ParseResult r = parseLatex(s.left(n), set.options);
                for (const Diagnostic &d : r.diagnostics())
                    EXPECT_FALSE(d.code == QLatin1String("unexpectedEnd") || d.message.startsWith(QLatin1String("Unexpected end of input")))
                        << s.left(n).toStdString() << ": " << d.toString().toStdString();
            }
}

TEST(PackageRobustness, BombsEndInBoundedTime)
{
    QString keys;
    for (int i = 0; i < 10000; ++i) keys += QStringLiteral("key-%1=%1,").arg(i);
    QString declarations;
    for (int i = 0; i < 10000; ++i) declarations += QStringLiteral("\\DeclareSIUnit\\u%1{u}").arg(QChar(u'a' + i % 26)) + QString(i / 26 % 26 + 1, QLatin1Char('x'));
    // Ten names at each of eight levels: 10^8 unit tokens if nothing stopped it.
    QString wide = QStringLiteral("\\DeclareSIUnit\\ua{\\metre}");
    for (char c = 'b'; c <= 'i'; ++c) wide += QStringLiteral("\\DeclareSIUnit\\u%1{%2}").arg(QChar(c)).arg(repeated(QStringLiteral("\\u") + QChar(c - 1), 10));
    const struct {
        const char *name;
        QString input;
        ParseOptions options;
    } bombs[] = {
        {"10,000 option keys", QStringLiteral("\\num[") + keys + QStringLiteral("]{1}"), appOptions()},
        {"stray braces in options", QStringLiteral("\\num[a={,}b},c=}]{1}\\qty[}{]{1}{\\metre}") + repeated(QStringLiteral("\\si[{]{\\metre}"), 200), appOptions()},
        {"8-deep self-reference", QStringLiteral("\\DeclareSIUnit\\u{\\u\\u}\\si{\\u}\\qty{1}{\\u\\u\\u}"), appOptions()},
        {"10 names at 8 levels", wide + QStringLiteral("\\si{\\ui}") + repeated(QStringLiteral("\\qty{1}{\\ui\\ui}"), 100), appOptions()},
        // 20,000 items, each with 10,000 metres: the text is cut off and the parse ends in the token limit.
        {"a list of a long unit", wide + QStringLiteral("\\qtylist{") + repeated(QStringLiteral("1;"), 20000) + QStringLiteral("}{\\ue}"), appOptions()},
        {"10,000 \\DeclareSIUnit", declarations, appOptions()},
        {"100,000 digits", QStringLiteral("\\num{") + QString(100000, QLatin1Char('9')) + QStringLiteral("}"), appOptions()},
        {"100,000 digits rounded", QStringLiteral("\\num[round-mode=figures,exponent-mode=scientific]{0.") + QString(100000, QLatin1Char('9')) + QStringLiteral("}"), appOptions()},
        {"huge widths", QStringLiteral("\\num[minimum-integer-digits=2000000000]{1}\\num[round-mode=places,round-precision=-2000000000]{5}"
                                       "\\num[exponent-mode=fixed]{1e999999999999}"), appOptions()},
        {"\\dmat of 5,000 entries", QStringLiteral("\\dmat{") + repeated(QStringLiteral("a,"), 4999) + QStringLiteral("a}"), physicsOptions()},
        {"\\xmat of a long entry", QStringLiteral("\\xmat*{") + QString(20000, QLatin1Char('x')) + QStringLiteral("}{256}{256}"), physicsOptions()},
    };
    for (const auto &b : bombs) {
        std::optional<ParseResult> r;
        // Generous for unoptimised and sanitizer builds; the benchmark shows the real figures.
        const qint64 ms = cpuMs([&] { r.emplace(parseLatex(b.input, b.options)); });
        EXPECT_LT(ms, 1000) << b.name;
        ASSERT_TRUE(r) << b.name;
    }
}

TEST(PackageRobustness, TheWideUnitStaysNamedAndTheListEndsInTheTokenLimit)
{
    QString wide = QStringLiteral("\\DeclareSIUnit\\ua{\\metre}");
    for (char c = 'b'; c <= 'i'; ++c) wide += QStringLiteral("\\DeclareSIUnit\\u%1{%2}").arg(QChar(c)).arg(repeated(QStringLiteral("\\u") + QChar(c - 1), 10));
    // A unit that stays named is written as its definition, here ten names of the level below.
    EXPECT_EQ(fully(wide + QStringLiteral("\\si{\\ui}"), appOptions()), tex(QLatin1Char('{') + repeated(QStringLiteral("\\uh"), 10) + QLatin1Char('}')));
    // 10^4 metres fit the allowance exactly; the unit tokens it took are charged as produced.
    const Expansion four = expandWith(wide + QStringLiteral("\\si{\\ue}"), appOptions());
    EXPECT_FALSE(four.limit);
    const Expansion list = expandWith(wide + QStringLiteral("\\qtylist{") + repeated(QStringLiteral("1;"), 20000) + QStringLiteral("}{\\ue}"), appOptions());
    ASSERT_TRUE(list.limit);
    EXPECT_EQ(list.limit->code, QStringLiteral("maxTokens"));
    // Each use of a large unit charges its expansion, so a parse cannot repeat it without end.
    const Expansion many = expandWith(wide + repeated(QStringLiteral("\\si{\\ue}"), 100), appOptions());
    ASSERT_TRUE(many.limit);
    EXPECT_EQ(many.limit->code, QStringLiteral("maxTokens"));
}
