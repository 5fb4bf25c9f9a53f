// Random and adversarial input: lexing, normalising and fully expanding never crash, never
// let an exception other than a limit escape, keep every span inside its text, give the
// same result twice, and take processor time proportional to the input's length.
#include "tex_test_util.h"

#include "tesk_latex/source/source_text.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

#include "support/processor_time.h"

#include <ctime>
#include <functional>

using namespace tesk::latex;
using namespace tesk::latex::test;

namespace {

// Slope of the absolute time bound, in microseconds for each character: 100,000 characters may
// take 15,000 ms on top of the floor.
constexpr double kMicrosPerChar = 150.0;
// Fixed allowance in milliseconds. Half of it is added to the ratio check too, since a small run
// measured as 0 ms would otherwise give a bound of zero.
constexpr qint64 kFloorMs = 1000;

// All that a run produces, flattened to strings so that two runs can be compared with ==. The
// limit stays empty when the run ended normally.
struct Outcome {
    QString text;
    QString diagnostics;
    QString limit;
    bool operator==(const Outcome &o) const
    {
        return text == o.text && diagnostics == o.diagnostics && limit == o.limit;
    }
};

// Lexes the input alone, then expands it with a new engine, checking spans on the way, and returns
// what came out. Reaching a limit is an ordinary result here and not a failure.
Outcome process(const QString &input)
{
    // Token spans index src.text(), which can differ in length from the input after normalising.
    // That is why there are two upper bounds: n for spans as they stand, and the input's size for
    // spans mapped back.
    const SourceText src(input);
    const int n = int(src.text().size());
    // The lexer alone, with the parser's options.
    Lexer lx(src.text(), true, false);
    for (Token t = lx.next(); !t.isEof(); t = lx.next()) {
        EXPECT_TRUE(t.span.start >= 0 && t.span.start <= t.span.end && t.span.end <= n) << input.toStdString();
        const SourceSpan o = src.originalSpan(t.span);
        EXPECT_TRUE(o.start >= 0 && o.start <= o.end && o.end <= int(input.size())) << input.toStdString();
    }
    Outcome out;
    Engine e(src.text());
    const auto r = e.run();
    for (const Token &t : r.tokens) {
        EXPECT_TRUE(t.span.start >= 0 && t.span.start <= t.span.end && t.span.end <= n) << input.toStdString();
        out.text += t.text;
        // The separator U+001F keeps token boundaries in the comparison; without it the tokens
        // "ab" "c" and "a" "bc" would look alike.
        out.text += QChar(0x1F);
    }
    for (const auto &d : r.diagnostics) {
        EXPECT_TRUE(d.span.start >= 0 && d.span.start <= d.span.end && d.span.end <= n)
            << d.toString().toStdString() << " in " << input.toStdString();
        out.diagnostics += d.toString() + QLatin1Char('\n');
    }
    // The span is stored with the code, so two runs must stop at the same place and not just for
    // the same reason.
    if (r.limit) out.limit = r.limit->code + r.limit->span.toString();
    return out;
}

using testsupport::cpuMs;

TEST(Robustness, RandomTextNeverEscapes)
{
    // A fixed seed gives the same inputs on each run, so a failure can be repeated.
    QRandomGenerator rng(20261219);
    // Whole commands and argument fragments, since single random characters would rarely spell a
    // command. 2147483647 is the largest signed 32-bit integer, so arithmetic after it comes close
    // to overflow.
    const QStringList words = {"\\def", "\\edef", "\\gdef", "\\let", "\\csname", "\\endcsname", "\\ifnum", "\\ifx",
        "\\ifcase", "\\or", "\\else", "\\fi", "\\count", "\\dimen", "\\skip", "\\numexpr", "\\dimexpr", "\\glueexpr",
        "\\relax", "\\the", "\\expandafter", "\\noexpand", "\\newcommand", "\\NewDocumentCommand", "\\newenvironment",
        "\\begin", "\\end", "\\stepcounter", "\\numberwithin", "\\setcounter", "\\advance", "\\multiply", "\\divide",
        "\\verb", "\\string", "\\detokenize", "\\uppercase", "\\mathchar", "\\delimiter", "\\char",
        "\\DeclarePairedDelimiterX", "\\delimsize", "\\fontsize", "\\makebox", "\\set", "\\loop", "\\repeat",
        "\\afterassignment", "\\global", "\\unless", "\\newif", "\\futurelet", "\\a", "\\b", "#1", "#", "##", "{", "}",
        "[", "]", "(", ")", "%", "=", "<", ">", "*", "/", "-", "+", "pt", "em", "fil", "plus", "minus", "by", "\"", "'",
        "`", "1", "2147483647", "0", " ", "\n", "\r\n", "\r", "\n\n", "x", "{section}", "{equation}", "{m o}", "\\x"};
    // The last characters exercise normalising: combining accents, Hangul jamo next to a composed
    // syllable, and the angstrom sign, which normalises to another character. The surrogate halves
    // are drawn one at a time, so unpaired ones turn up.
    const QString alphabet = QStringLiteral("ab{}#%\\ \n\r=()-+*/0123456789^_~&$") + QChar(0x0301) + QChar(0x0323) +
                             QChar(0xD835) + QChar(0xDC00) + QChar(0xDC01) + QChar(0x1100) + QChar(0x1161) +
                             QChar(0xAC00) + QChar(0x212B);
    const QStringList examples = {QStringLiteral("\\def\\p#1.{(#1)}\\p{ab}."),
        QStringLiteral("\\newcommand{\\x}[2]{#1+#2}\\x{a"),
        QStringLiteral("\\NewDocumentCommand{\\h}{e{^_}}{[#1|#2]}\\h_a^b"),
        QStringLiteral("\\ifcase 2 a\\or b\\or c\\else d\\fi"),
        QStringLiteral("\\newcounter{foo}[section]\\stepcounter{section}\\arabic{foo}"),
        QStringLiteral("\\the\\medmuskip"),
        QStringLiteral("\\DeclarePairedDelimiterX\\inner[2]{\\langle}{\\rangle}{#1\\delimsize\\vert #2}\\inner*{a}{b}"),
        QStringLiteral("\\newenvironment{pair}[1]{[#1}{]}\\begin{pair}{a}x\\end{pair}"),
        QStringLiteral("\\mathchar\"0241\\char`\\%")};
    for (int round = 0; round < 1500; ++round) {
        QString text;
        if (round % 3 == 0) {
            // A mutation of an example: characters dropped, doubled or replaced.
            text = examples[int(rng.bounded(examples.size()))];
            // The loop runs once more than the number drawn, so there are one to four changes. It
            // stops on empty text, where no position is left to pick.
            for (int k = int(rng.bounded(4)); k >= 0 && !text.isEmpty(); --k) {
                const int at = int(rng.bounded(text.size()));
                switch (rng.bounded(3)) {
                case 0: text.remove(at, 1); break;
                case 1: text.insert(at, text[at]); break;
                default: text[at] = alphabet[int(rng.bounded(alphabet.size()))]; break;
                }
            }
        } else {
            // Up to 119 pieces, about a third of them single characters. Zero pieces gives the
            // empty string, which is a valid case as well.
            for (int k = int(rng.bounded(120)); k > 0; --k) {
                if (rng.bounded(3) == 0) text += alphabet[int(rng.bounded(alphabet.size()))];
                else text += words[int(rng.bounded(words.size()))];
            }
        }
        Outcome a, b;
        // Catching here ties the exception to the text that caused it and lets the remaining
        // rounds run.
        try {
            a = process(text);
            b = process(text);
        } catch (const std::exception &e) {
            ADD_FAILURE() << "exception " << e.what() << " for " << text.toStdString();
            continue;
        }
        EXPECT_TRUE(a == b) << text.toStdString();
        // Every prefix of a formula that is still arriving.
        if (round % 150 == 0) {
            // Ten rounds get here, all multiples of three and therefore short mutated examples,
            // which keeps the quadratic cost of trying all prefixes small. Both the empty prefix
            // and the whole text are included, and a cut may fall inside a surrogate pair.
            for (qsizetype n = 0; n <= text.size(); ++n) EXPECT_NO_THROW(process(text.left(n)));
        }
    }
}

// A named way to build an input of roughly the size asked for; the name is what a failure prints.
struct Shape {
    const char *name;
    std::function<QString(int)> make;
};

// Repeats the unit to about size characters, rounding down but giving at least one copy: "\count"
// at 12,500 gives 2,083 copies.
QString rep(const QString &unit, int size) { return unit.repeated(std::max(1, size / int(unit.size()))); }

// Each row repeats one construct that would cost quadratic time or deep recursion if handled
// carelessly, such as nesting that is never closed, or a scan that runs to the end of the input
// without finding its terminator.
const Shape kShapes[] = {
    {"expression parentheses",
        [](int n) { return QStringLiteral("\\the\\numexpr") + rep(QStringLiteral("("), n) + QStringLiteral("1"); }},
    {"unary minus chain",
        [](int n) {
            return QStringLiteral("\\the\\numexpr") + rep(QStringLiteral("-"), n) + QStringLiteral("1\\relax");
        }},
    {"register of register",
        [](int n) { return QStringLiteral("\\the") + rep(QStringLiteral("\\count"), n) + QStringLiteral("0"); }},
    {"open braces", [](int n) { return rep(QStringLiteral("{"), n); }},
    {"one long argument", [](int n) { return QStringLiteral("\\def\\a#1{#1}\\a{") + rep(QStringLiteral("{x"), n); }},
    {"long csname",
        [](int n) {
            return QStringLiteral("\\csname ") + rep(QStringLiteral("a"), n) + QStringLiteral("\\endcsname");
        }},
    {"long delimiter",
        [](int n) {
            // The delimiter is n/4 letters "a" and then "b", and the argument is "a" n times with
            // no "b". Each starting point matches a long way before it fails, so plain restarting
            // at n = 100,000 would make well over a billion comparisons.
            return QStringLiteral("\\def\\d#1") + rep(QStringLiteral("a"), n / 4) + QStringLiteral("b{}\\d ") +
                   rep(QStringLiteral("a"), n);
        }},
    {"unterminated verb", [](int n) { return QStringLiteral("\\verb|") + rep(QStringLiteral("x"), n); }},
    {"decomposed accents", [](int n) { return rep(QStringLiteral("e\u0301a\u0323\u0302 "), n); }},
    {"hangul jamo", [](int n) { return rep(QStringLiteral("\u1100\u1161\u11A8"), n); }},
    {"skipped conditionals",
        [](int n) { return QStringLiteral("\\iffalse ") + rep(QStringLiteral("\\ifnum"), n) + QStringLiteral("x"); }},
    {"comments", [](int n) { return rep(QStringLiteral("x%c\n"), n); }},
    {"edef body",
        [](int n) {
            return QStringLiteral("\\edef\\a{") + rep(QStringLiteral("\\noexpand\\b"), n) + QStringLiteral("}\\a");
        }},
    {"definitions", [](int n) { return rep(QStringLiteral("\\def\\a#1#2{#2#1}"), n); }},
    {"optional argument",
        [](int n) { return QStringLiteral("\\newcommand\\o[2][d]{#1}\\o[") + rep(QStringLiteral("{]}"), n); }},
    {"verbatim argument",
        [](int n) { return QStringLiteral("\\NewDocumentCommand\\v{v}{#1}\\v{") + rep(QStringLiteral("{a"), n); }},
};

// Two bounds work together: the ratio catches growth faster than linear, and the absolute bound
// catches work that is linear but too slow.
TEST(Robustness, PathologicalShapesStayLinear)
{
    const int small = 12500, large = 100000;
    for (const auto &shape : kShapes) {
        const QString a = shape.make(small), b = shape.make(large);
        // Only process() is timed; both strings are built beforehand.
        const qint64 ta = cpuMs([&] { process(a); });
        const qint64 tb = cpuMs([&] { process(b); });
        // The large input is eight times the small one, so linear work takes about 8 times as long
        // and quadratic work 64 times. The factor 20 lies between: with ta = 100 ms the bound is
        // 2,500 ms, and quadratic work would need about 6,400.
        EXPECT_LT(tb, 20 * ta + kFloorMs / 2) << shape.name << ": " << a.size() << " characters took " << ta << " ms, "
                                              << b.size() << " took " << tb << " ms";
        EXPECT_LT(tb, kFloorMs + qint64(b.size() * kMicrosPerChar / 1000.0))
            << shape.name << ": " << b.size() << " characters took " << tb << " ms";
    }
}

} // namespace
