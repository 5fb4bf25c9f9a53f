/*
 * Two lists of LaTeX templates and one generator that turns them into test formulas. formulaCorpus
 * and environmentCorpus each hand their list, a count and a seed to filledTemplates, which picks a
 * template per formula and puts a number in place of every "#". The lists are built once and
 * shared by reference, while the generator's state lives only inside a call, so equal arguments
 * give equal output in any order of calls. Editing a list changes what a given seed produces.
 */
#pragma once
// Formulas of the kinds the app's replies carry (kill-sheet and hydraulics formulas with
// fractions, roots, scripts, text, \left…\right, operators, colours and the writer's own
// macros), made from templates with varying figures. Shared by the parser's tests and its
// benchmark; deterministic for a seed.
#include <QString>
#include <QStringList>

#include <vector>

namespace tesk::latex::test {

// Here "#" is purely a placeholder and is replaced wherever it stands, so a macro with parameters
// (#1) can't be written in a template: its "#" would turn into a number. Macros defined in a
// template are used in that same template, which lets every filled formula be parsed on its own.
inline const QStringList &formulaTemplates()
{
    // Built on the first call and kept until the program ends, which is what makes returning a
    // reference sound. Templates without a "#", such as the limit, come out identical each time
    // they are drawn, so a corpus can hold duplicates.
    static const QStringList t = {
        QStringLiteral("\\text{KMW} = \\frac{\\text{SIDPP}}{0.052 \\times \\text{TVD}} + \\text{OMW} = \\frac{#}{0.052 "
                       "\\times #} + # = #\\,\\text{ppg}"),
        QStringLiteral("P_h = 0.052 \\times \\rho \\times h = 0.052 \\times # \\times # = #\\ \\text{psi}"),
        QStringLiteral("\\text{ICP} = \\text{SCR} + \\text{SIDPP} = # + # = #\\,\\text{psi}"),
        QStringLiteral("\\text{FCP} = \\text{SCR} \\times \\frac{\\text{KMW}}{\\text{OMW}} = # \\times \\frac{#}{#}"),
        QStringLiteral("C = \\frac{ID^2}{1029.4} = \\frac{#^2}{1029.4} = #\\ \\text{bbl/ft}"),
        QStringLiteral("Q = \\frac{D_L^2 \\times L_s \\times \\eta}{4116} = #\\,\\text{bbl/stk}"),
        QStringLiteral("v_a = \\frac{24.5\\,Q}{D_h^2 - D_p^2} = \\frac{24.5 \\times #}{#^2 - #^2}"),
        QStringLiteral("\\text{MAASP} = (\\text{LOT}_{\\text{EMW}} - \\text{MW}) \\times 0.052 \\times "
                       "\\text{TVD}_{\\text{shoe}}"),
        QStringLiteral("\\Delta P = \\frac{f \\rho v^2 L}{25.8\\,d} \\approx #\\,\\text{psi}"),
        QStringLiteral("\\left( \\frac{#}{#} \\right)^{n} \\leq \\left[ 1 + \\frac{x_i}{#} \\right]"),
        QStringLiteral("\\sqrt{\\frac{P_1}{P_2}} = \\sqrt[3]{#} \\quad (\\text{ratio})"),
        QStringLiteral("\\sum_{i=1}^{n} V_i = \\sum_{i=1}^{n} C_i L_i = #\\,\\text{bbl}"),
        QStringLiteral(
            "\\operatorname{ECD} = \\text{MW} + \\frac{\\Delta P_{a}}{0.052\\,\\text{TVD}} = #\\,\\text{ppg}"),
        QStringLiteral("\\textcolor{red}{\\text{Warning: } P_{\\text{annulus}} > \\text{MAASP} = #\\,\\text{psi}}"),
        QStringLiteral(
            "\\newcommand{\\ppg}{\\,\\text{ppg}} \\rho_{\\text{kill}} = #\\ppg,\\ \\rho_{\\text{orig}} = #\\ppg"),
        QStringLiteral("\\def\\bbl{\\,\\text{bbl}} V_{\\text{pit}} = #\\bbl + #\\bbl = #\\bbl"),
        QStringLiteral("\\text{strokes} = \\frac{V_{\\text{string}}}{\\text{pump output}} = \\frac{#}{#} = #"),
        QStringLiteral("\\Delta t = \\frac{V}{Q} = \\frac{#}{#} \\approx #\\,\\text{min}"),
        QStringLiteral("\\color{blue} x_{k+1} = x_k - \\frac{f(x_k)}{f'(x_k)}, \\quad k = #"),
        QStringLiteral("\\boxed{\\text{KMW} = #\\,\\text{ppg}}"),
        QStringLiteral("BF = 1 - \\frac{\\rho_m}{\\rho_s} = 1 - \\frac{#}{65.5} = #"),
        QStringLiteral("W_{\\text{air}} \\times BF = W_{\\text{mud}} = #\\,\\text{klb}"),
        QStringLiteral("\\mathrm{Re} = \\frac{928\\,\\rho v d}{\\mu} = \\frac{928 \\times # \\times # \\times #}{#}"),
        QStringLiteral("\\tau = \\tau_y + K\\dot{\\gamma}^{n}, \\quad n = #"),
        QStringLiteral("h = \\frac{\\Delta V}{C_{an}} = \\frac{#}{#} = #\\,\\text{ft}"),
        QStringLiteral(
            "P_{\\text{form}} = \\text{SIDPP} + 0.052 \\cdot \\text{MW} \\cdot \\text{TVD} = #\\,\\text{psi}"),
        QStringLiteral("\\overline{v} = \\frac{1}{n}\\sum_{j} v_j = #\\,\\text{ft/min}"),
        QStringLiteral("V = \\int_0^{L} A(x)\\,dx \\approx #\\,\\text{ft}^3"),
        QStringLiteral("\\frac{\\partial p}{\\partial x} = -\\frac{\\mu}{k} v, \\quad k = #\\,\\text{md}"),
        QStringLiteral("\\vec{F} = m\\vec{a}, \\quad \\hat{n} \\cdot \\vec{v} = #"),
        QStringLiteral("\\underbrace{V_{dp} + V_{hw}}_{\\text{string}} = #\\,\\text{bbl}"),
        QStringLiteral(
            "\\text{mud} \\xrightarrow{\\text{pump}} \\text{bit} \\xrightarrow[\\text{annulus}]{} \\text{surface}"),
        QStringLiteral("\\mathbf{v} \\cdot \\mathbf{n} = |v|\\,|n| \\cos\\theta = #"),
        QStringLiteral("\\binom{#}{k} p^k (1-p)^{# - k}"),
        QStringLiteral("\\left[ \\text{SCR}_{\\text{slow}} \\right]_{#\\,\\text{spm}} = #\\,\\text{psi}"),
        QStringLiteral("x = \\frac{-b \\pm \\sqrt{b^2 - 4ac}}{2a}, \\quad a = #"),
        QStringLiteral("\\text{Gradient} = \\frac{\\text{MW}}{19.25} = \\frac{#}{19.25} = #\\ \\text{psi/ft}"),
        QStringLiteral("\\mathit{OD}^2 - \\mathit{ID}^2 = #^2 - #^2"),
        QStringLiteral("\\lim_{x \\to 0} \\frac{\\sin x}{x} = 1, \\qquad e^{i\\pi} + 1 = 0"),
        QStringLiteral("\\text{Pump output} = 0.000243 \\times D^2 \\times L \\times \\frac{\\eta}{100} = #"),
    };
    return t;
}

// count formulas drawn from the templates by a fixed linear congruential sequence, every "#"
// a figure of one to five digits, about half of them with a decimal part.
inline std::vector<QString> filledTemplates(const QStringList &templates, int count, quint32 seed)
{
    // The list must not be empty, since its size is the divisor in the pick below, and count must
    // not be negative, since the cast would make it a huge size that reserve rejects by throwing.
    // A count of 0 gives an empty vector.
    std::vector<QString> out;
    out.reserve(size_t(count));
    // Captures the by-value parameter by reference, so the state advances from draw to draw
    // without touching the caller's seed. The unsigned arithmetic wraps modulo 2^32 by definition,
    // the same on every platform.
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        // The low bits of such a generator repeat with short periods, bit 0 merely alternating, so
        // the lowest eight are dropped; a draw is below 2^24.
        return seed >> 8;
    };
    for (int i = 0; i < count; ++i) {
        // One draw picks the template and one more goes to each "#" in it, so a template with
        // three takes four draws. Changing the number of templates or of placeholders therefore
        // shifts all later formulas. A smaller count with the same seed gives a prefix of the
        // longer corpus.
        const QString &tpl = templates[int(next() % quint32(templates.size()))];
        QString f;
        // Only a first guess: a figure can take seven characters in place of one, and the string
        // grows if needed.
        f.reserve(tpl.size() + 16);
        for (QChar c : tpl) {
            if (c != QLatin1Char('#')) {
                f += c;
                continue;
            }
            const quint32 r = next();
            // Whole part from 10 to 9009.
            f += QString::number(r % 9000 + 10);
            // The same draw decides on decimals and supplies them: r = 12345 gives 3355, is odd,
            // and adds 1543 % 100, so "3355.43". Decimals aren't padded, so 5 is written ".5".
            if (r & 1) f += QLatin1Char('.') + QString::number((r >> 3) % 100);
        }
        out.push_back(std::move(f));
    }
    return out;
}

