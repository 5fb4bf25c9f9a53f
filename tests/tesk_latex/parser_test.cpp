// The parser as the dumps of whole formulas: each case is an input, the printed tree (the
// equation tag, when there is one, after " tag:") and the diagnostics in the order reported.
#include "tesk_latex/parse.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <thread>
#include <vector>

using namespace tesk::latex;

namespace {

struct Case {
    const char *input;
    const char *tree;
    const char *diagnostics;
};

QString shown(const ParseResult &r)
{
    QString s = r.root()->toString();
    if (r.tag()) s += QStringLiteral(" tag:") + r.tag()->toString();
    return s;
}

QString listed(const ParseResult &r)
{
    QStringList lines;
    for (const Diagnostic &d : r.diagnostics()) lines << d.toString();
    return lines.join(QLatin1Char('\n'));
}

void expectAll(std::initializer_list<Case> cases, const ParseOptions &options = ParseOptions())
{
    for (const Case &c : cases) {
        const ParseResult r = parseLatex(QString::fromUtf8(c.input), options);
        EXPECT_EQ(shown(r).toStdString(), c.tree) << "input: " << c.input;
        EXPECT_EQ(listed(r).toStdString(), c.diagnostics) << "input: " << c.input;
    }
}

} // namespace

// The examples the parser is held to, as whole dumps with their diagnostics.
TEST(Parser, ExamplesOfTheIssue)
{
    expectAll({
        {R"d(x^2)d", R"d((row (scripts base:(sym text="x" atom="ord") sup:(sym text="2" atom="ord"))))d", R"d()d"},
        {R"d(\frac{1}{)d", R"d((row (frac num:(row braced (sym text="1" atom="ord")) den:(row braced incomplete))))d",
            R"d()d"},
        {R"d(\alp)d", R"d((row (incomplete partial="\\alp")))d", R"d()d"},
        {R"d(\alp x)d", R"d((row (error code="undefinedControlSequence" raw="\\alp") (sym text="x" atom="ord")))d",
            R"d(error undefinedControlSequence at [0, 4): Undefined control sequence: \alp (did you mean \alph?))d"},
        {R"d(\alpah x)d", R"d((row (error code="undefinedControlSequence" raw="\\alpah") (sym text="x" atom="ord")))d",
            R"d(error undefinedControlSequence at [0, 6): Undefined control sequence: \alpah (did you mean \alpha?))d"},
        {R"d(\sni x)d", R"d((row (error code="undefinedControlSequence" raw="\\sni") (sym text="x" atom="ord")))d",
            R"d(error undefinedControlSequence at [0, 4): Undefined control sequence: \sni (did you mean \ni?))d"},
        {R"d(\lamda x)d", R"d((row (error code="undefinedControlSequence" raw="\\lamda") (sym text="x" atom="ord")))d",
            R"d(error undefinedControlSequence at [0, 6): Undefined control sequence: \lamda (did you mean \lambda?))d"},
        {R"d(\\frac{1}{2})d",
            R"d((row (frac num:(row braced (sym text="1" atom="ord")) den:(row braced (sym text="2" atom="ord")))))d",
            R"d(warning doubledBackslashes at [0, 6): Every backslash is doubled (\\frac); read as single backslashes)d"},
        {R"d(a \over b \over c)d",
            R"d((row (frac num:(row (sym text="a" atom="ord")) den:(row (sym text="b" atom="ord") (sym text="c" atom="ord")))))d",
            R"d(error multipleInfix at [10, 15): Only one infix operator (\over) per group)d"},
        {R"d(x^2^3)d",
            R"d((row (scripts base:(row braced (scripts base:(sym text="x" atom="ord") sup:(sym text="2" atom="ord"))) sup:(sym text="3" atom="ord"))))d",
            R"d(error doubleSuperscript at [3, 4): Double superscript)d"},
        {R"d(f'^2)d",
            R"d((row (scripts base:(sym text="f" atom="ord") sup:(row (sym text="′" atom="ord" cmd="'") (sym text="2" atom="ord")))))d",
            R"d()d"},
        {R"d(x²³)d",
            R"d((row (scripts base:(sym text="x" atom="ord") sup:(row (sym text="2" atom="ord") (sym text="3" atom="ord")))))d",
            R"d()d"},
        {R"d(H₂O)d",
            R"d((row (scripts base:(sym text="H" atom="ord") sub:(row (sym text="2" atom="ord"))) (sym text="O" atom="ord")))d",
            R"d()d"},
        {R"d(\not\in)d", R"d((row (sym text="∉" atom="rel" cmd="\\not\\in")))d", R"d()d"},
        {R"d(\left( x \middle| y \right))d",
            R"d((row (leftright left="(" right=")" (row (sym text="x" atom="ord") (middle delim="∣") (sym text="y" atom="ord")))))d",
            R"d()d"},
        {R"d(\hspace{20000pt})d", R"d((row (space width=16383.99999pt cmd="\\hspace")))d",
            R"d(error dimensionTooLarge at [0, 7): Dimension too large for \hspace (the largest is \maxdimen, 16383.99999pt))d"},
        {R"d(\hspace{0pt plus 2fill})d",
            R"d((row (row (space width=1em cmd="\\hfill") (space width=1em cmd="\\hfill"))))d", R"d()d"},
        {R"d(\raisebox{1ex}[0pt]{x})d",
            R"d((row (row (smash height (raise shift=1ex (textgroup (row braced (text text="x"))))) (rule width=0pt height=0pt))))d",
            R"d()d"},
        {R"d(\bbox[5px, border: 2px solid red, yellow]{x})d",
            R"d((row (enclose notation="box" bg=#ffff00 border=#ff0000 cmd="\\bbox" (row braced (sym text="x" atom="ord")))))d",
            R"d()d"},
        {R"d(\tag{1}\tag{2})d", R"d((row) tag:(tag (row braced (text text="1"))))d",
            R"d(error multipleTag at [7, 14): Multiple \tag)d"},
        {R"d(\text{``quoted''---yes})d", R"d((row (textgroup cmd="\\text" (row braced (text text="“quoted”—yes")))))d",
            R"d()d"},
    });
}

// Row ends, old-style switches that act on the rest of the row, infix fractions, line breaks, dollars inside math and
// closers with nothing to close.
TEST(Parser, RowsSwitchesAndMisplacedTokens)
{
    expectAll({
        {R"d(\over b)d", R"d((row (frac num:(row) den:(row (sym text="b" atom="ord")))))d", R"d()d"},
        {R"d(\right) x)d", R"d((row (error code="unmatchedRight" raw="\\right") (sym text="x" atom="ord")))d",
            R"d(error unmatchedRight at [0, 6): \right without \left)d"},
        {R"d(a \bf b c)d",
            R"d((row (sym text="a" atom="ord") (font font="mathbf" (row (sym text="b" atom="ord") (sym text="c" atom="ord")))))d",
            R"d()d"},
        {R"d(\text{\bf x})d",
            R"d((row (textgroup cmd="\\text" (row braced (font font="textnormal" (row (font font="textbf" (row (text text="x")))))))))d",
            R"d()d"},
        {R"d(\text{\rm x})d",
            R"d((row (textgroup cmd="\\text" (row braced (font font="textnormal" (row (text text="x")))))))d", R"d()d"},
        {R"d(\color{red} x y)d",
            R"d((row (color color=#ff0000 (row (sym text="x" atom="ord") (sym text="y" atom="ord")))))d", R"d()d"},
        {R"d(\color{blu} x)d", R"d((row (row (sym text="x" atom="ord"))))d",
            R"d(error invalidColor at [0, 6): Invalid colour 'blu')d"},
        {R"d({a & b})d",
            R"d((row (row braced (sym text="a" atom="ord") (error code="misplacedAlignment" raw="&") (sym text="b" atom="ord"))))d",
            R"d(error misplacedAlignment at [3, 4): & is only allowed inside an array or aligned environment)d"},
        {R"d(a & b)d",
            R"d((row (array env="aligned" kind="aligned" (tr (row (sym text="a" atom="ord")) (row (sym text="b" atom="ord"))))))d",
            R"d(warning implicitAlignment at [0, 5): & outside an environment: the formula is laid out as \begin{aligned}…\end{aligned})d"},
        {R"d(x $y$ z)d",
            R"d((row (sym text="x" atom="ord") (row (sym text="y" atom="ord")) (sym text="z" atom="ord")))d",
            R"d(warning mathShiftInMath at [2, 3): $ inside math does nothing here)d"},
        {R"d($$y$$)d", R"d((row (style style="display" (row (sym text="y" atom="ord")))))d",
            R"d(warning mathShiftInMath at [0, 1): $$ inside math does nothing here)d"},
        {R"d(x $ y)d", R"d((row (sym text="x" atom="ord") (row (sym text="y" atom="ord"))))d",
            R"d(error misplacedDollar at [2, 3): $ cannot appear inside math; use \$ for a dollar sign)d"},
        {R"d(\right)d", R"d((row (incomplete partial="\\right")))d", R"d()d"},
        {R"d(\\ a \\[2pt] b \\*)d",
            R"d((row (newline) (sym text="a" atom="ord") (newline gap=2pt) (sym text="b" atom="ord") (newline)))d",
            R"d()d"},
        {R"d(\end{matrix})d", R"d((row (error code="unexpectedEnd" raw="\\end")))d",
            R"d(error unexpectedEnd at [0, 4): \end{matrix} without a matching \begin)d"},
        {R"d(\end{mat)d", R"d((row (incomplete partial="\\end{mat")))d", R"d()d"},
        {R"d(\cr x)d", R"d((row (error code="misplacedCr" raw="\\cr") (sym text="x" atom="ord")))d",
            R"d(error misplacedCr at [0, 3): \cr is only allowed inside an environment)d"},
        {R"d(\endgroup)d", R"d((row (error code="unmatchedEndgroup" raw="\\endgroup")))d",
            R"d(error unmatchedEndgroup at [0, 9): \endgroup without \begingroup)d"},
        {R"d(\))d", R"d((row (error code="unmatchedParen" raw="\\)")))d",
            R"d(error unmatchedParen at [0, 2): \) without \()d"},
        {R"d(\])d", R"d((row (error code="unmatchedBracket" raw="\\]")))d",
            R"d(error unmatchedBracket at [0, 2): \] without \[)d"},
        {R"d(\par x)d", R"d((row (newline) (sym text="x" atom="ord")))d",
            R"d(warning paragraphInMath at [0, 4): An empty line (\par) ends a paragraph, not allowed in math)d"},
        {R"d({a \par b})d", R"d((row (row braced (sym text="a" atom="ord") (sym text="b" atom="ord"))))d",
            R"d(warning paragraphInMath at [3, 7): An empty line (\par) ends a paragraph, not allowed in math)d"},
        {R"d(\boldmath x)d", R"d((row (font font="boldsymbol" (row (sym text="x" atom="ord")))))d",
            R"d(warning boldmathInMath at [0, 9): \boldmath is for text (it changes the math that follows))d"},
        {R"d(x \middle|)d", R"d((row (sym text="x" atom="ord") (error code="unmatchedMiddle" raw="\\middle")))d",
            R"d(error unmatchedMiddle at [2, 9): \middle without \left)d"},
    });
}

