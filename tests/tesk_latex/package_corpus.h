/*
 * Supplies TeX strings for the package commands in three forms: fixed examples, corpora filled
 * from templates, and stress inputs with a time bound. The example functions return a static list
 * by reference, while the corpus functions hand their own templates to filledTemplates with a
 * count and a seed and return new strings. Nothing here parses, so the caller has to pick the
 * matching options. That choice matters because names such as \qty and \pdv take different
 * arguments once physics is on.
 */
#pragma once
// Formulas with package commands: the SI-unit quantities of the app's replies (read with the
// app's options) and physics formulas (read with the physics extension on). Shared by the
// package tests, the parser's fuzz test and the TeX benchmark; deterministic for a seed.
#include "formula_corpus.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace tesk::latex::test {

// The examples of the SI commands, one construct of each kind.
inline const QStringList &siExamples()
{
    // Each string is complete in itself: \parsec and \myriad are declared in the same string that
    // uses them, before the use. The braces around \sisetup form a group, which in TeX keeps the
    // setting from reaching the \si after it. The last string gives \qty three argument shapes,
    // since the form is chosen by what follows the command.
    static const QStringList t = {
        QStringLiteral("\\num{12345.67890} \\num[round-mode=places,round-precision=2]{3.14159} \\num{1.23(4)e-5}"),
        QStringLiteral(
            "\\qty{3}{\\kilo\\metre\\per\\second} \\qty[per-mode=symbol]{9.81}{\\metre\\per\\second\\squared}"),
        QStringLiteral("\\SI{10}[\\$]{\\per\\metre} \\si{kg.m/s^2} \\unit{\\kWh}"),
        QStringLiteral("{\\sisetup{per-mode=fraction}\\si{\\joule\\per\\mole\\per\\kelvin}} \\si{\\metre\\of{max}}"),
        QStringLiteral("\\DeclareSIUnit[quantity-product={}]\\parsec{pc}\\qty{2}{\\parsec} "
                       "\\DeclareSIPrefix\\myriad{my}{4}\\si{\\myriad\\metre}"),
        QStringLiteral(
            "\\numlist{1;2;3} \\qtyrange{1}{2}{\\metre} \\qtyproduct[product-units=power]{2 x 3 x 4}{\\metre}"),
        QStringLiteral("\\ang{12;30;15} \\ang[angle-mode=arc]{12.3456} \\duration{1;30;} \\complexqty{1+2i}{\\ohm}"),
        QStringLiteral(
            "\\qty(x) + \\qty[x]{y} + \\qty[drop-zero-decimal]{1.0}{\\metre} \\tablenum{1234.5} \\numrange{1}{2}"),
    };
    return t;
}

// The examples of the physics commands.
inline const QStringList &physicsExamples()
{
    // The forms vary in what follows the name: a star, a size command, or an argument in braces,
    // brackets or parentheses. Here \pdv takes its variables in separate groups, {x}{y}, unlike
    // the comma list {x,y} in packageExamples(), so the two lists cannot be swapped.
    static const QStringList t = {
        QStringLiteral("\\abs*{x} + \\abs\\big{x} + \\qty{a}[b] + \\order\\Big{x} + \\norm{v}"),
        QStringLiteral("\\eval{x}_0^1 + \\sin[2](x) + \\grad(f) + \\div(f) + \\curl{\\vb{A}} \\qif* x"),
        QStringLiteral("\\dv*{f}{x} + \\pdv[3]{f}{x}{y} + \\dd(x) + \\fdv{F}{\\phi}"),
        QStringLiteral("\\bra{a}\\ket{b} + \\ev{A}{s} + \\mel{u}{A}{v} + \\ketbra{a}{b} + \\ket *{a}"),
        QStringLiteral("\\mqty*(a) \\mqty[a & b \\\\ c & d] \\xmat*{a}{2}{2} \\dmat[0]{a,b} \\pmat{ 3 } \\imat{2}"),
        QStringLiteral("\\comm{A}{B} \\braces<>{x} \\trigbraces{\\sin}(x) \\Re{z} \\pv{\\int f}"),
    };
    return t;
}

