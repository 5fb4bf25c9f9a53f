/*
 * Turns colour text into LatexColor values packed as 0xAARRGGBB, or gives none when a part of the
 * text does not parse. parseColor sends text with a '!' or a leading '-' to expression, which
 * resolves each operand through plainColor; other text goes straight to plainColor.
 * parseModelColor converts numeric models itself and hands the "named" model back to parseColor.
 * The two name tables are built on first use and only read after that.
 */
#include "tesk_latex/symbols/colors.h"

#include <QStringList>
#include <cmath>

namespace tesk::latex {
namespace {

// A table entry; rgb is 0xRRGGBB with no alpha, which build sets to opaque.
struct ColourRow {
    const char *name;
    unsigned rgb;
};

// The named colours of CSS Color Module Level 4.
const ColourRow kCssRows[] = {
    // clang-format off
    {"aliceblue", 0xF0F8FF}, {"antiquewhite", 0xFAEBD7}, {"aqua", 0x00FFFF}, {"aquamarine", 0x7FFFD4}, {"azure", 0xF0FFFF},
    {"beige", 0xF5F5DC}, {"bisque", 0xFFE4C4}, {"black", 0x000000}, {"blanchedalmond", 0xFFEBCD}, {"blue", 0x0000FF},
    {"blueviolet", 0x8A2BE2}, {"brown", 0xA52A2A}, {"burlywood", 0xDEB887}, {"cadetblue", 0x5F9EA0}, {"chartreuse", 0x7FFF00},
    {"chocolate", 0xD2691E}, {"coral", 0xFF7F50}, {"cornflowerblue", 0x6495ED}, {"cornsilk", 0xFFF8DC}, {"crimson", 0xDC143C},
    {"cyan", 0x00FFFF}, {"darkblue", 0x00008B}, {"darkcyan", 0x008B8B}, {"darkgoldenrod", 0xB8860B}, {"darkgray", 0xA9A9A9},
    {"darkgreen", 0x006400}, {"darkgrey", 0xA9A9A9}, {"darkkhaki", 0xBDB76B}, {"darkmagenta", 0x8B008B}, {"darkolivegreen", 0x556B2F},
    {"darkorange", 0xFF8C00}, {"darkorchid", 0x9932CC}, {"darkred", 0x8B0000}, {"darksalmon", 0xE9967A}, {"darkseagreen", 0x8FBC8F},
    {"darkslateblue", 0x483D8B}, {"darkslategray", 0x2F4F4F}, {"darkslategrey", 0x2F4F4F}, {"darkturquoise", 0x00CED1}, {"darkviolet", 0x9400D3},
    {"deeppink", 0xFF1493}, {"deepskyblue", 0x00BFFF}, {"dimgray", 0x696969}, {"dimgrey", 0x696969}, {"dodgerblue", 0x1E90FF},
    {"firebrick", 0xB22222}, {"floralwhite", 0xFFFAF0}, {"forestgreen", 0x228B22}, {"fuchsia", 0xFF00FF}, {"gainsboro", 0xDCDCDC},
    {"ghostwhite", 0xF8F8FF}, {"gold", 0xFFD700}, {"goldenrod", 0xDAA520}, {"gray", 0x808080}, {"green", 0x008000},
    {"greenyellow", 0xADFF2F}, {"grey", 0x808080}, {"honeydew", 0xF0FFF0}, {"hotpink", 0xFF69B4}, {"indianred", 0xCD5C5C},
    {"indigo", 0x4B0082}, {"ivory", 0xFFFFF0}, {"khaki", 0xF0E68C}, {"lavender", 0xE6E6FA}, {"lavenderblush", 0xFFF0F5},
    {"lawngreen", 0x7CFC00}, {"lemonchiffon", 0xFFFACD}, {"lightblue", 0xADD8E6}, {"lightcoral", 0xF08080}, {"lightcyan", 0xE0FFFF},
    {"lightgoldenrodyellow", 0xFAFAD2}, {"lightgray", 0xD3D3D3}, {"lightgreen", 0x90EE90}, {"lightgrey", 0xD3D3D3}, {"lightpink", 0xFFB6C1},
    {"lightsalmon", 0xFFA07A}, {"lightseagreen", 0x20B2AA}, {"lightskyblue", 0x87CEFA}, {"lightslategray", 0x778899}, {"lightslategrey", 0x778899},
    {"lightsteelblue", 0xB0C4DE}, {"lightyellow", 0xFFFFE0}, {"lime", 0x00FF00}, {"limegreen", 0x32CD32}, {"linen", 0xFAF0E6},
    {"magenta", 0xFF00FF}, {"maroon", 0x800000}, {"mediumaquamarine", 0x66CDAA}, {"mediumblue", 0x0000CD}, {"mediumorchid", 0xBA55D3},
    {"mediumpurple", 0x9370DB}, {"mediumseagreen", 0x3CB371}, {"mediumslateblue", 0x7B68EE}, {"mediumspringgreen", 0x00FA9A}, {"mediumturquoise", 0x48D1CC},
    {"mediumvioletred", 0xC71585}, {"midnightblue", 0x191970}, {"mintcream", 0xF5FFFA}, {"mistyrose", 0xFFE4E1}, {"moccasin", 0xFFE4B5},
    {"navajowhite", 0xFFDEAD}, {"navy", 0x000080}, {"oldlace", 0xFDF5E6}, {"olive", 0x808000}, {"olivedrab", 0x6B8E23},
    {"orange", 0xFFA500}, {"orangered", 0xFF4500}, {"orchid", 0xDA70D6}, {"palegoldenrod", 0xEEE8AA}, {"palegreen", 0x98FB98},
    {"paleturquoise", 0xAFEEEE}, {"palevioletred", 0xDB7093}, {"papayawhip", 0xFFEFD5}, {"peachpuff", 0xFFDAB9}, {"peru", 0xCD853F},
    {"pink", 0xFFC0CB}, {"plum", 0xDDA0DD}, {"powderblue", 0xB0E0E6}, {"purple", 0x800080}, {"rebeccapurple", 0x663399},
    {"red", 0xFF0000}, {"rosybrown", 0xBC8F8F}, {"royalblue", 0x4169E1}, {"saddlebrown", 0x8B4513}, {"salmon", 0xFA8072},
    {"sandybrown", 0xF4A460}, {"seagreen", 0x2E8B57}, {"seashell", 0xFFF5EE}, {"sienna", 0xA0522D}, {"silver", 0xC0C0C0},
    {"skyblue", 0x87CEEB}, {"slateblue", 0x6A5ACD}, {"slategray", 0x708090}, {"slategrey", 0x708090}, {"snow", 0xFFFAFA},
    {"springgreen", 0x00FF7F}, {"steelblue", 0x4682B4}, {"tan", 0xD2B48C}, {"teal", 0x008080}, {"thistle", 0xD8BFD8},
    {"tomato", 0xFF6347}, {"turquoise", 0x40E0D0}, {"violet", 0xEE82EE}, {"wheat", 0xF5DEB3}, {"white", 0xFFFFFF},
    {"whitesmoke", 0xF5F5F5}, {"yellow", 0xFFFF00}, {"yellowgreen", 0x9ACD32},
    // clang-format on
};

// xcolor's dvipsnames set, converted from its CMYK definitions.
const ColourRow kDvipsRows[] = {
    {"GreenYellow", 0xD9FF4F},
    {"Yellow", 0xFFFF00},
    {"Goldenrod", 0xFFE629},
    {"Dandelion", 0xFFB529},
    {"Apricot", 0xFFAD7A},
    {"Peach", 0xFF804D},
    {"Melon", 0xFF8A80},
    {"YellowOrange", 0xFF9400},
    {"Orange", 0xFF6321},
    {"BurntOrange", 0xFF7D00},
    {"Bittersweet", 0xC20300},
    {"RedOrange", 0xFF3B21},
    {"Mahogany", 0xA60000},
    {"Maroon", 0xAD0000},
    {"BrickRed", 0xB80000},
    {"Red", 0xFF0000},
    {"OrangeRed", 0xFF0080},
    {"RubineRed", 0xFF00DE},
    {"WildStrawberry", 0xFF0A9C},
    {"Salmon", 0xFF789E},
    {"CarnationPink", 0xFF5EFF},
    {"Magenta", 0xFF00FF},
    {"VioletRed", 0xFF30FF},
    {"Rhodamine", 0xFF2EFF},
    {"Mulberry", 0xA314FA},
    {"RedViolet", 0x9600A8},
    {"Fuchsia", 0x7303EB},
    {"Lavender", 0xFF85FF},
    {"Thistle", 0xE069FF},
    {"Orchid", 0xAD5CFF},
    {"DarkOrchid", 0x9933CC},
    {"Purple", 0x8C24FF},
    {"Plum", 0x8000FF},
    {"Violet", 0x361FFF},
    {"RoyalPurple", 0x4019FF},
    {"BlueViolet", 0x190DF5},
    {"Periwinkle", 0x6E73FF},
    {"CadetBlue", 0x616EC4},
    {"CornflowerBlue", 0x59DEFF},
    {"MidnightBlue", 0x007091},
    {"NavyBlue", 0x0F75FF},
    {"RoyalBlue", 0x0080FF},
    {"Blue", 0x0000FF},
    {"Cerulean", 0x0FE3FF},
    {"Cyan", 0x00FFFF},
    {"ProcessBlue", 0x0AFFFF},
    {"SkyBlue", 0x61FFE0},
    {"Turquoise", 0x26FFCC},
    {"TealBlue", 0x1FFAA3},
    {"Aquamarine", 0x2EFFB2},
    {"BlueGreen", 0x26FFAB},
    {"Emerald", 0x00FF80},
    {"JungleGreen", 0x03FF7A},
    {"SeaGreen", 0x4FFF80},
    {"Green", 0x00FF00},
    {"ForestGreen", 0x00E000},
    {"PineGreen", 0x00BF29},
    {"LimeGreen", 0x80FF00},
    {"YellowGreen", 0x8FFF42},
    {"SpringGreen", 0xBDFF3D},
    {"OliveGreen", 0x009900},
    {"RawSienna", 0x8C0000},
    {"Sepia", 0x4D0000},
    {"Brown", 0x660000},
    {"Tan", 0xDB9470},
    {"Gray", 0x808080},
    {"Black", 0x000000},
    {"White", 0xFFFFFF},
};

// Keys keep the spelling of the rows. A look-up must match it exactly, so CSS rows have to stay in
// lower case for the lowered name in plainColor to find them.
QHash<QString, LatexColor> build(const ColourRow *rows, size_t n)
{
    QHash<QString, LatexColor> m;
    for (size_t i = 0; i < n; ++i) m.insert(QString::fromLatin1(rows[i].name), LatexColor(0xFF000000u | rows[i].rgb));
    return m;
}

// Nearest integer, halves away from zero.
int roundHalfAway(double v) { return int(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); }

bool isHex(QStringView s)
{
    for (QChar c : s)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
                (c >= QLatin1Char('A') && c <= QLatin1Char('F'))))
            return false;
    // Empty text is not hex, which makes a lone "#" fail in plainColor.
    return !s.isEmpty();
}

