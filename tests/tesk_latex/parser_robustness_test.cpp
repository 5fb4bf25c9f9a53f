// Random and mutated formulas: the parser never lets an exception out, keeps every span
// inside the normalised text, gives every node reached from the root its own id, parses
// alike twice and alike under both strictness settings, reports hasErrors exactly with an
// error, maps every node back to the slice of the input it came from, and takes processor
// time proportional to the input.
#include "formula_corpus.h"
#include "package_corpus.h"

#include "tesk_latex/lexer/lexer.h"
#include "tesk_latex/parse.h"

#include <QRandomGenerator>
#include <QSet>
#include <gtest/gtest.h>

#include "support/processor_time.h"

#include <ctime>
#include <functional>

using namespace tesk::latex;
using namespace tesk::latex::test;

namespace {

// The examples of the parser's tests: every construct it knows, written the way the
// tests write them.
const char *const kSeeds[] = {
    R"d(x^2)d",
    R"d(\frac{1}{)d",
    R"d(\alp)d",
    R"d(\alp x)d",
    R"d(\alpah x)d",
    R"d(\sni x)d",
    R"d(\lamda x)d",
    R"d(\\frac{1}{2})d",
    R"d(a \over b \over c)d",
    R"d(x^2^3)d",
    R"d(f'^2)d",
    R"d(x²³)d",
    R"d(H₂O)d",
    R"d(\not\in)d",
    R"d(\left( x \middle| y \right))d",
    R"d(\hspace{20000pt})d",
    R"d(\hspace{0pt plus 2fill})d",
    R"d(\raisebox{1ex}[0pt]{x})d",
    R"d(\bbox[5px, border: 2px solid red, yellow]{x})d",
    R"d(\tag{1}\tag{2})d",
    R"d(\text{``quoted''---yes})d",
    R"d(\over b)d",
    R"d(\right) x)d",
    R"d(a \bf b c)d",
    R"d(\text{\bf x})d",
    R"d(\text{\rm x})d",
    R"d(\color{red} x y)d",
    R"d(\color{blu} x)d",
    R"d({a & b})d",
    R"d(a & b)d",
    R"d(x $y$ z)d",
    R"d($$y$$)d",
    R"d(x $ y)d",
    R"d(\right)d",
    R"d(\\ a \\[2pt] b \\*)d",
    R"d(\end{matrix})d",
    R"d(\end{mat)d",
    R"d(\cr x)d",
    R"d(\endgroup)d",
    R"d(\))d",
    R"d(\])d",
    R"d(\par x)d",
    R"d({a \par b})d",
    R"d(\boldmath x)d",
    R"d(x \middle|)d",
    R"d(x^2_i)d",
    R"d(x_i^2)d",
    R"d(f'')d",
    R"d(f^2')d",
    R"d(x^2³)d",
    R"d(x_2₃)d",
    R"d(^2)d",
    R"d(\sum\limits_{i=1}^n)d",
    R"d(\int\nolimits_0^1)d",
    R"d(x\limits)d",
    R"d(\limits)d",
    R"d(∑_{i})d",
    R"d(∫_a^b)d",
    R"d(a-b*c)d",
    R"d(x^)d",
    R"d({x^})d",
    R"d(x_ {})d",
    R"d(#)d",
    R"d(q́̈)d",
    R"d(ẋ)d",
    R"d(\sin x)d",
    R"d(\lim_{x})d",
    R"d(\alpha\cdotp\cdot)d",
    R"d(\varGamma\Gamma)d",
    R"d(x^{a}_{b}^{c})d",
    R"d(\frac{a})d",
    R"d(\frac{a}})d",
    R"d(\frac ab)d",
    R"d({a)d",
    R"d({a})d",
    R"d(\sqrt[3)d",
    R"d(\sqrt[n]{x})d",
    R"d(\sqrt[{]}]{x})d",
    R"d(\hspace{2cm})d",
    R"d(\hspace{1em plus 2pt})d",
    R"d(\hspace{abc})d",
    R"d(\hspace{-2000em})d",
    R"d(\hspace{2c)d",
    R"d({\hspace})d",
    R"d(\hspace 3pt x)d",
    R"d(\\[5pt])d",
    R"d(\\*[x])d",
    R"d(\kern\arraycolsep)d",
    R"d(\leftroot{20000})d",
    R"d(\uproot{abc})d",
    R"d(\textcolor{red!30}{x})d",
    R"d(\textcolor[rgb]{1,0.5,0}{x})d",
    R"d(\colorbox{red)d",
    R"d(\text{a  b})d",
    R"d(\texttt{``quoted''---yes})d",
    R"d(\text{\textquotesingle})d",
    R"d(\text{\'e})d",
    R"d(\text{\'{}})d",
    R"d(\text{\v{s}x})d",
    R"d(\text{a $x^2$ b})d",
    R"d(\text{price $5)d",
    R"d(\text{\nobreakspace})d",
    R"d(\text{a\/b})d",
    R"d(\text{x^2})d",
    R"d(\text{a \(x\) b})d",
    R"d(\text{?` !` -- ---})d",
    R"d(\text{\th\space x\ y})d",
    R"d(\verb|a b|)d",
    R"d(\verb*|x)d",
    R"d(\verb)d",
    R"d(\text{\alpha})d",
    R"d(\text{\frac12})d",
    R"d(\text{\textdollar 5})d",
    R"d(\mbox{\sin})d",
    R"d(\hskip 0pt plus 1fil)d",
    R"d(\hskip 1pt plus 1fill)d",
    R"d(\hskip 0pt plus 25fill)d",
    R"d(\kern 3mu)d",
    R"d(\mkern 3pt)d",
    R"d(\mskip 3mu plus 1mu)d",
    R"d(\vrule)d",
    R"d(\hrule height 2pt width 3em)d",
    R"d(\vline)d",
    R"d(\rule[1pt]{2em}{3pt})d",
    R"d(\linebreak)d",
    R"d(\nolinebreak[1])d",
    R"d(\linebreak[7])d",
    R"d(\linebreak[x])d",
    R"d(\penalty-100)d",
    R"d(\penalty+50)d",
    R"d(\penalty--100 x)d",
    R"d(\penalty x)d",
    R"d(\penalty99999999999999)d",
    R"d(\thickmuskip=9mu \;)d",
    R"d(\thinmuskip=2mu \!)d",
    R"d(\, \quad \negthickspace)d",
    R"d(\vspace)d",
    R"d(\vspace*{1cm})d",
    R"d(\vskip 3pt)d",
    R"d(\hfill \dotfill \hss)d",
    R"d(\ \space\nobreakspace)d",
    R"d(\nobreak\allowbreak\*)d",
    R"d(\relax\/\@\-\nonscript)d",
    R"d(\vbox{\hbox{a}\hbox{b}})d",
    R"d(\vbox{ a\\b \par  })d",
    R"d(\vtop{a})d",
    R"d(\vbox x)d",
    R"d(\vbox)d",
    R"d(\hbox to 3cm{x})d",
    R"d(\hbox spread 1em{x})d",
    R"d(\hbox{x})d",
    R"d(\mbox{a}\intertext{b})d",
    R"d(\textbf{x})d",
    R"d(\raisebox{0.5\height}{x})d",
    R"d(\raisebox{1ex}[1pt][2pt]{x})d",
    R"d(\raise 2pt\hbox{x})d",
    R"d(\lower 2pt x)d",
    R"d(\moveleft 3pt x)d",
    R"d(\vcenter{x})d",
    R"d(\smash[b]{x})d",
    R"d(\smash[x]{y})d",
    R"d(\smash{y})d",
    R"d(\phantom{x}\hphantom{y}\vphantom{z})d",
    R"d(\mathrlap{x})d",
    R"d(\clap{x})d",
    R"d(\llap{x})d",
    R"d(\reflectbox{x})d",
    R"d(\mathreflectbox{x})d",
    R"d(\mathchoice{a}{b}{c}{d})d",
    R"d(\cramped{x})d",
    R"d(\cramped[\scriptstyle]{x})d",
    R"d(\multirow{2}{*}{x})d",
    R"d(\multirow{abc}{2cm}{x})d",
    R"d(\multirow[t]{-3}[2]{=}[1pt]{x})d",
    R"d(x \[ y \] z)d",
    R"d(\text{a \[y\]})d",
    R"d(\[ y)d",
    R"d(\frac12)d",
    R"d(\dfrac ab)d",
    R"d(\tbinom ab)d",
    R"d(\binom ab)d",
    R"d(\genfrac{}{}{0pt}{}{a}{b})d",
    R"d(\genfrac(]{1pt}{0}{a}{b})d",
    R"d(\genfrac{}{}{x}{}{a}{b})d",
    R"d(\cfrac[x]{1}{2})d",
    R"d(\cfrac[l]{1}{2})d",
    R"d(\root 3 \of x)d",
    R"d(\root 3)d",
    R"d(\sqrt x)d",
    R"d(\operatorname*{lim})d",
    R"d(\operatornamewithlimits{lim})d",
    R"d(\operatorname{sn} x)d",
    R"d(\mathop{\sum})d",
    R"d(\mathop{x})d",
    R"d(\mathop{ab})d",
    R"d(\mathrel{x}\mathinner{y})d",
    R"d(\smashoperator{\sum_{i}})d",
    R"d(\smashoperator[r]{x})d",
    R"d(\not=)d",
    R"d(\not\subsetneq)d",
    R"d(\not{ab})d",
    R"d(\not<)d",
    R"d({\not})d",
    R"d(\not)d",
    R"d(\skew{3}{\hat}{A})d",
    R"d(\skew{3}{\nosuch}{A})d",
    R"d(\overline{x}\underline{y})d",
    R"d(\text{\underline{y}})d",
    R"d({\left( x })d",
    R"d(\left( x)d",
    R"d(\left<)d",
    R"d(\left\[ x \right\])d",
    R"d(\left\vert x \right.)d",
    R"d(\left x)d",
    R"d(\left\rig)d",
    R"d(\bigl()d",
    R"d(\Biggm|)d",
    R"d(\big x)d",
    R"d(\big\rangle)d",
    R"d(\sideset{_1^2}{_3^4}\sum)d",
    R"d(\sideset{a}{}{x})d",
    R"d(\prescript{14}{6}{C})d",
    R"d(\prescript{}{}{C})d",
    R"d(\overset{a}{=})d",
    R"d(\underset{b}{x})d",
    R"d(\stackrel{def}{=})d",
    R"d(\left(\def\q{Q}\right)\q)d",
    R"d(\textcolor{nosuchcolour}{x})d",
    R"d(\textcolor{red}{x})d",
    R"d(\frac\color{red}x)d",
    R"d(\bm{x})d",
    R"d(\bm{xy})d",
    R"d(\mathbf x)d",
    R"d(\mathbb{R}\Bbb R)d",
    R"d(\bbox[red]{x})d",
    R"d(\bbox[border: 1px dashed blue]{x})d",
    R"d(\xcancel{x})d",
    R"d(\cancel{x}\bcancel{y}\sout{z})d",
    R"d(\cancelto{0}{x})d",
    R"d(\enclose{circle,  updiagonalstrike}{x})d",
    R"d(\enclose{}[mathcolor=red]{x})d",
    R"d(\centerOver{=}{/})d",
    R"d(\centerOver{a}{b})d",
    R"d(\fboxsep=5pt \fbox{x})d",
    R"d(\fbox{x})d",
    R"d(\colorbox{yellow}{x})d",
    R"d(\fcolorbox{red}{yellow}{x})d",
    R"d(\fcolorbox[HTML]{FF0000}{00FF00}{x})d",
    R"d(\boxed{x})d",
    R"d(\textcircled{a})d",
    R"d(\angl{n}\phase{x}\longdiv{y})d",
    R"d(\slashed{D})d",
    R"d(\href{http://x}{y})d",
    R"d(\url{a\_b})d",
    R"d(\text{\url{a}})d",
    R"d(\htmlClass{c}{x})d",
    R"d(\includegraphics[width=2cm]{pic.png} x)d",
    R"d(\ref{a}\eqref{ b })d",
    R"d(\label{a}\label{b})d",
    R"d(\tag*{A})d",
    R"d(\tag{1}\notag)d",
    R"d(x \eqno (1))d",
    R"d(x \leqno (1) \\ y)d",
    R"d({x \eqno a} b)d",
    R"d(\newtagform{brackets}[\textbf]{[}{]}\usetagform{brackets})d",
    R"d(\usetagform{none})d",
    R"d(\usetagform{default})d",
    R"d(\newtagform{x}[\bfseries]{(}{)}\usetagform{x})d",
    R"d(\usetagform{no)d",
    R"d(\begingroup a \endgroup)d",
    R"d(\begingroup \def\q{Q} \endgroup \q x)d",
    R"d(\begingroup a)d",
    R"d(\xrightarrow[a]{})d",
    R"d(\xrightarrow{f})d",
    R"d(\overbracket[1pt][2pt]{x})d",
    R"d(\underbrace{x})d",
    R"d(\hat{x})d",
    R"d(\text{\hat x})d",
    R"d(\'{e})d",
    R"d(\text{\'{e}})d",
    R"d(\hdotsfor{3})d",
    R"d(\hdotsfor[2]{3})d",
    R"d(\hdotsfor{x})d",
    R"d(\hdotsfor{)d",
    R"d(\hdotsfor[20000]{99999999999})d",
    R"d(\rowcolor{red})d",
    R"d(\cellcolor{nocolour})d",
    R"d(\cellcolor[gray]{0.5})d",
    R"d(\APLcirc{x})d",
    R"d(\APLnot{x})d",
    R"d(\hline)d",
    R"d(\cline{1-2})d",
    R"d(\noalign{\vskip 6pt} x)d",
    R"d(\count5=3 x)d",
    R"d(\dimen0=2pt\kern\dimen0)d",
    R"d(\newcount\foo \foo=5 x)d",
    R"d(\chardef\x=65 \x)d",
    R"d(\text{\chardef\x=65 \x})d",
    R"d(\mathchardef\y="0141 \y)d",
    R"d(\chardef\z=2000000 \z)d",
    R"d(\foo x)d",
    R"d(\text{\foo})d",
    R"d(\newenvironment{pair}[1]{[#1}{]}\begin{pair}{a}x\end{pair})d",
    R"d(\NewDocumentEnvironment{w}{m}{(#1}{#1)}\begin{w}{q}z\end{w})d",
    R"d(\newenvironment{g}{\def\q{Q}}{}\begin{g}\q\end{g}\q x)d",
    R"d(\ifdefined\alpha y\else n\fi)d",
    R"d(\ifdefined\nosuch y\else n\fi)d",
    R"d(\ifcsname frac\endcsname y\else n\fi)d",
    R"d(\newcommand{\alpha}{x}\alpha)d",
    R"d(\renewcommand{\nosuch}{x}\nosuch)d",
    R"d(\newcommand{\mycmd}{z}\mycdm)d",
    R"d(\csname alpha\endcsname)d",
    R"d(\csname nosuch\endcsname x)d",
    R"d(\NewDocumentCommand{\alpha}{m}{F#1}\alpha{x})d",
    R"d(\providecommand{\sin}{S}\sin)d",
    R"d(\def\x{\frac}\x12)d",
    R"d(\let\y=\alpha \y)d",
    R"d(\mathchar"0241)d",
    R"d({\def\a{A}}\a x)d",
    // Environments and the other multi-line constructions.
    R"d(\begin{array}{c|c}a&b\\c&d\end{array})d",
    R"d(\begin{pmatrix}\begin{matrix}a&b\\c\end{matrix}&\begin{bmatrix}x\end{bmatrix}\end{pmatrix})d",
    R"d(\begin{array}{*{3}{c|}>{\bfseries}c<{!}@{:}p{2cm}}a&b\\\hline\end{array})d",
    R"d(\newcolumntype{C}[1]{>{#1}c}\begin{tabular}{C{\bf}|C{}}a&b\end{tabular})d",
    R"d(\begin{tabular}{lcr}\toprule a&\multicolumn{2}{c}{x}\\\midrule\cline{1-2}b&c&d\\\bottomrule\end{tabular})d",
    R"d(\begin{aligned}a&=b\\\noalign{\vskip 6pt}\intertext{so}c&=d\end{aligned})d",
    R"d(\setcounter{equation}{4}\begin{align}a&=b\tag{x}\\c&=d\notag\\e\label{q}\end{align})d",
    R"d(\begin{multline}a\\b\end{multline}\begin{subequations}\begin{gather}x\end{gather}\end{subequations})d",
    R"d(\begin{numcases}{f=}1&x>0\\0&else\end{numcases}\begin{dcases*}a&b\end{dcases*})d",
    R"d(\begin{empheq}[box=\fcolorbox{red}{yellow},left=L\empheqlbrace]{alignat=2}a&=b\end{empheq})d",
    R"d(\begin{tikzcd}[row sep=large, ampersand replacement=\&]A \arrow[r, "f"', bend right, shift left=2] \& B \arrow[d, to=2-3, pos=1.5]\\C\end{tikzcd})d",
    R"d(\begin{CD}A @>f>g> B\\@VVV @AAA\\C @= D @. E\end{CD})d",
    R"d(\begin{prooftree}\AxiomC{A}\AxiomC{B}\LeftLabel{L}\BinaryInfC{C}\Axiom$a\fCenter b$\UnaryInf$c$\end{prooftree})d",
    R"d(\begin{proof}[Sketch]Trivial.\end{proof}\begin{math}x\end{math})d",
    R"d(\begin{enumerate}\item a\begin{itemize}\item[x] b\end{itemize}\item c\end{enumerate}\begin{description}\item[K] v\end{description})d",
    R"d(\pmatrix{a&b\cr c&d}\eqalignno{a&=b&(1)\cr}\substack{i\\j}\ooalign{a\cr b})d",
    R"d(\begin{minipage}[t]{3cm}text\end{minipage}\begin{tabularx}{12cm}{lXX}a&b&c\end{tabularx})d",
    R"d(a&=b\\c&=d)d",
};

