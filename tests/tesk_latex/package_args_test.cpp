// The package commands' argument reader and replacement assembly, and the extension layer
// that brings the package commands into a parse.
#include "package_test_util.h"

#include "tesk_latex/macros/extensions/args.h"
#include "tesk_latex/parse.h"
#include "tesk_latex/parser/parser.h"

#include <gtest/gtest.h>

#include <thread>

using namespace tesk::latex;
using namespace tesk::latex::test;

namespace {

// A command over a signature whose output shows what was read: each item as "[...]" for an
// argument (with "!" when it was cut off), "T"/"F" for a flag and "-" when absent.
MacroPtr probe(const QString &signature)
{
    return pkg::xparse(signature, [](const pkg::Args &a) {
        pkg::Parts p;
        for (size_t i = 0; i < a.size(); ++i) {
            if (const MacroArgument *m = a.get(i))
                p << QStringLiteral("[") + pkg::text(m->tokens) + (m->missing ? QStringLiteral("!") : QString()) +
                         QStringLiteral("]");
            else if (a.flag(i)) p << "T";
            else p << QStringLiteral("F");
        }
        return p;
    });
}

// The probe's report and the raw input it left, for a source that starts with "\p".
QString read(const QString &signature, const QString &rest)
{
    const QString source = QStringLiteral("\\p") + rest;
    Engine e(source);
    e.table.set(QStringLiteral("\\p"), probe(signature));
    e.x.expandOnce();
    TokenList out;
    for (Token t = e.x.popRaw(); !t.isEof(); t = e.x.popRaw()) out.push_back(t);
    return show(out);
}

} // namespace

TEST(PackageArgs, SignaturesParseIntoItems)
{
    EXPECT_EQ(pkg::signature(QStringLiteral("s t\\big t\\Big m")), QStringList({"s", "t\\big", "t\\Big", "m"}));
    EXPECT_EQ(pkg::signature(QStringLiteral("O{} m d() d||")), QStringList({"O{}", "m", "d()", "d||"}));
    EXPECT_EQ(pkg::signature(QStringLiteral("O{a b} g o")), QStringList({"O{a b}", "g", "o"}));
}

