// The SI-unit package: options, numbers, units, quantities, the commands and their scoping,
// lists, ranges, products, durations and angles, all compared as token texts.
#include "package_test_util.h"

#include "tesk_latex/macros/extensions/siunitx.h"
#include "tesk_latex/parse.h"

#include <gtest/gtest.h>

using namespace tesk::latex;
using namespace tesk::latex::test;
using pkg::SiOptions;

namespace {

// Starts from the default options on each call, so a case sees the defaults plus its own list and
// nothing from the case before.
SiOptions with(const char *options) { return SiOptions().apply(QString::fromUtf8(options)); }

// Number text -> TeX under an option list.
struct NumCase {
    // The unit tests use this type too, and there the number field holds the unit's text.
    const char *options, *number, *expected;
};

// The app's parse: one SI command expanded (its output is the group it hands back).
QString si(const QString &source) { return fully(source, appOptions()); }

} // namespace

// A list is split at commas outside braces, and older key names are then turned into the current
// key and value. Callers therefore look up only the current names.
TEST(SiOptions, OptionListsAndOlderKeyNames)
{
    const SiOptions a = with("round-mode=places, round-precision = 3");
    EXPECT_EQ(a[QStringLiteral("round-mode")], QStringLiteral("places"));
    EXPECT_EQ(a[QStringLiteral("round-precision")], QStringLiteral("3"));
    // A key without a value counts as switched on. This older key sets a threshold: on means
    // grouping from 4 digits, off puts it back to 5.
    EXPECT_EQ(with("group-four-digits")[QStringLiteral("group-minimum-digits")], QStringLiteral("4"));
    EXPECT_EQ(with("group-four-digits=false")[QStringLiteral("group-minimum-digits")], QStringLiteral("5"));
    // One outer pair of braces is removed from a value, so {{--}} keeps an inner pair, and {a,b}
    // can carry a comma past the split.
    EXPECT_EQ(with("exponent-product = {\\cdot}")[QStringLiteral("exponent-product")], QStringLiteral("\\cdot"));
    EXPECT_EQ(with("zero-symbol = {{--}}")[QStringLiteral("zero-symbol")], QStringLiteral("{--}"));
    EXPECT_EQ(with("list-units = {a,b}")[QStringLiteral("list-units")], QStringLiteral("a,b"));
    // The first brace here does not match the last, so nothing is removed; cutting both ends
    // blindly would leave "x}{y".
    EXPECT_EQ(with("a={x}{y}")[QStringLiteral("a")], QStringLiteral("{x}{y}"));
    // A later value wins; keys are not checked.
    EXPECT_EQ(with("round-mode=places, round-mode=figures")[QStringLiteral("round-mode")], QStringLiteral("figures"));
    EXPECT_EQ(with("no-such-key=1")[QStringLiteral("no-such-key")], QStringLiteral("1"));
    // Each row gives an option list as written, then the key it must be stored under and the value
    // found there. Sometimes only the word changes, as brackets becomes bracket, and sometimes the
    // key does too: qualifier-mode=space ends up as a value of qualifier-phrase.
    const struct {
        const char *list, *key, *value;
    } renamed[] = {
        {"separate-uncertainty", "uncertainty-mode", "separate"},
        {"separate-uncertainty = false ", "uncertainty-mode", "compact"},
        {"number-unit-product={\\;}", "quantity-product", "\\;"},
        {"bracket-numbers=false", "bracket-ambiguous-numbers", "false"},
        {"add-integer-zero=false", "print-zero-integer", "false"},
        {"explicit-sign=", "retain-explicit-plus", "false"},
        {"explicit-sign=+", "retain-explicit-plus", "true"},
        {"scientific-notation", "exponent-mode", "scientific"},
        {"scientific-notation=engineering", "exponent-mode", "engineering"},
        {"inline-per-mode=reciprocal-positive-first", "per-mode", "power-positive-first"},
        {"qualifier-mode=brackets", "qualifier-mode", "bracket"},
        {"qualifier-mode=space", "qualifier-phrase", "\\ "},
        {"list-units=bracket", "list-units", "brackets"},
        {"multi-part-units=brackets", "separate-uncertainty-units", "bracket"},
        {"group-digits=false", "group-digits", "none"},
        {"arc-separator={;}", "angle-separator", ";"},
    };
    for (const auto &r : renamed)
        EXPECT_EQ(with(r.list)[QString::fromLatin1(r.key)], QString::fromUtf8(r.value)) << r.list;
    // The per-mode fallback follows the stored word.
    EXPECT_EQ(with("per-mode=reciprocal").perMode(), QStringLiteral("power"));
    // A per-mode ending in "-or-fraction" is stored whole, and the fallback is worked out from it,
    // so both questions can be answered from one stored word.
    EXPECT_EQ(with("per-mode=symbol-or-fraction").perModeFallback(), pkg::PerMode::symbol);
    EXPECT_EQ(with("per-mode=symbol-or-fraction").perMode(), QStringLiteral("symbol-or-fraction"));
    // Integers fall back on anything that is not one.
    for (const char *v : {"", "two", "2.5"})
        EXPECT_EQ(with(("round-precision=" + std::string(v)).c_str()).intValue(QStringLiteral("round-precision"), 2), 2)
            << v;
    // Stray braces and empty pieces.
    // After a stray "}" commas no longer split.
    EXPECT_EQ(pkg::siKeyValues(QStringLiteral("a=1,}b=2,c=3")).size(), 2u);
    // Pieces that are blank after trimming are dropped, which leaves just "a".
    EXPECT_EQ(pkg::siKeyValues(QStringLiteral(" , a ,, ")).size(), 1u);
}

