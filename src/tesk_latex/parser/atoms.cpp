// Atoms in math mode: one base (a character, a command, a group) with its scripts, primes,
// Unicode super- and subscripts and the \limits family; what a typed character becomes.
#include "tesk_latex/parser/parser.h"

#include "tesk_latex/source/unicode.h"

#include <QSet>

namespace tesk::latex {

namespace {

// Every Unicode script character lies outside ASCII: the common characters skip both maps.
bool mayBeUnicodeScript(const QString &text) { return !(text.size() == 1 && text[0].unicode() < 0x80); }

// Maps a typed superscript character to the plain character it stands for. parseAtom() puts the
// mapped text straight into a symbol without going through character(), so the superscript minus
// has to map to U+2212 here: a "-" would not be replaced later. No key may also be in
// unicodeSubscripts(), because parseAtom() asks this table first.
const QHash<QString, QString> &unicodeSuperscripts()
{
    // Built on the first call and then shared, so callers may hold the returned reference for as
    // long as they like.
    static const QHash<QString, QString> t = [] {
        QHash<QString, QString> m;
        const char16_t *pairs[][2] = {{u"\u2070", u"0"}, {u"\u00B9", u"1"}, {u"\u00B2", u"2"}, {u"\u00B3", u"3"},
            {u"\u2074", u"4"}, {u"\u2075", u"5"}, {u"\u2076", u"6"}, {u"\u2077", u"7"}, {u"\u2078", u"8"},
            {u"\u2079", u"9"}, {u"\u207A", u"+"}, {u"\u207B", u"\u2212"}, {u"\u207C", u"="}, {u"\u207D", u"("},
            {u"\u207E", u")"}, {u"\u207F", u"n"}, {u"\u2071", u"i"}, {u"\u1D2C", u"A"}, {u"\u1D2E", u"B"},
            {u"\u1D30", u"D"}, {u"\u1D31", u"E"}, {u"\u1D33", u"G"}, {u"\u1D34", u"H"}, {u"\u1D35", u"I"},
            {u"\u1D36", u"J"}, {u"\u1D37", u"K"}, {u"\u1D38", u"L"}, {u"\u1D39", u"M"}, {u"\u1D3A", u"N"},
            {u"\u1D3C", u"O"}, {u"\u1D3E", u"P"}, {u"\u1D3F", u"R"}, {u"\u1D40", u"T"}, {u"\u1D41", u"U"},
            {u"\u2C7D", u"V"}, {u"\u1D42", u"W"}, {u"\u1D43", u"a"}, {u"\u1D47", u"b"}, {u"\u1D9C", u"c"},
            {u"\u1D48", u"d"}, {u"\u1D49", u"e"}, {u"\u1DA0", u"f"}, {u"\u1D4D", u"g"}, {u"\u02B0", u"h"},
            {u"\u02B2", u"j"}, {u"\u1D4F", u"k"}, {u"\u02E1", u"l"}, {u"\u1D50", u"m"}, {u"\u1D52", u"o"},
            {u"\u1D56", u"p"}, {u"\u02B3", u"r"}, {u"\u02E2", u"s"}, {u"\u1D57", u"t"}, {u"\u1D58", u"u"},
            {u"\u1D5B", u"v"}, {u"\u02B7", u"w"}, {u"\u02E3", u"x"}, {u"\u02B8", u"y"}, {u"\u1DBB", u"z"},
            {u"\u1D45", u"\u03B1"}, {u"\u1D5D", u"\u03B2"}, {u"\u1D5E", u"\u03B3"}, {u"\u1D5F", u"\u03B4"},
            {u"\u1D4B", u"\u03B5"}, {u"\u1DBF", u"\u03B8"}, {u"\u1DA5", u"\u03B9"}, {u"\u1D60", u"\u03C6"},
            {u"\u1D61", u"\u03C7"}};
        for (const auto &p : pairs) m.insert(QString::fromUtf16(p[0]), QString::fromUtf16(p[1]));
        return m;
    }();
    return t;
}

// Counterpart of unicodeSuperscripts() for subscripts, under the same rules: the minus maps to
// U+2212 and the keys are disjoint from the other table.
const QHash<QString, QString> &unicodeSubscripts()
{
    static const QHash<QString, QString> t = [] {
        QHash<QString, QString> m;
        const char16_t *pairs[][2] = {{u"\u2080", u"0"}, {u"\u2081", u"1"}, {u"\u2082", u"2"}, {u"\u2083", u"3"},
            {u"\u2084", u"4"}, {u"\u2085", u"5"}, {u"\u2086", u"6"}, {u"\u2087", u"7"}, {u"\u2088", u"8"},
            {u"\u2089", u"9"}, {u"\u208A", u"+"}, {u"\u208B", u"\u2212"}, {u"\u208C", u"="}, {u"\u208D", u"("},
            {u"\u208E", u")"}, {u"\u2090", u"a"}, {u"\u2091", u"e"}, {u"\u2092", u"o"}, {u"\u2093", u"x"},
            {u"\u2095", u"h"}, {u"\u2096", u"k"}, {u"\u2097", u"l"}, {u"\u2098", u"m"}, {u"\u2099", u"n"},
            {u"\u209A", u"p"}, {u"\u209B", u"s"}, {u"\u209C", u"t"}, {u"\u1D62", u"i"}, {u"\u2C7C", u"j"},
            {u"\u1D63", u"r"}, {u"\u1D64", u"u"}, {u"\u1D65", u"v"}, {u"\u2094", u"\u0259"}, {u"\u1D66", u"\u03B2"},
            {u"\u1D67", u"\u03B3"}, {u"\u1D68", u"\u03C1"}, {u"\u1D69", u"\u03C6"}, {u"\u1D6A", u"\u03C7"}};
        for (const auto &p : pairs) m.insert(QString::fromUtf16(p[0]), QString::fromUtf16(p[1]));
        return m;
    }();
    return t;
}

// Combining marks that become accents, with the accent character drawn.
const QHash<char32_t, QString> &combiningAccents()
{
    // Keys are code points as codePoints() returns them. The values are spacing forms of the
    // marks, except U+20D7, which stands for itself.
    static const QHash<char32_t, QString> t = {{0x0300, QStringLiteral("`")}, {0x0301, QStringLiteral("\u00B4")},
        {0x0302, QStringLiteral("^")}, {0x0303, QStringLiteral("~")}, {0x0304, QStringLiteral("\u02C9")},
        {0x0306, QStringLiteral("\u02D8")}, {0x0307, QStringLiteral("\u02D9")}, {0x0308, QStringLiteral("\u00A8")},
        {0x030A, QStringLiteral("\u02DA")}, {0x030B, QStringLiteral("\u02DD")}, {0x030C, QStringLiteral("\u02C7")},
        {0x20D7, QStringLiteral("\u20D7")}};
    return t;
}

// Commands whose scripts are set as limits unless \limits, \nolimits or \displaylimits says
// otherwise. symbolNode() looks them up by command name, backslash included.
const QSet<QString> &bigOperatorsWithLimits()
{
    static const QSet<QString> s = {QStringLiteral("\\sum"), QStringLiteral("\\prod"), QStringLiteral("\\coprod"),
        QStringLiteral("\\bigcup"), QStringLiteral("\\bigcap"), QStringLiteral("\\bigvee"),
        QStringLiteral("\\bigwedge"), QStringLiteral("\\bigoplus"), QStringLiteral("\\bigotimes"),
        QStringLiteral("\\bigodot"), QStringLiteral("\\biguplus"), QStringLiteral("\\bigsqcup"),
        QStringLiteral("\\bigsqcap"), QStringLiteral("\\intop")};
    return s;
}

// The same default for operators typed as characters, derived from the command set so that \sum
// and a typed U+2211 behave alike. \intop is left out: the command takes limits by default, but
// its sign, when typed, does not.
const QSet<QString> &limitsByDefaultChars()
{
    static const QSet<QString> s = [] {
        QSet<QString> r;
        for (const QString &n : bigOperatorsWithLimits())
            if (n != QLatin1String("\\intop")) r.insert(mathSymbols().value(n).text);
        return r;
    }();
    return s;
}

// A noexpand token never counts as a script or a prime; character() makes it an ordinary symbol
// instead.
bool isScriptChar(const Token &t, char16_t c) { return t.kind == TokenKind::character && !t.noexpand && t.isChar(c); }

// Splits UTF-16 text into code points: the pair D835 DC65 gives the single value 0x1D465. A
// surrogate without its partner is kept as a value of its own, so no input is dropped.
std::vector<char32_t> codePoints(const QString &s)
{
    std::vector<char32_t> out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            out.push_back(QChar::surrogateToUcs4(c, s[i + 1]));
            ++i;
        } else {
            out.push_back(c.unicode());
        }
    }
    return out;
}

