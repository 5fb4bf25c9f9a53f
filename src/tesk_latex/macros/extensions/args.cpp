/*
 * Turns a compact signature string into typed macro arguments, and a handler's answer back into
 * tokens for the expander. A signature is split and parsed once, when the macro is built; on each
 * use the arguments are read raw from the expander, the handler gets them, and its parts are
 * joined into one token list. Reading and output share the offset just behind the last argument
 * and a missing mark, which ends both early when the input runs out. Text pieces are lexed through
 * a per-thread cache. The remaining helpers turn tokens into text, counts, comma lists and grids
 * for handlers.
 */
#include "tesk_latex/macros/extensions/args.h"

#include "tesk_latex/lexer/lexer.h"

#include <QHash>

#include <algorithm>
#include <limits>

namespace tesk::latex::pkg {

namespace {

bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// The larger end wins, so a use without arguments still covers the whole command.
SourceSpan useSpan(const Token &command, int end) { return {command.span.start, std::max(command.span.end, end)}; }

// Unlike isChar, this also accepts a character marked noexpand.
bool isDelimiter(const Token &t, const QString &d) { return t.kind == TokenKind::character && t.text == d; }

} // namespace

// Splits a signature into items, so "s t\foo m O{x} d()" gives "s", "t\foo", "m", "O{x}" and
// "d()". Blanks between items are dropped, and an item is never empty.
QStringList signature(const QString &text)
{
    QStringList out;
    const int n = int(text.size());
    for (int i = 0; i < n;) {
        const QChar c = text[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (c == QLatin1Char('t')) {
            int j = i + 1;
            if (j < n && text[j] == QLatin1Char('\\')) {
                int k = j + 1;
                while (k < n && isAsciiLetter(text[k])) ++k;
                // At least one letter must follow the backslash; otherwise "t" stands alone and
                // the backslash becomes an item of its own.
                if (k > j + 1) {
                    out << text.mid(i, k - i);
                    i = k;
                    continue;
                }
            }
            out << QStringLiteral("t");
            ++i;
        } else if (c == QLatin1Char('O')) {
            // The first "}" ends the item, so a default can't hold braces itself. Without any "}"
            // the rest of the signature belongs to it.
            const int close = int(text.indexOf(QLatin1Char('}'), i));
            const int end = close < 0 ? n : close + 1;
            out << text.mid(i, end - i);
            i = end;
        } else if (c == QLatin1Char('d')) {
            // The two characters right behind "d" are the delimiters, taken as they stand, blanks
            // included.
            out << text.mid(i, 3);
            i = std::min(n, i + 3);
        } else {
            out << QString(c);
            ++i;
        }
    }
    return out;
}

// Makes one Spec per item, in order. Taking item[0] is sound because signature never gives an
// empty item.
std::vector<Spec> parseSignature(const QString &text)
{
    std::vector<Spec> specs;
    for (const QString &item : signature(text)) {
        Spec s;
        s.kind = item[0];
        if (s.kind == QLatin1Char('t')) {
            // The word keeps its backslash, as it is later compared with the text of a control
            // token.
            s.word = item.mid(1);
        } else if (s.kind == QLatin1Char('O')) {
            const int open = int(item.indexOf(QLatin1Char('{')));
            QString body = open < 0 ? QString() : item.mid(open + 1);
            if (body.endsWith(QLatin1Char('}'))) body.chop(1);
            // The default is lexed here once; each use only copies the tokens with a new span.
            s.defaults = tokenize(body);
        } else if (s.kind == QLatin1Char('d')) {
            s.open = item.mid(1, 1);
            s.close = item.mid(2, 1);
        }
        specs.push_back(std::move(s));
    }
    return specs;
}

// Reads the arguments in signature order and adds exactly one value per spec, so a handler can
// address them by their place in the signature. An optional argument that is absent still fills
// its place.
ReadArgs readSignature(MacroExpander &x, const Token &command, const std::vector<Spec> &specs)
{
    std::vector<ArgValue> values;
    values.reserve(specs.size());
    int end = command.span.end;
    bool missing = false;
    auto took = [&](const MacroArgument &a) {
        end = a.end;
        missing = a.missing;
    };
    for (const Spec &s : specs) {
        const char16_t k = s.kind.unicode();
        // Once an argument ran into the end of input, nothing more is read. Later mandatory ones
        // become empty and missing, the others count as absent, and the number of values stays
        // right.
        if (missing) {
            if (k == u'm') values.emplace_back(MacroArgument{{}, end, true});
            else values.emplace_back(std::monostate());
            continue;
        }
        switch (k) {
        case u's': {
            x.skipRawSpaces();
            const bool got = x.peekRaw().isChar(u'*');
            if (got) x.popRaw();
            values.emplace_back(got);
            break;
        }
        case u't': {
            x.skipRawSpaces();
            const Token t = x.peekRaw();
            const bool got = t.isControl() && t.text == s.word;
            if (got) {
                x.popRaw();
                end = t.span.end;
            }
            values.emplace_back(got);
            break;
        }
        case u'm': {
            MacroArgument a = x.readArgument();
            took(a);
            values.emplace_back(std::move(a));
            break;
        }
        case u'g': {
            x.skipRawSpaces();
            // The brace is only looked at: readArgument must meet it itself to take the whole
            // group.
            if (isOpenBrace(x.peekRaw())) {
                MacroArgument a = x.readArgument();
                took(a);
                values.emplace_back(std::move(a));
            } else {
                values.emplace_back(std::monostate());
            }
            break;
        }
        case u'o':
        case u'O': {
            std::optional<MacroArgument> a = x.readOptionalArgument();
            if (a) {
                took(*a);
                values.emplace_back(std::move(*a));
            } else if (k == u'O') {
                // The default takes the command's span: it stands for nothing the user wrote.
                TokenList d;
                d.reserve(s.defaults.size());
                for (const Token &t : s.defaults) d.push_back(t.withSpan(useSpan(command, end)));
                values.emplace_back(MacroArgument{std::move(d), end, false});
            } else {
                values.emplace_back(std::monostate());
            }
            break;
        }
        case u'd': {
            x.skipRawSpaces();
            if (isDelimiter(x.peekRaw(), s.open)) {
                // The opening delimiter is taken here because until starts behind it.
                x.popRaw();
                MacroArgument a = until(x, s.open, s.close);
                took(a);
                values.emplace_back(std::move(a));
            } else {
                values.emplace_back(std::monostate());
            }
            break;
        }
        default: values.emplace_back(std::monostate()); break;
        }
    }
    return {Args(std::move(values)), end};
}

MacroCallback xparseCallback(const QString &sig, Handler handler)
{
    // The parsed specs are shared, so copies of the callback neither parse the signature again nor
    // copy the list.
    auto specs = std::make_shared<const std::vector<Spec>>(parseSignature(sig));
    return [specs, handler = std::move(handler)](MacroExpander &x, const Token &t) {
        const ReadArgs r = readSignature(x, t, *specs);
        return out(t, r.end, handler(r.args));
    };
}

MacroPtr xparse(const QString &sig, Handler handler)
{
    return std::make_shared<FunctionMacro>(xparseCallback(sig, std::move(handler)));
}

// Like xparse, but the handler also gets the expander and the command token. The end offset is
// fixed before it runs, so whatever it reads itself doesn't widen the span of the output.
MacroPtr xparseFull(const QString &sig, FullHandler handler)
{
    auto specs = std::make_shared<const std::vector<Spec>>(parseSignature(sig));
    return std::make_shared<FunctionMacro>([specs, handler = std::move(handler)](MacroExpander &x, const Token &t) {
        const ReadArgs r = readSignature(x, t, *specs);
        return out(t, r.end, handler(x, t, r.args));
    });
}

// Lets a handler stop before it builds a huge list. Tokens are charged only when they would pass
// the limit, which makes chargeTokens throw: with 400000 produced and a limit of 500000, asking
// for 200000 throws, while asking for 50000 leaves the count untouched.
void ensureTokenBudget(MacroExpander &x, qint64 tokens, const Token &command)
{
    if (tokens > 0 && x.producedCount() + tokens > x.limits().maxTokens) x.chargeTokens(tokens, command);
}

// Joins the parts into the replacement. Tokens lexed from text take the span of the whole use,
// while argument tokens keep their own and so still point at what the user wrote. Each text piece
// is lexed by itself, so a control word ending one piece can't merge with letters starting the
// next.
TokenList out(const Token &command, int end, const Parts &parts)
{
    const SourceSpan span = useSpan(command, end);
    TokenList result;
    for (const Parts::Piece &p : parts.pieces()) {
        if (const auto *s = std::get_if<QString>(&p)) {
            const std::shared_ptr<const TokenList> toks = lexed(*s);
            result.reserve(result.size() + toks->size());
            for (const Token &t : *toks) result.push_back(t.withSpan(span));
        } else if (const auto *a = std::get_if<MacroArgument>(&p)) {
            result.insert(result.end(), a->tokens.begin(), a->tokens.end());
            // The parts behind an incomplete argument, such as a closing delimiter, are left out.
            if (a->missing) break;
        } else {
            const auto &list = std::get<TokenList>(p);
            result.insert(result.end(), list.begin(), list.end());
        }
    }
    return result;
}

namespace {

struct LexCache {
    QHash<QString, std::shared_ptr<const TokenList>> map;
};

LexCache &lexCache()
{
    // One cache per thread, so no lock is needed.
    thread_local LexCache cache;
    return cache;
}

} // namespace

// Answers the tokens of a text, from the cache where possible. Texts over the length limit are
// lexed anew each time and not kept.
std::shared_ptr<const TokenList> lexed(const QString &text)
{
    if (text.size() > kLexCacheLongestText) return std::make_shared<const TokenList>(tokenize(text));
    LexCache &c = lexCache();
    if (auto it = c.map.constFind(text); it != c.map.cend()) return *it;
    // A full cache is emptied as a whole. Lists still in use live on through their shared
    // pointers.
    if (c.map.size() >= kLexCacheLimit) c.map.clear();
    auto toks = std::make_shared<const TokenList>(tokenize(text));
    c.map.insert(text, toks);
    return toks;
}

int lexCacheSize() { return int(lexCache().map.size()); }

QString text(const TokenList &tokens)
{
    // Written straight into a buffer of the largest length it can take (every text and
    // a blank behind each), then cut to what was written: appending a character at a
    // time costs a growth check each.
    qsizetype n = 0;
    for (const Token &t : tokens) n += t.text.size() + 1;
    if (n == 0) {
        QString none;
        none.reserve(0); // empty, not null, as callers have always had it
        return none;
    }
    QString s(n, Qt::Uninitialized);
    QChar *const begin = s.data();
    QChar *out = begin;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const Token &t = tokens[i];
        const qsizetype len = t.text.size();
        if (len == 1) *out++ = t.text.front(); // most tokens are one character
        else if (len > 0) out = std::copy_n(t.text.constData(), len, out);
        // Without the blank, \alpha followed by the character x would read back as the single
        // control word \alphax.
        if (t.kind == TokenKind::controlWord && i + 1 < tokens.size()) {
            const Token &n = tokens[i + 1];
            // "@" belongs to control words as well, so it needs the blank as much as a letter.
            if (n.kind == TokenKind::character && !n.text.isEmpty() &&
                (isAsciiLetter(n.text[0]) || n.text[0] == QLatin1Char('@')))
                *out++ = QLatin1Char(' ');
        }
    }
    // The buffer starts uninitialized, so the unwritten tail must be cut off before anyone sees
    // it.
    s.truncate(out - begin);
    return s;
}

QString trimmedText(const MacroArgument &a) { return text(a.tokens).trimmed(); }

// Reads raw tokens up to the matching close delimiter, which is consumed but not returned; the
// opening one must already be taken. Delimiters inside braces don't count, and inner pairs nest:
// with "(" and ")", the input a(b)c) gives a(b)c. If the input ends first, what was read comes
// back marked missing.
MacroArgument until(MacroExpander &x, const QString &open, const QString &close)
{
    TokenList got;
    int depth = 0, nest = 0;
    // With equal delimiters nothing can nest, so the next one outside braces ends the argument.
    const bool differ = open != close;
    for (;;) {
        const Token t = x.popRaw();
        if (t.isEof()) return {std::move(got), t.span.end, true};
        if (t.kind == TokenKind::character) {
            if (isOpenBrace(t)) ++depth;
            else if (isCloseBrace(t)) --depth;
            if (depth == 0) {
                if (t.text == close && nest == 0) return {std::move(got), t.span.end, false};
                if (differ) {
                    if (t.text == open) ++nest;
                    else if (t.text == close) --nest;
                }
            }
        }
        got.push_back(t);
    }
}

// Splits at commas outside braces and trims the pieces: "a,{b,c}, d" gives "a", "{b,c}" and "d".
// Empty pieces are kept, so an empty text gives one empty entry and a trailing comma adds one.
QStringList splitCommas(const QString &text)
{
    QStringList out;
    int depth = 0, from = 0;
    const int n = int(text.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('{')) ++depth;
        else if (c == QLatin1Char('}')) --depth;
        else if (c == QLatin1Char(',') && depth == 0) {
            out << text.mid(from, i - from).trimmed();
            from = i + 1;
        }
    }
    out << text.mid(from).trimmed();
    return out;
}