// Options come in three layers: the defaults, then those a unit brings with it, then those given
// explicitly. forUnit() puts the middle layer in place without covering the explicit one.
TEST(SiOptions, UnitsBringTheirOptionsUnderTheExplicitOnes)
{
    // \degree brings an empty quantity-product, so no gap stands before the sign. Comparing with
    // QString() works because Qt treats null and empty strings as equal.
    EXPECT_EQ(SiOptions().forUnit(QStringLiteral("\\degree"))[QStringLiteral("quantity-product")], QString());
    // The explicit value wins over the unit's own, and spaces around the unit name do not hinder
    // the lookup.
    EXPECT_EQ(with("quantity-product=\\;").forUnit(QStringLiteral(" \\degree "))[QStringLiteral("quantity-product")],
        QStringLiteral("\\;"));
    // The spelled-out product keeps the default thin space. \kWh is a unit of its own and is
    // written without one, as the unit tests show.
    EXPECT_EQ(SiOptions().forUnit(QStringLiteral("\\kilo\\watt\\hour"))[QStringLiteral("inter-unit-product")],
        QStringLiteral("\\,"));
    // Declaring a unit again without options drops the options declared with it before.
    SiOptions d =
        SiOptions().declareUnit(QStringLiteral("\\pc"), QStringLiteral("pc"), QStringLiteral("quantity-product={}"));
    EXPECT_EQ(d.forUnit(QStringLiteral("\\pc"))[QStringLiteral("quantity-product")], QString());
    // std::nullopt stands for a declaration with no option list, which is not the same as an empty
    // list. The set is moved in and the result assigned back, so d is valid again after the
    // statement.
    d = std::move(d).declareUnit(QStringLiteral("\\pc"), QStringLiteral("pc"), std::nullopt);
    EXPECT_EQ(d.forUnit(QStringLiteral("\\pc"))[QStringLiteral("quantity-product")], QStringLiteral("\\,"));
}

// numToTex() reads the text, applies the exponent mode, rounding, padding and grouping that the
// options ask for, and writes TeX. Text that does not read as a number, such as "1.2.3" or the
// unfinished "1e", comes back unchanged.
TEST(SiNumbers, Formatting)
{
    // Uncertainty digits line up with the last decimals, so 1.23(4) means 0.04, and 1.2\pm0.04
    // pads the value to 1.20(4). Rounding by uncertainty starts from that: in 1.2345(67) the
    // uncertainty 0.0067 becomes 0.007 at one digit, and the value follows to three decimals,
    // 1.235(7). With round-half=even a tie goes to the even digit, so 1.25 gives 1.2 and 1.35
    // gives 1.4. A value rounded to zero loses its sign, unless round-minimum turns it into a
    // comparison, which flips to ">" for a negative number.
    const NumCase cases[] = {
        {"", "12345.67890", "12\\,345.678\\,90"},
        {"", "1234.56789", "1234.567\\,89"},
        {"", "-1.5e-3", "-1.5\\times 10^{-3}"},
        {"", "1e3", "1\\times 10^{3}"},
        {"print-unity-mantissa=false", "1e3", "10^{3}"},
        {"", "1e0", "1"},
        {"", "e5", "10^{5}"},
        {"", "1.23(4)", "1.23(4)"},
        {"", "1.23\\pm0.04", "1.23(4)"},
        {"", "1.23 +- 0.04", "1.23(4)"},
        {"uncertainty-mode=full", "1.23(4)", "1.23(0.04)"},
        {"uncertainty-mode=separate", "1.23(4)", "1.23\\pm 0.04"},
        {"uncertainty-mode=separate", "1.2(3)e4", "(1.2\\pm 0.3)\\times 10^{4}"},
        {"", "1.2\\pm0.04", "1.20(4)"},
        {"", "12.3(45)", "12.3(45)"},
        {"", ".5", "0.5"},
        {"print-zero-integer=false", ".5", ".5"},
        {"", "+5", "5"},
        {"retain-explicit-plus", "+5", "+5"},
        {"", "-0.0", "0.0"},
        {"", "1,5", "1.5"},
        {"output-decimal-marker={,}", "1.5", "1\\mathord{,}5"},
        {"", "<5", "\\mathord{<}5"},
        {"", "\\approx 3", "\\mathord{\\approx}3"},
        {"", "\\pm 3", "\\pm 3"},
        {"round-mode=places", "3.14159", "3.14"},
        {"round-mode=places,round-precision=0", "2.5", "3"},
        {"round-mode=places,round-precision=0,round-half=even", "2.5", "2"},
        {"round-mode=places,round-precision=1,round-half=even", "1.25", "1.2"},
        {"round-mode=places,round-precision=1,round-half=even", "1.35", "1.4"},
        {"round-mode=places,round-precision=-2", "1234", "1200"},
        {"round-mode=places,round-precision=4", "3.1", "3.1000"},
        {"round-mode=places,round-precision=1,round-direction=up", "1.21", "1.3"},
        {"round-mode=places,round-precision=1,round-direction=down", "1.29", "1.2"},
        {"round-mode=figures,round-precision=3", "0.0012345", "0.001\\,23"},
        {"round-mode=figures", "9.96", "10"},
        {"round-mode=uncertainty,round-precision=1", "1.2345(67)", "1.235(7)"},
        {"round-mode=places", "0.001", "0.00"},
        {"round-mode=places,round-minimum=0.01", "0.001", "\\mathord{<}0.01"},
        {"round-mode=places,round-minimum=0.01", "-0.001", "\\mathord{>}\\mathord{-}0.01"},
        {"round-mode=places", "-0.001", "0.00"},
        {"exponent-mode=scientific", "12345", "1.2345\\times 10^{4}"},
        {"exponent-mode=scientific", "0.00012", "1.2\\times 10^{-4}"},
        {"exponent-mode=engineering", "12345", "12.345\\times 10^{3}"},
        {"exponent-mode=engineering", "0.12", "120\\times 10^{-3}"},
        {"exponent-mode=fixed,fixed-exponent=2", "12345", "123.45\\times 10^{2}"},
        {"exponent-mode=threshold", "123", "123"},
        {"exponent-mode=threshold", "12345", "1.2345\\times 10^{4}"},
        {"bracket-negative-numbers", "-5", "(5)"},
        {"output-exponent-marker=e", "1.5e3", "1.5e3"},
        {"tight-spacing", "1.5e3", "1.5\\mathord{\\times}10^{3}"},
        {"minimum-integer-digits=3", "7", "007"},
        {"minimum-decimal-digits=3", "1.5(2)", "1.500(200)"},
        {"drop-zero-decimal", "2.00", "2"},
        {"drop-uncertainty", "2.0(1)", "2.0"},
        {"zero-decimal-as-symbol", "2.00", "2.\\mbox{---}"},
        {"group-digits=none", "12345", "12345"},
        {"group-digits=integer", "12345.12345", "12\\,345.12345"},
        {"digit-group-size=4,group-minimum-digits=4", "123456", "12\\,3456"},
        {"digit-group-size=4,group-minimum-digits=4", "12345678", "1234\\,5678"},
        {"digit-group-size=4,group-minimum-digits=4", "1234", "1234"},
        {"digit-group-first-size=3,digit-group-other-size=2", "12345678", "1\\,23\\,45\\,678"},
        {"digit-group-first-size=3,digit-group-other-size=2", "1234567", "12\\,34\\,567"},
        {"group-separator={,}", "1234567", "1\\mathord{,}234\\mathord{,}567"},
        {"negative-color=red", "-1", "\\textcolor{red}{-1}"},
        {"color=blue", "1", "\\textcolor{blue}{1}"},
        {"parse-numbers=false", "1.2.3", "1.2.3"},
        // Not numbers: written as given.
        {"", "abc", "abc"},
        {"", "1.2.3", "1.2.3"},
        {"", "1(2", "1(2"},
        {"", "1e", "1e"},
    };
    // Grouping is counted outward from the decimal marker, and only on a side with enough digits:
    // 1234.56789 keeps its four integer digits together but splits the five decimals as 567 and
    // 89. With a first size of 3 and others of 2, 12345678 becomes 1 23 45 678.
    for (const NumCase &c : cases)
        EXPECT_EQ(pkg::numToTex(QString::fromUtf8(c.number), with(c.options)), QString::fromUtf8(c.expected))
            << c.options << " / " << c.number;
}

