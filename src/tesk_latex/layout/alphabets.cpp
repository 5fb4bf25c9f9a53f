/*
 * Turns a character and a math style into the matching code point of Unicode's mathematical
 * alphabets. variantFor picks the style from a font command and the character, falling back on
 * defaultVariant, and styledCodePoint then adds the character's position to the start of that
 * style's alphabet. A base of 0 means the style has no such alphabet, and the character stays as
 * it is. The functions keep no state, so they can be called in any order.
 */
#include "tesk_latex/layout/alphabets.h"

#include <optional>

namespace tesk::latex {

QString toString(MathVariant v)
{
    // Indexed by the enumerator's value, so the names must stay in the order of the enum's
    // declaration.
    static const char *const names[] = {"normal", "bold", "italic", "boldItalic", "script", "boldScript", "fraktur",
        "boldFraktur", "doubleStruck", "doubleStruckItalic", "sans", "sansBold", "sansItalic", "sansBoldItalic",
        "monospace"};
    return QStringLiteral("MathVariant.") + QLatin1String(names[int(v)]);
}

// Position of a character in the 58-place Greek run that the styled alphabets share: 0 to 24
// capitals, 25 nabla, 26 to 50 small letters, 51 to 57 the partial sign and variant forms. Small
// beta (0x3B2) gives 27. defaultVariant and variantFor rely on 26 being the first small letter.
static std::optional<int> greekIndex(char32_t u)
{
    if (u >= 0x391 && u <= 0x3A1) return int(u - 0x391);
    // The capital theta symbol fills the place between rho and sigma, where the basic Greek block
    // has no letter.
    if (u == 0x3F4) return 17;
    if (u >= 0x3A3 && u <= 0x3A9) return int(u - 0x3A3) + 18;
    if (u == 0x2207) return 25;
    if (u >= 0x3B1 && u <= 0x3C9) return int(u - 0x3B1) + 26;
    switch (u) {
    case 0x2202: return 51;
    case 0x3F5: return 52;
    case 0x3D1: return 53;
    case 0x3F0: return 54;
    case 0x3D5: return 55;
    case 0x3F1: return 56;
    case 0x3D6: return 57;
    default: return std::nullopt;
    }
}

static char32_t letterBase(MathVariant v)
{
    switch (v) {
    case MathVariant::bold: return 0x1D400;
    case MathVariant::italic: return 0x1D434;
    case MathVariant::boldItalic: return 0x1D468;
    case MathVariant::script: return 0x1D49C;
    case MathVariant::boldScript: return 0x1D4D0;
    case MathVariant::fraktur: return 0x1D504;
    case MathVariant::doubleStruck: return 0x1D538;
    case MathVariant::boldFraktur: return 0x1D56C;
    case MathVariant::sans: return 0x1D5A0;
    case MathVariant::sansBold: return 0x1D5D4;
    case MathVariant::sansItalic: return 0x1D608;
    case MathVariant::sansBoldItalic: return 0x1D63C;
    case MathVariant::monospace: return 0x1D670;
    default: return 0;
    }
}

// The italic styles share the digits of their upright partners, as Unicode has no slanted digits.
// Plain italic gives 0, which leaves digits unchanged.
static char32_t digitBase(MathVariant v)
{
    switch (v) {
    case MathVariant::bold:
    case MathVariant::boldItalic: return 0x1D7CE;
    case MathVariant::doubleStruck: return 0x1D7D8;
    case MathVariant::sans:
    case MathVariant::sansItalic: return 0x1D7E2;
    case MathVariant::sansBold:
    case MathVariant::sansBoldItalic: return 0x1D7EC;
    case MathVariant::monospace: return 0x1D7F6;
    default: return 0;
    }
}

// Unicode has no light sans-serif Greek, so sans gives 0 here.
static char32_t greekBase(MathVariant v)
{
    switch (v) {
    case MathVariant::bold: return 0x1D6A8;
    case MathVariant::italic: return 0x1D6E2;
    case MathVariant::boldItalic: return 0x1D71C;
    case MathVariant::sansBold: return 0x1D756;
    case MathVariant::sansBoldItalic: return 0x1D790;
    default: return 0;
    }
}

// Letters that Unicode had already encoded elsewhere leave reserved places in the styled
// alphabets. Italic h would land on the unassigned 0x1D455, so it maps to 0x210E. A return of 0
// means no exception.
static char32_t hole(MathVariant v, char32_t u)
{
    switch (v) {
    case MathVariant::italic: return u == 'h' ? 0x210E : 0;
    case MathVariant::script:
        switch (u) {
        case 'B': return 0x212C;
        case 'E': return 0x2130;
        case 'F': return 0x2131;
        case 'H': return 0x210B;
        case 'I': return 0x2110;
        case 'L': return 0x2112;
        case 'M': return 0x2133;
        case 'R': return 0x211B;
        case 'e': return 0x212F;
        case 'g': return 0x210A;
        case 'o': return 0x2134;
        default: return 0;
        }
    case MathVariant::fraktur:
        switch (u) {
        case 'C': return 0x212D;
        case 'H': return 0x210C;
        case 'I': return 0x2111;
        case 'R': return 0x211C;
        case 'Z': return 0x2128;
        default: return 0;
        }
    case MathVariant::doubleStruck:
        switch (u) {
        case 'C': return 0x2102;
        case 'H': return 0x210D;
        case 'N': return 0x2115;
        case 'P': return 0x2119;
        case 'Q': return 0x211A;
        case 'R': return 0x211D;
        case 'Z': return 0x2124;
        default: return 0;
        }
    // These five are the whole alphabet of this style: letterBase has no base for it, so other
    // letters stay plain.
    case MathVariant::doubleStruckItalic:
        switch (u) {
        case 'D': return 0x2145;
        case 'd': return 0x2146;
        case 'e': return 0x2147;
        case 'i': return 0x2148;
        case 'j': return 0x2149;
        default: return 0;
        }
    default: return 0;
    }
}

static bool isLatin(char32_t u) { return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z'); }

char32_t styledCodePoint(char32_t u, MathVariant v)
{
    if (v == MathVariant::normal) return u;
    if (isLatin(u)) {
        // Must come before the arithmetic, which would otherwise yield a reserved code point.
        if (const char32_t h = hole(v, u)) return h;
        const char32_t base = letterBase(v);
        if (!base) return u;
        // Small letters follow the 26 capitals, hence 71, which is 'a' minus 26. Bold b is 0x1D400
        // + 27 = 0x1D41B.
        return u <= 'Z' ? base + (u - 65) : base + (u - 71);
    }
    if (u >= '0' && u <= '9') {
        const char32_t base = digitBase(v);
        return base ? base + (u - 48) : u;
    }
    // Dotless i and j have a styled form in italic alone.
    if (u == 0x131) return v == MathVariant::italic ? 0x1D6A4 : u;
    if (u == 0x237) return v == MathVariant::italic ? 0x1D6A5 : u;
    if (const auto k = greekIndex(u)) {
        const char32_t base = greekBase(v);
        // Italic beta is 0x1D6E2 + 27 = 0x1D6FD.
        return base ? base + char32_t(*k) : u;
    }
    return u;
}

MathVariant defaultVariant(char32_t u)
{
    if (isLatin(u) || u == 0x131 || u == 0x237) return MathVariant::italic;
    // Small Greek and the partial sign slant; capitals and nabla stay upright, as in TeX.
    if (const auto k = greekIndex(u); k && *k >= 26) return MathVariant::italic;
    return MathVariant::normal;
}

// Names are matched whole and without a backslash; an unknown one gives the character's default
// style.
MathVariant variantFor(const QString &n, char32_t u)
{
    auto is = [&n](std::initializer_list<const char *> names) {
        for (const char *x : names)
            if (n == QLatin1String(x)) return true;
        return false;
    };
    const auto g = greekIndex(u);
    const bool uprightGreek = g && *g < 26;
    if (is({"mathrm", "mathup", "textrm", "textup", "symup", "symrm", "symliteral"})) return MathVariant::normal;
    if (is({"mathit", "symit"})) return MathVariant::italic;
    if (is({"mathbf", "mathbfup", "symbf", "symbfup"})) return MathVariant::bold;
    if (is({"mathbfit", "symbfit"})) return MathVariant::boldItalic;
    // Digits, Greek capitals and nabla become upright bold. Everything else is asked for in bold
    // italic, which styledCodePoint ignores for characters such as '+'.
    if (is({"boldsymbol", "bm"}))
        return (u >= '0' && u <= '9') || uprightGreek ? MathVariant::bold : MathVariant::boldItalic;
    if (is({"mathcal", "mathscr", "symcal", "symscr"})) return MathVariant::script;
    if (is({"mathbfcal", "mathbfscr", "symbfcal", "symbfscr"})) return MathVariant::boldScript;
    if (is({"mathfrak", "symfrak"})) return MathVariant::fraktur;
    if (is({"mathbffrak", "symbffrak"})) return MathVariant::boldFraktur;
    if (is({"mathbb", "symbb"})) return MathVariant::doubleStruck;
    if (is({"mathbbit", "symbbit"}))
        return u == 'D' || u == 'd' || u == 'e' || u == 'i' || u == 'j' ? MathVariant::doubleStruckItalic
                                                                        : defaultVariant(u);
    // Greek turns bold because greekBase has sans-serif Greek in bold styles alone; the next group
    // keeps Greek in its default style instead.
    if (is({"mathsf"})) return g ? MathVariant::sansBold : MathVariant::sans;
    if (is({"mathsfup", "symsf", "symsfup"})) return g ? defaultVariant(u) : MathVariant::sans;
    if (is({"mathsfit", "symsfit"})) return MathVariant::sansItalic;
    if (is({"mathbfsf", "mathbfsfup", "symbfsf", "symbfsfup"})) return MathVariant::sansBold;
    if (is({"mathbfsfit", "symbfsfit"})) return MathVariant::sansBoldItalic;
    if (is({"mathtt", "symtt"})) return MathVariant::monospace;
    return defaultVariant(u);
}

} // namespace tesk::latex