// Bases and their scripts, primes, Unicode super- and subscripts, \\limits, typed operators and combining accents.
TEST(Parser, AtomsAndScripts)
{
    expectAll({
        {R"d(x^2_i)d",
            R"d((row (scripts base:(sym text="x" atom="ord") sub:(sym text="i" atom="ord") sup:(sym text="2" atom="ord"))))d",
            R"d()d"},
        {R"d(x_i^2)d",
            R"d((row (scripts base:(sym text="x" atom="ord") sub:(sym text="i" atom="ord") sup:(sym text="2" atom="ord"))))d",
            R"d()d"},
        {R"d(f'')d",
            R"d((row (scripts base:(sym text="f" atom="ord") sup:(row (sym text="′" atom="ord" cmd="'") (sym text="′" atom="ord" cmd="'")))))d",
            R"d()d"},
        {R"d(f^2')d",
            R"d((row (scripts base:(row braced (scripts base:(sym text="f" atom="ord") sup:(sym text="2" atom="ord"))) sup:(row (sym text="′" atom="ord" cmd="'")))))d",
            R"d(warning primeAfterSuperscript at [3, 4): A prime after a superscript: read as {…}')d"},
        {R"d(x^2³)d",
            R"d((row (scripts base:(sym text="x" atom="ord") sup:(row (sym text="2" atom="ord") (sym text="3" atom="ord")))))d",
            R"d()d"},
        {R"d(x_2₃)d",
            R"d((row (scripts base:(sym text="x" atom="ord") sub:(row (sym text="2" atom="ord") (sym text="3" atom="ord")))))d",
            R"d()d"},
        {R"d(^2)d", R"d((row (scripts sup:(sym text="2" atom="ord"))))d", R"d()d"},
        {R"d(\sum\limits_{i=1}^n)d",
            R"d((row (scripts base:(op symbol defaultLimits limits="limits" cmd="\\sum" (sym text="∑" atom="op" cmd="\\sum")) sub:(row braced (sym text="i" atom="ord") (sym text="=" atom="rel") (sym text="1" atom="ord")) sup:(sym text="n" atom="ord"))))d",
            R"d()d"},
        {R"d(\int\nolimits_0^1)d",
            R"d((row (scripts base:(op symbol limits="noLimits" cmd="\\int" (sym text="∫" atom="op" cmd="\\int")) sub:(sym text="0" atom="ord") sup:(sym text="1" atom="ord"))))d",
            R"d()d"},
        {R"d(x\limits)d", R"d((row (sym text="x" atom="ord")))d",
            R"d(error limitsWithoutOperator at [1, 8): \limits must follow a large operator)d"},
        {R"d(\limits)d", R"d((row (error code="limitsWithoutOperator" raw="\\limits")))d",
            R"d(error limitsWithoutOperator at [0, 7): \limits must follow a large operator)d"},
        {R"d(∑_{i})d",
            R"d((row (scripts base:(op symbol defaultLimits (sym text="∑" atom="op")) sub:(row braced (sym text="i" atom="ord")))))d",
            R"d()d"},
        {R"d(∫_a^b)d",
            R"d((row (scripts base:(op symbol (sym text="∫" atom="op")) sub:(sym text="a" atom="ord") sup:(sym text="b" atom="ord"))))d",
            R"d()d"},
        {R"d(a-b*c)d",
            R"d((row (sym text="a" atom="ord") (sym text="−" atom="bin") (sym text="b" atom="ord") (sym text="∗" atom="bin") (sym text="c" atom="ord")))d",
            R"d()d"},
        {R"d(x^)d", R"d((row (scripts base:(sym text="x" atom="ord") sup:(incomplete))))d", R"d()d"},
        {R"d({x^})d",
            R"d((row (row braced (scripts base:(sym text="x" atom="ord") sup:(error code="missingScript" raw="^")))))d",
            R"d(error missingScript at [2, 3): Expected a superscript after ^)d"},
        {R"d(x_ {})d", R"d((row (scripts base:(sym text="x" atom="ord") sub:(row braced))))d", R"d()d"},
        {R"d(#)d", R"d((row (error code="parameterOutsideMacro" raw="#")))d",
            R"d(error parameterOutsideMacro at [0, 1): # is only allowed inside a macro definition; use \# for the sign)d"},
        {R"d(q́̈)d", R"d((row (accent accent="¨" (accent accent="´" (sym text="q" atom="ord")))))d", R"d()d"},
        {R"d(ẋ)d", R"d((row (accent accent="˙" (sym text="x" atom="ord"))))d", R"d()d"},
        {R"d(\sin x)d",
            R"d((row (op cmd="\\sin" (row (sym text="s" atom="ord") (sym text="i" atom="ord") (sym text="n" atom="ord"))) (sym text="x" atom="ord")))d",
            R"d()d"},
        {R"d(\lim_{x})d",
            R"d((row (scripts base:(op defaultLimits cmd="\\lim" (row (sym text="l" atom="ord") (sym text="i" atom="ord") (sym text="m" atom="ord"))) sub:(row braced (sym text="x" atom="ord")))))d",
            R"d()d"},
        {R"d(\alpha\cdotp\cdot)d",
            R"d((row (sym text="α" atom="ord" cmd="\\alpha") (sym text="⋅" atom="punct" cmd="\\cdotp") (sym text="⋅" atom="bin" cmd="\\cdot")))d",
            R"d()d"},
        {R"d(\varGamma\Gamma)d",
            R"d((row (sym text="Γ" atom="ord" cmd="\\varGamma" variant) (sym text="Γ" atom="ord" cmd="\\Gamma")))d",
            R"d()d"},
        {R"d(x^{a}_{b}^{c})d",
            R"d((row (scripts base:(row braced (scripts base:(sym text="x" atom="ord") sub:(row braced (sym text="b" atom="ord")) sup:(row braced (sym text="a" atom="ord")))) sup:(row braced (sym text="c" atom="ord")))))d",
            R"d(error doubleSuperscript at [9, 10): Double superscript)d"},
    });
}

