// Spoken descriptions of formulas: the textbook forms a screen reader user hears.
#include "tesk_latex/output/speech.h"
#include "tesk_latex/parse.h"

#include <gtest/gtest.h>

namespace tesk::latex {
namespace {

QString say(const QString &tex, SpeechLanguage l = SpeechLanguage::english)
{
    // Speech is made from the parsed tree, so a failure in these tests can come from the parser as
    // well as from the wording.
    return toSpeech(parseLatex(tex, ParseOptions::mathView()), l);
}

TEST(Speech, EnglishForms)
{
    // Short operands get the brief form, while longer ones are closed by an end phrase so that a
    // listener can tell where they stop: x^n has none, but x^{n+1} says end exponent. A matrix
    // takes its column count from its widest row, so rows of 2 and 3 cells are spoken as 2 by 3.
    const std::pair<const char *, const char *> cases[] = {
        {"\\frac{a}{b}", "a over b"},
        {"\\frac{a+1}{b}", "the fraction with numerator a plus 1 and denominator b end fraction"},
        {"\\frac{abcd}{2}", "the fraction with numerator a b c d and denominator 2 end fraction"},
        {"x^2", "x squared"},
        {"x^3", "x cubed"},
        {"x^n", "x to the power of n"},
        {"x^{n+1}", "x to the power of n plus 1 end exponent"},
        {"x_i^2", "x sub i squared"},
        {"\\sqrt{x}", "the square root of x"},
        {"\\sqrt[3]{x}", "the cube root of x"},
        {"\\sqrt[n]{x+1}", "the root of index n of x plus 1 end root"},
        {"\\sum_{i=1}^{n} i", "the sum from i equals 1 to n of i"},
        {"\\int_0^1 f", "the integral from 0 to 1 f"},
        {"\\lim_{x \\to 0} f", "the limit as x goes to 0 of f"},
        {"\\sin x", "sin x"},
        {"\\binom{n}{k}", "n choose k"},
        {"\\left( x \\right]", "open paren x close paren"},
        {"\\left\\{ x \\right\\}", "x"},
        {"\\begin{matrix} a & b \\\\ c & d \\end{matrix}", "2 by 2 matrix row 1 a b row 2 c d end matrix"},
        {"\\begin{matrix} a & b \\\\ c & d & e \\end{matrix}", "2 by 3 matrix row 1 a b row 2 c d e end matrix"},
        {"\\hat{x}", "x hat"},
        {"\\vec{v}", "v vector"},
        {"\u2191", "upwards arrow"},
        {"\\text{a   b}", "a b"},
        {"", ""},
    };
    for (const auto &[tex, spoken] : cases) EXPECT_EQ(say(QString::fromUtf8(tex)), QString::fromUtf8(spoken)) << tex;
}

TEST(Speech, OtherLanguagesKeepTheirOrder)
{
    // French speaks the bottom of a binomial first; Hindi puts the root after its radicand.
    EXPECT_EQ(say("\\binom{n}{k}", SpeechLanguage::french), QString::fromUtf8("k parmi n"));
    EXPECT_EQ(say("\\sqrt{x}", SpeechLanguage::hindi), QString::fromUtf8("x का वर्गमूल"));
    // The Hindi words for from and to follow their numbers, so the limits cannot be spoken by
    // swapping words in the English pattern.
    EXPECT_EQ(say("\\sum_{i=1}^{n} i", SpeechLanguage::hindi), QString::fromUtf8("योग i बराबर 1 से n तक का i"));
    // A character without a word: English names it, Spanish says it, Arabic has its own word.
    EXPECT_EQ(say("\u2191", SpeechLanguage::spanish), QString::fromUtf8("\u2191"));
    EXPECT_EQ(say("\u2191", SpeechLanguage::arabic), QString::fromUtf8("سهم لأعلى"));
    EXPECT_EQ(say("a+b=\\pi", SpeechLanguage::german), QString::fromUtf8("a plus b gleich Pi"));
}

TEST(Speech, ProofTreesAndDiagrams)
{
    // The rule label is spoken after the conclusion, although the source gives it before the
    // inference.
    EXPECT_EQ(say("\\begin{prooftree}\\AxiomC{A}\\RightLabel{R}\\UnaryInfC{B}\\end{prooftree}"),
        QStringLiteral("proof tree from A infer B by R end proof tree"));
    // Cells are counted as objects, and the direction r is resolved to the cell on the right, so
    // the arrow is spoken with both ends by name.
    EXPECT_EQ(say("\\begin{tikzcd} A \\arrow[r, \"f\"] & B \\end{tikzcd}"),
        QStringLiteral("commutative diagram with 2 objects and 1 arrow from A to B labelled f end diagram"));
    // A phantom arrow is neither counted nor described.
    EXPECT_EQ(say("\\begin{tikzcd} A \\arrow[r, phantom] & B \\end{tikzcd}"),
        QStringLiteral("commutative diagram with 2 objects and 0 arrows end diagram"));
}

TEST(Speech, HostileTreesStillSpeak)
{
    // Unclosed, unmatched and unknown input must get through both parsing and speech without an
    // exception. The spoken text itself is not compared.
    for (const char *tex : {"\\frac{", "x^{", "\\undefinedthing", "\\left(", "}}}", "\\begin{matrix}"})
        EXPECT_NO_THROW(say(QString::fromUtf8(tex))) << tex;
}

} // namespace
} // namespace tesk::latex