std::vector<QString> seeds()
{
    std::vector<QString> out;
    for (const char *s : kSeeds) out.push_back(QString::fromUtf8(s));
    // The package commands' examples: SI quantities, physics formulas, chemistry and the
    // commands of the fallback layer.
    for (const QString &s : siExamples()) out.push_back(s);
    for (const QString &s : physicsExamples()) out.push_back(s);
    for (const QString &s : chemistryExamples()) out.push_back(s);
    for (const QString &s : packageExamples()) out.push_back(s);
    return out;
}

void walk(const MathNode *root, const std::function<void(const MathNode &)> &visit)
{
    std::vector<const MathNode *> stack{root};
    while (!stack.empty()) {
        const MathNode *n = stack.back();
        stack.pop_back();
        visit(*n);
        for (const NodePtr &k : n->children()) stack.push_back(k.get());
    }
}

struct Outcome {
    QString tree;
    QString diagnostics;
};

// One parse with every check of a single result; the dump and diagnostics for comparing.
Outcome checked(const QString &input, const ParseOptions &options)
{
    std::optional<ParseResult> got;
    try {
        got.emplace(parseLatex(input, options));
    } catch (const std::exception &e) {
        ADD_FAILURE() << "exception " << e.what() << " for " << input.toStdString();
        return {};
    }
    const ParseResult &r = *got;
    const int n = int(r.source().text().size());
    const std::string where = input.toStdString();
    auto inside = [n](SourceSpan s) { return s.start >= 0 && s.start <= s.end && s.end <= n; };
    QSet<QString> ids;
    int nodes = 0;
    walk(r.root().get(), [&](const MathNode &m) {
        ++nodes;
        EXPECT_TRUE(inside(m.span)) << m.kind().toStdString() << m.span.toString().toStdString() << " in " << where;
        QString id;
        EXPECT_NO_THROW(id = r.idOf(&m)) << where;
        EXPECT_FALSE(ids.contains(id)) << id.toStdString() << " twice in " << where;
        ids.insert(id);
    });
    bool error = false;
    Outcome out;
    for (const Diagnostic &d : r.diagnostics()) {
        EXPECT_TRUE(inside(d.span)) << d.toString().toStdString() << " in " << where;
        error = error || d.severity == Severity::error;
        out.diagnostics += d.toString() + QLatin1Char('\n');
    }
    EXPECT_EQ(r.hasErrors(), error) << where;
    out.tree = r.root()->toString();
    if (r.tag()) out.tree += QStringLiteral(" tag:") + r.tag()->toString();
    return out;
}

