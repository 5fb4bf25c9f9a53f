// Plain TeX's numeric math codes (\mathchar, \delimiter, \mathaccent, \radical): a code is
// mapped to the character that the classic Computer Modern fonts hold at that position,
// wrapped in the font and class commands that keep its meaning.
#include "tesk_latex/macros/commands.h"

#include "tesk_latex/symbols/symbols.h"

namespace tesk::latex {
namespace {

// Both ends are included, so letters(u'0', u'9') yields ten entries. The counter is a char16_t, so
// `to` has to stay below 0xFFFF or the loop could not end.
QStringList letters(char16_t from, char16_t to)
{
    QStringList l;
    for (char16_t c = from; c <= to; ++c) l << QString(QChar(c));
    return l;
}

// Splits by UTF-16 unit, so a character outside the Basic Multilingual Plane would take two
// entries and shift the positions after it. The text ends at the first null, which is why a font
// position without a character is appended separately as an empty QString.
QStringList chars(const char16_t *s)
{
    QStringList l;
    for (const char16_t *p = s; *p; ++p) l << QString(QChar(*p));
    return l;
}

// The list index is the font position, so inserting or dropping one entry moves everything behind
// it. The parts add up to 128: 32 leading characters, an empty slot at 32, then ASCII order with
// exceptions, which puts '0' at 48, 'A' at 65 and 'a' at 97.
const QStringList &cmr()
{
    static const QStringList t = [] {
        QStringList l =
            chars(u"\u0393\u0394\u0398\u039B\u039E\u03A0\u03A3\u03A5\u03A6\u03A8\u03A9\uFB00\uFB01\uFB02\uFB03\uFB04"
                  u"\u0131\u0237`\u00B4\u02C7\u02D8\u00AF\u02DA\u00B8\u00DF\u00E6\u0153\u00F8\u00C6\u0152\u00D8");
        l << QString();
        l += chars(u"!\u201D#$%&\u2019()*+,-./");
        l += letters(u'0', u'9');
        l += chars(u":;\u00A1=\u00BF?@");
        l += letters(u'A', u'Z');
        l += chars(u"[\u201C]\u02C6\u02D9\u2018");
        l += letters(u'a', u'z');
        l += chars(u"\u2013\u2014\u02DD\u02DC\u00A8");
        return l;
    }();
    return t;
}

// Position-indexed like cmr(). The first 11 entries are the capital Greek letters, a count that
// mathCharTokens() relies on when it picks \mathit. The empty entries at 44, 45 and 126 keep the
// following characters in place.
const QStringList &cmmi()
{
    static const QStringList t = [] {
        QStringList l = chars(u"\u0393\u0394\u0398\u039B\u039E\u03A0\u03A3\u03A5\u03A6\u03A8\u03A9");
        l += chars(u"\u03B1\u03B2\u03B3\u03B4\u03F5\u03B6\u03B7\u03B8\u03B9\u03BA\u03BB\u03BC\u03BD\u03BE\u03C0\u03C1"
                   u"\u03C3\u03C4\u03C5\u03D5\u03C7\u03C8\u03C9\u03B5\u03D1\u03D6\u03F1\u03C2\u03C6");
        l += chars(u"\u21BC\u21BD\u21C0\u21C1");
        l << QString() << QString();
        l += chars(u"\u25B9\u25C3");
        l += letters(u'0', u'9');
        l += chars(u".,</>\u22C6\u2202");
        l += letters(u'A', u'Z');
        l += chars(u"\u266D\u266E\u266F\u2323\u2322\u2113");
        l += letters(u'a', u'z');
        l += chars(u"\u0131\u0237\u2118");
        l << QString();
        l += chars(u"\u2040");
        return l;
    }();
    return t;
}

// Position-indexed as well, with empty slots at 54 and 55. The capitals sit at their ASCII
// positions 65 to 90, and mathCharTokens() turns them into \mathcal letters.
const QStringList &cmsy()
{
    static const QStringList t = [] {
        QStringList l =
            chars(u"\u2212\u22C5\u00D7\u2217\u00F7\u22C4\u00B1\u2213\u2295\u2296\u2297\u2298\u2299\u25EF\u2218\u2219");
        l += chars(u"\u224D\u2261\u2286\u2287\u2264\u2265\u2AAF\u2AB0\u223C\u2248\u2282\u2283\u226A\u226B\u227A\u227B");
        l += chars(u"\u2190\u2192\u2191\u2193\u2194\u2197\u2198\u2243\u21D0\u21D2\u21D1\u21D3\u21D4\u2196\u2199\u221D");
        l += chars(u"\u2032\u221E\u2208\u220B\u25B3\u25BD");
        l << QString() << QString();
        l += chars(u"\u2200\u2203\u00AC\u2205\u211C\u2111\u22A4\u22A5\u2135");
        l += letters(u'A', u'Z');
        l += chars(u"\u222A\u2229\u228E\u2227\u2228\u22A2\u22A3\u230A\u230B\u2308\u2309");
        l += chars(u"{}\u27E8\u27E9|\u2016\u2195\u21D5\\\u2240");
        l += chars(u"\u221A\u2A3F\u2207\u222B\u2294\u2293\u2291\u2292\u00A7\u2020\u2021\u00B6\u2663\u2662\u2661\u2660");
        return l;
    }();
    return t;
}

// Positions 0 to 15 give a delimiter character, the higher known ones a command name. Two
// positions share one operator: 80 and 88 both give \sum because (80 - 80) % 8 and (88 - 80) % 8
// are 0. Any other position gives nullopt.
std::optional<QString> omx(int p)
{
    static const QStringList low = chars(u"()[]\u230A\u230B\u2308\u2309{}\u27E8\u27E9|\u2016/\\");
    if (p >= 0 && p < 16) return low[p];
    static const char *big[] = {
        "\\sum", "\\prod", "\\int", "\\bigcup", "\\bigcap", "\\biguplus", "\\bigwedge", "\\bigvee"};
    switch (p) {
    case 70:
    case 71: return QStringLiteral("\\bigsqcup");
    case 72:
    case 73: return QStringLiteral("\\oint");
    case 74:
    case 75: return QStringLiteral("\\bigodot");
    case 76:
    case 77: return QStringLiteral("\\bigoplus");
    case 78:
    case 79: return QStringLiteral("\\bigotimes");
    case 96:
    case 97: return QStringLiteral("\\coprod");
    default: break;
    }
    if (p >= 80 && p <= 95) return QString::fromLatin1(big[(p - 80) % 8]);
    return std::nullopt;
}

// Family 0 reads cmr(), 1 cmmi(), 2 cmsy() and 3 omx(). Callers mask the position with 0xFF, so
// values above 127 do arrive here and are refused. An empty table slot also becomes nullopt, so a
// returned string has at least one character.
std::optional<QString> glyph(int family, int position)
{
    if (position < 0 || position > 127 || family < 0 || family > 3) return std::nullopt;
    QString g;
    if (family == 3) {
        auto o = omx(position);
        if (!o) return std::nullopt;
        g = *o;
    } else {
        const QStringList &t = family == 0 ? cmr() : family == 1 ? cmmi() : cmsy();
        if (position >= t.size()) return std::nullopt;
        g = t[position];
    }
    if (g.isEmpty()) return std::nullopt;
    return g;
}

std::optional<qint64> scanNumber(MacroExpander &x) { return TexScanner(x).scanInt(); }

void unknown(MacroExpander &x, const Token &t, qint64 v)
{
    x.report(QStringLiteral("unsupportedMathChar"),
        t.text + QLatin1Char('"') + QString::number(v, 16).toUpper() +
            QStringLiteral(" is not a character this renderer knows"),
        t.span, Severity::warning);
}

} // namespace

// Splits the code into class, family and position, from the highest hex digit down. For 0x0041
// that is class 0, family 0, position 65: the glyph is "A", the font \mathrm and the result
// \mathrm{A}. An empty list means there is no such glyph, which \mathchar turns into a warning.
TokenList mathCharTokens(qint64 v, SourceSpan span)
{
    const int position = int(v & 0xFF), family = int((v >> 8) & 0xF), cls = int((v >> 12) & 7);
    const auto g = glyph(family, position);
    if (!g) return {};
    // An operator command is returned without a class wrapper, so 0x1350 and 0x0350 both give \sum
    // (family 3, position 0x50 = 80). The size check lets a lone backslash glyph continue as an
    // ordinary character.
    if (g->startsWith(QLatin1Char('\\')) && g->size() > 1) return {Token(TokenKind::controlWord, *g, span)};
    static const QString special = QStringLiteral("{}$&#^_~%\\");
    Token ch(TokenKind::character, *g, span, g->size() == 1 && special.contains((*g)[0]));
    // Restricted to ASCII letters, so digits, punctuation and Greek from family 0 or 2 get no font
    // command.
    const bool letter = g->size() == 1 && (*g)[0].unicode() < 128 && (*g)[0].isLetter();
    QString font;
    if (family == 0 && letter) font = QStringLiteral("\\mathrm");
    if (family == 1 && position < 11) font = QStringLiteral("\\mathit");
    if (family == 2 && letter) font = QStringLiteral("\\mathcal");
    TokenList tokens;
    if (!font.isEmpty())
        tokens = {Token(TokenKind::controlWord, font, span), charToken(QStringLiteral("{"), span), ch,
            charToken(QStringLiteral("}"), span)};
    else tokens = {ch};
    // A character class is looked up for a single code point, which may be one UTF-16 unit or a
    // surrogate pair; other strings count as Ord.
    const AtomType natural =
        g->size() == 1 || (g->size() == 2 && (*g)[0].isHighSurrogate()) ? atomForCharacter(*g) : AtomType::Ord;
    // Class 7 is TeX's variable-family class and is treated as Ord. The cast needs the AtomType
    // enumerators in TeX's order of classes 0 to 6, the same order as the command names below.
    const AtomType requested = cls == 7 ? AtomType::Ord : AtomType(cls);
    // The class wrapper is left out when the character has the requested class by itself, or when
    // a font group already stands for an ordinary atom.
    if (natural == requested || (!font.isEmpty() && requested == AtomType::Ord)) return tokens;
    static const char *classes[] = {
        "\\mathord", "\\mathop", "\\mathbin", "\\mathrel", "\\mathopen", "\\mathclose", "\\mathpunct", "\\mathord"};
    TokenList out{
        Token(TokenKind::controlWord, QString::fromLatin1(classes[cls]), span), charToken(QStringLiteral("{"), span)};
    out.insert(out.end(), tokens.begin(), tokens.end());
    out.push_back(charToken(QStringLiteral("}"), span));
    return out;
}

namespace detail {

// In these callbacks a number that can't be scanned ends the command with no output and no warning
// from here; the unknown-character warning is for numbers that were read but match nothing.
void addMathChar(LayerBuilder &b)
{
    b.fn(QStringLiteral("\\mathchar"), [](MacroExpander &x, const Token &t) -> TokenList {
        const auto v = scanNumber(x);
        if (!v) return {};
        TokenList out = mathCharTokens(*v, t.span);
        if (out.empty()) unknown(x, t, *v);
        return out;
    });
    b.fn(QStringLiteral("\\delimiter"), [](MacroExpander &x, const Token &t) -> TokenList {
        const auto v = scanNumber(x);
        if (!v) return {};
        // A delimiter code holds a class digit, three hex digits for the small variant and three
        // for the large one. Only the small variant is used: 0x4266308 >> 12 is 0x4266, masked to
        // 0x266, which is family 2, position 102, the "{" in cmsy().
        const int small = int((*v >> 12) & 0xFFF);
        const auto g = glyph(small >> 8, small & 0xFF);
        // Zero has to be tested separately, because glyph(0, 0) is a real character (capital
        // gamma) while a zero code means the null delimiter. Zero and unusable codes both end in
        // ".", so a preceding \left or \right still finds a delimiter; only the unusable ones are
        // reported.
        if (small != 0 && g && delimiterText(*g)) return {Token(TokenKind::character, *g, t.span, true)};
        if (small != 0) unknown(x, t, *v);
        return {charToken(QStringLiteral("."), t.span)};
    });
    b.fn(QStringLiteral("\\mathaccent"), [](MacroExpander &x, const Token &t) -> TokenList {
        const auto v = scanNumber(x);
        if (!v) return {};
        static const QHash<int, QString> table = {{0x012, QStringLiteral("\\grave")},
            {0x013, QStringLiteral("\\acute")}, {0x014, QStringLiteral("\\check")}, {0x015, QStringLiteral("\\breve")},
            {0x016, QStringLiteral("\\bar")}, {0x017, QStringLiteral("\\mathring")}, {0x05E, QStringLiteral("\\hat")},
            {0x05F, QStringLiteral("\\dot")}, {0x07D, QStringLiteral("\\H")}, {0x07E, QStringLiteral("\\tilde")},
            {0x07F, QStringLiteral("\\ddot")}, {0x17E, QStringLiteral("\\vec")}};
        // The mask drops the class digit, so 0x7013 and 0x013 both find \acute. The accent command
        // is returned alone and takes its argument from the input after the number.
        const auto it = table.constFind(int(*v & 0xFFF));
        if (it == table.cend()) {
            unknown(x, t, *v);
            return {};
        }
        return {controlWord(*it, t.span)};
    });
    b.fn(QStringLiteral("\\radical"), [](MacroExpander &x, const Token &t) -> TokenList {
        // The number is read just to remove it from the input; \sqrt then applies to whatever
        // follows it.
        if (!scanNumber(x)) return {};
        return {controlWord(QStringLiteral("\\sqrt"), t.span)};
    });
}

} // namespace detail
} // namespace tesk::latex
