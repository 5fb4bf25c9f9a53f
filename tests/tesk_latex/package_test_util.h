#pragma once
// Helpers of the package macro tests: an engine whose table has the extension layer of a set
// of parse options, one expansion of the command at the start of a text, and the token
// texts of TeX to compare with.
#include "tex_test_util.h"

#include "tesk_latex/ast/values.h"
#include "tesk_latex/macros/extensions/extensions.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace tesk::latex::test {

inline ParseOptions appOptions() { return ParseOptions(); }

inline ParseOptions physicsOptions()
{
    ParseOptions o;
    o.extensions = {LatexExtension::mhchem, LatexExtension::siunitx, LatexExtension::physics};
    return o;
}

// The token texts of a TeX text, in the form `show` gives expanded tokens.
inline QString tex(const QString &text) { return show(tokenize(text)); }

// Every expanded token of the source (groups opened and closed as the parser does).
inline Expansion expandWith(
    const QString &source, const ParseOptions &options = physicsOptions(), ExpanderLimits limits = {})
{
    Engine e(source, Mode::math, limits);
    e.table.setExtensionLayer(extensionMacros(options));
    return e.run();
}
inline QString fully(const QString &source, const ParseOptions &options = physicsOptions())
{
    return expandWith(source, options).text();
}

// The command at the start expanded once, followed by the input it left unread.
inline QString once(const QString &source, const ParseOptions &options = physicsOptions())
{
    Engine e(source);
    e.table.setExtensionLayer(extensionMacros(options));
    e.x.expandOnce();
    TokenList rest;
    for (Token t = e.x.popRaw(); !t.isEof(); t = e.x.popRaw()) rest.push_back(t);
    return show(rest);
}

// The whole fallback map (the parser keeps only the names it does not handle itself; the
// package commands are tested on all of them).
inline MacroMapPtr fallbackLayerForTests()
{
    static const MacroMapPtr m = fixedMacros(fallbackMacros().entries);
    return m;
}

// The app's layers: the extension layer of the app's options and the fallback layer.
inline Expansion expandApp(const QString &source, ExpanderLimits limits = {})
{
    Engine e(source, Mode::math, limits);
    e.table.setExtensionLayer(extensionMacros(appOptions()));
    e.table.setFallbackLayer(fallbackLayerForTests());
    return e.run();
}
inline QString app(const QString &source) { return expandApp(source).text(); }

// The command at the start expanded once with the app's layers, and the input it left.
inline QString appOnce(const QString &source)
{
    Engine e(source);
    e.table.setExtensionLayer(extensionMacros(appOptions()));
    e.table.setFallbackLayer(fallbackLayerForTests());
    e.x.expandOnce();
    TokenList rest;
    for (Token t = e.x.popRaw(); !t.isEof(); t = e.x.popRaw()) rest.push_back(t);
    return show(rest);
}

// A use of a package command and the TeX it stands for.
struct ExpansionCase {
    const char *input, *expected;
};

// Each use expanded once with the app's layers (with the input it left), compared as token
// texts with the TeX it stands for.
inline void expectAppOnce(std::initializer_list<ExpansionCase> cases)
{
    for (const ExpansionCase &c : cases)
        EXPECT_EQ(appOnce(QString::fromUtf8(c.input)), tex(QString::fromUtf8(c.expected))) << c.input;
}

// Each use expanded fully with the app's layers, compared the same way.
inline void expectAppFully(std::initializer_list<ExpansionCase> cases)
{
    for (const ExpansionCase &c : cases)
        EXPECT_EQ(app(QString::fromUtf8(c.input)), tex(QString::fromUtf8(c.expected))) << c.input;
}

} // namespace tesk::latex::test