// Two input forms are read, cartesian with i or j and polar with a colon between magnitude and
// angle. complex-mode converts between them; otherwise a number stays in the form it was given in.
TEST(SiNumbers, ComplexValues)
{
    // 3+4i has the magnitude 5, the root of 9 + 16, and the angle whose tangent is 4/3, about
    // 53.13 degrees. A zero real part is left out but the plus sign stays, so 0+2i gives "+2" and
    // the root. A factor of one is left out as well unless print-complex-unity asks for it.
    const NumCase cases[] = {
        {"", "1+2i", "1+2\\mathrm{i}"},
        {"", "-i", "-\\mathrm{i}"},
        {"", "2-3j", "2-3\\mathrm{i}"},
        {"", "1e-3+2i", "1\\times 10^{-3}+2\\mathrm{i}"},
        {"", "0+2i", "+2\\mathrm{i}"},
        {"", "1:45", "1\\angle45\\text{\u00B0}"},
        {"complex-mode=polar", "3+4i", "5\\angle53.1301023542\\text{\u00B0}"},
        {"complex-mode=cartesian", "2:0", "2+0\\mathrm{i}"},
        {"complex-root-position=before-number", "1+2i", "1+\\mathrm{i}2"},
        {"print-complex-unity", "1+i", "1+1\\mathrm{i}"},
        {"", "5", "5"},
    };
    for (const NumCase &c : cases)
        EXPECT_EQ(pkg::complexToTex(QString::fromUtf8(c.number), with(c.options)), QString::fromUtf8(c.expected))
            << c.options << " / " << c.number;
}