ParseOptions withPhysics()
{
    ParseOptions o;
    o.extensions.insert(LatexExtension::physics);
    return o;
}

// Both strictness settings give one tree; a second parse gives the same tree and reports.
// The physics extension on keeps every check as well.
void fullyChecked(const QString &input)
{
    checked(input, withPhysics());
    const Outcome warn = checked(input, ParseOptions());
    const Outcome ignore = checked(input, ParseOptions::mathView());
    const Outcome again = checked(input, ParseOptions());
    EXPECT_EQ(warn.tree, ignore.tree) << input.toStdString();
    EXPECT_EQ(warn.tree, again.tree) << input.toStdString();
    EXPECT_EQ(warn.diagnostics, again.diagnostics) << input.toStdString();
}

QStringList pieces(const QString &text)
{
    QStringList out;
    for (const Token &t : tokenize(text)) out << t.text;
    return out;
}

const QStringList &vocabulary()
{
    static const QStringList v = [] {
        QStringList w = {QStringLiteral("{"), QStringLiteral("}"), QStringLiteral("^"), QStringLiteral("_"), QStringLiteral("&"), QStringLiteral("$"),
                         QStringLiteral("#"), QStringLiteral("\\"), QStringLiteral("["), QStringLiteral("]"), QStringLiteral("%"), QStringLiteral("~"),
                         QStringLiteral("'"), QStringLiteral(" "), QStringLiteral("\n\n"), QStringLiteral("\r\n"), QStringLiteral("x"), QStringLiteral("2"),
                         QStringLiteral("-"), QStringLiteral("="), QStringLiteral("("), QStringLiteral(")"), QStringLiteral("|"), QStringLiteral("pt"),
                         QStringLiteral("plus"), QStringLiteral("fill"), QStringLiteral("to"), QStringLiteral("e\u0301"), QStringLiteral("\u00B2"),
                         QStringLiteral("\u2082"), QStringLiteral("\u2211"), QStringLiteral("\\left"), QStringLiteral("\\right"), QStringLiteral("\\middle"),
                         QStringLiteral("\\begingroup"), QStringLiteral("\\endgroup"), QStringLiteral("\\def"), QStringLiteral("\\newcommand"),
                         QStringLiteral("\\a"), QStringLiteral("#1"), QStringLiteral("\\verb|"), QStringLiteral("\\count"), QStringLiteral("\\\\"),
                         QStringLiteral("\\over"), QStringLiteral("\\bf"), QStringLiteral("\\color"), QStringLiteral("\\alpha"), QStringLiteral("\\sum"),
                         QStringLiteral("\\limits"), QStringLiteral("\\("), QStringLiteral("\\)"), QStringLiteral("\\["), QStringLiteral("\\]"),
                         QStringLiteral("\\end"), QStringLiteral("\\par"), QStringLiteral("\\csname"), QStringLiteral("\\endcsname"),
                         QStringLiteral("\\relax"), QStringLiteral("\\the"), QStringLiteral("\\numexpr"), QStringLiteral("\\textquotesingle")};
        for (const char *n : {"\\frac", "\\sqrt", "\\text", "\\hspace", "\\kern", "\\vrule", "\\raisebox", "\\vbox", "\\hbox", "\\genfrac", "\\root",
                              "\\not", "\\big", "\\sideset", "\\bbox", "\\fcolorbox", "\\tag", "\\eqno", "\\penalty", "\\hdotsfor", "\\multirow",
                              "\\operatorname", "\\mathchoice", "\\cancelto", "\\href", "\\includegraphics", "\\newtagform", "\\usetagform", "\\label"})
            w << QString::fromLatin1(n);
        for (const char *n : {"\\begin{array}{c|c}", "\\begin{align}", "\\end{align}", "\\begin{tikzcd}", "\\end{tikzcd}", "\\arrow[r]", "\\begin{CD}", "@>",
                              "@V", "\\begin{prooftree}", "\\AxiomC{A}", "\\UnaryInfC{B}", "\\item", "\\begin{itemize}", "\\hline", "\\cline{1-2}",
                              "\\noalign{", "\\multicolumn{2}{c}", "*{3}", ">{", "\\notag", "\\cr", "\\begin{", "\\end{", "}{"})
            w << QString::fromLatin1(n);
        // Package commands and the words of their arguments.
        for (const char *n : {"\\num", "\\qty", "\\si", "\\SI", "\\sisetup{", "\\DeclareSIUnit", "\\ang", "\\numlist", "\\kilo", "\\metre", "\\per",
                              "\\squared", ";", "round-mode=", "1.5(2)e3", "\\pdv", "\\dv", "\\ket", "\\bra", "\\mqty", "\\dmat", "\\abs", "\\eval",
                              "\\ce{", "->[", "^2-", "(aq)", "\\pu{", "\\odv", "\\diff", ".D.", "\\difdef", "\\interval", "\\definecolor",
                              "\\mleft", "\\mright", "\\newcases{c}{}{##}{##}{}{}", "\\begin{c}", "\\end{c}", "\\unicode"})
            w << QString::fromLatin1(n);
        return w;
    }();
    return v;
}