// The examples of the chemistry commands.
inline const QStringList &chemistryExamples()
{
    // Blanks carry meaning inside \ce: a v standing alone after a blank is a precipitate arrow,
    // not a letter of the formula. Keep the spacing when editing these strings. The last one puts
    // \ce around alignment marks and row ends, and math between dollar signs inside \ce.
    static const QStringList t = {
        QStringLiteral("\\ce{2H2 + O2 -> 2H2O} \\ce{SO4^2- + Ba^2+ -> BaSO4 v} \\ce{CuSO4*5H2O}"),
        QStringLiteral("\\ce{[Cu(NH3)4]^2+} \\ce{Cl-(aq)} \\ce{^{227}_{90}Th} \\ce{A ->[H2O][\\Delta] B} \\ce{H2O "
                       "->[{heat, light}]}"),
        QStringLiteral(
            "\\ce{CH3-CH=CH2} \\ce{C#C} \\ce{A\\bond{~-}B} \\ce{1/2O2 + (n-1)H2O <=> NO^. + Fe^{III}} \\cf[x]{X'}"),
        QStringLiteral(
            "\\pu{1.2e3 kJ} \\pu{6.022*10^23 mol^-1} \\pu{30 km//h} \\pu{25 \\degree C} \\cesplit{{+}{\\oplus}}{A+B}"),
        QStringLiteral(
            "\\begin{aligned}\\ce{A & -> B \\\\ C & <=>>[k] D}\\end{aligned} \\ce{$x$Na+ + \\frac{1}{2}Cl2}"),
    };
    return t;
}

// The examples of the other package commands: derivatives, differential coefficients,
// commath, intervals, colours, arrows and the environments a formula defines.
inline const QStringList &packageExamples()
{
    // Definitions come before their first use within the same string, as with \difdef,
    // \definecolor, \newextarrow and \newcases. The doubled ## is how TeX writes a parameter sign
    // inside a definition, here the place where the cell's content goes.
    static const QStringList t = {
        QStringLiteral("\\odv{f}{x} + \\odv[2]{f}{x} + \\pdv{f}{x,y} + \\pdv{f}!{x} + \\odv{f}{x}_{0}^{1} + "
                       "\\jdv{f}{x} + \\odif{x,y}"),
        QStringLiteral("\\diff{f}{x} + \\diffp[2]{f}{x,y} + \\difs*{f}{x} + \\diff.D.{f}{x}[0] + \\difc{f}{x} + "
                       "\\dl{x,y} + \\jacob{u,v}{x,y}"),
        QStringLiteral("\\difdef{f}{D}{op-symbol=\\mathsf{D}}\\diff.D.{f}{x} \\del[1]{x} \\abs[2]{x} \\eval[0]{f} "
                       "\\sVert[3] \\md{f}{2}{x}{}{y}{}"),
        QStringLiteral(
            "\\interval{a}{b} \\ointerval[scaled]{a}{b} {\\intervalconfig{soft open fences}\\ointerval{0}{1}}"),
        QStringLiteral("\\definecolor{o}{HTML}{FF8000}\\colorlet{h}{o!50}\\color{h} x \\unicode{x3b1} "
                       "\\tensor{T}{^a_b} \\nuclide[235][92]{U}"),
        QStringLiteral("\\mleft( x \\mright) \\newextarrow{\\xa}{0,0,0,0}{\\Relbar\\Rightarrow}\\xa{f} "
                       "\\mathmakebox[2em]{x} \\vv*{a}{b}"),
        QStringLiteral("\\newcases{mc}{\\quad}{$\\m@th{##}$\\hfil}{{##}\\hfil}{\\lbrace}{.}\\begin{mc} 1 & x>0 \\\\ 0 "
                       "& y \\end{mc}"),
        QStringLiteral("\\newgathered{lg}{}{\\hfil}{}\\begin{lg}[t] a \\\\ b \\end{lg} \\bmdefine\\ba{\\alpha}\\ba "
                       "\\toggle{a}{b}\\endtoggle"),
    };
    return t;
}

// Quantities of the kind the app's replies carry, every "#" a figure.
inline std::vector<QString> siCorpus(int count = 300, quint32 seed = 20260601)
{
    // A "#" may touch other characters of a number. With 12 as the figure, 0.000# becomes 0.00012
    // and #e-3 becomes 12e-3, so changing the text around a mark changes the number that is read.
    static const QStringList t = {
        QStringLiteral(
            "P = \\qty{#}{\\psi} = \\SI{#}{\\mega\\pascal}, \\quad \\rho = \\qty{#}{\\kilo\\gram\\per\\cubic\\metre}"),
        QStringLiteral("Q = \\qty[per-mode=symbol]{#}{\\litre\\per\\minute} \\approx "
                       "\\num[round-mode=places,round-precision=1]{#}"),
        QStringLiteral("\\num{#} \\times \\num[exponent-mode=scientific]{0.000#} = \\num{#e-3}"),
        QStringLiteral("T = \\qtyrange{#}{#}{\\degreeCelsius}, \\quad t = \\duration{1;#;}"),
        QStringLiteral("V = \\qtyproduct{# x # x #}{\\metre} = \\SI{#}{\\cubic\\metre}"),
        QStringLiteral("\\SIlist{#;#;#}{\\kilo\\newton} \\quad \\ang{#;30;15} \\quad \\qty{#(2)}{\\milli\\metre}"),
        QStringLiteral("g = \\qty{9.81}{\\metre\\per\\second\\squared}, \\quad E = \\qty{#}{\\kilo\\watt\\hour}"),
    };
    // The same count and seed give the same formulas again, so a formula that fails in a test can
    // be reproduced.
    return filledTemplates(t, count, seed);
}