// Widths and exponents come from user input, so a few characters could ask for gigabytes of zeros
// or overflow the arithmetic. Past the bounds the number falls back to its source text, the same
// path that text which is not a number takes.
TEST(SiNumbers, WidthsAndExponentsAreBounded)
{
    // Padding past 10,000 digits, or an exponent past 64 bits, writes the number as given.
    const NumCase cases[] = {
        {"minimum-integer-digits=2000000000", "1", "1"},
        {"minimum-decimal-digits=20000", "1.5", "1.5"},
        {"round-mode=places,round-precision=2000000000", "1.5", "1.5"},
        {"round-mode=places,round-precision=-2000000000", "15", "15"},
        {"round-mode=figures,round-precision=9223372036854775807", "1.5", "1.5"},
        {"exponent-mode=fixed", "1e999999999", "1e999999999"},
        {"exponent-mode=scientific", "1e99999999999999999999", "1e99999999999999999999"},
        {"exponent-mode=fixed,fixed-exponent=-9223372036854775807", "1", "1"},
    };
    // Negative precision is covered too, since it rounds to the left of the decimal point, and so
    // is a fixed exponent close to the lowest 64-bit value, where a plain subtraction could
    // overflow.
    for (const NumCase &c : cases)
        EXPECT_EQ(pkg::numToTex(QString::fromUtf8(c.number), with(c.options)), QString::fromUtf8(c.expected))
            << c.options << " / " << c.number;
    // Below the bound padding still works, and a long written exponent in the input mode is
    // only written.
    EXPECT_EQ(pkg::numToTex(QStringLiteral("1"), with("minimum-integer-digits=9000,group-digits=none")).size(), 9000);
    // The exponent has twenty nines, more than 64 bits can hold, yet no arithmetic is done on it
    // in this mode. It is treated as digits and grouped in threes like any other integer.
    EXPECT_EQ(pkg::numToTex(QStringLiteral("1e99999999999999999999"), SiOptions()),
        QStringLiteral("1\\times 10^{99\\,999\\,999\\,999\\,999\\,999\\,999}"));
    // A number of 100,000 digits is formatted (it needs no padding).
    const QString digits(100000, QLatin1Char('7'));
    EXPECT_EQ(pkg::numToTex(digits, with("group-digits=none")), digits);
    // Moving the marker behind the first digit adds one character, and "\times 10^{99999}" adds
    // 17, so nothing is lost from the 100,000 digits.
    EXPECT_EQ(pkg::numToTex(digits, with("exponent-mode=scientific,group-digits=none")).size(), 100000 + 1 + 17);
}

// Macro names are read from left to right. A prefix or a leading power waits for the unit after
// it, while \squared, \tothe and \of apply to the unit before.
TEST(SiUnits, MacroForm)
{
    // \per turns only the next unit into a denominator, unless sticky-per makes it hold for the
    // rest. A power after such a unit joins the sign: \per\s\squared gives s^{-2}, but with
    // per-mode=symbol the slash replaces the minus and s^{2} is left. Two denominators share one
    // slash and need parentheses, J/(mol K), while repeated-symbol writes a slash for each. With
    // nothing above the line, symbol mode writes a 1. A qualifier set as a phrase is bracketed
    // before a power, so that the exponent covers both words.
    const NumCase cases[] = {
        {"", "\\kilo\\metre\\per\\second", "\\mathrm{km}\\,\\mathrm{s}^{-1}"},
        {"per-mode=symbol", "\\kilo\\metre\\per\\second", "\\mathrm{km}/\\mathrm{s}"},
        {"per-mode=fraction", "\\kilo\\metre\\per\\second", "\\frac{\\mathrm{km}}{\\mathrm{s}}"},
        {"per-mode=symbol", "\\per\\second", "1/\\mathrm{s}"},
        {"per-mode=power-positive-first", "\\per\\second\\metre", "\\mathrm{m}\\,\\mathrm{s}^{-1}"},
        {"", "\\kg\\m\\per\\s\\squared", "\\mathrm{kg}\\,\\mathrm{m}\\,\\mathrm{s}^{-2}"},
        {"per-mode=symbol", "\\kg\\m\\per\\s\\squared", "\\mathrm{kg}\\,\\mathrm{m}/\\mathrm{s}^{2}"},
        {"per-mode=symbol", "\\joule\\per\\mole\\per\\kelvin", "\\mathrm{J}/(\\mathrm{mol}\\,\\mathrm{K})"},
        {"per-mode=repeated-symbol", "\\joule\\per\\mole\\per\\kelvin", "\\mathrm{J}/\\mathrm{mol}/\\mathrm{K}"},
        {"sticky-per", "\\joule\\per\\mole\\kelvin", "\\mathrm{J}\\,\\mathrm{mol}^{-1}\\,\\mathrm{K}^{-1}"},
        {"", "\\square\\metre", "\\mathrm{m}^{2}"},
        {"", "\\metre\\tothe{2}", "\\mathrm{m}^{2}"},
        {"power-half-as-sqrt", "\\raiseto{0.5}\\metre", "\\sqrt{\\mathrm{m}}"},
        {"", "\\raiseto{0.5}\\metre", "\\mathrm{m}^{0.5}"},
        {"", "\\micro\\metre", "\\mathrm{\u00B5m}"},
        {"", "\\kilo\\kilo\\metre", "\\mathrm{kkm}"},
        {"", "\\percent", "\\%"},
        {"", "\\degreeCelsius", "\\mathrm{\u00B0C}"},
        {"", "\\kilo", "\\mathrm{k}"},
        {"", "\\metre\\of{max}", "\\mathrm{m}_{\\mathrm{max}}"},
        {"qualifier-mode=bracket", "\\metre\\of{max}", "\\mathrm{m}(\\mathrm{max})"},
        {"qualifier-mode=phrase,qualifier-phrase={\\ }", "\\metre\\of{max}\\squared",
            "(\\mathrm{m}\\ \\mathrm{max})^{2}"},
        {"", "\\cancel\\metre", "\\cancel{\\mathrm{m}}"},
        {"", "\\highlight{red}\\metre", "\\textcolor{red}{\\mathrm{m}}"},
        {"", "\\kilo\\bohr", "\\mathrm{k}\\text{$a$}_{0}"},
        {"unit-color=red", "\\metre", "\\textcolor{red}{\\mathrm{m}}"},
        {"parse-units=false", "\\metre", "\\metre"},
        {"", "\\kilo\\watt\\hour", "\\mathrm{kW}\\,\\mathrm{h}"},
        {"", "\\kWh", "\\mathrm{kWh}"},
    };
    for (const NumCase &c : cases)
        EXPECT_EQ(pkg::unitToTex(QString::fromUtf8(c.number), with(c.options)), QString::fromUtf8(c.expected))
            << c.options << " / " << c.number;
}