// Missing and cut-off arguments, optional arguments, lengths read as text or scanned the TeX way, sizes clamped to
// \\maxdimen, colour arguments.
TEST(Parser, ArgumentsGroupsAndLengths)
{
    expectAll({
        {R"d(\frac{a})d", R"d((row (frac num:(row braced (sym text="a" atom="ord")) den:(incomplete))))d", R"d()d"},
        {R"d(\frac{a}})d",
            R"d((row (frac num:(row braced (sym text="a" atom="ord")) den:(error code="missingArgument" raw="")) (error code="extraBrace" raw="}")))d",
            R"d(error missingArgument at [8, 9): Expected an argument for \frac
error extraBrace at [8, 9): Unmatched })d"},
        {R"d(\frac ab)d", R"d((row (frac num:(sym text="a" atom="ord") den:(sym text="b" atom="ord"))))d", R"d()d"},
        {R"d({a)d", R"d((row (row braced incomplete (sym text="a" atom="ord"))))d", R"d()d"},
        {R"d({a})d", R"d((row (row braced (sym text="a" atom="ord"))))d", R"d()d"},
        {R"d(\sqrt[3)d", R"d((row (sqrt index:(row incomplete (sym text="3" atom="ord")) body:(incomplete))))d",
            R"d()d"},
        {R"d(\sqrt[n]{x})d",
            R"d((row (sqrt index:(row (sym text="n" atom="ord")) body:(row braced (sym text="x" atom="ord")))))d",
            R"d()d"},
        {R"d(\sqrt[{]}]{x})d",
            R"d((row (sqrt index:(row (row braced (sym text="]" atom="close"))) body:(row braced (sym text="x" atom="ord")))))d",
            R"d()d"},
        {R"d(\hspace{2cm})d", R"d((row (space width=2cm cmd="\\hspace")))d", R"d()d"},
        {R"d(\hspace{1em plus 2pt})d", R"d((row (space width=1em cmd="\\hspace")))d", R"d()d"},
        {R"d(\hspace{abc})d", R"d((row (space width=0pt cmd="\\hspace")))d",
            R"d(error invalidSize at [0, 7): Invalid size 'abc' for \hspace)d"},
        {R"d(\hspace{-2000em})d", R"d((row (space width=-1638.399999em cmd="\\hspace")))d",
            R"d(error dimensionTooLarge at [0, 7): Dimension too large for \hspace (the largest is \maxdimen, 16383.99999pt))d"},
        {R"d(\hspace{2c)d", R"d((row (space width=0pt cmd="\\hspace")))d", R"d()d"},
        {R"d({\hspace})d", R"d((row (row braced (space width=0pt cmd="\\hspace"))))d",
            R"d(error invalidSize at [1, 8): Missing number, treated as zero for \hspace)d"},
        {R"d(\hspace 3pt x)d", R"d((row (space width=3pt cmd="\\hspace") (sym text="x" atom="ord")))d", R"d()d"},
        {R"d(\\[5pt])d", R"d((row (newline gap=5pt)))d", R"d()d"},
        {R"d(\\*[x])d", R"d((row (newline)))d", R"d(error invalidSize at [3, 4): Invalid size 'x' for [)d"},
        {R"d(\kern\arraycolsep)d", R"d((row (space width=5pt cmd="\\kern")))d", R"d()d"},
        {R"d(\leftroot{20000})d", R"d((row (space width=16383.99999mu cmd="\\leftroot")))d",
            R"d(error dimensionTooLarge at [0, 9): Number too large for \leftroot (the largest is 16383.99999))d"},
        {R"d(\uproot{abc})d", R"d((row (space width=0mu cmd="\\uproot")))d", R"d()d"},
        {R"d(\textcolor{red!30}{x})d", R"d((row (color color=#ffb3b3 (row braced (sym text="x" atom="ord")))))d",
            R"d()d"},
        {R"d(\textcolor[rgb]{1,0.5,0}{x})d", R"d((row (color color=#ff8000 (row braced (sym text="x" atom="ord")))))d",
            R"d()d"},
        {R"d(\colorbox{red)d",
            R"d((row (enclose notation="" bg=#ff0000 cmd="\\colorbox" (textgroup (row (incomplete))))))d", R"d()d"},
    });
}