// count formulas (about 67 characters each), every "#" a figure of one to five digits.
inline std::vector<QString> formulaCorpus(int count = 1500, quint32 seed = 20260515)
{
    return filledTemplates(formulaTemplates(), count, seed);
}

// Multi-line formulas of the same replies: matrices, numbered alignments with tags, cases,
// tables with rules and spans, commutative diagrams and proof trees.
inline const QStringList &environmentTemplates()
{
    // Adjacent pieces are joined as they stand, so a space at the end of a piece counts: without
    // it "\\hline " and "Liner" would read as one command, \hlineLiner.
    static const QStringList t = {
        QStringLiteral("\\begin{pmatrix} # & # \\\\ # & # \\end{pmatrix} \\begin{bmatrix} x_1 \\\\ x_2 \\end{bmatrix} "
                       "= \\begin{vmatrix} a & b \\\\ c & d \\end{vmatrix}"),
        QStringLiteral(
            "\\begin{align} \\text{KMW} &= \\frac{\\text{SIDPP}}{0.052 \\times \\text{TVD}} + \\text{OMW} \\tag{K} "
            "\\\\ &= \\frac{#}{0.052 \\times #} + # \\notag \\\\ &= #\\,\\text{ppg} \\label{kmw} \\end{align}"),
        QStringLiteral("f(x) = \\begin{cases} # & \\text{if } x < # \\\\ x^2 - # & \\text{otherwise} \\end{cases}"),
        QStringLiteral("\\begin{tabular}{|l|r|c|} \\hline \\multicolumn{2}{|c|}{\\textbf{Pump}} & SPM \\\\ \\hline "
                       "Liner & # & # \\\\ \\cline{1-2} Stroke & # & # \\\\ \\hline \\end{tabular}"),
        QStringLiteral("\\begin{tabular}{lcr} \\toprule Section & ID & Capacity \\\\ \\midrule DP & # & # \\\\ HWDP & "
                       "# & # \\\\ \\bottomrule \\end{tabular}"),
        QStringLiteral("\\begin{tikzcd}[column sep=large] \\text{Pit} \\arrow[r, \"Q = #\"] \\arrow[d, dashed, "
                       "\"loss\"'] & \\text{Pump} \\arrow[r, bend left] & \\text{Bit} \\\\ \\text{Shaker} \\arrow[u, "
                       "shift left=2] & & \\text{Annulus} \\arrow[ll, \"return\"] \\end{tikzcd}"),
        QStringLiteral("\\begin{prooftree} \\AxiomC{$P_h = #$} \\AxiomC{$P_f = #$} \\RightLabel{sum} \\BinaryInfC{$P_b "
                       "= P_h + P_f$} \\UnaryInfC{$P_b > #$} \\end{prooftree}"),
        QStringLiteral("\\begin{gather} V_{dp} = # \\\\ V_{an} = # \\end{gather} \\quad \\begin{aligned}[t] a &= # & b "
                       "&= # \\end{aligned}"),
        QStringLiteral("\\begin{array}{*{3}{c|}>{\\bfseries}c<{\\,}} # & # & # & # \\\\ \\noalign{\\vskip 2pt} "
                       "\\hdotsfor{4} \\end{array}"),
        QStringLiteral("\\begin{CD} A @>{#}>> B \\\\ @VVV @AAA \\\\ C @= D \\end{CD}"),
        QStringLiteral("\\begin{enumerate} \\item Close the BOP \\item Read SIDPP = # psi \\begin{itemize} \\item wait "
                       "\\item record \\end{itemize} \\end{enumerate}"),
        QStringLiteral("\\begin{empheq}[box=\\fbox]{align} \\text{ICP} &= # + # \\\\ \\text{FCP} &= # \\end{empheq} "
                       "\\substack{i < # \\\\ j < #}"),
    };
    return t;
}

// count formulas from the environment templates, figures as in formulaCorpus.
inline std::vector<QString> environmentCorpus(int count = 300, quint32 seed = 20261219)
{
    return filledTemplates(environmentTemplates(), count, seed);
}

} // namespace tesk::latex::test