// Units typed as plain text follow other rules than macros: "." and a space become the product
// between units, and "/" and "^" keep their usual meaning.
TEST(SiUnits, LiteralForm)
{
    // In kg.m/s^2 the slash is written as given, although the default per-mode would give a
    // negative power for \per. A \per with a braced argument is left in the output as it stands.
    const NumCase cases[] = {
        {"", "kg.m/s^2", "\\mathrm{kg}\\,\\mathrm{m}/\\mathrm{s}^{2}"},
        {"", "m^{-1}", "\\mathrm{m}^{-1}"},
        {"", "\\metre\\per{s}", "\\mathrm{m}\\per{s}"},
        {"", "N m", "\\mathrm{N}\\,\\mathrm{m}"},
        {"", "\\$", "\\$"},
        {"", "\u00B0C", "\\mathrm{\u00B0C}"},
    };
    for (const NumCase &c : cases)
        EXPECT_EQ(pkg::unitToTex(QString::fromUtf8(c.number), with(c.options)), QString::fromUtf8(c.expected))
            << c.number;
}

// A quantity is the number, the quantity-product and the unit. The product is written only if both
// sides exist, so an empty number gives the bare unit and an empty unit the bare number.
TEST(SiUnits, Quantities)
{
    // A separated uncertainty raises the question of what the unit belongs to. By default the pair
    // is bracketed before the unit; repeat writes the unit after both parts, and single writes it
    // once at the end without brackets.
    struct Q {
        const char *options, *number, *unit, *expected;
    } cases[] = {
        {"", "3.0", "\\kilo\\metre\\per\\second", "3.0\\,\\mathrm{km}\\,\\mathrm{s}^{-1}"},
        {"", "1.5e3", "\\metre", "1.5\\times 10^{3}\\,\\mathrm{m}"},
        {"", "90", "\\degree", "90\\mathrm{\u00B0}"},
        {"quantity-product=\\;", "90", "\\degree", "90\\;\\mathrm{\u00B0}"},
        {"uncertainty-mode=separate", "1.23(4)", "\\metre", "(1.23\\pm 0.04)\\,\\mathrm{m}"},
        {"uncertainty-mode=separate,separate-uncertainty-units=repeat", "1.23(4)", "\\metre",
            "1.23\\,\\mathrm{m}\\pm 0.04\\,\\mathrm{m}"},
        {"uncertainty-mode=separate,separate-uncertainty-units=single", "1.23(4)", "\\metre",
            "1.23\\pm 0.04\\,\\mathrm{m}"},
        {"", "", "\\metre", "\\mathrm{m}"},
        {"", "5", "", "5"},
        {"", "x", "\\metre", "x\\,\\mathrm{m}"},
    };
    for (const Q &c : cases)
        EXPECT_EQ(pkg::quantityToTex(QString::fromUtf8(c.number), QString::fromUtf8(c.unit), with(c.options)),
            QString::fromUtf8(c.expected))
            << c.options << " / " << c.number;
    // Both parts are present, so the sum is bracketed to make the unit apply to the whole. The two
    // cases below have a single part and get no brackets.
    EXPECT_EQ(pkg::complexQuantityToTex(QStringLiteral("1+2i"), QStringLiteral("\\ohm"), SiOptions()),
        QStringLiteral("(1+2\\mathrm{i})\\,\\mathrm{\u03A9}"));
    EXPECT_EQ(pkg::complexQuantityToTex(QStringLiteral("2i"), QStringLiteral("\\ohm"), SiOptions()),
        QStringLiteral("2\\mathrm{i}\\,\\mathrm{\u03A9}"));
    EXPECT_EQ(pkg::complexQuantityToTex(QStringLiteral("2"), QStringLiteral("\\ohm"), SiOptions()),
        QStringLiteral("2\\,\\mathrm{\u03A9}"));
}

// A unit may be defined through other user units, so expansion needs two bounds: one on depth, for
// a unit that names itself, and one on the total number of unit tokens, for definitions that
// multiply.
TEST(SiUnits, UserUnitsAreBoundedInDepthAndBreadth)
{
    // The definition of \self is \self, so without the depth bound the lookup would not end.
    SiOptions o = SiOptions().declareUnit(QStringLiteral("\\self"), QStringLiteral("\\self"), std::nullopt);
    // Eight levels deep the unit stays named (written as its definition).
    EXPECT_EQ(pkg::unitToTex(QStringLiteral("\\self"), o), QStringLiteral("\\self"));
    // Ten names at each of eight levels would be 10^8 unit tokens: past 10,000 the unit
    // stays named.
    o = SiOptions().declareUnit(QStringLiteral("\\ua"), QStringLiteral("\\metre"), std::nullopt);
    for (char c = 'b'; c <= 'i'; ++c)
        o = std::move(o).declareUnit(
            QStringLiteral("\\u") + QChar(c), (QStringLiteral("\\u") + QChar(c - 1)).repeated(10), std::nullopt);
    EXPECT_EQ(pkg::unitToTex(QStringLiteral("\\ui"), o), QStringLiteral("\\uh").repeated(10));
    // Up to the bound a user unit expands: \ue is 10,000 metres.
    const SiOptions tight = o.apply(QStringLiteral("inter-unit-product={}"));
    // With an empty product the units merge under one \mathrm, so the expansion can be checked by
    // counting letters.
    EXPECT_EQ(pkg::unitToTex(QStringLiteral("\\uc"), tight),
        QStringLiteral("\\mathrm{") + QString(100, QLatin1Char('m')) + QLatin1Char('}'));
    // 10,000 letters plus 9 characters for "\mathrm{" and "}". This is exactly the bound, so the
    // limit itself is still allowed.
    EXPECT_EQ(pkg::unitToTex(QStringLiteral("\\ue"), tight).size(), 10000 + 9);
    EXPECT_EQ(pkg::unitToTex(QStringLiteral("\\uf"), tight), QStringLiteral("\\ue").repeated(10));
}

