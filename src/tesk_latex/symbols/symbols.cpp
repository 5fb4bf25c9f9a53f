/*
 * Turns static row arrays into hash tables and ordered name lists, and answers two lookups on top
 * of them: the atom class of a character and the delimiter a text stands for. The character
 * classes come from the math symbols in row order, so moving a row can change the class of a
 * character that several names draw. The tables are function-local statics, which C++ initialises
 * once even when threads race for the first call, and the references handed out last until the
 * program exits.
 */
#include "tesk_latex/symbols/symbols.h"

#include <array>

namespace tesk::latex {
namespace {

struct MathSymbolRow {
    const char *name;
    const char *text;
    AtomType atom;
    bool variant;
};
struct TextSymbolRow {
    const char *name;
    const char *text;
};
struct AccentRow {
    const char *name;
    const char *accent;
    bool stretchy, under, textMode, mathMode;
};

#include "tesk_latex/symbols/symbol_data.inc"

struct MathTables {
    QHash<QString, SymbolInfo> map;
    std::vector<QString> order;
    // Map and order are filled in one pass. Should two rows share a name, the later row's symbol
    // replaces the earlier one in the map, while order lists the name twice.
    MathTables()
    {
        constexpr size_t n = sizeof(kMathSymbolRows) / sizeof(kMathSymbolRows[0]);
        map.reserve(qsizetype(n));
        order.reserve(n);
        for (const auto &r : kMathSymbolRows) {
            const QString name = QString::fromUtf8(r.name);
            map.insert(name, SymbolInfo{QString::fromUtf8(r.text), r.atom, r.variant});
            order.push_back(name);
        }
    }
};

const MathTables &mathTables()
{
    static const MathTables t;
    return t;
}

// Inverts the math symbols, from drawn text to atom class, then puts fixed classes on top. A key
// is the whole text of a symbol, so it can be longer than one character.
QHash<QString, AtomType> buildCharacterTable()
{
    QHash<QString, AtomType> m;
    const auto &t = mathTables();
    for (const QString &name : t.order) {
        const SymbolInfo &s = t.map[name];
        // The first name in row order wins: if two names draw one character as Rel and then as
        // Ord, it stays Rel. Walking the map instead would make this random, since QHash has no
        // defined order.
        if (!m.contains(s.text)) m.insert(s.text, s.atom);
    }
    // These assignments overwrite what the loop stored, so they must follow it.
    m[QString(QChar(0x2212))] = AtomType::Bin;
    m[QString(QChar(0x2223))] = AtomType::Rel;
    m[QString(QChar(0x2225))] = AtomType::Rel;
    m[QStringLiteral("|")] = AtomType::Ord;
    for (char16_t c : {u'\u22C5', u'\u00B7', u'\u2020', u'\u2021', u'\u25B7', u'\u25C1'})
        m[QString(QChar(c))] = AtomType::Bin;
    for (char16_t c : {u'\u27C2', u'\u22A7', u'\u22B2', u'\u22B3', u'\u22B4', u'\u22B5'})
        m[QString(QChar(c))] = AtomType::Rel;
    m[QString(QChar(0x2A1D))] = AtomType::Op;
    return m;
}

} // namespace

const QHash<QString, SymbolInfo> &mathSymbols() { return mathTables().map; }
const std::vector<QString> &mathSymbolOrder() { return mathTables().order; }

const QHash<QString, QString> &textSymbols()
{
    static const QHash<QString, QString> t = [] {
        QHash<QString, QString> m;
        for (const auto &r : kTextSymbolRows) m.insert(QString::fromUtf8(r.name), QString::fromUtf8(r.text));
        return m;
    }();
    return t;
}

const std::vector<QString> &textSymbolOrder()
{
    static const std::vector<QString> t = [] {
        std::vector<QString> v;
        for (const auto &r : kTextSymbolRows) v.push_back(QString::fromUtf8(r.name));
        return v;
    }();
    return t;
}

const QHash<QString, AccentInfo> &accents()
{
    static const QHash<QString, AccentInfo> t = [] {
        QHash<QString, AccentInfo> m;
        for (const auto &r : kAccentRows)
            m.insert(QString::fromUtf8(r.name),
                AccentInfo{QString::fromUtf8(r.accent), r.stretchy, r.under, r.textMode, r.mathMode});
        return m;
    }();
    return t;
}

const std::vector<QString> &accentOrder()
{
    static const std::vector<QString> t = [] {
        std::vector<QString> v;
        for (const auto &r : kAccentRows) v.push_back(QString::fromUtf8(r.name));
        return v;
    }();
    return t;
}

// Tries the switch, then an array for single ASCII characters, then the hash table. "+" ends in
// the switch, "a" in the array, and a character beyond U+FFFF, being two UTF-16 units, goes to the
// hash.
AtomType atomForCharacter(const QString &text)
{
    if (text.size() == 1) {
        switch (text[0].unicode()) {
        // clang-format off
        case u'+': case u'-': case u'*': return AtomType::Bin;
        case u'=': case u'<': case u'>': case u':': return AtomType::Rel;
        case u'(': case u'[': return AtomType::Open;
        case u')': case u']': return AtomType::Close;
        case u',': case u';': return AtomType::Punct;
        case u'!': case u'?': return AtomType::Close;
        case u'.': case u'/': case u'|': case u'@': case u'\'': case u'"': case u'`': return AtomType::Ord;
        case u'\u060C': case u'\u061B': return AtomType::Punct;
        // clang-format on
        case u'\u061F': return AtomType::Close;
        // The Arabic decimal and thousands separators stand inside numbers, where punctuation
        // spacing would split the digits.
        case u'\u066B':
        case u'\u066C': return AtomType::Ord;
        default: break;
        }
    }
    // Must be declared before ascii, whose initialiser reads it. Neither is built until a text
    // gets past the switch.
    static const QHash<QString, AtomType> table = buildCharacterTable();
    // The other ASCII characters, answered from the table once.
    static const std::array<AtomType, 128> ascii = [] {
        std::array<AtomType, 128> a{};
        for (char16_t c = 0; c < 128; ++c) a[c] = table.value(QString(QChar(c)), AtomType::Ord);
        return a;
    }();
    if (text.size() == 1 && text[0].unicode() < 128) return ascii[text[0].unicode()];
    return table.value(text, AtomType::Ord);
}

std::optional<QString> delimiterText(const QString &text)
{
    static const QHash<QString, QString> fixed = [] {
        QHash<QString, QString> m;
        // These stand for themselves. "." is among them, so TeX's empty delimiter comes back as
        // "." and is told apart from text that is no delimiter.
        const char16_t *selves[] = {u"(", u")", u"[", u"]", u"/", u".", u"\u27E8", u"\u27E9", u"\u230A", u"\u230B",
            u"\u2308", u"\u2309", u"\u2016", u"\u2223", u"\u2225", u"\u27E6", u"\u27E7", u"\u27EE", u"\u27EF",
            u"\u23B0", u"\u23B1", u"\u2983", u"\u2984", u"\u231C", u"\u231D", u"\u231E", u"\u231F", u"\u2191",
            u"\u2193", u"\u2195", u"\u21D1", u"\u21D3", u"\u21D5", u"\u23AA", u"{", u"}", u"\u27EA", u"\u27EB",
            u"\u3016", u"\u3017"};
        for (const char16_t *s : selves) m.insert(QString::fromUtf16(s), QString::fromUtf16(s));
        // The result is not looked up again, so each right-hand side has to be the final
        // character: the fullwidth bar U+FF5C goes straight to U+2223, not to "|" first.
        const std::pair<const char16_t *, const char16_t *> pairs[] = {{u"<", u"\u27E8"}, {u">", u"\u27E9"},
            {u"|", u"\u2223"}, {u"\uFF08", u"("}, {u"\uFF09", u")"}, {u"\uFF3B", u"["}, {u"\uFF3D", u"]"},
            {u"\uFF5B", u"{"}, {u"\uFF5D", u"}"}, {u"\uFF5C", u"\u2223"}, {u"\uFF1C", u"\u27E8"},
            {u"\uFF1E", u"\u27E9"}, {u"\u3008", u"\u27E8"}, {u"\u3009", u"\u27E9"}, {u"\u300A", u"\u27EA"},
            {u"\u300B", u"\u27EB"}, {u"\u300C", u"\u231C"}, {u"\u300D", u"\u231F"}, {u"\u301A", u"\u27E6"},
            {u"\u301B", u"\u27E7"}, {u"\u3014", u"\u2997"}, {u"\u3015", u"\u2998"}, {u"\u3010", u"\u3016"},
            {u"\u3011", u"\u3017"}, {u"\uFF5F", u"\u2985"}, {u"\uFF60", u"\u2986"}, {u"\\backslash", u"\\"},
            {u"\\arrowvert", u"\u2223"}, {u"\\Arrowvert", u"\u2225"}, {u"\\bracevert", u"\u23AA"},
            {u"\\vert", u"\u2223"}, {u"\\Vert", u"\u2225"}, {u"\\|", u"\u2225"}, {u"\\uparrow", u"\u2191"},
            {u"\\downarrow", u"\u2193"}, {u"\\updownarrow", u"\u2195"}, {u"\\Uparrow", u"\u21D1"},
            {u"\\Downarrow", u"\u21D3"}, {u"\\Updownarrow", u"\u21D5"}, {u"\\lt", u"\u27E8"}, {u"\\gt", u"\u27E9"}};
        for (const auto &[k, v] : pairs) m.insert(QString::fromUtf16(k), QString::fromUtf16(v));
        return m;
    }();
    // A command in the fixed list is answered here, whatever text or class its math symbol has.
    const auto it = fixed.constFind(text);
    if (it != fixed.cend()) return *it;
    if (text.startsWith(QLatin1Char('\\'))) {
        const auto &ms = mathSymbols();
        const auto s = ms.constFind(text);
        // Only opening and closing symbols pass. A command of another class, such as an arrow that
        // is a relation, is accepted only through the fixed list.
        if (s != ms.cend() && (s->atom == AtomType::Open || s->atom == AtomType::Close)) return s->text;
    }
    return std::nullopt;
}

} // namespace tesk::latex