using testsupport::cpuMs;

} // namespace

TEST(ParserRobustness, RandomAndMutatedFormulas)
{
    QRandomGenerator rng(20260515);
    std::vector<QString> base = seeds();
    const std::vector<QString> corpus = formulaCorpus(300);
    base.insert(base.end(), corpus.begin(), corpus.end());
    const std::vector<QString> environments = environmentCorpus(60);
    base.insert(base.end(), environments.begin(), environments.end());
    const std::vector<QString> quantities = siCorpus(40), physics = physicsCorpus(20);
    base.insert(base.end(), quantities.begin(), quantities.end());
    base.insert(base.end(), physics.begin(), physics.end());
    const QStringList &words = vocabulary();
    for (int round = 0; round < 2500; ++round) {
        QString text;
        if (round % 4 != 3) {
            // Tokens of an example inserted, dropped, duplicated, and the result cut.
            QStringList p = pieces(base[size_t(rng.bounded(int(base.size())))]);
            for (int k = int(rng.bounded(5)); k >= 0; --k) {
                const int at = p.isEmpty() ? 0 : int(rng.bounded(int(p.size())));
                switch (rng.bounded(3)) {
                case 0: p.insert(at, words[int(rng.bounded(int(words.size())))]); break;
                case 1: if (!p.isEmpty()) p.removeAt(at); break;
                default: if (!p.isEmpty()) p.insert(at, p[at]); break;
                }
            }
            text = p.join(QString());
            if (rng.bounded(3) == 0 && !text.isEmpty()) text.truncate(int(rng.bounded(int(text.size()))));
        } else {
            for (int k = int(rng.bounded(80)); k > 0; --k) text += words[int(rng.bounded(int(words.size())))];
        }
        fullyChecked(text);
    }
}