namespace {

// One row for the command tests: source as a user would type it, and the TeX left after full
// expansion.
struct Cmd {
    const char *input, *expected;
};

// Unlike the tests above, which call the formatting functions directly, this goes through si() and
// so also covers how the commands read their arguments. Each command that prints hands back a
// group, hence the outer braces in the expected texts.
void expectSi(const std::vector<Cmd> &cases)
{
    for (const Cmd &c : cases) EXPECT_EQ(si(QString::fromUtf8(c.input)), tex(QString::fromUtf8(c.expected))) << c.input;
}

} // namespace

TEST(SiCommands, NumbersUnitsAndQuantities)
{
    // The optional argument between the number and the unit of \SI is a prefix and goes in front
    // of the number, so \SI{10}[\$] starts with \$10. Options in a command's own list cover
    // \sisetup for that command and are gone for the next one.
    expectSi({
        {"\\num{12345}", "{12\\,345}"},
        {"\\num[group-digits=none]{12345}", "{12345}"},
        {"\\tablenum{1234.5}", "{1234.5}"},
        {"\\si{\\kilo\\metre\\per\\second}", "{\\mathrm{km}\\,\\mathrm{s}^{-1}}"},
        {"\\unit{kg.m/s^2}", "{\\mathrm{kg}\\,\\mathrm{m}/\\mathrm{s}^{2}}"},
        {"\\si{\\kWh}", "{\\mathrm{kWh}}"},
        {"\\SI{10}[\\$]{\\per\\metre}", "{\\$10\\,\\mathrm{m}^{-1}}"},
        {"\\SI{1}{\\metre}", "{1\\,\\mathrm{m}}"},
        {"\\qty{3.0}{\\kilo\\metre\\per\\second}", "{3.0\\,\\mathrm{km}\\,\\mathrm{s}^{-1}}"},
        {"\\qty{90}{\\degree}", "{90\\mathrm{\u00B0}}"},
        {"\\complexnum{1+2i}", "{1+2\\mathrm{i}}"},
        {"\\complexqty{1+2i}{\\ohm}", "{(1+2\\mathrm{i})\\,\\mathrm{\u03A9}}"},
        // A key set in \sisetup and again in the command's own list: the command's value, for it alone.
        {"\\sisetup{group-digits=none}\\num[group-digits=all]{12345}\\num{12345}", "{12\\,345}{12345}"},
    });
}

// Settings and declarations behave like TeX assignments: they hold to the end of the group they
// were made in, and then the earlier state returns.
TEST(SiCommands, SettingsFollowTexGroups)
{
    // In the second row the inner \sisetup ends with its group, so the later \si still uses
    // symbol. A unit declared inside a group is unknown after it and is written as its own name,
    // \parsec. \DeclareSIPower makes two commands at once, one placed before the unit and one
    // after it, and the one after still takes the minus sign of a \per.
    expectSi({
        {"{\\sisetup{per-mode=symbol}\\si{\\metre\\per\\second}}\\si{\\metre\\per\\second}",
            "{{\\mathrm{m}/\\mathrm{s}}}{\\mathrm{m}\\,\\mathrm{s}^{-1}}"},
        {"\\sisetup{per-mode=symbol}{\\sisetup{per-mode=fraction}}\\si{\\metre\\per\\second}",
            "{}{\\mathrm{m}/\\mathrm{s}}"},
        {"\\DeclareSIUnit\\parsec{pc}\\qty{2}{\\parsec}", "{2\\,\\mathrm{pc}}"},
        {"\\DeclareSIUnit[quantity-product={}]\\parsec{pc}\\qty{2}{\\parsec}", "{2\\mathrm{pc}}"},
        {"{\\DeclareSIUnit\\parsec{pc}}\\si{\\parsec}", "{}{\\parsec}"},
        {"\\DeclareSIPrefix\\myriad{my}{4}\\si{\\myriad\\metre}", "{\\mathrm{mym}}"},
        {"\\DeclareBinaryPrefix\\kibi{Ki}{10}\\si{\\kibi\\byte}", "{\\mathrm{KiB}}"},
        {"\\DeclareSIQualifier\\pol{pol}\\si{\\metre\\pol}", "{\\mathrm{m}_{\\mathrm{pol}}}"},
        {"\\DeclareSIPower\\quartic\\tothefour{4}\\si{\\quartic\\metre}\\si{\\metre\\tothefour}",
            "{\\mathrm{m}^{4}}{\\mathrm{m}^{4}}"},
        {"\\DeclareSIPrePower\\quartic{4}\\DeclareSIPostPower\\tothefour{4}\\si{"
         "\\quartic\\metre\\per\\second\\tothefour}",
            "{\\mathrm{m}^{4}\\,\\mathrm{s}^{-4}}"},
    });
}