// Resolves one operand without operators. The order of the steps decides which meaning a name
// gets: a definition from the caller hides a built-in name, and a built-in name hides a hex
// reading.
std::optional<LatexColor> plainColor(const QString &name, const DefinedColor &defined)
{
    // An empty std::function must not be called, and the default argument of the public parsers is
    // one. A resolver that gives none lets the search go on.
    if (defined)
        if (auto c = defined(name)) return c;
    // The exact-case table has to come first because the sets disagree: "Green" is 0x00FF00 here,
    // while "green" and "GREEN" miss it and become the CSS 0x008000.
    if (auto it = dvipsColors().constFind(name); it != dvipsColors().cend()) return *it;
    if (auto it = cssColors().constFind(name.toLower()); it != cssColors().cend()) return *it;
    QStringView h(name);
    // The '#' is optional, so a word made only of hex letters, such as "fed", is read as a colour
    // if no table knows it.
    if (h.startsWith(QLatin1Char('#'))) h = h.mid(1);
    if (!isHex(h)) return std::nullopt;
    const quint32 v = h.toUInt(nullptr, 16);
    if (h.size() == 3) {
        const quint32 r = (v >> 8) & 0xF, g = (v >> 4) & 0xF, b = v & 0xF;
        // Multiplying by 17 repeats the digit (0xF becomes 0xFF, 0x8 becomes 0x88), so "f80"
        // equals "ff8800".
        return LatexColor(0xFF000000u | (r * 17) << 16 | (g * 17) << 8 | (b * 17));
    }
    if (h.size() == 6) return LatexColor(0xFF000000u | v);
    // Eight digits are written RRGGBBAA, so the last byte moves to the top: "11223380" becomes
    // 0x80112233.
    if (h.size() == 8) return LatexColor((v >> 8) | (v & 0xFF) << 24);
    return std::nullopt;
}