// Physics formulas, read with the physics extension on.
inline std::vector<QString> physicsCorpus(int count = 200, quint32 seed = 20260602)
{
    // \qty appears here only in its bracket forms, \qty(...) and \qty[...], because with physics
    // on it no longer reads a number and a unit.
    static const QStringList t = {
        QStringLiteral("\\pdv{p}{x} = -\\frac{\\mu}{k} v + \\pdv[2]{u}{t}, \\quad k = #"),
        QStringLiteral("H\\ket{\\psi} = E\\ket{\\psi}, \\quad \\braket{\\phi}{\\psi} = #"),
        QStringLiteral("\\mqty(# & # \\\\ # & #) \\mqty[a & b \\\\ c & d] = \\qty(\\frac{#}{#})"),
        QStringLiteral("\\dv{x}{t} = v, \\quad \\abs{\\vb{F}} = \\norm{\\va{a}} \\times #"),
        QStringLiteral("\\ev{\\hat{H}}{\\psi} = \\mel{n}{V}{m} + \\qty[\\frac{#}{2}]"),
        QStringLiteral("\\grad{p} + \\div{\\vb{u}} = \\laplacian{\\phi} \\qif \\rho = #"),
    };
    return filledTemplates(t, count, seed);
}

// Reactions of the kind the app's replies carry, every "#" a figure.
inline std::vector<QString> chemistryCorpus(int count = 150, quint32 seed = 20260603)
{
    // Some marks are only part of a number: with 7 as the figure, #.5 becomes 7.5 and -#e3 becomes
    // -7e3.
    static const QStringList t = {
        QStringLiteral("\\ce{CaCO3 + 2HCl -> CaCl2 + H2O + CO2 ^}, \\quad \\Delta H = \\pu{-#e3 kJ/mol}"),
        QStringLiteral("\\ce{BaCl2(aq) + Na2SO4(aq) -> BaSO4(s) v + 2NaCl(aq)}"),
        QStringLiteral("\\ce{CH4 + 2O2 ->[\\Delta] CO2 + 2H2O}, \\quad m = \\pu{# kg}"),
        QStringLiteral("\\ce{Fe^3+ + 3OH- <=> Fe(OH)3}, \\quad K = \\pu{#*10^-38}"),
        QStringLiteral("\\ce{[Ca(H2O)6]^2+ + CO3^2- -> CaCO3 v + 6H2O} \\quad \\rho = \\pu{# g//cm^3}"),
        QStringLiteral("\\ce{1/2H2SO4 + NaOH -> 1/2Na2SO4 + H2O}, \\quad c = \\pu{#.5 mol.L-1}"),
    };
    return filledTemplates(t, count, seed);
}

// Derivatives, intervals and colour definitions, every "#" a figure.
inline std::vector<QString> packageCorpus(int count = 150, quint32 seed = 20260604)
{
    // The colour is defined and used in one template, so a formula made from it does not depend on
    // another formula having been read first.
    static const QStringList t = {
        QStringLiteral("\\odv{p}{z} = \\rho g, \\quad \\pdv[2]{u}{x} + \\pdv{u}{x,y} = #"),
        QStringLiteral("\\diff{V}{t} = Q_{in} - Q_{out}, \\quad \\diffp{p}{x}[x=#] = \\odv*{T}{t}"),
        QStringLiteral("\\difs{y}{x} + \\diff[2]{f}{x} = \\odif{x} \\times #"),
        QStringLiteral("p \\in \\interval{#}{#}, \\quad t \\in \\ointerval[scaled]{0}{#}"),
        QStringLiteral("\\definecolor{mud}{RGB}{#,64,32}\\textcolor{mud}{\\rho = #} \\quad \\abs[1]{x - #}"),
        QStringLiteral("\\eval[2]{\\frac{x^2}{2}} + \\del{a+b} + \\linterval{#}{\\infty}"),
    };
    return filledTemplates(t, count, seed);
}

