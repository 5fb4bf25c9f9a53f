// The physics commands: each use expanded once and compared as token texts with the TeX it
// stands for, followed by the input it left unread.
#include "package_test_util.h"

#include "tesk_latex/macros/extensions/physics.h"
#include "tesk_latex/parse.h"

#include <gtest/gtest.h>

using namespace tesk::latex;
using namespace tesk::latex::test;

namespace {

// A row holds pointers to string literals, so it owns nothing. The expected side is written one
// expansion deep: a helper the command hands on to, such as \pmqty or \flatfrac, stands there by
// name and is not worked out further.
struct Case {
    const char *input, *expected;
};

// EXPECT keeps going after a mismatch, so one run reports each failing row, and the streamed input
// tells which row it was. Both sides are read as UTF-8 because a table may hold characters outside
// ASCII, such as the division sign of \divisionsymbol.
void expectOnce(const std::vector<Case> &cases)
{
    for (const Case &c : cases)
        EXPECT_EQ(once(QString::fromUtf8(c.input)), tex(QString::fromUtf8(c.expected))) << c.input;
}

} // namespace

// The map has two views, an ordered list of names and a lookup from name to definition. This test
// fixes their sizes, the order at both ends, and which definitions are shared objects and which
// are built anew.
TEST(Physics, TheMapHoldsTheCommandsInOrder)
{
    const OrderedMacros m = pkg::physicsCommands();
    // ASSERT stops here on a wrong count, because back() further down needs a list that is not
    // empty.
    ASSERT_EQ(m.names.size(), 202);
    EXPECT_EQ(m.entries.size(), 202);
    // Just the first five names and the last are pinned. A command added in the middle changes the
    // two counts alone; one added at either end changes these lines too.
    EXPECT_EQ(m.names.mid(0, 5), QStringList({"\\varE", "\\ordersymbol", "\\quantity", "\\qty", "\\pqty"}));
    EXPECT_EQ(m.names.back(), QStringLiteral("\\homework"));
    // Shared definitions are one object for every name and every build of the map.
    const OrderedMacros again = pkg::physicsCommands();
    // get() compares addresses and not contents, so equality means that both builds of the map
    // hand out the same object.
    for (const char *a : {"\\quantity", "\\pdv", "\\bra", "\\ket", "\\braket", "\\ketbra", "\\ev", "\\mel"})
        EXPECT_EQ(m.entries.value(QString::fromLatin1(a)).get(), again.entries.value(QString::fromLatin1(a)).get())
            << a;
    // An alias points at the definition of its long name instead of a copy, so the two cannot
    // drift apart.
    EXPECT_EQ(m.entries.value(QStringLiteral("\\qty")).get(), m.entries.value(QStringLiteral("\\quantity")).get());
    EXPECT_EQ(m.entries.value(QStringLiteral("\\ip")).get(), m.entries.value(QStringLiteral("\\innerproduct")).get());
    // \abs is the counter-example: each build makes its own definition. Both maps are alive here,
    // so two different addresses really are two objects and not one address used again.
    EXPECT_NE(m.entries.value(QStringLiteral("\\abs")).get(), again.entries.value(QStringLiteral("\\abs")).get());
    // One map per physics options value.
    EXPECT_EQ(&pkg::physicsFor(PhysicsOptions()), &pkg::physicsFor(PhysicsOptions()));
}

// The star form smashes the content inside the delimiters and adds a \vphantom of it outside, so
// the delimiters stay small while the line keeps its height. A size command after the name swaps
// \left and \right for its own pair, as \big gives \bigl and \bigr.
TEST(Physics, Brackets)
{
    // \qty picks its delimiters from the next character and takes one argument: \qty{a}[b] uses up
    // {a} and leaves [b] unread. With no delimiter following, \qty x gives an empty "()" and x
    // stays. Two-argument commands join their arguments with a comma first, so \pb*{f}{g} has
    // "f,g" in both the \smash and the \vphantom.
    expectOnce({
        {"\\abs{x}", "\\left\\lvert{x}\\right\\rvert"},
        {"\\abs*{x}", "\\left\\lvert\\smash{x}\\right\\rvert\\vphantom{x}"},
        {"\\abs\\big{x}", "\\bigl\\lvert{x}\\bigr\\rvert"},
        {"\\norm\\Bigg{v}", "\\Biggl\\lVert{v}\\Biggr\\rVert"},
        {"\\qty(x)", "\\left({x}\\right)"},
        {"\\qty\\Big[x]", "\\Bigl\\lbrack{x}\\Bigr\\rbrack"},
        {"\\qty{a}[b]", "\\left\\lbrace{a}\\right\\rbrace[b]"},
        {"\\qty|a|(b)", "\\left\\lvert{a}\\right\\rvert(b)"},
        {"\\qty x", "()x"},
        {"\\comm{A}{B}", "\\left\\lbrack{A,B}\\right\\rbrack"},
        {"\\pb*{f}{g}", "\\left\\lbrace\\smash{f,g}\\right\\rbrace\\vphantom{f,g}"},
        {"\\braces<>{x}", "\\left<{x}\\right>"},
        {"\\order{x^2}", "\\mathcal{O}\\mathopen{}\\mathclose{\\left({x^2}\\right)}"},
        {"\\order\\Big{x}", "\\mathcal{O}\\mathopen{}\\mathclose{\\Bigl({x}}\\Bigr)"},
        {"\\order*{x}", "\\mathcal{O}\\mathopen{}\\mathclose{\\left(\\smash{x}\\right)}\\vphantom{x}"},
    });
}

