// LaTeX font, size, box and character commands rewritten into the simpler commands the
// parser handles itself, and the two commands whose result depends on what follows.
#include "tesk_latex/macros/commands.h"

#include "tesk_latex/symbols/symbols.h"

#include <cmath>

namespace tesk::latex::detail {
namespace {

enum class Attr { family, series, shape };

// The match is exact and case-sensitive. A code the chosen table lacks gives an empty string,
// which fontAttribute() turns into no output.
QString attribute(Attr a, const QString &text)
{
    static const QHash<QString, QString> family = {{"cmr", "\\rmfamily"}, {"lmr", "\\rmfamily"}, {"ptm", "\\rmfamily"},
        {"txr", "\\rmfamily"}, {"pxr", "\\rmfamily"}, {"cmss", "\\sffamily"}, {"lmss", "\\sffamily"},
        {"phv", "\\sffamily"}, {"cmtt", "\\ttfamily"}, {"lmtt", "\\ttfamily"}, {"pcr", "\\ttfamily"}};
    static const QHash<QString, QString> series = {{"b", "\\bfseries"}, {"bx", "\\bfseries"}, {"sb", "\\bfseries"},
        {"eb", "\\bfseries"}, {"ub", "\\bfseries"}, {"m", "\\mdseries"}, {"n", "\\mdseries"}};
    static const QHash<QString, QString> shape = {
        {"it", "\\itshape"}, {"sl", "\\slshape"}, {"sc", "\\scshape"}, {"n", "\\upshape"}, {"up", "\\upshape"}};
    const auto &t = a == Attr::family ? family : a == Attr::series ? series : shape;
    return t.value(text);
}

// Reads one argument and returns at most one switch token: "\fontseries{bx}" becomes \bfseries. An
// unknown code, or input exhausted after the argument, gives nothing, so the font in force stays.
// The token carries the command's span and so still points at the source.
TokenList fontAttribute(MacroExpander &x, const Token &cmd, Attr a)
{
    const QString text = argText(x.readArgument().tokens);
    if (x.atEnd()) return {};
    const QString c = attribute(a, text);
    if (c.isEmpty()) return {};
    return {controlWord(c, cmd.span)};
}

// Picks the named size nearest to the requested one. The second argument, the line spacing, is
// read so that it does not end up as text, then dropped.
TokenList fontsize(MacroExpander &x, const Token &cmd)
{
    const MacroArgument size = x.readArgument();
    x.readArgument();
    if (x.atEnd()) return {};
    bool ok = false;
    double pt = argText(size.tokens).toDouble(&ok);
    // A bare number counts as points. Anything else is scanned as a TeX length, of which only the
    // natural part is used, with 1em taken as 10pt and 18mu as 1em: "1.2em" gives 12. Text that
    // yields no length falls back to 10.
    if (!ok) {
        const auto g = TexScanner::scanTokens<std::optional<TexGlue>>(
            x, size.tokens, cmd.span, [](TexScanner &s) { return s.scanGlue(); });
        pt = g ? g->natural.pt + 10 * g->natural.em + 4.30554 * g->natural.ex + (10.0 / 18.0) * g->natural.mu : 10;
    }
    static const std::pair<const char *, double> sizes[] = {{"\\tiny", 5}, {"\\scriptsize", 7}, {"\\footnotesize", 8},
        {"\\small", 9}, {"\\normalsize", 10}, {"\\large", 12}, {"\\Large", 14.4}, {"\\LARGE", 17.28}, {"\\huge", 20.74},
        {"\\Huge", 24.88}};
    const char *best = "\\normalsize";
    double bestDistance = std::fabs(pt - 10);
    // Only a strictly smaller distance replaces the best so far, so a tie keeps the earlier
    // choice, starting with \normalsize. A size of 11 is 1 away from both 10 and 12 and stays
    // \normalsize; 13 is 1 from 12 but 1.4 from 14.4 and gives \large.
    for (const auto &[n, v] : sizes) {
        const double d = std::fabs(pt - v);
        if (d < bestDistance) {
            best = n;
            bestDistance = d;
        }
    }
    return {controlWord(QString::fromLatin1(best), cmd.span)};
}

void append(TokenList &out, const TokenList &t) { out.insert(out.end(), t.begin(), t.end()); }

// Builds an \mbox or \fbox group. For an explicit width the content goes into a zero-width box and
// \hspace supplies the whole width, so the content's own size never adds to it.
TokenList makebox(MacroExpander &x, const Token &cmd, bool framed)
{
    const auto width = x.readOptionalArgument();
    std::optional<MacroArgument> position;
    // A lone bracket is the width; a position can only follow one.
    if (width) position = x.readOptionalArgument();
    const MacroArgument content = x.readArgument();
    if ((width && width->missing) || (position && position->missing)) return {};
    const SourceSpan s = cmd.span;
    const Token open = charToken(QStringLiteral("{"), s), close = charToken(QStringLiteral("}"), s);
    TokenList out{controlWord(framed ? QStringLiteral("\\fbox") : QStringLiteral("\\mbox"), s), open};
    // Content cut off by the end of the input leaves the group without its closing brace.
    if (content.missing) {
        append(out, content.tokens);
        return out;
    }
    // A width that is absent, empty or written in terms of the content's own size cannot be worked
    // out from the tokens, so the box keeps its natural width.
    bool relative = !width || width->tokens.empty();
    if (width)
        for (const Token &t : width->tokens)
            if (t.isCommand(u"\\width") || t.isCommand(u"\\height") || t.isCommand(u"\\depth") ||
                t.isCommand(u"\\totalheight"))
                relative = true;
    if (relative) {
        append(out, content.tokens);
        out.push_back(close);
        return out;
    }
    const QString p = position ? argText(position->tokens) : QStringLiteral("c");
    const TokenList &w = width->tokens;
    // The factor applies to the whole expression, so a width of "2cm+1cm" is halved to 1.5cm. The
    // \relax ends the expression before whatever follows.
    TokenList half = lexAt(QStringLiteral("0.5\\dimexpr"), s);
    append(half, w);
    half.push_back(controlWord(QStringLiteral("\\relax"), s));
    auto box = [&](const QString &c) {
        out.insert(out.end(), {controlWord(c, s), open});
        append(out, content.tokens);
        out.push_back(close);
    };
    auto space = [&](const TokenList &amount) {
        out.insert(out.end(), {controlWord(QStringLiteral("\\hspace"), s), open});
        append(out, amount);
        out.push_back(close);
    };
    // For a width of 4cm, "l" sets the content and then 4cm of space, and "r" sets the space first
    // and lets the content reach back over it. Any other position puts 2cm on each side of the
    // point the content is centred on.
    if (p == QLatin1String("l")) {
        box(QStringLiteral("\\rlap"));
        space(w);
    } else if (p == QLatin1String("r")) {
        space(w);
        box(QStringLiteral("\\llap"));
    } else {
        space(half);
        box(QStringLiteral("\\clap"));
        space(half);
    }
    out.push_back(close);
    return out;
}

// Rewrites to a minipage: "\parbox[t]{3cm}{A}" becomes "\begin{minipage}[t]{3cm}A\end{minipage}".
// The environment is closed even when the content was cut off, but a cut-off width gives nothing.
TokenList parbox(MacroExpander &x, const Token &cmd)
{
    const auto position = x.readOptionalArgument();
    if (position) {
        // The height and the inner position are consumed to reach the mandatory arguments, but
        // have no effect.
        x.readOptionalArgument();
        x.readOptionalArgument();
    }
    const MacroArgument width = x.readArgument();
    const MacroArgument content = x.readArgument();
    if (width.missing) return {};
    const SourceSpan s = cmd.span;
    TokenList out = lexAt(QStringLiteral("\\begin{minipage}"), s);
    if (position) {
        out.push_back(charToken(QStringLiteral("["), s));
        append(out, position->tokens);
        out.push_back(charToken(QStringLiteral("]"), s));
    }
    out.push_back(charToken(QStringLiteral("{"), s));
    append(out, width.tokens);
    out.push_back(charToken(QStringLiteral("}"), s));
    append(out, content.tokens);
    append(out, lexAt(QStringLiteral("\\end{minipage}"), s));
    return out;
}

// Accepts just a character token of one UTF-16 unit. A radix other than 8 or 10 is treated as
// hexadecimal, with letters in either case.
bool digitIn(const Token &t, int radix)
{
    if (t.kind != TokenKind::character || t.text.size() != 1) return false;
    const char16_t c = t.text[0].unicode();
    if (radix == 8) return c >= u'0' && c <= u'7';
    if (radix == 10) return c >= u'0' && c <= u'9';
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Reads a character code in TeX's notations and returns that character as one token: "65", "'101",
// ""41" and "`A" all give "A". It works on raw tokens, so macros in the number are not expanded.
TokenList charCommand(MacroExpander &x, const Token &cmd)
{
    x.skipRawSpaces();
    Token t = x.popRaw();
    int radix = 10;
    std::optional<qint64> code;
    auto produce = [&](qint64 c) -> TokenList {
        if (c < 0 || c > 0x10FFFF) {
            x.report(QStringLiteral("invalidChar"), QStringLiteral("\\char needs a character code"), cmd.span);
            return {};
        }
        // Codes above 0xFFFF need two UTF-16 units, a high and a low surrogate.
        QString text = c > 0xFFFF
                           ? QString(QChar(QChar::highSurrogate(char32_t(c)))) + QChar(QChar::lowSurrogate(char32_t(c)))
                           : QString(QChar(char16_t(c)));
        return {Token(TokenKind::character, text, cmd.span, true)};
    };
    // After a backquote the next token stands for its own code. A control symbol counts as the
    // character behind its backslash, so "`\%" gives 37; a longer control word falls through and
    // gives its first unit, the backslash.
    if (t.isChar(u'`')) {
        const Token c = x.popRaw();
        if (c.isEof()) return {};
        if (c.isControl() && c.text.size() == 2) return produce(c.text[1].unicode());
        const QString &s = c.text;
        if (s.isEmpty()) return {};
        return produce(s.size() >= 2 && s[0].isHighSurrogate() && s[1].isLowSurrogate()
                           ? QChar::surrogateToUcs4(s[0], s[1])
                           : s[0].unicode());
    }
    if (t.isChar(u'\'')) {
        radix = 8;
        t = x.popRaw();
    } else if (t.isChar(u'"')) {
        radix = 16;
        t = x.popRaw();
    }
    QString digits;
    if (digitIn(t, radix)) {
        digits = t.text;
        while (digitIn(x.peekRaw(), radix)) digits += x.popRaw().text;
        // One space after the digits ends the number and is swallowed, as in TeX.
        if (x.peekRaw().isSpace()) x.popRaw();
    } else if (!t.isEof()) {
        x.push(t);
    }
    if (!digits.isEmpty()) {
        bool ok = false;
        const qint64 v = digits.toLongLong(&ok, radix);
        if (ok) code = v;
    }
    // No digits, or a number too large for 64 bits, is an error, except at the end of the input,
    // where the number may still be being typed.
    if (!code) {
        if (x.peekRaw().isEof()) return {};
        x.report(QStringLiteral("invalidChar"), QStringLiteral("\\char needs a character code"), cmd.span);
        return {};
    }
    return produce(*code);
}

// Chooses the height of the dots from the token that follows, which is only peeked at and stays in
// the input. In math mode the spaces before it are consumed.
TokenList dots(MacroExpander &x, const Token &cmd)
{
    if (x.mode() == Mode::text) return {controlWord(QStringLiteral("\\textellipsis"), cmd.span)};
    x.skipRawSpaces();
    const Token t = x.peekRaw();
    bool centred = false;
    if (t.isControl()) {
        // Binary operators, relations and large operators call for centred dots. The integral
        // signs are checked by name, so they count whatever class the symbol table gives them.
        const auto &ms = mathSymbols();
        const auto it = ms.constFind(t.text);
        if (it != ms.cend() && (it->atom == AtomType::Bin || it->atom == AtomType::Rel || it->atom == AtomType::Op))
            centred = true;
        if (t.text == QLatin1String("\\int") || t.text == QLatin1String("\\iint") ||
            t.text == QLatin1String("\\iiint") || t.text == QLatin1String("\\oint"))
            centred = true;
    } else if (t.kind == TokenKind::character) {
        const AtomType a = atomForCharacter(t.text);
        centred = a == AtomType::Bin || a == AtomType::Rel;
    }
    return {controlWord(centred ? QStringLiteral("\\cdots") : QStringLiteral("\\ldots"), cmd.span)};
}

// Adds a space unless the next token already is one, is listed punctuation or a closing brace, or
// is one of the listed commands. So "\xspace," adds nothing, while a letter gets a space before
// it.
TokenList xspace(MacroExpander &x, const Token &cmd)
{
    if (x.mode() != Mode::text) return {};
    const Token t = x.peekRaw();
    if (t.isEof() || t.isSpace()) return {};
    static const QString stops = QStringLiteral(",.'/?;:!~-){}$\"");
    if (t.kind == TokenKind::character && t.text.size() == 1 && stops.contains(t.text[0])) return {};
    if (t.isControl() &&
        (t.text == QLatin1String("\\ ") || t.text == QLatin1String("\\/") || t.text == QLatin1String("\\\\") ||
            t.text == QLatin1String("\\space") || t.text == QLatin1String("\\footnote")))
        return {};
    return {Token(TokenKind::space, QStringLiteral(" "), cmd.span)};
}

} // namespace

// Registers the handlers with the layer. Where commands share a handler, a lambda fixes the extra
// argument.
void addFontCommands(LayerBuilder &b)
{
    b.fn(QStringLiteral("\\char"), charCommand);
    b.fn(QStringLiteral("\\dots"), dots);
    b.fn(QStringLiteral("\\xspace"), xspace);
    b.fn(QStringLiteral("\\fontsize"), fontsize);
    b.fn(QStringLiteral("\\fontfamily"),
        [](MacroExpander &x, const Token &t) { return fontAttribute(x, t, Attr::family); });
    b.fn(QStringLiteral("\\fontseries"),
        [](MacroExpander &x, const Token &t) { return fontAttribute(x, t, Attr::series); });
    b.fn(QStringLiteral("\\fontshape"),
        [](MacroExpander &x, const Token &t) { return fontAttribute(x, t, Attr::shape); });
    b.fn(QStringLiteral("\\usefont"), [](MacroExpander &x, const Token &t) -> TokenList {
        x.readArgument();
        TokenList out = fontAttribute(x, t, Attr::family);
        append(out, fontAttribute(x, t, Attr::series));
        append(out, fontAttribute(x, t, Attr::shape));
        return out;
    });
    b.fn(QStringLiteral("\\mathversion"), [](MacroExpander &x, const Token &t) -> TokenList {
        const QString text = argText(x.readArgument().tokens);
        if (x.atEnd()) return {};
        return {controlWord(
            text == QLatin1String("bold") ? QStringLiteral("\\boldmath") : QStringLiteral("\\unboldmath"), t.span)};
    });
    b.fn(QStringLiteral("\\makebox"), [](MacroExpander &x, const Token &t) { return makebox(x, t, false); });
    b.fn(QStringLiteral("\\framebox"), [](MacroExpander &x, const Token &t) { return makebox(x, t, true); });
    b.fn(QStringLiteral("\\parbox"), parbox);
}

} // namespace tesk::latex::detail