// Ten user units at each of eight levels, each naming the one below ten times: \\ua is a
// metre, \\ue 10,000 metres, \\ui 10^8 if nothing stopped it.
inline QString wideUnits()
{
    // The base unit is declared first, so that every later level names a unit that already exists.
    QString s = QStringLiteral("\\DeclareSIUnit\\ua{\\metre}");
    for (char c = 'b'; c <= 'i'; ++c)
        s += QStringLiteral("\\DeclareSIUnit\\u%1{%2}")
                 .arg(QChar(c))
                 .arg((QStringLiteral("\\u") + QChar(c - 1)).repeated(10));
    return s;
}

// Hostile package input; each must end in bounded time.
struct PackageBomb {
    const char *name;
    // The full source, with the declarations the formula needs, so that an entry can be parsed
    // alone.
    QString input;
    // Only the \dmat and \xmat entries set this, as both are physics commands. Read without the
    // extension, they would not exercise the matrix code.
    bool physics; // read with the physics extension on
    // The bound of an unoptimised build; the benchmark holds the real figures.
    int debugMs = 1000;
};

// The list mixes two kinds of load: inputs that are long themselves, such as 100,000 digits, and
// short ones whose expansion is huge, such as units that name other units. A new entry should say
// in its name which limit it strains.
inline const std::vector<PackageBomb> &packageBombs()
{
    // The lambda runs once, on the first call, so the large strings are built a single time and
    // later calls return the same vector.
    static const std::vector<PackageBomb> b = [] {
        QString keys;
        // The one argument fills both places of %1, giving key-0=0,key-1=1, and so on. The keys
        // are all different, and the last comma leaves an empty option at the end.
        for (int i = 0; i < 10000; ++i) keys += QStringLiteral("key-%1=%1,").arg(i);
        QString declarations;
        for (int i = 0; i < 10000; ++i)
            declarations += QStringLiteral("\\DeclareSIUnit\\u%1%2{u}")
                                .arg(QChar(u'a' + i % 26))
                                .arg(QString(i / 26 % 26 + 1, QLatin1Char('x')));
        const QString wide = wideUnits();
        return std::vector<PackageBomb>{
            {"10,000 option keys", QStringLiteral("\\num[") + keys + QStringLiteral("]{1}"), false},
            {"stray braces in options",
                QStringLiteral("\\num[a={,}b},c=}]{1}\\qty[}{]{1}{\\metre}") +
                    QStringLiteral("\\si[{]{\\metre}").repeated(200),
                false},
            {"8-deep self-reference", QStringLiteral("\\DeclareSIUnit\\u{\\u\\u}\\si{\\u}\\qty{1}{\\u\\u\\u}"), false},
            {"10 names at 8 levels",
                wide + QStringLiteral("\\si{\\ui}") + QStringLiteral("\\qty{1}{\\ui\\ui}").repeated(100), false},
            // 20,000 items, each with 10,000 metres: the text is cut off, the parse ends in the token limit.
            {"a list of a long unit",
                wide + QStringLiteral("\\qtylist{") + QStringLiteral("1;").repeated(20000) + QStringLiteral("}{\\ue}"),
                false},
            {"10,000 \\DeclareSIUnit", declarations, false},
            {"100,000 digits", QStringLiteral("\\num{") + QString(100000, QLatin1Char('9')) + QStringLiteral("}"),
                false},
            {"100,000 digits rounded",
                QStringLiteral("\\num[round-mode=figures,exponent-mode=scientific]{0.") +
                    QString(100000, QLatin1Char('9')) + QStringLiteral("}"),
                false},
            {"huge widths",
                QStringLiteral(
                    "\\num[minimum-integer-digits=2000000000]{1}\\num[round-mode=places,round-precision=-2000000000]{5}"
                    "\\num[exponent-mode=fixed]{1e999999999999}"),
                false},
            {"\\dmat of 5,000 entries",
                QStringLiteral("\\dmat{") + QStringLiteral("a,").repeated(4999) + QStringLiteral("a}"), true},
            {"\\xmat of a long entry",
                QStringLiteral("\\xmat*{") + QString(20000, QLatin1Char('x')) + QStringLiteral("}{256}{256}"), true},
            // Its 430 KB of TeX are most of the work: the parser reads them as a formula.
            {"\\ce of a 100 KB reaction",
                QStringLiteral("\\ce{") + QStringLiteral("2H2 + O2 -> 2H2O + ").repeated(100 * 1024 / 19) +
                    QStringLiteral("H2}"),
                false, 2500},
            {"\\ce with 50,000 (", QStringLiteral("\\ce{") + QString(50000, QLatin1Char('(')) + QStringLiteral("}"),
                false},
            {"\\ce with 50,000 {", QStringLiteral("\\ce{") + QString(50000, QLatin1Char('{')), false},
            {"\\ce with 50,000 { and }",
                QStringLiteral("\\ce{") + QString(50000, QLatin1Char('{')) + QString(50000, QLatin1Char('}')) +
                    QStringLiteral("}"),
                false},
            {"\\ce of unbalanced brackets, braces and $",
                QStringLiteral("\\ce{") + QStringLiteral("[(A$B{C-(aq)-[D}$").repeated(6000) + QStringLiteral("}"),
                false},
            {"\\ce of 10,000 labelled arrows",
                QStringLiteral("\\ce{") + QStringLiteral("A->[B[C] ").repeated(10000) + QStringLiteral("}"), false},
            {"10,000 \\difdef",
                QStringLiteral("\\difdef{f}{v}{op-symbol=\\delta}").repeated(10000) + QStringLiteral("\\diff.v.{f}{x}"),
                false},
            {"10,000 \\definecolor",
                [] {
                    QString s;
                    // The red part is taken modulo 256 to stay within the RGB range of 0 to 255.
                    // The names are all different, so the set of colours grows with each
                    // definition.
                    for (int i = 0; i < 10000; ++i)
                        s += QStringLiteral("\\definecolor{c%1}{RGB}{%2,0,0}").arg(i).arg(i % 256);
                    // Using the last colour makes the lookup run with all 10,000 definitions in
                    // place. Its red part is 9999 % 256 = 15.
                    return s + QStringLiteral("\\color{c9999}x");
                }(),
                false},
            {"10,000 \\newcases",
                [] {
                    QString s;
                    // Each pass defines a new environment, e0 to e9999, so nothing is replaced and
                    // the table of definitions keeps growing.
                    for (int i = 0; i < 10000; ++i) s += QStringLiteral("\\newcases{e%1}{}{##}{##}{}{}").arg(i);
                    // The environment opened is the last one defined, and its body fills both
                    // columns.
                    return s + QStringLiteral("\\begin{e9999}a&b\\end{e9999}");
                }(),
                false},
            {"10,000 \\intervalconfig",
                QStringLiteral("\\intervalconfig{open}").repeated(10000) + QStringLiteral("\\interval{a}{b}"), false},
            {"\\unicode with 100 digits",
                QStringLiteral("\\unicode{") + QString(100, QLatin1Char('9')) + QStringLiteral("}\\unicode{0x") +
                    QString(100, QLatin1Char('F')) + QStringLiteral("}"),
                false},
            {"\\mleft without \\mright", QStringLiteral("\\mleft(") + QStringLiteral("x+").repeated(30000), false},
            {"10,000 nested \\mleft", QStringLiteral("\\mleft(").repeated(10000) + QStringLiteral("x"), false},
            {"user environments nested 200 deep",
                QStringLiteral("\\newcases{mc}{}{$##$}{##}{(}{)}") + QStringLiteral("\\begin{mc}").repeated(200) +
                    QStringLiteral("x") + QStringLiteral("\\end{mc}").repeated(200),
                false},
            {"a user environment inside its own cell",
                QStringLiteral("\\newcases{r}{}{\\begin{r}##\\end{r}}{##}{}{}\\begin{r}x&y\\end{r}"), false},
            {"a derivative of 3,000 variables",
                QStringLiteral("\\pdv{f}{") + QStringLiteral("x,").repeated(3000) + QStringLiteral("y}"), false},
            {"an order of 2,000 symbols",
                QStringLiteral("\\pdv[{") +
                    [] {
                        QStringList o;
                        // The coefficient runs from -3 to 3 and the divisor from 1 to 5, so it is
                        // never zero. The subscript differs in each term, which keeps the 2,000
                        // symbols distinct and stops like terms from merging into a short sum. The
                        // first two terms are -3n_{0}/1 and -2n_{1}/2.
                        for (int i = 0; i < 2000; ++i)
                            o << QStringLiteral("%1n_{%2}/%3").arg(i % 7 - 3).arg(i).arg(i % 5 + 1);
                        // The plus sign is put in front of negative terms too, so the order also
                        // contains "+-", as in -3n_{0}/1+-2n_{1}/2.
                        return o.join(QLatin1Char('+'));
                    }() +
                    QStringLiteral("}]{f}{x,y}"),
                false},
        };
    }();
    return b;
}

} // namespace tesk::latex::test