// A braced argument gets the invisible left delimiter "\left.", while "(" or "[" is kept as a
// visible one. In those two forms the body ends at "|" and not at the matching bracket, so
// \eval(x)|_0 has the body "x)". The limits are not read at all: _0^1 stays in the input and so
// lands as scripts on \right\rvert.
TEST(Physics, EvaluationBars)
{
    expectOnce({
        {"\\eval{x}_0^1", "\\left.x\\vphantom{\\int}\\right\\rvert_0^1"},
        {"\\eval*{x}", "\\vphantom{x}\\left.\\smash{x}\\vphantom{\\int}\\right\\rvert"},
        {"\\eval(x)|_0", "\\left(x)\\vphantom{\\int}\\right\\rvert_0"},
        {"\\eval[x|", "\\left[x\\vphantom{\\int}\\right\\rvert"},
        {"\\eval", "\\mathopen{}\\mathclose{\\left.\\vphantom{\\int}\\right\\rvert}"},
    });
}

// Each family reads its argument by its own rule, so near neighbours differ. \grad(f) wraps the
// parentheses in \mathopen{}\mathclose{...}, while \div(f) writes plain \left( and \right).
TEST(Physics, VectorsOperatorsAndFunctions)
{
    // An optional power counts only when an opening parenthesis follows: \sin[2](x) gives a
    // superscript 2, but \sin[2]x leaves "[2]x" as ordinary input. \tr{A} keeps its braces as
    // visible delimiters, whereas \grad{f} drops them. The star of \qif* removes the leading \quad
    // and keeps the trailing one.
    expectOnce({
        {"\\vb{E}", "\\mathbf{E}"},
        {"\\vb*{E}", "\\boldsymbol{E}"},
        {"\\va{a}", "\\vec{\\mathbf{a}}"},
        {"\\vu*{n}", "\\boldsymbol{\\hat{n}}"},
        {"\\grad{f}", "\\boldsymbol{\\nabla}f"},
        {"\\grad(f)", "\\boldsymbol{\\nabla}\\mathopen{}\\mathclose{\\left\\lparen{f}\\right\\rparen}"},
        {"\\grad{f}(x)", "\\boldsymbol{\\nabla}f(x)"},
        {"\\div(f)", "\\boldsymbol{\\nabla}\\vdot\\left(f\\right)"},
        {"\\curl[A]", "\\boldsymbol{\\nabla}\\cross\\left[A\\right]"},
        {"\\laplacian[f]", "\\nabla^2\\mathopen{}\\mathclose{\\left\\lbrack{f}\\right\\rbrack}"},
        {"\\tr{A}", "\\operatorname{tr}\\mathopen{}\\mathclose{\\left\\lbrace{A}\\right\\rbrace}"},
        {"\\tr A", "\\operatorname{tr}A"},
        {"\\det(M)", "\\operatorname*{det}\\mathopen{}\\mathclose{\\left\\lparen{M}\\right\\rparen}"},
        {"\\sin(x)", "\\operatorname{sin}\\mathopen{}\\mathclose{\\left(x\\right)}"},
        {"\\sin[2](x)", "\\operatorname{sin}^{2}\\mathopen{}\\mathclose{\\left(x\\right)}"},
        {"\\sin[2]x", "\\operatorname{sin}[2]x"},
        {"\\trigbraces{\\sin}(x)", "\\sin\\mathopen{}\\mathclose{\\left(x\\right)}"},
        {"\\opbraces{\\Phi}{x}", "\\Phi\\mathopen{}\\mathclose{\\left\\lbrace{x}\\right\\rbrace}"},
        {"\\Re(z)", "\\operatorname{Re}(z)"},
        {"\\Im{z}", "\\operatorname{Im}\\mathopen{}\\mathclose{\\left\\lbrace{z}\\right\\rbrace}"},
        {"\\pv{\\int f}", "\\mathcal{P}\\mathord{\\int f}"},
        {"\\PV", "\\mathrm{P.V.}"},
        {"\\qif", "\\quad\\text{if}\\quad"},
        {"\\qif*", "\\text{if}\\quad"},
        {"\\qcc", "\\quad\\text{c.c.}\\quad"},
        {"\\qq{so}", "\\quad\\text{so}\\quad"},
        {"\\sine", "\\operatorname{sin}"},
        {"\\divisionsymbol", "\\mathbin{\u00F7}"},
    });
}