TEST(ParserRobustness, EveryPrefixOfAnExampleIsAFormulaStillArriving)
{
    std::vector<QString> all = seeds();
    const std::vector<QString> corpus = formulaCorpus(40);
    all.insert(all.end(), corpus.begin(), corpus.end());
    for (const QString &t : environmentTemplates()) all.push_back(QString(t).replace(QLatin1Char('#'), QStringLiteral("12")));
    for (const QString &s : all)
        for (qsizetype n = 0; n <= s.size(); ++n) {
            const ParseResult r = parseLatex(s.left(n));
            for (const Diagnostic &d : r.diagnostics())
                EXPECT_FALSE(d.message.startsWith(QLatin1String("Unexpected end of input"))) << s.left(n).toStdString() << ": " << d.toString().toStdString();
        }
}

TEST(ParserRobustness, NodesMapBackToTheirSliceOfTheInput)
{
    std::vector<QString> inputs = formulaCorpus();
    const std::vector<QString> environments = environmentCorpus();
    inputs.insert(inputs.end(), environments.begin(), environments.end());
    const std::vector<QString> more = seeds();
    inputs.insert(inputs.end(), more.begin(), more.end());
    // Line ends the normalisation unifies and accents it composes.
    inputs.push_back(QStringLiteral("a\r\nb \\text{cafe\u0301}\r\r\n x^{e\u0301}_{\u1E0B\u0323}"));
    inputs.push_back(QStringLiteral("\\text{A\u030A\u0301}\r\n\\frac{o\u0308}{u\u0308\r}"));
    for (const QString &input : inputs) {
        const ParseResult r = parseLatex(input);
        const QString &text = r.source().text();
        walk(r.root().get(), [&](const MathNode &m) {
            const SourceSpan o = r.originalSpan(m.span);
            ASSERT_TRUE(o.start >= 0 && o.start <= o.end && o.end <= input.size()) << input.toStdString();
            EXPECT_EQ(SourceText(input.mid(o.start, o.end - o.start)).text(), text.mid(m.span.start, m.span.end - m.span.start))
                << m.kind().toStdString() << m.span.toString().toStdString() << " in " << input.toStdString();
        });
    }
}