// Joins the first n code points back into a string; n must not exceed cps.size().
QString fromCodePoints(const std::vector<char32_t> &cps, size_t n)
{
    QString s;
    for (size_t i = 0; i < n; ++i) s += QString::fromUcs4(&cps[i], 1);
    return s;
}

} // namespace

// Reads the base of an atom, without its scripts. A null result means there is none: a limit was
// hit, a script character stands here and has been pushed back for parseAtom(), or the token
// cannot start an atom and has been consumed.
NodePtr LatexParser::parseBase()
{
    const Token &next = peek();
    try {
        countAtom(next);
    } catch (const LimitExceeded &limit) {
        abort(limit);
        return nullptr;
    }
    // Characters and groups take the token as it is read; the rest look at a copy.
    if (next.kind == TokenKind::character) {
        // An opening brace starts a group only if it is not noexpand. A "$" in text mode falls
        // through to mathIsland() below; in other modes character() gets it.
        if (next.noexpand || !next.isChar(u'{')) {
            if (next.noexpand || !(next.isChar(u'$') && mode == Mode::text)) return character(pop());
        } else {
            return group();
        }
    }
    const Token t = next;
    if (t.kind == TokenKind::verb) {
        pop();
        return verb(t);
    }
    // The command token is still unread at this point, unlike the verb and "$" tokens, which are
    // popped before their handlers run.
    if (t.isControl()) return command(t);
    if (t.kind != TokenKind::character) {
        pop();
        return nullptr;
    }
    // What is left is "$" in text mode.
    pop();
    return mathIsland(t);
}