// The number of groups decides what they mean. One group is the variable, and a parenthesis after
// it becomes the operand; with two, the first is the function, and in \dv{f}{x}(a)+ the "(a)" is
// read and not written, so "+" follows the fraction directly.
TEST(Physics, Derivatives)
{
    // An order goes on both the operator and the variable, as in \dv[2]{f}{x}. With two variables
    // \pdv writes the order 2 whatever the option says, so \pdv[3]{f}{x}{y} equals \pdv{f}{x}{y}.
    // \dd takes a braced or parenthesised argument into \mathinner, but \dd x writes only the d
    // and leaves x unread.
    expectOnce({
        {"\\dv{x}", "\\frac{\\mathrm{d}}{\\mathrm{d}x}"},
        {"\\dv[2]{f}{x}", "\\frac{\\mathrm{d}^{2}f}{\\mathrm{d}x^{2}}"},
        {"\\dv*{f}{x}", "\\flatfrac{\\mathrm{d}f}{\\mathrm{d}x}"},
        {"\\dv{x}(f)", "\\frac{\\mathrm{d}}{\\mathrm{d}x}\\mathopen{}\\mathclose{\\left(f\\right)}"},
        {"\\dv{f}{x}(a)+", "\\frac{\\mathrm{d}f}{\\mathrm{d}x}+"},
        {"\\fdv{F}{\\phi}", "\\frac{\\delta F}{\\delta\\phi}"},
        {"\\pdv{f}{x}", "\\frac{\\partial f}{\\partial x}"},
        {"\\pdv{f}{x}{y}", "\\frac{\\partial ^2f}{\\partial x\\partial y}"},
        {"\\pdv[3]{f}{x}{y}", "\\frac{\\partial ^2f}{\\partial x\\partial y}"},
        {"\\pdv[2]{x}", "\\frac{\\partial ^{2}}{\\partial x^{2}}"},
        {"\\dd x", "{\\mathrm{d}}x"},
        {"\\dd{x}", "\\mathinner{\\mathrm{d}x}"},
        {"\\dd[3]{x}", "\\mathinner{\\mathrm{d}^{3}x}"},
        {"\\dd(x)", "\\mathinner{\\mathrm{d}\\mathopen{}\\mathclose{\\left(x\\right)}}"},
        {"\\var{f}", "\\mathinner{\\delta f}"},
    });
    // \flatfrac then writes the fraction flat.
    EXPECT_EQ(
        fully(QStringLiteral("\\dv*{f}{x}")), tex(QStringLiteral("\\left.\\mathrm{d}f\\middle/\\mathrm{d}x\\right.")));
}