// The same plain source is parsed before and after fifty parses that change the settings at top
// level, with no group to undo them. Equal trees show that the settings ended with their own
// parse.
TEST(SiCommands, ANewParseNeverSeesAnotherParsesSettings)
{
    // Settings ride on the parse's own table, so nothing of one parse reaches the next.
    const QString plain = QStringLiteral("\\si{\\metre\\per\\second}\\num{12345}");
    const QString before = parseLatex(plain).root()->toString();
    for (int i = 0; i < 50; ++i) parseLatex(QStringLiteral("\\sisetup{per-mode=fraction,group-digits=none}") + plain);
    EXPECT_EQ(parseLatex(plain).root()->toString(), before);
    // Checks the text as well, because comparing two trees could not tell if both were already
    // wrong in the same way.
    EXPECT_EQ(si(plain), tex(QStringLiteral("{\\mathrm{m}\\,\\mathrm{s}^{-1}}{12\\,345}")));
}

// Covers a formula that is still being typed. Input that ends inside an argument must give what
// can be shown so far, not an error or a loop.
TEST(SiCommands, InputCutOffLeavesTheGroupOpen)
{
    // The missing closing brace in the expected text is intended: the command opened its group and
    // the input ended before it was closed. A name cut short, such as \me, is dropped and the
    // units before it stay. An unfinished option list gives only the opening brace, and setup or
    // declaration commands give nothing, as they print nothing.
    expectSi({
        {"\\num{12", "{12"},
        {"\\qty{3}{\\kilo\\me", "{3\\,\\mathrm{k}"},
        {"\\num[round-mode", "{"},
        {"\\SI{1}[\\per", "{"},
        {"\\si{\\metre\\", "{\\mathrm{m}"},
        {"\\sisetup", ""},
        {"\\sisetup{per-mode=symbol", ""},
        {"\\DeclareSIUnit[quantity-product={}]\\parsec", ""},
        {"\\DeclareSIUnit\\parsec{pc", ""},
    });
}

// These commands split one argument or take two, format each part with the number rules above, and
// join them with a separator. The unit is repeated for each part unless an option collects it.
TEST(SiCommands, ListsRangesProductsAndDurations)
{
    // A list has three separators: one between items, one before the last, and one for exactly two
    // items. Empty items are dropped before counting, so {1;;2} is a pair. With
    // product-units=power the unit's exponent is the number of factors, 3 for 2x3x4. \duration
    // reads its fields as hours, minutes and seconds, skips empty ones and ignores a fourth.
    expectSi({
        {"\\numlist{1;2;3}", "{1\\text{, }2\\text{ and }3}"},
        {"\\numlist{1}", "{1}"},
        {"\\numlist{1;;2}", "{1\\text{ and }2}"},
        {"\\numlist{}", "{}"},
        {"\\numlist[list-pair-separator=or]{1;2}", "{1\\text{or}2}"},
        {"\\numlist[list-pair-separator={}]{1;2}", "{12}"},
        {"\\qtylist{1;2}{\\metre}", "{1\\,\\mathrm{m}\\text{ and }2\\,\\mathrm{m}}"},
        {"\\SIlist[list-units=brackets]{1;2}{\\metre}", "{(1\\text{ and }2)\\,\\mathrm{m}}"},
        {"\\SIlist[list-units=single]{1;2}{\\metre}", "{1\\text{ and }2\\,\\mathrm{m}}"},
        {"\\numrange{1}{2}", "{1\\text{ to }2}"},
        {"\\qtyrange{1}{2}{\\metre}", "{1\\,\\mathrm{m}\\text{ to }2\\,\\mathrm{m}}"},
        {"\\SIrange[range-units=single]{1}{2}{\\metre}", "{1\\text{ to }2\\,\\mathrm{m}}"},
        {"\\numproduct{2x3}", "{2\\times3}"},
        {"\\numproduct[product-mode=phrase]{2 x 3}", "{2\\text{ by }3}"},
        {"\\qtyproduct{2x3}{\\metre}", "{2\\,\\mathrm{m}\\times3\\,\\mathrm{m}}"},
        {"\\qtyproduct[product-units=power]{2 x 3 x 4}{\\metre}", "{2\\times3\\times4\\,\\mathrm{m}^{3}}"},
        {"\\qtyproduct[product-units=brackets-power]{2 x 3 x 4}{\\metre}", "{(2\\times3\\times4)\\,\\mathrm{m}^{3}}"},
        {"\\duration{1;30;}", "{1\\,\\mathrm{h}\\ 30\\,\\mathrm{min}}"},
        {"\\duration{1;2;3;4}", "{1\\,\\mathrm{h}\\ 2\\,\\mathrm{min}\\ 3\\,\\mathrm{s}}"},
    });
}