TEST(PackageArgs, TheReaderTakesWhatTheSignatureNames)
{
    struct Case {
        const char *signature, *input, *expected;
    } cases[] = {
        // A star after spaces is taken; no star where the signature has none.
        {"s m", " *{a}", "T[a]"},
        {"m", "*{a}", "[*]{a}"},
        // Token tests compare the raw control word.
        {"t\\big m", "\\big{x}", "T[x]"},
        {"t\\big m", "\\Big{x}", "F[\\Big]{x}"},
        // The input ending right after the command: star false, argument empty and cut off.
        {"s m", "", "F[!]"},
        // "{a" cut off: the first argument holds "a", the second is empty; both are cut off.
        {"m m", "{a", "[a!][!]"},
        // Delimited arguments: nested pairs count, equal delimiters do not nest.
        {"d()", "(f(x))", "[f(x)]"},
        {"d||", "|a|b|", "[a]b|"},
        {"d(|", "(f(x))|", "[f(x))|!]"},
        {"d(|", "(f(x))||", "[f(x))|]"},
        // A "}" without its "{" keeps the delimiter from closing until the depth is back.
        {"d()", "(a}b)c{)", "[a}b)c{]"},
        // Optional groups, brackets and defaults.
        {"g o", "{a}[b]", "[a][b]"},
        {"g o", "[b]", "F[b]"},
        {"O{z} m", "{a}", "[z][a]"},
        {"O{z} m", "[y]{a}", "[y][a]"},
        // A "}" where a mandatory argument stands gives an empty argument and stays.
        {"m", "}x", "[]}x"},
        // Nothing beyond the signature is read.
        {"m", "{a}{b}", "[a]{b}"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(read(QString::fromUtf8(c.signature), QString::fromUtf8(c.input)), tex(QString::fromUtf8(c.expected)))
            << c.signature << " on " << c.input;
}

TEST(PackageArgs, TokenTestsDoNotExpandMacros)
{
    Engine e(QStringLiteral("\\def\\b{\\big}\\p\\b{x}"));
    e.table.set(QStringLiteral("\\p"), probe(QStringLiteral("t\\big m")));
    // The argument is the unexpanded \\b (which the engine then expands), not a size flag.
    EXPECT_EQ(e.run().text(), tex(QStringLiteral("F[\\big]{x}")));
}

TEST(PackageArgs, OutputSpansCoverTheCommandAndItsArguments)
{
    const QString source = QStringLiteral("\\p{ab} x");
    Engine e(source);
    e.table.set(QStringLiteral("\\p"), pkg::xparse(QStringLiteral("m"), [](const pkg::Args &a) {
        return pkg::Parts("\\left(") << a[0] << "\\right)";
    }));
    e.x.expandOnce();
    std::vector<Token> out;
    for (int i = 0; i < 6; ++i) out.push_back(e.x.popRaw());
    ASSERT_EQ(show(out), tex(QStringLiteral("\\left(ab\\right)")));
    // Text pieces take the command's span stretched over its argument; argument tokens keep theirs.
    EXPECT_EQ(out[0].span, SourceSpan(0, 6));
    EXPECT_EQ(out[2].span, SourceSpan(3, 4));
    EXPECT_EQ(out[5].span, SourceSpan(0, 6));
}

TEST(PackageArgs, TheReplacementEndsAfterAnArgumentCutOff)
{
    Engine e(QStringLiteral("\\p{a"));
    e.table.set(QStringLiteral("\\p"), pkg::xparse(QStringLiteral("m m"), [](const pkg::Args &a) {
        return pkg::Parts("(") << a[0] << "|" << a[1] << ")";
    }));
    EXPECT_EQ(e.run().text(), tex(QStringLiteral("(a")));
}

TEST(PackageArgs, TextWritesTokensBackSoTheyLexAlike)
{
    const char *const cases[][2] = {{"\\alpha b", "\\alpha b"}, {"\\alpha 1", "\\alpha1"}, {"\\,b", "\\,b"},
        {"\\alpha @", "\\alpha @"}, {"a  b", "a b"}};
    for (const auto &c : cases)
        EXPECT_EQ(pkg::text(tokenize(QString::fromUtf8(c[0]))), QString::fromUtf8(c[1])) << c[0];
}

TEST(PackageArgs, CommasSplitOutsideBraces)
{
    EXPECT_EQ(pkg::splitCommas(QStringLiteral("a, {b,c} ,d")), QStringList({"a", "{b,c}", "d"}));
    EXPECT_EQ(pkg::splitCommas(QString()), QStringList({""}));
    EXPECT_EQ(pkg::splitCommas(QStringLiteral("a,")), QStringList({"a", ""}));
}

TEST(PackageArgs, CountsAndSizes)
{
    auto arg = [](const char *t) { return MacroArgument{tokenize(QString::fromUtf8(t)), 0, false}; };
    const std::pair<const char *, int> dims[] = {
        {"0", 1}, {"-3", 1}, {"300", 256}, {"x", 1}, {" 7 ", 7}, {"0x10", 16}, {"99999999999999999999999", 256}};
    for (const auto &[t, n] : dims) EXPECT_EQ(pkg::dim(arg(t)), n) << t;
    EXPECT_EQ(pkg::count(arg("-3")), -3);
    EXPECT_EQ(
        pkg::grid(2, 2, [](int r, int c) { return QString::number(r * 10 + c); }), QStringLiteral("11&12\\\\21&22"));
}

TEST(PackageArgs, TheLexingCacheIsEmptiedWholeAt2048Texts)
{
    // A fresh thread starts with an empty cache of its own.
    std::thread([] {
        EXPECT_EQ(pkg::lexCacheSize(), 0);
        const auto first = pkg::lexed(QStringLiteral("\\alpha"));
        EXPECT_EQ(pkg::lexed(QStringLiteral("\\alpha")).get(), first.get()); // a hit is the same list
        for (int i = 1; i < pkg::kLexCacheLimit; ++i) pkg::lexed(QStringLiteral("x%1").arg(i));
        EXPECT_EQ(pkg::lexCacheSize(), 2048);
        pkg::lexed(QStringLiteral("one more"));
        EXPECT_EQ(pkg::lexCacheSize(), 1);
        // A long generated text is lexed but not kept.
        EXPECT_EQ(pkg::lexed(QString(5000, QLatin1Char('x')))->size(), 5000u);
        EXPECT_EQ(pkg::lexCacheSize(), 1);
    }).join();
}

TEST(ExtensionLayer, OneFixedMapPerOptionsKey)
{
    const MacroMapPtr a = extensionMacros(appOptions());
    EXPECT_EQ(extensionMacros(ParseOptions()).get(), a.get());
    EXPECT_TRUE(a->fixed);
    // The physics flags are part of the key even with physics off.
    ParseOptions flags;
    flags.physics.b = true;
    EXPECT_NE(extensionMacros(flags).get(), a.get());
    EXPECT_EQ(extensionMacros(flags).get(), extensionMacros(flags).get());
    ParseOptions none;
    none.extensions.clear();
    EXPECT_TRUE(extensionMacros(none)->entries.isEmpty());
    EXPECT_TRUE(extensionMacros(none)->fixed);
}

TEST(ExtensionLayer, PhysicsReplacesTheQtyDispatcherOnlyWhenOn)
{
    const MacroMapPtr app = extensionMacros(appOptions());
    const MacroMapPtr phys = extensionMacros(physicsOptions());
    EXPECT_TRUE(app->entries.contains(QStringLiteral("\\num")));
    EXPECT_FALSE(app->entries.contains(QStringLiteral("\\ket")));
    EXPECT_TRUE(phys->entries.contains(QStringLiteral("\\ket")));
    EXPECT_NE(app->entries.value(QStringLiteral("\\qty")).get(), phys->entries.value(QStringLiteral("\\qty")).get());
    EXPECT_EQ(
        phys->entries.value(QStringLiteral("\\qty")).get(), phys->entries.value(QStringLiteral("\\quantity")).get());
    // In the app's parse \qty{1}{\metre} is a quantity; with physics on it is a bracket.
    EXPECT_EQ(fully(QStringLiteral("\\qty{1}{\\metre}"), appOptions()), tex(QStringLiteral("{1\\,\\mathrm{m}}")));
    EXPECT_EQ(fully(QStringLiteral("\\qty{1}{\\metre}"), physicsOptions()),
        tex(QStringLiteral("\\left\\lbrace{1}\\right\\rbrace{\\metre}")));
}

TEST(ExtensionLayer, EveryPackageNameIsASuggestion)
{
    const QStringList &names = allExtensionCommands();
    ASSERT_EQ(names.size(), 13 + 26 + 202);
    EXPECT_EQ(names.front(), QStringLiteral("\\ce"));
    EXPECT_EQ(names[13], QStringLiteral("\\num"));
    EXPECT_EQ(names[13 + 26], QStringLiteral("\\varE"));
    EXPECT_EQ(names.back(), QStringLiteral("\\homework"));
    // A name in two maps is listed twice.
    EXPECT_EQ(names.count(QStringLiteral("\\qty")), 2);
    const auto &all = allCommandNames();
    for (const QString &n : names) EXPECT_NE(std::find(all.begin(), all.end(), n), all.end()) << n.toStdString();
    // A misspelt package command gets the package's name as the suggestion.
    const ParseResult r = parseLatex(QStringLiteral("\\DeclareSIUnti"));
    ASSERT_FALSE(r.diagnostics().empty());
    EXPECT_TRUE(r.diagnostics().front().message.contains(QStringLiteral("\\DeclareSIUnit")))
        << r.diagnostics().front().message.toStdString();
}