// A number from lo to hi; none for text that is not one (NaN included).
std::optional<double> number(const QString &s, double lo, double hi)
{
    bool ok = false;
    const double v = s.trimmed().toDouble(&ok);
    // NaN needs its own test, since both range comparisons are false for it. Infinities fall to
    // the range test.
    if (!ok || std::isnan(v) || v < lo || v > hi) return std::nullopt;
    return v;
}

// Evaluates "colour!percent!colour!percent..." from left to right, each result being the first
// operand of the next mix. Text without '!' is a single operand, as in "-red".
std::optional<LatexColor> expression(QString text, const DefinedColor &defined)
{
    bool complement = false;
    // Each leading minus flips the flag, so "--red" is plain red. Minus signs are recognised only
    // here, at the front of the whole expression, not before later operands.
    while (text.startsWith(QLatin1Char('-'))) {
        complement = !complement;
        text = text.mid(1).trimmed();
    }
    // Even positions hold colours and odd ones percentages. split gives at least one part, so
    // parts[0] exists even for empty text.
    const QStringList parts = text.split(QLatin1Char('!'));
    auto cur = plainColor(parts[0].trimmed(), defined);
    if (!cur) return std::nullopt;
    for (qsizetype i = 1; i < parts.size(); i += 2) {
        // An empty percentage, as in "red!" or "red!!blue", is not a number and fails the whole
        // expression.
        const auto pct = number(parts[i], 0, 100);
        if (!pct) return std::nullopt;
        // A percentage with no colour after it mixes with opaque white: "red!50" gives 255, 127.5
        // and 127.5, rounded to 0xFF8080.
        std::optional<LatexColor> other =
            i + 1 < parts.size() ? plainColor(parts[i + 1].trimmed(), defined) : LatexColor(0xFFFFFFFFu);
        if (!other) return std::nullopt;
        const double p = *pct / 100.0;
        // p is the share of the colour so far. Both inputs lie in 0 to 255 and p in 0 to 1, so the
        // result fits its byte and cannot spill into the next channel when shifted. Rounding
        // happens at each step: "red!50!blue!50" passes through 0x800080 and ends as 0xC080C0.
        auto mix = [&](int a, int b) { return quint32(roundHalfAway(a * p + b * (1 - p))); };
        cur = LatexColor(mix(cur->alpha(), other->alpha()) << 24 | mix(cur->red(), other->red()) << 16 |
                         mix(cur->green(), other->green()) << 8 | mix(cur->blue(), other->blue()));
    }
    // Applied last, so it inverts the finished mix: "-red!50" is the inverse of 0xFF8080,
    // 0x007F7F. Alpha is kept.
    if (complement) cur = LatexColor((cur->argb & 0xFF000000u) | (~cur->argb & 0xFFFFFFu));
    return cur;
}

} // namespace