// Calls cell row by row with indices from 1 and puts separators only between entries: a 2 by 2
// grid reads a&b\\c&d. Without rows the result is empty.
QString grid(int rows, int columns, const std::function<QString(int, int)> &cell)
{
    QString s;
    for (int r = 1; r <= rows; ++r) {
        if (r > 1) s += QStringLiteral("\\\\");
        for (int c = 1; c <= columns; ++c) {
            if (c > 1) s += QLatin1Char('&');
            s += cell(r, c);
        }
    }
    return s;
}

// For a null argument the delimiters vanish along with it.
Parts grp(const MacroArgument *a, const QString &open, const QString &close)
{
    Parts p;
    if (a) p << open << *a << close;
    return p;
}

// Takes a star only if it is the very next token; unlike the "s" spec, it skips no spaces first.
bool star(MacroExpander &x)
{
    if (!x.peekRaw().isChar(u'*')) return false;
    x.popRaw();
    return true;
}

// Skips spaces for good, but leaves the character itself to be read.
bool nextIs(MacroExpander &x, const QString &character)
{
    x.skipRawSpaces();
    const Token t = x.peekRaw();
    return t.kind == TokenKind::character && t.text == character;
}

// Reads a decimal or 0x number with an optional sign: "0x1F" gives 1 * 16 + 15 = 31, "-12" gives
// -12. Empty text, a lone sign or prefix, or any character that is no digit of the base gives 1.
qint64 count(const MacroArgument &a)
{
    const QString s = trimmedText(a);
    int i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) negative = s[i++] == QLatin1Char('-');
    int base = 10;
    if (i + 1 < s.size() && s[i] == QLatin1Char('0') &&
        (s[i + 1] == QLatin1Char('x') || s[i + 1] == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    if (i >= s.size()) return 1;
    // Up to this bound, v * 16 + 15 still fits into qint64, so the step below can't overflow in
    // either base.
    constexpr qint64 top = std::numeric_limits<qint64>::max() / 16;
    qint64 v = 0;
    for (; i < s.size(); ++i) {
        const int d = s[i].isDigit() && s[i].unicode() < 128 ? s[i].unicode() - '0'
                      : base == 16 && s[i].toLower() >= QLatin1Char('a') && s[i].toLower() <= QLatin1Char('f')
                          ? s[i].toLower().unicode() - 'a' + 10
                          : -1;
        if (d < 0) return 1;
        // Saturated: a count too large for the machine is still a large count.
        v = v > top ? top : v * base + d;
    }
    return negative ? -v : v;
}

// Keeps a matrix size usable: "0" and "-3" become 1, "1000" becomes 256, and unreadable text is 1
// already through count.
int dim(const MacroArgument &a) { return int(std::clamp<qint64>(count(a), 1, 256)); }

} // namespace tesk::latex::pkg