// Turns a token that is already popped into a node. Whatever belongs to parseAtom() must therefore
// be pushed back before null is returned, or the script would be lost. The order of the tests
// matters: noexpand comes first, so that "#", "^" and "-" stay literal there.
NodePtr LatexParser::character(const Token &t)
{
    if (t.noexpand) return makeNode<SymbolNode>(t.span, t.text, atomForCharacter(t.text));
    if (t.isChar(u'#'))
        return errorNode(QStringLiteral("parameterOutsideMacro"),
            QStringLiteral("# is only allowed inside a macro definition; use \\# for the sign"), t);
    if (t.isChar(u'^') || t.isChar(u'_')) {
        pushBack(t);
        return nullptr;
    }
    // Longer text is either a character with combining marks or a surrogate pair. A bare pair is
    // one code point, so combiningAccent() returns null and the pair goes on as a plain symbol.
    if (t.text.size() > 1)
        if (NodePtr n = combiningAccent(t)) return n;
    // Precomposed letters of this block are taken apart so that the accent is drawn over a math
    // letter: U+1E59 splits into "r" and U+0307 and becomes a dot accent on "r". U+1E25 has a dot
    // below, which is not in the accent table, so it stays one symbol.
    if (t.text.size() == 1 && t.text[0].unicode() >= 0x1E00 && t.text[0].unicode() <= 0x1EFF) {
        const auto parts = canonicalDecomposition(t.text[0].unicode());
        if (parts.size() > 1)
            if (NodePtr n = combiningAccent(Token(t.kind, fromCodePoints(parts, parts.size()), t.span))) return n;
    }
    if (mayBeUnicodeScript(t.text) &&
        (unicodeSuperscripts().contains(t.text) || unicodeSubscripts().contains(t.text))) {
        pushBack(t);
        return nullptr;
    }
    static const QString minus(QChar(0x2212)), asterisk(QChar(0x2217));
    QString text = t.text;
    if (t.isChar(u'-')) text = minus;
    else if (t.isChar(u'*')) text = asterisk;
    // The class is looked up for the character as typed, while the node carries the replaced text:
    // "-" is classified, U+2212 is drawn.
    const AtomType atom = atomForCharacter(t.text);
    if (atom == AtomType::Op) {
        auto sym = makeNode<SymbolNode>(t.span, text, AtomType::Op);
        return makeNode<OpNode>(t.span, sym, true, limitsByDefaultChars().contains(text));
    }
    return makeNode<SymbolNode>(t.span, text, atom);
}