// An angle is one decimal number or up to three fields split by semicolons. By default it is
// written in the form it came in; angle-mode=arc or decimal converts it.
TEST(SiCommands, Angles)
{
    const QString deg = QStringLiteral("\\text{\u00B0}"), min = QStringLiteral("\\text{\u2032}"),
                  sec = QStringLiteral("\\text{\u2033}");
    // Expected texts are QStrings here because they are put together from the three signs above.
    // In arc mode 12.3456 leaves 0.3456 degrees, or 20.736 minutes, and 0.736 of a minute is 44.16
    // seconds. 0.99999999999 is rounded with a carry, so it becomes 1 degree and not 59 minutes
    // and 60 seconds. In decimal mode the sign covers all the fields: -1;30 is -1.5. Filling needs
    // a field that is present but empty, so {1;;} gains zero minutes and {1} does not.
    const struct {
        const char *input;
        QString expected;
    } cases[] = {
        {"\\ang{1;2;3}", "{1" + deg + "2" + min + "3" + sec + "}"},
        {"\\ang{1}", "{1" + deg + "}"},
        {"\\ang[fill-angle-degrees,fill-angle-minutes,fill-angle-seconds]{;;3}",
            "{0" + deg + "0" + min + "3" + sec + "}"},
        {"\\ang[fill-angle-minutes]{1;;}", "{1" + deg + "0" + min + "}"},
        {"\\ang[fill-angle-minutes]{1}", "{1" + deg + "}"},
        {"\\ang[angle-mode=arc]{12.3456}", "{12" + deg + "20" + min + "44.16" + sec + "}"},
        {"\\ang[angle-mode=arc]{1.5}", "{1" + deg + "30" + min + "}"},
        {"\\ang[angle-mode=arc]{10}", "{10" + deg + "}"},
        {"\\ang[angle-mode=arc]{0.99999999999}", "{1" + deg + "}"},
        // The sign of an angle under a degree is kept.
        {"\\ang[angle-mode=arc]{-0.25}", "{-0" + deg + "15" + min + "}"},
        // Values past the doubles' exact integers, or not finite, stay as written.
        {"\\ang[angle-mode=arc]{1e300}", "{1\\times 10^{300}" + deg + "}"},
        {"\\ang[angle-mode=arc]{inf}", "{inf" + deg + "}"},
        {"\\ang[angle-mode=decimal]{1;30;0}", "{1.5" + deg + "}"},
        {"\\ang[angle-mode=decimal]{-1;30}", "{-1.5" + deg + "}"},
        {"\\ang[angle-mode=decimal]{;30}", "{0.5" + deg + "}"},
        {"\\ang[angle-symbol-over-decimal]{1.5}", "{1\\mathrlap{.}" + deg + "5}"},
        {"\\ang[angle-separator={\\,}]{1;2}", "{1" + deg + "\\,2" + min + "}"},
        {"\\ang[angle-symbol-degree=\\circ]{1}", "{1\\circ}"},
    };
    for (const auto &c : cases) EXPECT_EQ(si(QString::fromUtf8(c.input)), tex(c.expected)) << c.input;
}

// The name \qty serves two packages, the bracket command of the physics tests and the SI quantity.
// The input that follows decides which one runs.
TEST(SiCommands, TheQtyDispatcher)
{
    // A parenthesis, a bar or a size command means brackets. After an optional argument it depends
    // on how many groups follow: [x]{y} has one and stays a bracket with {y} left unread, while
    // []{1}{\metre} has two and is a quantity. The look-ahead must find the "]" that closes the
    // option list; when the input ends first, as in \qty[x, it is taken as an unfinished quantity,
    // which leaves an open group.
    expectSi({
        {"\\qty(x)", "\\left({x}\\right)"},
        {"\\qty|x|", "\\left\\lvert{x}\\right\\rvert"},
        {"\\qty\\big(x)", "\\bigl({x}\\bigr)"},
        {"\\qty{1}{\\metre}", "{1\\,\\mathrm{m}}"},
        {"\\qty[per-mode=symbol]{1}{\\metre\\per\\second}", "{1\\,\\mathrm{m}/\\mathrm{s}}"},
        {"\\qty[drop-zero-decimal]{1.0}{\\metre}", "{1\\,\\mathrm{m}}"},
        {"\\qty[round-mode, drop-zero-decimal] {1.0}{\\metre}", "{1\\,\\mathrm{m}}"},
        {"\\qty[]{1}{\\metre}", "{1\\,\\mathrm{m}}"},
        {"\\qty[x]{y}", "\\left\\lbrack{x}\\right\\rbrack{y}"},
        // Brackets nest for the look-ahead; the bracket argument itself ends at the first "]".
        {"\\qty[a[b]c]x", "\\left\\lbrack{a[b}\\right\\rbrack c]x"},
        {"\\qty[x", "{"},
    });
}

// The text comparisons above stop at the expansion. This sends mixed formulas through the parser
// to show that it accepts what the commands write, including bracketed options and an empty unit.
TEST(SiCommands, FormulasParseCleanly)
{
    for (const char *f : {"P = \\qty{3000}{\\psi} = \\SI{20.7}{\\mega\\pascal}",
             "\\num[round-mode=places,round-precision=2]{3.14159} \\si{\\kilo\\gram\\per\\cubic\\metre}",
             "\\qtyrange{10}{20}{\\degreeCelsius} \\qtylist{1;2;3}{\\metre} \\qtyproduct{2x3x4}{\\metre}",
             "\\ang{12;30;15} \\duration{1;30;} \\complexqty{1+2i}{\\ohm}",
             "\\qty[per-mode=fraction]{9.81}{\\metre\\per\\second\\squared}",
             "\\num{1.23(4)e-5} \\num[exponent-mode=scientific]{0.000123}",
             "{\\sisetup{color=red}\\qty{1}{\\percent}} \\SI{5}[\\$]{} "
             "\\unit{\\cancel\\metre\\highlight{blue}\\second}"}) {
        // No options are passed, so the SI commands have to be available in a default parse.
        const ParseResult r = parseLatex(QString::fromUtf8(f));
        EXPECT_FALSE(r.hasErrors()) << f << ": "
                                    << (r.diagnostics().empty() ? std::string()
                                                                : r.diagnostics().front().toString().toStdString());
    }
}