// \bra looks ahead: a \ket right after it is taken in, and the two become one
// \left...\middle\vert...\right construction whose delimiters share a height. A \ket without an
// argument still joins, with an empty right half.
TEST(Physics, DiracNotation)
{
    // The stars of \ev and \mel choose what sets the delimiter height. With none, the operator
    // alone is smashed, so the states decide; with one, everything is smashed, and \ev*{A}{s} puts
    // "sAs" in the \vphantom; with two, nothing is smashed. A single argument to \braket fills
    // both sides, and \vev stops at \expval because only one expansion is made.
    expectOnce({
        {"\\ket{\\psi}", "\\left\\lvert{\\psi}\\right\\rangle"},
        {"\\ket*{\\psi}", "\\vphantom{\\psi}\\left\\lvert\\smash{\\psi}\\right\\rangle"},
        {"\\ket *{a}", "\\vphantom{a}\\left\\lvert\\smash{a}\\right\\rangle"},
        {"\\bra{a}", "\\left\\langle{a}\\right\\rvert"},
        {"\\bra{a}\\ket{b}", "\\left\\langle{a}\\middle\\vert{b}\\right\\rangle"},
        {"\\bra{a}\\ket", "\\left\\langle{a}\\middle\\vert{}\\right\\rangle"},
        {"\\bra{a}\\ket*{b}", "\\vphantom{ab}\\left\\langle\\smash{a}\\middle\\vert\\smash{b}\\right\\rangle*"},
        {"\\bra{a}{b}", "\\left\\langle{a}\\right\\rvert b"},
        {"\\braket{a}", "\\left\\langle{a}\\middle\\vert{a}\\right\\rangle"},
        {"\\braket{a}{b}", "\\left\\langle{a}\\middle\\vert{b}\\right\\rangle"},
        {"\\ketbra{a}{b}", "\\left\\lvert{a}\\middle\\rangle\\!\\middle\\langle{b}\\right\\rvert"},
        {"\\ev{A}", "\\left\\langle{A}\\right\\rangle"},
        {"\\ev{A}{s}", "\\vphantom{A}\\left\\langle{s}\\middle\\vert\\smash{A}\\middle\\vert{s}\\right\\rangle"},
        {"\\ev*{A}{s}",
            "\\vphantom{sAs}\\left\\langle\\smash{s}\\middle\\vert\\smash{A}\\middle\\vert\\smash{s}\\right\\rangle"},
        {"\\ev**{A}{s}", "\\left\\langle{s}\\middle\\vert{A}\\middle\\vert{s}\\right\\rangle"},
        {"\\vev{A}", "\\expval{A}{0}"},
        {"\\mel{u}{A}{v}", "\\vphantom{A}\\left\\langle{u}\\middle\\vert\\smash{A}\\middle\\vert{v}\\right\\rangle"},
        {"\\mel**{u}{A}{v}", "\\left\\langle{u}\\middle\\vert{A}\\middle\\vert{v}\\right\\rangle"},
    });
}

TEST(Physics, MatricesAndGeneratedArrays)
{
    // \xmat* writes only the indices that vary: 2 by 2 gives a_{11}, a single row gives a_{1}, and
    // 1 by 1 leaves the subscript empty. A size of 0 in \imat is raised to 1. \dmat wraps each
    // entry in \mqty unless there is just one, which comes back bare. \pmat trims spaces from its
    // name and gives nothing for an unknown one.
    expectOnce({
        {"\\mqty(a&b\\\\c&d)", "\\mathord{\\pmqty{a&b\\\\c&d}}"},
        {"\\mqty*(a)", "\\mathord{\\Pmqty{a}}"},
        {"\\mqty{a}", "\\mathord{\\begin{matrix}a\\end{matrix}}"},
        {"\\mqty[a]", "\\mathord{\\bmqty{a}}"},
        {"\\mqty|a|", "\\mathord{\\vmqty{a}}"},
        {"\\smqty(a)", "\\mathord{\\spmqty{a}}"},
        {"\\mqty x", "\\mathord{()}x"},
        {"\\imat{2}", "1&0\\\\0&1"},
        {"\\imat{0}", "1"},
        {"\\zmat{2}{3}", "0&0&0\\\\0&0&0"},
        {"\\xmat*{a}{2}{2}", "a_{11}&a_{12}\\\\a_{21}&a_{22}"},
        {"\\xmat*{a}{1}{3}", "a_{1}&a_{2}&a_{3}"},
        {"\\xmat*{a}{1}{1}", "a_{}"},
        {"\\xmat{x}{2}{1}", "x\\\\x"},
        {"\\dmat{a,b}", "\\mqty{a}&\\\\&\\mqty{b}"},
        {"\\dmat[0]{a,b}", "\\mqty{a}&0\\\\0&\\mqty{b}"},
        {"\\admat{a,b}", "&\\mqty{a}\\\\\\mqty{b}&"},
        {"\\dmat{a}", "a"},
        {"\\dmat{}", ""},
        {"\\pmat{y}", "0&-i\\\\i&0"},
        {"\\pmat{ 3 }", "1&0\\\\0&-1"},
        {"\\pmat{w}", ""},
    });
    // Full expansion carries the helper through to the end: \Pmqty turns into the \lgroup and
    // \rgroup delimiters around a matrix environment.
    EXPECT_EQ(fully(QStringLiteral("\\mqty*(a)")),
        tex(QStringLiteral("\\mathord{\\left\\lgroup\\begin{matrix}a\\end{matrix}\\right\\rgroup}")));
    EXPECT_EQ(fully(QStringLiteral("\\dmat[0]{a,b}")),
        tex(QStringLiteral(
            "\\mathord{\\begin{matrix}a\\end{matrix}}&0\\\\0&\\mathord{\\begin{matrix}b\\end{matrix}}")));
    // Sizes are clamped to 256 a side.
    const QString big = once(QStringLiteral("\\imat{300}"));
    // The size 300 is cut to 256, and 256 rows have 255 separators between them.
    EXPECT_EQ(big.count(QStringLiteral("\\\\")), 255);
}