// Peels known marks off the end of the text and wraps the rest in accents. It returns null if
// there are none, and the caller carries on with the token as it is. Peeling stops at the first
// unknown mark, which stays in the base together with everything before it.
NodePtr LatexParser::combiningAccent(const Token &t)
{
    const std::vector<char32_t> cps = codePoints(t.text);
    // At least one code point is kept, so a mark standing alone becomes a symbol rather than an
    // accent over nothing.
    size_t keep = cps.size();
    const auto &marks = combiningAccents();
    while (keep > 1 && marks.contains(cps[keep - 1])) --keep;
    if (keep == cps.size()) return nullptr;
    const QString base = fromCodePoints(cps, keep);
    NodePtr node = makeNode<SymbolNode>(t.span, base, atomForCharacter(base));
    // The mark nearest the letter goes innermost. For "a", U+0302, U+0301, keep drops from 3 to 1,
    // then the circumflex wraps "a" and the acute wraps that.
    for (size_t i = keep; i < cps.size(); ++i) node = makeNode<AccentNode>(t.span, node, marks.value(cps[i]));
    return node;
}

// Builds the node for a symbol command. Limits are decided by command name here, not by the drawn
// character as in character(); the automatic mode holds until parseAtom() meets a \limits command.
NodePtr LatexParser::symbolNode(const Token &t, const SymbolInfo &info)
{
    auto sym = makeNode<SymbolNode>(t.span, info.text, info.atom, t.text, info.variant);
    if (info.atom != AtomType::Op) return sym;
    return makeNode<OpNode>(
        t.span, sym, true, bigOperatorsWithLimits().contains(t.text), LimitsMode::automatic, t.text);
}

NodePtr LatexParser::namedOperator(const Token &t, const QString &name, bool limits)
{
    NodeList letters;
    // One symbol per UTF-16 unit, so names must not contain characters that need surrogate pairs.
    for (QChar c : name) letters.push_back(makeNode<SymbolNode>(t.span, QString(c), AtomType::Ord));
    auto body = makeNode<RowNode>(t.span, std::move(letters));
    return makeNode<OpNode>(t.span, body, false, limits, LimitsMode::automatic, t.text);
}

