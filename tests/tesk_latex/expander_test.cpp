// The macro table and the expander: layers, groups, limits, arguments and substitution.
#include "tex_test_util.h"

#include <gtest/gtest.h>

using namespace tesk::latex;
using namespace tesk::latex::test;

namespace {

// These tests check how a macro table resolves names through its layers and groups, and how the
// expander turns source text into tokens. The table tests compare replacement bodies through
// show(), with body() building the macros from plain text. The expander tests feed a source string
// through expand() or an Engine and check the resulting text, diagnostic codes, spans or limit.
// Definitions are written with \def or \newcommand inside the source itself, so each case also
// runs the defining commands.
MacroPtr body(const char *text) { return TokenMacro::parse(QString::fromLatin1(text)); }

TEST(MacroTable, LayersAndHiding)
{
    MacroHash baseMap{{QStringLiteral("\\b"), body("B")}};
    // The same names recur in several layers to fix the order of precedence: extension over base
    // (\b gives EB, not B) and extension over fallback (\e gives E, not FE).
    MacroTable t(fixedMacros(baseMap));
    t.setExtensionLayer(fixedMacros({{QStringLiteral("\\e"), body("E")}, {QStringLiteral("\\b"), body("EB")}}));
    t.setFallbackLayer(fixedMacros({{QStringLiteral("\\f"), body("F")}, {QStringLiteral("\\e"), body("FE")}}));
    EXPECT_EQ(show(macroAs<TokenMacro>(t[QStringLiteral("\\b")])->body()), QStringLiteral("EB"));
    EXPECT_EQ(show(macroAs<TokenMacro>(t[QStringLiteral("\\e")])->body()), QStringLiteral("E"));
    EXPECT_TRUE(t[QStringLiteral("\\f")]);
    // A name found only in the fallback layer resolves, but does not count as the table's own.
    EXPECT_FALSE(t.hasOwn(QStringLiteral("\\f")));
    EXPECT_TRUE(t.hasOwn(QStringLiteral("\\e")));
    EXPECT_FALSE(t[QStringLiteral("\\none")]);
    // Setting null hides the name in every layer: the lookup must not uncover the fallback's FE
    // once the extension's E is gone.
    t.set(QStringLiteral("\\e"), nullptr);
    EXPECT_FALSE(t[QStringLiteral("\\e")]);
    EXPECT_FALSE(t.hasOwn(QStringLiteral("\\e")));
    EXPECT_FALSE(t.hasUserDefinition(QStringLiteral("\\e")));
}

TEST(MacroTable, GroupsRestoreUnlessGlobal)
{
    MacroTable t(builtinMacroMap());
    t.beginGroup();
    t.set(QStringLiteral("\\x"), body("1"));
    t.beginGroup();
    // The outer group already holds a local \x of 1. A global set must also outlive that group, so
    // 2 is expected after both endGroup calls, not the undefined state from before the first.
    t.set(QStringLiteral("\\x"), body("2"), true);
    t.set(QStringLiteral("\\y"), body("3"));
    t.setState(QStringLiteral("k"), 5);
    t.setState(QStringLiteral("g"), 6, true);
    t.endGroup();
    EXPECT_EQ(show(macroAs<TokenMacro>(t[QStringLiteral("\\x")])->body()), QStringLiteral("2"));
    EXPECT_FALSE(t[QStringLiteral("\\y")]);
    EXPECT_EQ(t.state(QStringLiteral("k")), nullptr);
    EXPECT_EQ(*t.stateAs<int>(QStringLiteral("g")), 6);
    t.endGroup();
    EXPECT_EQ(show(macroAs<TokenMacro>(t[QStringLiteral("\\x")])->body()), QStringLiteral("2"));
    t.endGroup(); // no group open: nothing happens
    // A built-in redefined in a group comes back, through the user layer.
    t.beginGroup();
    t.set(QStringLiteral("\\iff"), body("x"));
    t.endGroup();
    // Equality of the pointers shows that the very same built-in object is back, not an equal
    // copy.
    EXPECT_EQ(t[QStringLiteral("\\iff")], builtinMacros()[QStringLiteral("\\iff")]);
    EXPECT_TRUE(t.hasUserDefinition(QStringLiteral("\\iff")));
    EXPECT_TRUE(t.definedNames().contains(QStringLiteral("\\x")));
}

TEST(MacroTable, MergedLayersSurviveTheCacheBeingEmptied)
{
    // Seventeen layer combinations empty the process-wide cache; a table built before keeps
    // reading its own merged map.
    auto first = std::make_unique<MacroTable>(builtinMacroMap());
    first->setExtensionLayer(fixedMacros({{QStringLiteral("\\only"), body("A")}}));
    ASSERT_TRUE(first->lookup(QStringLiteral("\\only")));
    // Each round uses a new name, \n0 to \n19, so no two tables share a layer combination and the
    // count passes seventeen.
    for (int i = 0; i < 20; ++i) {
        MacroTable other(builtinMacroMap());
        other.setExtensionLayer(fixedMacros({{QStringLiteral("\\n%1").arg(i), body("x")}}));
        EXPECT_TRUE(other[QStringLiteral("\\n%1").arg(i)]);
        EXPECT_FALSE(other[QStringLiteral("\\only")]);
    }
    EXPECT_TRUE(first->lookup(QStringLiteral("\\only")));
    EXPECT_TRUE(first->lookup(QStringLiteral("\\iff")));
}

TEST(Expander, LimitsEndRunawayInput)
{
    auto a = expand(QStringLiteral("x\\def\\a{\\a}\\a"));
    ASSERT_TRUE(a.limit);
    EXPECT_EQ(a.limit->code, QStringLiteral("maxExpand"));
    EXPECT_EQ(a.limit->message,
        QStringLiteral("Too many macro expansions (limit 1000); the input may contain an infinite loop"));
    // The span is the use at 11 to 13, not the \a inside the body at 8 to 10, although the latter
    // is what keeps expanding.
    EXPECT_EQ(a.limit->span, SourceSpan(11, 13));
    auto b = expand(QStringLiteral("\\def\\a{\\a\\a}\\a"));
    ASSERT_TRUE(b.limit);
    EXPECT_EQ(b.limit->code, QStringLiteral("maxExpand"));
    EXPECT_EQ(b.limit->span, SourceSpan(12, 14));
    // The argument doubles with each call, so about nineteen expansions give 2^19 = 524288 tokens.
    // The token limit is therefore reached long before the 1000 expansions.
    auto c = expand(QStringLiteral("\\def\\a#1{\\a{#1#1}}\\a{x}"));
    ASSERT_TRUE(c.limit);
    EXPECT_EQ(c.limit->code, QStringLiteral("maxTokens"));
    EXPECT_EQ(c.limit->message,
        QStringLiteral("Macro expansion produced more than 500000 tokens; the input may contain a runaway definition"));
}

TEST(Expander, ArgumentsAndDelimiters)
{
    // An empty codes string means no diagnostic. Input that ends inside the arguments cuts the
    // body at the first missing one ("a+"), while a closing brace gives an empty argument and the
    // body goes on ("{<>}"). Delimiters inside braces do not match, and a delimited argument loses
    // its braces only when one group is all of it: {ab} gives ab, {a}{b} stays whole.
    struct Case {
        const char *src, *want, *codes;
    } cases[] = {
        {"\\newcommand{\\x}[2]{#1+#2}\\x{a", "a", ""},
        {"\\newcommand{\\x}[2]{#1+#2}\\x{a}", "a+", ""},
        {"\\newcommand{\\x}[2]{#1+#2}\\x{a}{b}c", "a+bc", ""},
        {"\\def\\p#1.{(#1)}\\p{ab}.", "(ab)", ""},
        {"\\def\\p#1.{(#1)}\\p{a}{b}.", "({a}{b})", ""},
        {"\\def\\p#1.{(#1)}\\p ab", "(ab", ""},
        {"\\def\\q.#1{[#1]}\\q x", "x", "macroDelimiterMismatch"},
        {"\\def\\q.#1{[#1]}\\q.x", "[x]", ""},
        {"\\newcommand\\oo[2][d]{#1/#2}\\oo[a{]}b]c", "a{]}b/c", ""},
        {"\\newcommand\\oo[2][d]{#1/#2}\\oo c", "d/c", ""},
        {"\\def\\e#1{<#1>}\\e{}x", "<>x", ""},
        {"\\def\\e#1{<#1>}{\\e}", "{<>}", ""},
        {"\\def\\d#1ab{(#1)}\\d aaab", "(aa)", ""},
        {"\\def\\d#1ab{(#1)}\\d {ab}ab", "(ab)", ""},
        {"\\def\\d#1ab{(#1)}\\d {a}{b}ab", "({a}{b})", ""},
        {"\\def\\h#1#2{#2#1}\\h ab", "ba", ""},
    };
    for (const auto &c : cases) {
        const auto e = expand(QString::fromLatin1(c.src));
        EXPECT_EQ(e.text(), QString::fromLatin1(c.want)) << c.src;
        EXPECT_EQ(e.codes(), QString::fromLatin1(c.codes)) << c.src;
    }
}

TEST(Expander, SpansOfExpansions)
{
    Engine e(QStringLiteral("\\def\\a#1{x#1}\\a{yz}"));
    const auto r = e.run();
    ASSERT_EQ(r.tokens.size(), 3u);
    // \a starts at 13 and its argument's closing brace ends at 19, so the x from the body covers
    // the whole call.
    EXPECT_EQ(r.tokens[0].span, SourceSpan(13, 19)); // the use site, over the argument
    EXPECT_EQ(r.tokens[1].span, SourceSpan(16, 17)); // argument tokens keep their own
}

TEST(Expander, IsolatedExpansionLeavesTheInputAlone)
{
    // The text "rest" directly follows the definition, so an expansion that read on past its own
    // list would take the r as #2.
    Engine e(QStringLiteral("\\def\\two#1#2{[#1#2]}rest"));
    ASSERT_TRUE(e.x.expandOnce()); // runs \def
    // The macro wants two arguments; the second meets the end of the list, so the body is
    // cut after the first and nothing is taken from beyond the list.
    const TokenList out = e.x.expandTokens(lexAt(QStringLiteral("\\two a"), {}));
    EXPECT_EQ(show(out), QStringLiteral("[a"));
    EXPECT_FALSE(e.x.atEnd());
    EXPECT_EQ(e.run().text(), QStringLiteral("rest"));
}

TEST(Expander, LongDelimitersMatchInLinearTime)
{
    // A delimiter of many "a" followed by "b" against an input of many "a": each token is
    // read once. Quadratic matching would take minutes here.
    const int n = 20000;
    // The space after \d ends the command name; without it the letters that follow would join the
    // name.
    const QString src = QStringLiteral("\\def\\d#1") + QString(n, QLatin1Char('a')) + QStringLiteral("b{(#1)}\\d ") +
                        QString(2 * n, QLatin1Char('a')) + QStringLiteral("b");
    Engine e(src, Mode::math, ExpanderLimits{1000, 5000000, 128});
    const auto r = e.run();
    ASSERT_FALSE(r.limit);
    // Of the 40000 letters in the input, the last 20000 and the b form the delimiter, which leaves
    // 20000 for #1. The match must thus slide forward by one letter 20000 times without comparing
    // the delimiter afresh.
    EXPECT_EQ(r.text(), QLatin1Char('(') + QString(n, QLatin1Char('a')) + QLatin1Char(')'));
}

} // namespace