// The output grows with the square of the entry count, so the charge has to come before building
// or the memory would already be spent. In the last case 10,000 characters in each of 256 by 256
// cells would make about 655 million.
TEST(Physics, DiagonalMatricesChargeTheirSizeFirst)
{
    // n comes from the entries: 5,000 entries would be 25 million cells. The parse ends in
    // the token limit before the array is built.
    QString entries = QStringLiteral("a");
    // The string starts with one entry, so counting from 1 gives exactly 5,000.
    for (int i = 1; i < 5000; ++i) entries += QStringLiteral(",a");
    for (const char *cmd : {"\\dmat", "\\admat"}) {
        const Expansion e = expandWith(QString::fromLatin1(cmd) + QLatin1Char('{') + entries + QLatin1Char('}'));
        // ASSERT is needed because the next line reads through e.limit, which must hold a value.
        ASSERT_TRUE(e.limit) << cmd;
        EXPECT_EQ(e.limit->code, QStringLiteral("maxTokens"));
        // The same source goes through the whole parser as well, where the limit has to arrive as
        // the last diagnostic instead of as a field of the expansion.
        const ParseResult r =
            parseLatex(QString::fromLatin1(cmd) + QLatin1Char('{') + entries + QLatin1Char('}'), physicsOptions());
        ASSERT_FALSE(r.diagnostics().empty());
        EXPECT_EQ(r.diagnostics().back().code, QStringLiteral("maxTokens"));
    }
    // Below the limit the array is the same as ever.
    QString fifty = QStringLiteral("a");
    for (int i = 1; i < 50; ++i) fifty += QStringLiteral(",a");
    const QString out = once(QStringLiteral("\\dmat[0]{") + fifty + QLatin1Char('}'));
    EXPECT_EQ(out.count(QStringLiteral("\\mqty")), 50);
    // Fifty rows of fifty cells have 49 separators each, 2,450 in all.
    EXPECT_EQ(out.count(QLatin1Char('&')), 50 * 49);
    // A long entry repeated in every cell of \xmat is charged the same way.
    EXPECT_EQ(expandWith(QStringLiteral("\\xmat{") + QString(10000, QLatin1Char('x')) + QStringLiteral("}{256}{256}"))
                  .limit->code,
        QStringLiteral("maxTokens"));
}

// These formulas mix the commands with ordinary TeX and with each other, and go through the
// parser, so they show that what the commands write is also input the parser accepts.
TEST(Physics, FormulasParseCleanly)
{
    for (const char *f :
        {"\\pdv{f}{x}{y} + \\dv[2]{x}(t) = \\bra{\\phi}\\ket{\\psi}", "\\mqty(a & b \\\\ c & d) \\mqty*(1) \\smqty|a|",
            "\\abs*{\\vb{F}} = \\norm\\Big{\\va{v}} \\order{h^2} \\eval{x^2}_0^1",
            "\\grad(f) + \\div{\\vb{A}} + \\curl(\\vb{B}) + \\laplacian{u}",
            "\\ev{\\hat{H}}{\\psi} \\mel{n}{V}{m} \\dyad{0} \\braket{a}{b}",
            "\\sin[2](x) + \\cos(y) \\qif x > 0 \\qq{else} \\homework",
            "\\dmat[0]{1,2,3} \\admat{a,b} \\xmat*{x}{2}{3} \\pmat{x} \\imat{3} \\zmat{2}{2}",
            "\\dd{x} \\dd(t) \\var{f} \\fdv{F}{\\rho}"}) {
        const ParseResult r = parseLatex(QString::fromUtf8(f), physicsOptions());
        // Reading front() of an empty list is undefined, so the message checks for that first.
        EXPECT_FALSE(r.hasErrors()) << f << ": "
                                    << (r.diagnostics().empty() ? std::string()
                                                                : r.diagnostics().front().toString().toStdString());
    }
}