// Reads what follows a "^" or "_" that is already popped. parseAtom() reads the span of the result
// without a null check, so every path has to return a node.
NodePtr LatexParser::scriptArg(const Token &script)
{
    const bool sup = script.isChar(u'^');
    skipSpaces();
    const Token &n = peek();
    if (n.isEof()) {
        // At the end of input a zero-width node right after the script character holds the place
        // of the missing argument.
        incomplete(
            sup ? QStringLiteral("a superscript") : QStringLiteral("a subscript"), {script.span.end, script.span.end});
        return makeNode<IncompleteNode>(SourceSpan(script.span.end, script.span.end));
    }
    // The stopping token is only peeked at and stays unread for the construct it belongs to; the
    // error is pinned to the script character.
    if (stopsArgument(n))
        return errorNode(QStringLiteral("missingScript"),
            QStringLiteral("Expected a %1 after %2")
                .arg(sup ? QStringLiteral("superscript") : QStringLiteral("subscript"), script.text),
            script);
    return mathArgument(script);
}

// Reads a base and then collects scripts in sub and sup until a token comes that adds nothing. The
// result is the bare base if there are no scripts, and null if there is no base either.
NodePtr LatexParser::parseAtom()
{
    NodePtr base = parseBase();
    // Without a base, as in "^2", the span starts at the script itself.
    const int start = base ? base->span.start : peek().span.start;
    int end = base ? base->span.end : start;
    NodePtr sub, sup;
    // Every second script of one kind nests what there is in a braced row; each such wrap
    // counts as a nesting level, so the tree stays as shallow as the nesting limit allows.
    int wraps = 0;
    // Makes room for another script by packing base, sub and sup into a new base: "a_1^2^3"
    // becomes {a_1^2}^3. With maxNesting 100 and depth 98, two wraps pass (99, then 100) and the
    // third would reach 101, so it aborts. On false the caller must leave the loop.
    auto close = [&](const Token &at) {
        if (depth + wraps + 1 > options.maxNesting) {
            abort(LimitExceeded(QStringLiteral("maxNesting"),
                QStringLiteral("Nesting deeper than %1 levels").arg(options.maxNesting), at.span));
            return false;
        }
        ++wraps;
        // end does not yet include the new script, so the inner span covers just what is being
        // wrapped.
        const SourceSpan span(start, end);
        auto scripts = makeNode<ScriptsNode>(span, base, sub, sup);
        base = makeNode<RowNode>(span, NodeList{scripts}, true);
        sub.reset();
        sup.reset();
        return true;
    };
    for (;;) {
        const Token &next = peek();
        // Spaces do not separate a base from its scripts: "x ^2" is read like "x^2". They are
        // consumed even if no script follows.
        if (next.isSpace()) {
            pop();
            continue;
        }
        // Most atoms end at a token that adds nothing to them: it is left where it lies.
        bool more = false;
        if (next.kind == TokenKind::controlWord)
            more = next.text == QLatin1String("\\limits") || next.text == QLatin1String("\\nolimits") ||
                   next.text == QLatin1String("\\displaylimits");
        else if (next.kind == TokenKind::character && !next.noexpand)
            more = next.isChar(u'^') || next.isChar(u'_') || next.isChar(u'\'') || mayBeUnicodeScript(next.text);
        if (!more) break;
        // A copy, because the token is popped below while its text and span are still needed.
        const Token t = next;
        if (t.kind == TokenKind::controlWord &&
            (t.text == QLatin1String("\\limits") || t.text == QLatin1String("\\nolimits") ||
                t.text == QLatin1String("\\displaylimits"))) {
            pop();
            // Scripts read so far are kept apart from the base, so \limits still finds the
            // operator after one, as in "\sum_a\limits^b". Once close() has wrapped the base it is
            // a row, and the command is reported. With several such commands the last one wins.
            if (const auto *op = nodeAs<OpNode>(base)) {
                const LimitsMode m = t.text == QLatin1String("\\limits")     ? LimitsMode::limits
                                     : t.text == QLatin1String("\\nolimits") ? LimitsMode::noLimits
                                                                             : LimitsMode::displayLimits;
                base = op->withLimits(m, base->span.cover(t.span));
            } else {
                error(QStringLiteral("limitsWithoutOperator"), t.text + QStringLiteral(" must follow a large operator"),
                    t.span);
            }
            end = std::max(end, t.span.end);
            continue;
        }
        if (isScriptChar(t, u'^') || isScriptChar(t, u'_')) {
            pop();
            const bool isSup = t.isChar(u'^');
            // The argument is read before the check for a double script, so it is consumed even
            // when close() fails and the loop ends.
            NodePtr arg = scriptArg(t);
            if (isSup ? sup : sub) {
                error(isSup ? QStringLiteral("doubleSuperscript") : QStringLiteral("doubleSubscript"),
                    isSup ? QStringLiteral("Double superscript") : QStringLiteral("Double subscript"), t.span);
                if (!close(t)) break;
            }
            (isSup ? sup : sub) = arg;
            end = std::max({end, t.span.end, arg->span.end});
            continue;
        }
        // A run of primes becomes one superscript row, and a "^" directly after it joins that row:
        // "f'^2" gets the superscript "′2" and no double superscript error.
        if (isScriptChar(t, u'\'')) {
            NodeList primes;
            const int from = t.span.start;
            int to = t.span.end;
            // t was only peeked at, so the loop starts with that same first prime.
            for (Token q = peek(); isScriptChar(q, u'\'') && chargeNode(q); q = peek()) {
                pop();
                primes.push_back(
                    makeNode<SymbolNode>(q.span, QStringLiteral("\u2032"), AtomType::Ord, QStringLiteral("'")));
                to = q.span.end;
            }
            if (const Token c = peek(); isScriptChar(c, u'^')) {
                pop();
                NodePtr arg = scriptArg(c);
                to = std::max({to, c.span.end, arg->span.end});
                primes.push_back(std::move(arg));
            }
            auto row = makeNode<RowNode>(SourceSpan(from, to), std::move(primes));
            // "x^2'" is read as {x^2}', reported through nonstrict() rather than as an error,
            // unlike a second "^".
            if (sup) {
                nonstrict(QStringLiteral("primeAfterSuperscript"),
                    QStringLiteral("A prime after a superscript: read as {\u2026}'"), t.span);
                if (!close(t)) break;
            }
            sup = row;
            end = std::max(end, to);
            continue;
        }
        // Any character outside ASCII gets this far; one found in neither table drops to the break
        // below and stays unread as the start of the next atom.
        if (t.kind == TokenKind::character && !t.noexpand && mayBeUnicodeScript(t.text)) {
            const bool isSup = unicodeSuperscripts().contains(t.text);
            if (isSup || unicodeSubscripts().contains(t.text)) {
                const auto &table = isSup ? unicodeSuperscripts() : unicodeSubscripts();
                NodeList run;
                const int from = t.span.start;
                int to = t.span.end;
                // Takes neighbours from the same table only: in "x²³₁" the first run is "23", and
                // the subscript is left for the next round.
                for (Token q = peek();
                     q.kind == TokenKind::character && !q.noexpand && table.contains(q.text) && chargeNode(q);
                     q = peek()) {
                    pop();
                    const QString stands = table.value(q.text);
                    run.push_back(makeNode<SymbolNode>(q.span, stands, atomForCharacter(stands)));
                    to = q.span.end;
                }
                auto row = makeNode<RowNode>(SourceSpan(from, to), std::move(run));
                NodePtr &target = isSup ? sup : sub;
                // A script of the same kind is extended, not treated as double: "x²₁³" ends with
                // superscript "23" and subscript "1", and "x^2³" joins in the same way.
                target = target ? NodePtr(joinRows(target, row)) : NodePtr(row);
                end = std::max(end, to);
                continue;
            }
        }
        break;
    }
    if (!sub && !sup) return base;
    // base may still be null here, as for a formula that opens with "^2"; users of ScriptsNode
    // must allow for that.
    return makeNode<ScriptsNode>(SourceSpan(start, end), base, sub, sup);
}

} // namespace tesk::latex