struct Shape {
    const char *name;
    std::function<QString(int)> make;
};

QString rep(const QString &unit, int size) { return unit.repeated(std::max(1, size / int(unit.size()))); }

const Shape kShapes[] = {
    {"flat row", [](int n) { return rep(QStringLiteral("x+"), n); }},
    {"fractions", [](int n) { return rep(QStringLiteral("\\frac{a}{b}"), n); }},
    {"open braces", [](int n) { return rep(QStringLiteral("{"), n); }},
    {"closing braces", [](int n) { return rep(QStringLiteral("}"), n); }},
    {"switches", [](int n) { return rep(QStringLiteral("\\bf "), n); }},
    {"colour switches", [](int n) { return rep(QStringLiteral("\\color{red}"), n); }},
    {"superscripts", [](int n) { return QLatin1Char('x') + rep(QStringLiteral("^2"), n); }},
    {"primes", [](int n) { return QLatin1Char('x') + rep(QStringLiteral("'"), n); }},
    {"unicode superscripts", [](int n) { return QLatin1Char('x') + rep(QStringLiteral("\u00B2"), n); }},
    {"left right pairs", [](int n) { return rep(QStringLiteral("\\left(x\\right)"), n); }},
    {"nested left", [](int n) { return rep(QStringLiteral("\\left("), n); }},
    {"text with ligatures", [](int n) { return QStringLiteral("\\text{") + rep(QStringLiteral("``a''--b "), n) + QLatin1Char('}'); }},
    {"math islands in text", [](int n) { return QStringLiteral("\\text{") + rep(QStringLiteral("a $x$ "), n) + QLatin1Char('}'); }},
    {"distinct misspellings", [](int n) {
         QString s;
         for (int i = 0; s.size() < n; ++i) s += QStringLiteral("\\zq%1x ").arg(QChar(u'a' + i % 26)) + QChar(u'a' + (i / 26) % 26);
         return s;
     }},
    {"lengths", [](int n) { return rep(QStringLiteral("\\hspace{1pt plus 2fil}"), n); }},
    {"register chain", [](int n) { return rep(QStringLiteral("\\count"), n) + QStringLiteral("0=1"); }},
    {"user macros", [](int n) { return QStringLiteral("\\def\\u#1{#1^2}") + rep(QStringLiteral("\\u{y}"), n); }},
    {"unterminated verb", [](int n) { return QStringLiteral("\\verb|") + rep(QStringLiteral("x"), n); }},
    {"line breaks", [](int n) { return rep(QStringLiteral("a\\\\"), n); }},
};

TEST(ParserRobustness, PathologicalShapesStayLinear)
{
    const int small = 12500, large = 100000;
    for (const auto &shape : kShapes) {
        const QString a = shape.make(small), b = shape.make(large);
        const qint64 ta = cpuMs([&] { parseLatex(a); });
        const qint64 tb = cpuMs([&] { parseLatex(b); });
        EXPECT_LT(tb, 20 * ta + 500) << shape.name << ": " << a.size() << " characters took " << ta << " ms, " << b.size() << " took " << tb << " ms";
    }
}