// The table is a function-local static: it is built by the first call, and the returned reference
// stays valid for iterators, which plainColor compares across separate calls.
const QHash<QString, LatexColor> &dvipsColors()
{
    static const QHash<QString, LatexColor> t = build(kDvipsRows, sizeof(kDvipsRows) / sizeof(kDvipsRows[0]));
    return t;
}

const QHash<QString, LatexColor> &cssColors()
{
    static const QHash<QString, LatexColor> t = build(kCssRows, sizeof(kCssRows) / sizeof(kCssRows[0]));
    return t;
}

std::optional<LatexColor> parseColor(const QString &raw, const DefinedColor &defined)
{
    const QString text = raw.trimmed();
    // Only these two marks need the expression path; a '-' further inside a name leaves it a plain
    // name, so the resolver can still see names such as "my-red".
    if (text.contains(QLatin1Char('!')) || text.startsWith(QLatin1Char('-'))) return expression(text, defined);
    return plainColor(text, defined);
}

// Reads text under an explicit model. Model names are case-sensitive, as "rgb" takes fractions and
// "RGB" whole numbers; an unknown model gives none. Apart from "named", the results are opaque.
std::optional<LatexColor> parseModelColor(const QString &rawModel, const QString &rawText, const DefinedColor &defined)
{
    QString model = rawModel, text = rawText;
    // With alternatives separated by '/', the first model and the first value are used: "rgb/cmyk"
    // with "1,0,0/0,1,1,0" reads as rgb 1,0,0. Text without a '/' is kept whole.
    if (model.contains(QLatin1Char('/'))) {
        model = model.section(QLatin1Char('/'), 0, 0).trimmed();
        if (text.contains(QLatin1Char('/'))) text = text.section(QLatin1Char('/'), 0, 0);
    }
    // Goes through parseColor, so expressions such as "red!50" work under this model too. It must
    // precede the comma split, which serves the numeric models.
    if (model == QLatin1String("named")) return parseColor(text, defined);
    const QStringList parts = [&] {
        QStringList p = text.split(QLatin1Char(','));
        for (auto &s : p) s = s.trimmed();
        return p;
    }();
    // Maps 0..1 to 0..255, with halves going up: 0.5 gives 127.5 and so 128. Callers check the
    // range first, so the value fits one byte.
    auto channel = [](double v) { return quint32(roundHalfAway(255 * v)); };
    if (model == QLatin1String("rgb")) {
        if (parts.size() != 3) return std::nullopt;
        quint32 c = 0xFF000000u;
        for (int i = 0; i < 3; ++i) {
            const auto v = number(parts[i], 0, 1);
            if (!v) return std::nullopt;
            // The shift is 16, 8 and 0 for i = 0, 1 and 2, which places red, green and blue.
            c |= channel(*v) << (16 - 8 * i);
        }
        return LatexColor(c);
    }
    if (model == QLatin1String("RGB")) {
        if (parts.size() != 3) return std::nullopt;
        quint32 c = 0xFF000000u;
        for (int i = 0; i < 3; ++i) {
            bool ok = false;
            // toInt refuses fractions, so "127.5" gives none instead of being rounded.
            const int v = parts[i].toInt(&ok);
            if (!ok || v < 0 || v > 255) return std::nullopt;
            c |= quint32(v) << (16 - 8 * i);
        }
        return LatexColor(c);
    }
    if (model == QLatin1String("HTML")) {
        const QString t = text.trimmed();
        // Exactly six digits and no '#'. The isHex test is needed because toUInt in base 16 also
        // accepts a "0x" prefix, which would let "0x1234" through.
        if (t.size() != 6 || !isHex(t)) return std::nullopt;
        return LatexColor(0xFF000000u | t.toUInt(nullptr, 16));
    }
    if (model == QLatin1String("gray")) {
        if (parts.size() != 1) return std::nullopt;
        const auto g = number(parts[0], 0, 1);
        if (!g) return std::nullopt;
        const quint32 v = channel(*g);
        return LatexColor(0xFF000000u | v << 16 | v << 8 | v);
    }
    if (model == QLatin1String("cmyk")) {
        if (parts.size() != 4) return std::nullopt;
        double v[4];
        for (int i = 0; i < 4; ++i) {
            const auto x = number(parts[i], 0, 1);
            if (!x) return std::nullopt;
            v[i] = *x;
        }
        // Black adds to each ink, and the sum is capped at 1 so that the channel cannot go
        // negative and overrun the other bytes once cast to unsigned. For 0,0.5,0,0.5 the sums are
        // 0.5, 1 and 0.5, giving 0x800080.
        auto ch = [&](double a) { return quint32(roundHalfAway(255 * (1 - std::min(1.0, a + v[3])))); };
        return LatexColor(0xFF000000u | ch(v[0]) << 16 | ch(v[1]) << 8 | ch(v[2]));
    }
    return std::nullopt;
}

} // namespace tesk::latex