// Running text: blanks, ligatures and protected quotes, accents composed into one character, math islands, \\verb,
// symbols out of their mode.
TEST(Parser, TextMode)
{
    expectAll({
        {R"d(\text{a  b})d", R"d((row (textgroup cmd="\\text" (row braced (text text="a b")))))d", R"d()d"},
        {R"d(\text{``quoted''---yes})d", R"d((row (textgroup cmd="\\text" (row braced (text text="“quoted”—yes")))))d",
            R"d()d"},
        {R"d(\texttt{``quoted''---yes})d",
            R"d((row (font font="texttt" (row (textgroup cmd="\\texttt" (row braced (text text="``quoted''---yes")))))))d",
            R"d()d"},
        {R"d(\text{\textquotesingle})d", R"d((row (textgroup cmd="\\text" (row braced (text text="'")))))d", R"d()d"},
        {R"d(\text{\'e})d", R"d((row (textgroup cmd="\\text" (row braced (text text="é")))))d", R"d()d"},
        {R"d(\text{\'{}})d", R"d((row (textgroup cmd="\\text" (row braced (text text="´")))))d", R"d()d"},
        {R"d(\text{\v{s}x})d", R"d((row (textgroup cmd="\\text" (row braced (text text="šx")))))d", R"d()d"},
        {R"d(\text{a $x^2$ b})d",
            R"d((row (textgroup cmd="\\text" (row braced (text text="a ") (row (scripts base:(sym text="x" atom="ord") sup:(sym text="2" atom="ord"))) (text text=" b")))))d",
            R"d()d"},
        {R"d(\text{price $5)d",
            R"d((row (textgroup cmd="\\text" (row braced incomplete (text text="price ") (row incomplete (sym text="5" atom="ord"))))))d",
            R"d()d"},
        {R"d(\text{\nobreakspace})d", R"d((row (textgroup cmd="\\text" (row braced (text text=" ")))))d", R"d()d"},
        {R"d(\text{a\/b})d", R"d((row (textgroup cmd="\\text" (row braced (text text="ab")))))d", R"d()d"},
        {R"d(\text{x^2})d", R"d((row (textgroup cmd="\\text" (row braced (text text="x^2")))))d",
            R"d(warning scriptInText at [7, 8): ^ is only meaningful in math mode)d"},
        {R"d(\text{a \(x\) b})d",
            R"d((row (textgroup cmd="\\text" (row braced (text text="a ") (row (sym text="x" atom="ord")) (text text=" b")))))d",
            R"d()d"},
        {R"d(\text{?` !` -- ---})d", R"d((row (textgroup cmd="\\text" (row braced (text text="¿ ¡ – —")))))d", R"d()d"},
        {R"d(\text{\th\space x\ y})d", R"d((row (textgroup cmd="\\text" (row braced (text text="þ x y")))))d", R"d()d"},
        {R"d(\verb|a b|)d", R"d((row (verb text="a b")))d", R"d()d"},
        {R"d(\verb*|x)d", R"d((row (verb text="x" starred)))d", R"d()d"},
        {R"d(\verb)d", R"d((row (verb text="")))d", R"d()d"},
        {R"d(\text{\alpha})d", R"d((row (textgroup cmd="\\text" (row braced (text text="α")))))d",
            R"d(warning mathSymbolInText at [6, 12): \alpha is a math symbol used in text mode)d"},
        {R"d(\text{\frac12})d",
            R"d((row (textgroup cmd="\\text" (row braced (frac num:(text text="1") den:(text text="2"))))))d",
            R"d(warning mathCommandInText at [6, 11): \frac is a math command used in text mode)d"},
        {R"d(\text{\textdollar 5})d", R"d((row (textgroup cmd="\\text" (row braced (text text="$5")))))d", R"d()d"},
        {R"d(\mbox{\sin})d",
            R"d((row (textgroup cmd="\\mbox" (row braced (op cmd="\\sin" (row (sym text="s" atom="ord") (sym text="i" atom="ord") (sym text="n" atom="ord")))))))d",
            R"d(warning mathCommandInText at [6, 10): \sin is a math command used in text mode)d"},
    });
}

// Kerns and skips (with TeX fills), fixed spaces and their registers, rules, line-break levels and penalties that never
// wrap.
TEST(Commands, SpacingRulesAndBreaks)
{
    expectAll({
        {R"d(\hskip 0pt plus 1fil)d", R"d((row (space width=1em cmd="\\hfil")))d", R"d()d"},
        {R"d(\hskip 1pt plus 1fill)d", R"d((row (space width=1pt cmd="\\hskip")))d", R"d()d"},
        {R"d(\hskip 0pt plus 25fill)d",
            R"d((row (row (space width=1em cmd="\\hfill") (space width=1em cmd="\\hfill") (space width=1em cmd="\\hfill") (space width=1em cmd="\\hfill") (space width=1em cmd="\\hfill") (space width=1em cmd="\\hfill") (space width=1em cmd="\\hfill") (space width=1em cmd="\\hfill") (space width=1em cmd="\\hfill") (space width=1em cmd="\\hfill"))))d",
            R"d()d"},
        {R"d(\kern 3mu)d", R"d((row (space width=3mu cmd="\\kern")))d",
            R"d(warning muUnit at [0, 5): \kern does not accept mu units; use \mkern)d"},
        {R"d(\mkern 3pt)d", R"d((row (space width=3pt cmd="\\mkern")))d",
            R"d(warning muUnit at [0, 6): \mkern expects mu units)d"},
        {R"d(\mskip 3mu plus 1mu)d", R"d((row (space width=3mu cmd="\\mskip")))d", R"d()d"},
        {R"d(\vrule)d", R"d((row (rule width=0.4pt height=1em shift=-0.25em)))d", R"d()d"},
        {R"d(\hrule height 2pt width 3em)d", R"d((row (rule width=3em height=2pt shift=0pt)))d", R"d()d"},
        {R"d(\vline)d", R"d((row (rule width=0.4pt height=1.2em shift=-0.36em)))d", R"d()d"},
        {R"d(\rule[1pt]{2em}{3pt})d", R"d((row (rule width=2em height=3pt shift=1pt)))d", R"d()d"},
        {R"d(\linebreak)d", R"d((row (break penalty=-10000 cmd="\\linebreak")))d", R"d()d"},
        {R"d(\nolinebreak[1])d", R"d((row (break penalty=51 cmd="\\nolinebreak")))d", R"d()d"},
        {R"d(\linebreak[7])d", R"d((row (break penalty=-10000 cmd="\\linebreak")))d", R"d()d"},
        {R"d(\linebreak[x])d", R"d((row (break penalty=-10000 cmd="\\linebreak")))d", R"d()d"},
        {R"d(\penalty-100)d", R"d((row (break penalty=-100 cmd="\\penalty")))d", R"d()d"},
        {R"d(\penalty+50)d", R"d((row (break penalty=50 cmd="\\penalty")))d", R"d()d"},
        {R"d(\penalty--100 x)d", R"d((row (error code="invalidPenalty" raw="\\penalty") (sym text="x" atom="ord")))d",
            R"d(error invalidPenalty at [0, 8): \penalty needs a number)d"},
        {R"d(\penalty x)d", R"d((row (error code="invalidPenalty" raw="\\penalty") (sym text="x" atom="ord")))d",
            R"d(error invalidPenalty at [0, 8): \penalty needs a number)d"},
        {R"d(\penalty-99999999999)d", R"d((row (break penalty=-2147483648 cmd="\\penalty")))d", R"d()d"},
        {R"d(\linebreak[-99999999999])d", R"d((row (break penalty=0 cmd="\\linebreak")))d", R"d()d"},
        {R"d(\penalty99999999999999)d", R"d((row (break penalty=2147483647 cmd="\\penalty")))d", R"d()d"},
        {R"d(\thickmuskip=9mu \;)d", R"d((row (space width=9mu cmd="\\mskip")))d", R"d()d"},
        {R"d(\thinmuskip=2mu \!)d", R"d((row (space width=-2mu cmd="\\mskip")))d", R"d()d"},
        {R"d(\, \quad \negthickspace)d",
            R"d((row (space width=3mu cmd="\\,") (space width=1em cmd="\\quad") (space width=-5mu cmd="\\negthickspace")))d",
            R"d()d"},
        {R"d(\vspace)d", R"d((row (space width=0pt cmd="\\vspace")))d", R"d()d"},
        {R"d(\vspace*{1cm})d", R"d((row (space width=1cm cmd="\\vspace")))d", R"d()d"},
        {R"d(\vskip 3pt)d", R"d((row (space width=3pt cmd="\\vspace")))d", R"d()d"},
        {R"d(\hfill \dotfill \hss)d",
            R"d((row (space width=1em cmd="\\hfill") (space width=1em cmd="\\dotfill") (space width=0em cmd="\\hss")))d",
            R"d()d"},
        {R"d(\ \space\nobreakspace)d",
            R"d((row (space kind="interword" cmd="\\ ") (space kind="interword" cmd="\\space") (space kind="nonBreaking" cmd="\\nobreakspace")))d",
            R"d()d"},
        {R"d(\nobreak\allowbreak\*)d",
            R"d((row (break penalty=10000 cmd="\\nobreak") (break penalty=0 cmd="\\allowbreak") (break penalty=700 cmd="\\*")))d",
            R"d()d"},
        {R"d(\relax\/\@\-\nonscript)d", R"d((row))d", R"d()d"},
    });
}

// TeX boxes, the \\text family, raised and moved boxes, smashes, phantoms, laps, \\mathchoice, \\cramped, \\multirow
// and display math inside a formula.
TEST(Commands, BoxesRaisingAndPhantoms)
{
    expectAll({
        {R"d(\vbox{\hbox{a}\hbox{b}})d",
            R"d((row (array env="\\vbox" kind="array" cols="@{(row)}l@{(row)}" pos="b" (tr (row (textgroup cmd="\\hbox" (row braced (text text="a"))))) (tr (row (textgroup cmd="\\hbox" (row braced (text text="b"))))))))d",
            R"d()d"},
        {R"d(\vbox{ a\\b \par  })d",
            R"d((row (array env="\\vbox" kind="array" cols="@{(row)}l@{(row)}" pos="b" (tr (row (textgroup (row (text text="a"))))) (tr (row (textgroup (row (text text="b"))))))))d",
            R"d()d"},
        {R"d(\vtop{a})d",
            R"d((row (array env="\\vtop" kind="array" cols="@{(row)}l@{(row)}" pos="t" (tr (row (textgroup (row (text text="a"))))))))d",
            R"d()d"},
        {R"d(\vbox x)d", R"d((row (error code="missingArgument" raw="\\vbox") (sym text="x" atom="ord")))d",
            R"d(error missingArgument at [0, 5): \vbox needs {…})d"},
        {R"d(\vbox)d", R"d((row (incomplete)))d", R"d()d"},
        {R"d(\hbox to 3cm{x})d",
            R"d((row (array env="\\hbox" kind="multline" cols="l{3cm}" pos="t" (tr (row (textgroup cmd="\\hbox" (row braced (text text="x"))))))))d",
            R"d()d"},
        {R"d(\hbox spread 1em{x})d", R"d((row (textgroup cmd="\\hbox" (row braced (text text="x")))))d", R"d()d"},
        {R"d(\hbox{x})d", R"d((row (textgroup cmd="\\hbox" (row braced (text text="x")))))d", R"d()d"},
        {R"d(\mbox{a}\intertext{b})d",
            R"d((row (textgroup cmd="\\mbox" (row braced (text text="a"))) (textgroup cmd="\\intertext" (row braced (text text="b")))))d",
            R"d()d"},
        {R"d(\textbf{x})d",
            R"d((row (font font="textbf" (row (textgroup cmd="\\textbf" (row braced (text text="x")))))))d", R"d()d"},
        {R"d(\raisebox{0.5\height}{x})d",
            R"d((row (raise shift=0pt height=0.5 (textgroup (row braced (text text="x"))))))d", R"d()d"},
        {R"d(\raisebox{1ex}[1pt][2pt]{x})d",
            R"d((row (row (smash height depth (raise shift=1ex (textgroup (row braced (text text="x"))))) (rule width=0pt height=1pt) (rule width=0pt height=2pt shift=-2pt))))d",
            R"d()d"},
        {R"d(\raise 2pt\hbox{x})d",
            R"d((row (raise shift=2pt (textgroup cmd="\\hbox" (row braced (text text="x"))))))d", R"d()d"},
        {R"d(\lower 2pt x)d", R"d((row (raise shift=-2pt (sym text="x" atom="ord"))))d", R"d()d"},
        {R"d(\moveleft 3pt x)d",
            R"d((row (row (space width=-3pt cmd="\\hspace") (sym text="x" atom="ord") (space width=3pt cmd="\\hspace"))))d",
            R"d()d"},
        {R"d(\vcenter{x})d", R"d((row (vcenter (row braced (sym text="x" atom="ord")))))d", R"d()d"},
        {R"d(\smash[b]{x})d", R"d((row (smash depth (row braced (sym text="x" atom="ord")))))d", R"d()d"},
        {R"d(\smash[x]{y})d", R"d((row (smash (row braced (sym text="y" atom="ord")))))d", R"d()d"},
        {R"d(\smash{y})d", R"d((row (smash height depth (row braced (sym text="y" atom="ord")))))d", R"d()d"},
        {R"d(\phantom{x}\hphantom{y}\vphantom{z})d",
            R"d((row (phantom width height (row braced (sym text="x" atom="ord"))) (phantom width (row braced (sym text="y" atom="ord"))) (phantom height (row braced (sym text="z" atom="ord")))))d",
            R"d()d"},
        {R"d(\mathrlap{x})d", R"d((row (lap side="right" (row braced (sym text="x" atom="ord")))))d", R"d()d"},
        {R"d(\clap{x})d", R"d((row (lap side="center" (textgroup (row braced (text text="x"))))))d", R"d()d"},
        {R"d(\llap{x})d", R"d((row (lap side="left" (textgroup (row braced (text text="x"))))))d", R"d()d"},
        {R"d(\reflectbox{x})d", R"d((row (reflect command="\\reflectbox" (textgroup (row braced (text text="x"))))))d",
            R"d()d"},
        {R"d(\mathreflectbox{x})d",
            R"d((row (reflect command="\\mathreflectbox" (row braced (sym text="x" atom="ord")))))d", R"d()d"},
        {R"d(\mathchoice{a}{b}{c}{d})d",
            R"d((row (mathchoice d:(row braced (sym text="a" atom="ord")) t:(row braced (sym text="b" atom="ord")) s:(row braced (sym text="c" atom="ord")) ss:(row braced (sym text="d" atom="ord")))))d",
            R"d()d"},
        {R"d(\cramped{x})d", R"d((row (style cramped (row braced (sym text="x" atom="ord")))))d", R"d()d"},
        {R"d(\cramped[\scriptstyle]{x})d",
            R"d((row (style style="script" cramped (row braced (sym text="x" atom="ord")))))d", R"d()d"},
        {R"d(\multirow{2}{*}{x})d", R"d((row (multirow count=2 (textgroup (row braced (text text="x"))))))d", R"d()d"},
        {R"d(\multirow{abc}{2cm}{x})d",
            R"d((row (multirow count=1 width="2cm" (textgroup (row braced (text text="x"))))))d", R"d()d"},
        {R"d(\multirow{99999999999}{*}{x})d",
            R"d((row (multirow count=2147483647 (textgroup (row braced (text text="x"))))))d", R"d()d"},
        {R"d(\multirow[t]{-3}[2]{=}[1pt]{x})d",
            R"d((row (multirow count=-3 pos="t" move="1pt" (textgroup (row braced (text text="x"))))))d", R"d()d"},
        {R"d(x \[ y \] z)d",
            R"d((row (sym text="x" atom="ord") (style style="display" (row (sym text="y" atom="ord"))) (sym text="z" atom="ord")))d",
            R"d(warning displayMathInMath at [2, 4): \[…\] inside a formula: read as display-style math)d"},
        {R"d(\text{a \[y\]})d",
            R"d((row (textgroup cmd="\\text" (row braced (text text="a ") (row (style style="display" (row (sym text="y" atom="ord"))))))))d",
            R"d(warning displayMathInMath at [8, 10): \[…\] inside a formula: read as display-style math)d"},
        {R"d(\[ y)d", R"d((row (style style="display" (row (sym text="y" atom="ord")))))d",
            R"d(warning displayMathInMath at [0, 2): \[…\] inside a formula: read as display-style math)d"},
    });
}

TEST(Commands, FractionsRootsAndOperators)
{
    expectAll({
        {R"d(\frac12)d", R"d((row (frac num:(sym text="1" atom="ord") den:(sym text="2" atom="ord"))))d", R"d()d"},
        {R"d(\dfrac ab)d",
            R"d((row (frac style="display" num:(sym text="a" atom="ord") den:(sym text="b" atom="ord"))))d", R"d()d"},
        {R"d(\tbinom ab)d",
            R"d((row (frac nobar left="(" right=")" style="text" num:(sym text="a" atom="ord") den:(sym text="b" atom="ord"))))d",
            R"d()d"},
        {R"d(\binom ab)d",
            R"d((row (frac nobar left="(" right=")" num:(sym text="a" atom="ord") den:(sym text="b" atom="ord"))))d",
            R"d()d"},
        {R"d(\genfrac{}{}{0pt}{}{a}{b})d",
            R"d((row (frac nobar bar=0pt num:(row braced (sym text="a" atom="ord")) den:(row braced (sym text="b" atom="ord")))))d",
            R"d()d"},
        {R"d(\genfrac(]{1pt}{0}{a}{b})d",
            R"d((row (frac bar=1pt left="(" right="]" style="display" num:(row braced (sym text="a" atom="ord")) den:(row braced (sym text="b" atom="ord")))))d",
            R"d()d"},
        {R"d(\genfrac{}{}{x}{}{a}{b})d",
            R"d((row (frac num:(row braced (sym text="a" atom="ord")) den:(row braced (sym text="b" atom="ord")))))d",
            R"d(error invalidSize at [0, 8): Invalid bar thickness 'x')d"},
        {R"d(\cfrac[x]{1}{2})d",
            R"d((row (frac style="display" continued num:(row braced (sym text="1" atom="ord")) den:(row braced (sym text="2" atom="ord")))))d",
            R"d(error invalidAlign at [0, 6): \cfrac alignment must be l, c or r)d"},
        {R"d(\cfrac[l]{1}{2})d",
            R"d((row (frac style="display" continued align="l" num:(row braced (sym text="1" atom="ord")) den:(row braced (sym text="2" atom="ord")))))d",
            R"d()d"},
        {R"d(\root 3 \of x)d",
            R"d((row (sqrt index:(row braced (sym text="3" atom="ord")) body:(sym text="x" atom="ord"))))d", R"d()d"},
        {R"d(\root 3)d", R"d((row (sqrt index:(row braced (sym text="3" atom="ord")) body:(incomplete))))d", R"d()d"},
        {R"d(\sqrt x)d", R"d((row (sqrt body:(sym text="x" atom="ord"))))d", R"d()d"},
        {R"d(\operatorname*{lim})d",
            R"d((row (op defaultLimits cmd="\\operatorname" (row braced (sym text="l" atom="ord") (sym text="i" atom="ord") (sym text="m" atom="ord")))))d",
            R"d()d"},
        {R"d(\operatornamewithlimits{lim})d",
            R"d((row (op defaultLimits cmd="\\operatornamewithlimits" (row braced (sym text="l" atom="ord") (sym text="i" atom="ord") (sym text="m" atom="ord")))))d",
            R"d()d"},
        {R"d(\operatorname{sn} x)d",
            R"d((row (op cmd="\\operatorname" (row braced (sym text="s" atom="ord") (sym text="n" atom="ord"))) (sym text="x" atom="ord")))d",
            R"d()d"},
        {R"d(\mathop{\sum})d",
            R"d((row (op symbol defaultLimits cmd="\\mathop" (sym text="∑" atom="op" cmd="\\sum"))))d", R"d()d"},
        {R"d(\mathop{x})d",
            R"d((row (op symbol defaultLimits cmd="\\mathop" (row braced (sym text="x" atom="ord")))))d", R"d()d"},
        {R"d(\mathop{ab})d",
            R"d((row (op defaultLimits cmd="\\mathop" (row braced (sym text="a" atom="ord") (sym text="b" atom="ord")))))d",
            R"d()d"},
        {R"d(\mathrel{x}\mathinner{y})d",
            R"d((row (class atom="rel" (row braced (sym text="x" atom="ord"))) (class atom="inner" (row braced (sym text="y" atom="ord")))))d",
            R"d()d"},
        {R"d(\smashoperator{\sum_{i}})d",
            R"d((row (row (scripts base:(op symbol defaultLimits cmd="\\sum" (sym text="∑" atom="op" cmd="\\sum")) sub:(row braced (sym text="i" atom="ord"))))))d",
            R"d()d"},
        {R"d(\smashoperator[r]{x})d", R"d((row (row (sym text="x" atom="ord"))))d", R"d()d"},
        {R"d(\not=)d", R"d((row (sym text="≠" atom="rel" cmd="\\not=")))d", R"d()d"},
        {R"d(\not\in)d", R"d((row (sym text="∉" atom="rel" cmd="\\not\\in")))d", R"d()d"},
        {R"d(\not\subsetneq)d", R"d((row (sym text="⊊̸" atom="rel" cmd="\\not\\subsetneq")))d", R"d()d"},
        {R"d(\not{ab})d",
            R"d((row (row (sym text="̸" atom="rel" cmd="\\not") (row braced (sym text="a" atom="ord") (sym text="b" atom="ord")))))d",
            R"d()d"},
        {R"d(\not<)d", R"d((row (sym text="≮" atom="rel" cmd="\\not<")))d", R"d()d"},
        {R"d({\not})d", R"d((row (row braced (sym text="̸" atom="rel" cmd="\\not"))))d", R"d()d"},
        {R"d(\not)d", R"d((row (sym text="̸" atom="rel" cmd="\\not")))d", R"d()d"},
        {R"d(\skew{3}{\hat}{A})d",
            R"d((row (accent accent="^" cmd="\\hat" skew=3.0 (row braced (sym text="A" atom="ord")))))d", R"d()d"},
        {R"d(\skew{3}{\nosuch}{A})d", R"d((row (row braced (sym text="A" atom="ord"))))d", R"d()d"},
        {R"d(\overline{x}\underline{y})d",
            R"d((row (overline (row braced (sym text="x" atom="ord"))) (underline (row braced (sym text="y" atom="ord")))))d",
            R"d()d"},
        {R"d(\text{\underline{y}})d",
            R"d((row (textgroup cmd="\\text" (row braced (underline (row braced (text text="y")))))))d", R"d()d"},
    });
}

TEST(Commands, DelimitersAndStackedScripts)
{
    expectAll({
        {R"d(\left( x \middle| y \right))d",
            R"d((row (leftright left="(" right=")" (row (sym text="x" atom="ord") (middle delim="∣") (sym text="y" atom="ord")))))d",
            R"d()d"},
        {R"d({\left( x })d",
            R"d((row (row braced (leftright left="(" right="." incomplete (row (sym text="x" atom="ord"))))))d",
            R"d(error missingRight at [1, 6): Missing \right)d"},
        {R"d(\left( x)d", R"d((row (leftright left="(" right="." incomplete (row (sym text="x" atom="ord")))))d",
            R"d()d"},
        {R"d(\left<)d", R"d((row (leftright left="⟨" right="." incomplete (row))))d", R"d()d"},
        {R"d(\left\[ x \right\])d", R"d((row (leftright left="[" right="]" (row (sym text="x" atom="ord")))))d",
            R"d(warning escapedBracket at [5, 7): \[ is not a delimiter; read as [
warning escapedBracket at [16, 18): \] is not a delimiter; read as ])d"},
        {R"d(\left\vert x \right.)d", R"d((row (leftright left="∣" right="." (row (sym text="x" atom="ord")))))d",
            R"d()d"},
        {R"d(\left x)d", R"d((row (leftright left="." right="." incomplete (row (sym text="x" atom="ord")))))d",
            R"d(error invalidDelimiter at [6, 7): Invalid delimiter 'x' after \left)d"},
        {R"d(\left\rig)d", R"d((row (leftright left="." right="." incomplete (row))))d", R"d()d"},
        {R"d(\bigl()d", R"d((row (delimsize delim="(" size=1 atom="open")))d", R"d()d"},
        {R"d(\Biggm|)d", R"d((row (delimsize delim="∣" size=4 atom="rel")))d", R"d()d"},
        {R"d(\big x)d", R"d((row (delimsize delim="." size=1 atom="ord") (sym text="x" atom="ord")))d",
            R"d(error invalidDelimiter at [5, 6): Invalid delimiter 'x' after \big)d"},
        {R"d(\big\rangle)d", R"d((row (delimsize delim="⟩" size=1 atom="ord")))d", R"d()d"},
        {R"d(\sideset{_1^2}{_3^4}\sum)d",
            R"d((row (scripts presub:(sym text="1" atom="ord") presup:(sym text="2" atom="ord") base:(op symbol defaultLimits limits="limits" cmd="\\sum" (sym text="∑" atom="op" cmd="\\sum")) sub:(sym text="3" atom="ord") sup:(sym text="4" atom="ord"))))d",
            R"d()d"},
        {R"d(\sideset{a}{}{x})d", R"d((row (scripts base:(row braced (sym text="x" atom="ord")))))d", R"d()d"},
        {R"d(\prescript{14}{6}{C})d",
            R"d((row (scripts presub:(row braced (sym text="6" atom="ord")) presup:(row braced (sym text="1" atom="ord") (sym text="4" atom="ord")) base:(row braced (sym text="C" atom="ord")))))d",
            R"d()d"},
        {R"d(\prescript{}{}{C})d", R"d((row (scripts base:(row braced (sym text="C" atom="ord")))))d", R"d()d"},
        {R"d(\overset{a}{=})d",
            R"d((row (overunder over:(row braced (sym text="a" atom="ord")) base:(row braced (sym text="=" atom="rel")))))d",
            R"d()d"},
        {R"d(\underset{b}{x})d",
            R"d((row (overunder base:(row braced (sym text="x" atom="ord")) under:(row braced (sym text="b" atom="ord")))))d",
            R"d()d"},
        {R"d(\stackrel{def}{=})d",
            R"d((row (overunder atom="rel" over:(row braced (sym text="d" atom="ord") (sym text="e" atom="ord") (sym text="f" atom="ord")) base:(row braced (sym text="=" atom="rel")))))d",
            R"d()d"},
        {R"d(\left(\def\q{Q}\right)\q)d", R"d((row (leftright left="(" right=")" (row)) (incomplete partial="\\q")))d",
            R"d()d"},
    });
}

TEST(Commands, ColoursFontsAndFrames)
{
    expectAll({
        {R"d(\textcolor{nosuchcolour}{x})d", R"d((row (row braced (sym text="x" atom="ord"))))d",
            R"d(error invalidColor at [0, 10): Invalid colour 'nosuchcolour')d"},
        {R"d(\textcolor{red}{x})d", R"d((row (color color=#ff0000 (row braced (sym text="x" atom="ord")))))d", R"d()d"},
        {R"d(\frac\color{red}x)d",
            R"d((row (frac num:(color color=#ff0000 (row (sym text="x" atom="ord"))) den:(incomplete))))d", R"d()d"},
        {R"d(\bm{x})d", R"d((row (font font="boldsymbol" (row (sym text="x" atom="ord")))))d", R"d()d"},
        {R"d(\bm{xy})d",
            R"d((row (font font="boldsymbol" (row braced (sym text="x" atom="ord") (sym text="y" atom="ord")))))d",
            R"d()d"},
        {R"d(\mathbf x)d", R"d((row (font font="mathbf" (row braced (sym text="x" atom="ord")))))d", R"d()d"},
        {R"d(\mathbb{R}\Bbb R)d",
            R"d((row (font font="mathbb" (row braced (sym text="R" atom="ord"))) (font font="mathbb" (row braced (sym text="R" atom="ord")))))d",
            R"d()d"},
        {R"d(\bbox[red]{x})d",
            R"d((row (enclose notation="" bg=#ff0000 cmd="\\bbox" (row braced (sym text="x" atom="ord")))))d", R"d()d"},
        {R"d(\bbox[border: 1px dashed blue]{x})d",
            R"d((row (enclose notation="box" border=#0000ff cmd="\\bbox" (row braced (sym text="x" atom="ord")))))d",
            R"d()d"},
        {R"d(\xcancel{x})d",
            R"d((row (enclose notation="downdiagonalstrike,updiagonalstrike" cmd="\\xcancel" (row braced (sym text="x" atom="ord")))))d",
            R"d()d"},
        {R"d(\cancel{x}\bcancel{y}\sout{z})d",
            R"d((row (enclose notation="updiagonalstrike" cmd="\\cancel" (row braced (sym text="x" atom="ord"))) (enclose notation="downdiagonalstrike" cmd="\\bcancel" (row braced (sym text="y" atom="ord"))) (enclose notation="horizontalstrike" cmd="\\sout" (row braced (sym text="z" atom="ord")))))d",
            R"d()d"},
        {R"d(\cancelto{0}{x})d",
            R"d((row (enclose notation="updiagonalarrow" cmd="\\cancelto" (row braced (sym text="x" atom="ord")) to:(row braced (sym text="0" atom="ord")))))d",
            R"d()d"},
        {R"d(\enclose{circle,  updiagonalstrike}{x})d",
            R"d((row (enclose notation="circle,updiagonalstrike" cmd="\\enclose" (row braced (sym text="x" atom="ord")))))d",
            R"d()d"},
        {R"d(\enclose{}[mathcolor=red]{x})d",
            R"d((row (enclose notation="" cmd="\\enclose" (row braced (sym text="x" atom="ord")))))d", R"d()d"},
        {R"d(\centerOver{=}{/})d",
            R"d((row (class atom="rel" (enclose notation="overprint" cmd="\\centerOver" (row braced (sym text="=" atom="rel")) to:(row braced (sym text="/" atom="ord"))))))d",
            R"d()d"},
        {R"d(\centerOver{a}{b})d",
            R"d((row (enclose notation="overprint" cmd="\\centerOver" (row braced (sym text="a" atom="ord")) to:(row braced (sym text="b" atom="ord")))))d",
            R"d()d"},
        {R"d(\fboxsep=5pt \fbox{x})d",
            R"d((row (enclose notation="box" cmd="\\fbox" pad=5pt (textgroup (row braced (text text="x"))))))d",
            R"d()d"},
        {R"d(\fbox{x})d", R"d((row (enclose notation="box" cmd="\\fbox" (textgroup (row braced (text text="x"))))))d",
            R"d()d"},
        {R"d(\colorbox{yellow}{x})d",
            R"d((row (enclose notation="" bg=#ffff00 cmd="\\colorbox" (textgroup (row braced (text text="x"))))))d",
            R"d()d"},
        {R"d(\fcolorbox{red}{yellow}{x})d",
            R"d((row (enclose notation="box" bg=#ffff00 border=#ff0000 cmd="\\fcolorbox" (textgroup (row braced (text text="x"))))))d",
            R"d()d"},
        {R"d(\fcolorbox[HTML]{FF0000}{00FF00}{x})d",
            R"d((row (enclose notation="box" bg=#00ff00 border=#ff0000 cmd="\\fcolorbox" (textgroup (row braced (text text="x"))))))d",
            R"d()d"},
        {R"d(\boxed{x})d",
            R"d((row (enclose notation="box" cmd="\\boxed" (style style="display" (row braced (sym text="x" atom="ord"))))))d",
            R"d()d"},
        {R"d(\textcircled{a})d",
            R"d((row (enclose notation="circle" cmd="\\textcircled" (textgroup (row braced (text text="a"))))))d",
            R"d()d"},
        {R"d(\angl{n}\phase{x}\longdiv{y})d",
            R"d((row (enclose notation="actuarial" cmd="\\angl" (row braced (sym text="n" atom="ord"))) (enclose notation="phasorangle" cmd="\\phase" (row braced (sym text="x" atom="ord"))) (enclose notation="longdiv" cmd="\\longdiv" (row braced (sym text="y" atom="ord")))))d",
            R"d()d"},
        {R"d(\slashed{D})d",
            R"d((row (enclose notation="slash" cmd="\\slashed" (row braced (sym text="D" atom="ord")))))d", R"d()d"},
    });
}

// Links, HTML attributes and images are never trusted: their content is shown, with a warning.
TEST(Commands, LinksTagsAndGroups)
{
    expectAll({
        {R"d(\href{http://x}{y})d", R"d((row (row braced (sym text="y" atom="ord"))))d",
            R"d(warning untrusted at [0, 5): \href is not trusted; its content is shown without it)d"},
        {R"d(\url{a\_b})d", R"d((row (textgroup (row (font font="texttt" (row (text text="a_b")))))))d",
            R"d(warning untrusted at [0, 4): \url is not trusted; its content is shown without it)d"},
        {R"d(\text{\url{a}})d",
            R"d((row (textgroup cmd="\\text" (row braced (font font="texttt" (row (text text="a")))))))d",
            R"d(warning untrusted at [6, 10): \url is not trusted; its content is shown without it)d"},
        {R"d(\htmlClass{c}{x})d", R"d((row (row braced (sym text="x" atom="ord"))))d",
            R"d(warning untrusted at [0, 10): \htmlClass is not trusted; its content is shown without it)d"},
        {R"d(\includegraphics[width=2cm]{pic.png} x)d",
            R"d((row (error code="untrusted" raw="\\includegraphics[width=2cm]{pic.png}") (sym text="x" atom="ord")))d",
            R"d(warning untrusted at [0, 16): \includegraphics is not trusted; its content is shown without it)d"},
        {R"d(\ref{a}\eqref{ b })d", R"d((row (ref name="a") (ref name="b" eq)))d", R"d()d"},
        {R"d(\label{a}\label{b})d", R"d((row))d", R"d(error multipleLabel at [9, 15): Multiple \label)d"},
        {R"d(\tag*{A})d", R"d((row) tag:(tag starred (row braced (text text="A"))))d", R"d()d"},
        {R"d(\tag{1}\notag)d", R"d((row) tag:(tag (row braced (text text="1"))))d", R"d()d"},
        {R"d(x \eqno (1))d",
            R"d((row (sym text="x" atom="ord")) tag:(tag starred (row braced (row (sym text="(" atom="open") (sym text="1" atom="ord") (sym text=")" atom="close")))))d",
            R"d()d"},
        {R"d(x \leqno (1) \\ y)d",
            R"d((row (sym text="x" atom="ord") (newline) (sym text="y" atom="ord")) tag:(tag starred left (row braced (row (sym text="(" atom="open") (sym text="1" atom="ord") (sym text=")" atom="close")))))d",
            R"d()d"},
        {R"d({x \eqno a} b)d",
            R"d((row (row braced (sym text="x" atom="ord")) (sym text="b" atom="ord")) tag:(tag starred (row braced (row (sym text="a" atom="ord")))))d",
            R"d()d"},
        {R"d(\newtagform{brackets}[\textbf]{[}{]}\usetagform{brackets})d", R"d((row))d", R"d()d"},
        {R"d(\usetagform{none})d", R"d((row))d", R"d(error unknownTagForm at [0, 11): Unknown tag form 'none')d"},
        {R"d(\usetagform{default})d", R"d((row))d", R"d()d"},
        {R"d(\newtagform{x}[\bfseries]{(}{)}\usetagform{x})d", R"d((row))d", R"d()d"},
        {R"d(\usetagform{no)d", R"d((row))d", R"d()d"},
        {R"d(\begingroup a \endgroup)d", R"d((row (row (sym text="a" atom="ord"))))d", R"d()d"},
        {R"d(\begingroup \def\q{Q} \endgroup \q x)d",
            R"d((row (row) (error code="undefinedControlSequence" raw="\\q") (sym text="x" atom="ord")))d",
            R"d(error undefinedControlSequence at [32, 34): Undefined control sequence: \q (did you mean \(?))d"},
        {R"d(\begingroup a)d", R"d((row (row incomplete (sym text="a" atom="ord"))))d", R"d()d"},
    });
}

TEST(Commands, AccentsArrowsRegistersAndArrayCommandsOutsideArrays)
{
    expectAll({
        {R"d(\xrightarrow[a]{})d", R"d((row (xarrow cmd="\\xrightarrow" below:(row (sym text="a" atom="ord")))))d",
            R"d()d"},
        {R"d(\xrightarrow{f})d", R"d((row (xarrow cmd="\\xrightarrow" above:(row braced (sym text="f" atom="ord")))))d",
            R"d()d"},
        {R"d(\overbracket[1pt][2pt]{x})d", R"d((row (brace brace="⎴" over (row braced (sym text="x" atom="ord")))))d",
            R"d()d"},
        {R"d(\underbrace{x})d", R"d((row (brace brace="⏟" (row braced (sym text="x" atom="ord")))))d", R"d()d"},
        {R"d(\hat{x})d", R"d((row (accent accent="^" cmd="\\hat" (row braced (sym text="x" atom="ord")))))d", R"d()d"},
        {R"d(\text{\hat x})d",
            R"d((row (textgroup cmd="\\text" (row braced (accent accent="^" cmd="\\hat" (text text="x"))))))d",
            R"d(warning mathAccentInText at [6, 10): \hat is a math accent used in text mode)d"},
        {R"d(\'{e})d", R"d((row (accent accent="´" cmd="\\'" (row braced (sym text="e" atom="ord")))))d",
            R"d(warning textAccentInMath at [0, 2): \' is a text accent used in math mode)d"},
        {R"d(\text{\'{e}})d", R"d((row (textgroup cmd="\\text" (row braced (text text="é")))))d", R"d()d"},
        {R"d(\hdotsfor{3})d", R"d((row (multicolumn count=3 cols="c" (space width=1em cmd="\\hdotsfor"))))d", R"d()d"},
        {R"d(\hdotsfor[2]{3})d", R"d((row (multicolumn count=3 cols="c" (space width=2em cmd="\\hdotsfor"))))d",
            R"d()d"},
        {R"d(\hdotsfor{x})d", R"d((row (multicolumn count=1 cols="c" (space width=1em cmd="\\hdotsfor"))))d",
            R"d(error invalidMulticolumn at [0, 9): \hdotsfor needs a column count)d"},
        {R"d(\hdotsfor{)d", R"d((row (multicolumn count=1 cols="c" (space width=1em cmd="\\hdotsfor"))))d", R"d()d"},
        {R"d(\hdotsfor[20000]{99999999999})d",
            R"d((row (multicolumn count=2147483647 cols="c" (space width=16383.99999em cmd="\\hdotsfor"))))d",
            R"d(error dimensionTooLarge at [0, 9): Number too large for \hdotsfor (the largest is 16383.99999))d"},
        {R"d(\rowcolor{red})d", R"d((row (cellcolor color=#ff0000 row)))d", R"d()d"},
        {R"d(\cellcolor{nocolour})d", R"d((row (error code="invalidColor" raw="\\cellcolor")))d",
            R"d(error invalidColor at [0, 10): Invalid colour 'nocolour')d"},
        {R"d(\cellcolor[gray]{0.5})d", R"d((row (cellcolor color=#808080)))d", R"d()d"},
        {R"d(\APLcirc{x})d",
            R"d((row (enclose notation="overprint" cmd="\\APLcirc" (row braced (sym text="x" atom="ord")) to:(sym text="∘" atom="bin"))))d",
            R"d()d"},
        {R"d(\APLnot{x})d",
            R"d((row (enclose notation="overprint" cmd="\\APLnot" (row braced (sym text="x" atom="ord")) to:(sym text="∼" atom="rel"))))d",
            R"d()d"},
        {R"d(\hline)d", R"d((row (error code="misplacedRule" raw="\\hline")))d",
            R"d(error misplacedRule at [0, 6): \hline is only allowed at the start of an array row)d"},
        {R"d(\cline{1-2})d", R"d((row (error code="misplacedRule" raw="\\cline")))d",
            R"d(error misplacedRule at [0, 6): \cline is only allowed at the start of an array row)d"},
        {R"d(\noalign{\vskip 6pt} x)d",
            R"d((row (error code="misplacedNoalign" raw="\\noalign") (sym text="x" atom="ord")))d",
            R"d(error misplacedNoalign at [0, 8): \noalign is only allowed between the rows of an alignment)d"},
        {R"d(\count5=3 x)d", R"d((row (sym text="x" atom="ord")))d", R"d()d"},
        {R"d(\dimen0=2pt\kern\dimen0)d", R"d((row (space width=2pt cmd="\\kern")))d", R"d()d"},
        {R"d(\newcount\foo \foo=5 x)d", R"d((row (sym text="x" atom="ord")))d", R"d()d"},
        {R"d(\chardef\x=65 \x)d", R"d((row (sym text="A" atom="ord")))d", R"d()d"},
        {R"d(\text{\chardef\x=65 \x})d", R"d((row (textgroup cmd="\\text" (row braced (text text="A")))))d", R"d()d"},
        {R"d(\mathchardef\y="0141 \y)d", R"d((row (sym text="A" atom="ord")))d", R"d()d"},
        {R"d(\chardef\z=2000000 \z)d", R"d((row))d", R"d()d"},
        {R"d(\foo x)d", R"d((row (error code="undefinedControlSequence" raw="\\foo") (sym text="x" atom="ord")))d",
            R"d(error undefinedControlSequence at [0, 4): Undefined control sequence: \foo (did you mean \moo?))d"},
        {R"d(\text{\foo})d",
            R"d((row (textgroup cmd="\\text" (row braced (error code="undefinedControlSequence" raw="\\foo")))))d",
            R"d(error undefinedControlSequence at [6, 10): Undefined control sequence: \foo (did you mean \moo?))d"},
    });
}

// With partial input off, what the end of the input cut off is an error; the trees stay the same.
TEST(Parser, CutOffInputWithoutPartialInput)
{
    ParseOptions strictEnd;
    strictEnd.allowIncomplete = false;
    expectAll(
        {
            {R"d(\frac{1}{)d",
                R"d((row (frac num:(row braced (sym text="1" atom="ord")) den:(row braced incomplete))))d",
                R"d(error unexpectedEnd at [9, 9): Unexpected end of input: expected })d"},
            {R"d(\alp)d", R"d((row (error code="undefinedControlSequence" raw="\\alp")))d",
                R"d(error undefinedControlSequence at [0, 4): Undefined control sequence: \alp (did you mean \alph?))d"},
            {R"d(x^)d", R"d((row (scripts base:(sym text="x" atom="ord") sup:(incomplete))))d",
                R"d(error unexpectedEnd at [2, 2): Unexpected end of input: expected a superscript)d"},
            {R"d(\sqrt[3)d", R"d((row (sqrt index:(row incomplete (sym text="3" atom="ord")) body:(incomplete))))d",
                R"d(error unexpectedEnd at [7, 7): Unexpected end of input: expected ]
error unexpectedEnd at [7, 7): Unexpected end of input: expected an argument for \sqrt)d"},
            {R"d(\text{price $5)d",
                R"d((row (textgroup cmd="\\text" (row braced incomplete (text text="price ") (row incomplete (sym text="5" atom="ord"))))))d",
                R"d(error unexpectedEnd at [14, 14): Unexpected end of input: expected $
error unexpectedEnd at [14, 14): Unexpected end of input: expected })d"},
            {R"d(\verb*|x)d", R"d((row (verb text="x" starred)))d",
                R"d(error unexpectedEnd at [8, 8): Unexpected end of input: expected the closing delimiter of \verb)d"},
            {R"d(\left( x)d", R"d((row (leftright left="(" right="." incomplete (row (sym text="x" atom="ord")))))d",
                R"d(error unexpectedEnd at [8, 8): Unexpected end of input: expected \right)d"},
            {R"d(\penalty)d", R"d((row (incomplete)))d",
                R"d(error unexpectedEnd at [8, 8): Unexpected end of input: expected a number after \penalty)d"},
            {R"d(\root 3)d", R"d((row (sqrt index:(row braced (sym text="3" atom="ord")) body:(incomplete))))d",
                R"d(error unexpectedEnd at [7, 7): Unexpected end of input: expected \of
error unexpectedEnd at [7, 7): Unexpected end of input: expected an argument for \root)d"},
            {R"d(\begingroup a)d", R"d((row (row incomplete (sym text="a" atom="ord"))))d",
                R"d(error unexpectedEnd at [13, 13): Unexpected end of input: expected \endgroup)d"},
            {R"d(\vbox)d", R"d((row (incomplete)))d",
                R"d(error unexpectedEnd at [5, 5): Unexpected end of input: expected {)d"},
            {R"d(\colorbox{re)d", R"d((row (enclose notation="" cmd="\\colorbox" (textgroup (row (incomplete))))))d",
                R"d(error unexpectedEnd at [12, 12): Unexpected end of input: expected }
error unexpectedEnd at [12, 12): Unexpected end of input: expected an argument for \colorbox)d"},
            {R"d(\end{mat)d", R"d((row (incomplete partial="\\end{mat")))d",
                R"d(error unexpectedEnd at [8, 8): Unexpected end of input: expected })d"},
            {R"d(\hspace{2c)d", R"d((row (space width=0pt cmd="\\hspace")))d", R"d()d"},
        },
        strictEnd);
}

// The macro engine with the parser's own name test and groups: environments made by
// \newenvironment and xparse run through \begingroup, \ifdefined and \csname know the
// parser's symbols, definitions warn about names the parser knows.
TEST(Parser, MacroEngineWithTheParsersNamesAndGroups)
{
    expectAll({
        {R"d(\newenvironment{pair}[1]{[#1}{]}\begin{pair}{a}x\end{pair})d",
            R"d((row (row (sym text="[" atom="open") (sym text="a" atom="ord") (sym text="x" atom="ord") (sym text="]" atom="close"))))d",
            R"d()d"},
        {R"d(\NewDocumentEnvironment{w}{m}{(#1}{#1)}\begin{w}{q}z\end{w})d",
            R"d((row (row (sym text="(" atom="open") (sym text="q" atom="ord") (sym text="z" atom="ord") (sym text="q" atom="ord") (sym text=")" atom="close"))))d",
            R"d()d"},
        {R"d(\newenvironment{g}{\def\q{Q}}{}\begin{g}\q\end{g}\q x)d",
            R"d((row (row (sym text="Q" atom="ord")) (error code="undefinedControlSequence" raw="\\q") (sym text="x" atom="ord")))d",
            R"d(error undefinedControlSequence at [49, 51): Undefined control sequence: \q (did you mean \(?))d"},
        {R"d(\ifdefined\alpha y\else n\fi)d", R"d((row (sym text="y" atom="ord")))d", R"d()d"},
        {R"d(\ifdefined\nosuch y\else n\fi)d", R"d((row (sym text="n" atom="ord")))d", R"d()d"},
        {R"d(\ifcsname frac\endcsname y\else n\fi)d", R"d((row (sym text="y" atom="ord")))d", R"d()d"},
        {R"d(\newcommand{\alpha}{x}\alpha)d", R"d((row (sym text="x" atom="ord")))d",
            R"d(warning redefinition at [12, 18): \newcommand{\alpha} redefines an existing command; use \renewcommand)d"},
        {R"d(\renewcommand{\nosuch}{x}\nosuch)d", R"d((row (sym text="x" atom="ord")))d",
            R"d(warning redefinition at [14, 21): \renewcommand{\nosuch} defines a new command; use \newcommand)d"},
        {R"d(\newcommand{\mycmd}{z}\mycdm)d", R"d((row (error code="undefinedControlSequence" raw="\\mycdm")))d",
            R"d(error undefinedControlSequence at [22, 28): Undefined control sequence: \mycdm (did you mean \mycmd?))d"},
        {R"d(\csname alpha\endcsname)d", R"d((row (sym text="α" atom="ord" cmd="\\alpha")))d", R"d()d"},
        {R"d(\csname nosuch\endcsname x)d", R"d((row (sym text="x" atom="ord")))d", R"d()d"},
        {R"d(\NewDocumentCommand{\alpha}{m}{F#1}\alpha{x})d",
            R"d((row (sym text="F" atom="ord") (sym text="x" atom="ord")))d",
            R"d(warning redefinition at [0, 19): \NewDocumentCommand: command \alpha already defined)d"},
        {R"d(\providecommand{\sin}{S}\sin)d",
            R"d((row (op cmd="\\sin" (row (sym text="s" atom="ord") (sym text="i" atom="ord") (sym text="n" atom="ord")))))d",
            R"d()d"},
        {R"d(\def\x{\frac}\x12)d", R"d((row (frac num:(sym text="1" atom="ord") den:(sym text="2" atom="ord"))))d",
            R"d()d"},
        {R"d(\let\y=\alpha \y)d", R"d((row (sym text="α" atom="ord" cmd="\\alpha")))d", R"d()d"},
        {R"d(\mathchar"0241)d", R"d((row (font font="mathcal" (row braced (sym text="A" atom="ord")))))d", R"d()d"},
        {R"d({\def\a{A}}\a x)d",
            R"d((row (row braced) (error code="undefinedControlSequence" raw="\\a") (sym text="x" atom="ord")))d",
            R"d(error undefinedControlSequence at [11, 13): Undefined control sequence: \a (did you mean \(?))d"},
    });
}

TEST(Parser, NodesOutliveTheirParseOnAnyThread)
{
    // A subtree kept after its result is gone still holds its nodes.
    NodePtr kept;
    QString keptDump;
    {
        const ParseResult r = parseLatex(QStringLiteral("\\frac{a_1}{b^2} + \\sqrt{x}").repeated(200));
        kept = r.root()->children().at(1);
        keptDump = kept->toString();
    }
    EXPECT_EQ(kept->toString(), keptDump);
    kept.reset();

    // Trees parsed on one thread and let go on another while parses go on there.
    std::vector<ParseResult> made;
    for (int i = 0; i < 4; ++i)
        made.push_back(parseLatex(QStringLiteral("\\mathrm{H}_{%1}x^{y}").arg(i).repeated(300)));
    const QString expected = parseLatex(QStringLiteral("\\mathrm{H}_{0}x^{y}").repeated(300)).root()->toString();
    std::thread other([moved = std::move(made)]() mutable { moved.clear(); });
    QString last;
    for (int i = 0; i < 20; ++i)
        last = parseLatex(QStringLiteral("\\mathrm{H}_{0}x^{y}").repeated(300)).root()->toString();
    other.join();
    EXPECT_EQ(last, expected);
}
