/*
 * Computes how long a prefix of a growing text can be shown while its tail may still be unfinished
 * markup. inlineSafeLength blanks code spans and line markers, then gathers candidate cut
 * positions from the helpers, which return an index or -1. The smallest candidate close enough to
 * the end wins. Blanking keeps every index unchanged, so a position found in the masked copy is
 * also one in the text. No state is kept between calls beyond the compiled patterns; each call
 * reads the whole text again.
 */
#include "vellum/streaming/inline_hold.h"

#include "vellum/plusparse/chars.h"
#include "vellum/plusparse/html_tags.h"
#include "vellum/plusparse/scanner.h"

#include <QHash>
#include <cstring>
#include <QRegularExpression>
#include <vector>

namespace vellum {

namespace {

// How far from the end, in UTF-16 units, an opener may lie and still hold text back. An opener
// that stays unclosed for longer is given up and the text is released.
constexpr qsizetype kShort = 48;
constexpr qsizetype kLong = 160;

const QRegularExpression &re(int which)
{
    // Built on the first call and reused. The enum below indexes this array, so both must keep the
    // same order.
    static const QRegularExpression patterns[] = {
        QRegularExpression(
            QStringLiteral("^\\s*(?:\\d{1,9}[.)]|[-*+])(?:\\s+\\[[ xX]?\\]?)?\\s*$")), // bare list marker
        QRegularExpression(QStringLiteral("(\\\\|</?|<!-?)$")),                        // partial trailing opener
        QRegularExpression(QStringLiteral("^\\s*(?:\\d{1,9}[.)]?|[*+])$")),            // partial list marker
        QRegularExpression(QStringLiteral("^ {0,3}\\[[^\\]]+\\]:\\s*$")),              // bare definition label
        QRegularExpression(QStringLiteral("^ {0,3}\\[[^\\]]+\\](?::|$)")),             // definition start
        QRegularExpression(QStringLiteral("^\\|[\\s|:\\-]*$")),                        // partial table separator
    };
    return patterns[which];
}
enum {
    BareListMarker,
    PartialTrailingOpener,
    PartialListMarker,
    BareDefinitionLabel,
    DefinitionStart,
    PartialTableSeparator
};

// Relies on the ^ and $ in the pattern itself; an unanchored pattern would match anywhere.
bool whole(int which, const QString &s) { return re(which).match(s).hasMatch(); }

// A negative code point stands for the edge of the text and counts as a boundary.
bool boundary(int cp) { return cp < 0 || isUnicodeWhitespace(cp) || isUnicodePunctuation(cp); }

// Tags of these kinds are tracked by lastUnclosedHtmlTag; the others hold nothing back there.
bool heldUntilClosed(HtmlTagKind k)
{
    using K = HtmlTagKind;
    switch (k) {
    case K::bold:
    case K::italic:
    case K::strike:
    case K::underline:
    case K::code:
    case K::superscript:
    case K::subscript:
    case K::highlight:
    case K::link:
    case K::hidden:
    case K::inlineContent:
    case K::svg:
    case K::inlineElement: return true;
    default: return false;
    }
}

} // namespace

// Blanks stars that begin a line as list bullets or rules, so they aren't counted as emphasis.
// Each is replaced by a space, which keeps the length.
QString maskLineMarkers(const QString &text)
{
    if (!text.contains(QLatin1Char('*'))) return text;
    QString out = text;
    qsizetype ls = 0;
    while (ls <= out.size()) {
        qsizetype le = out.indexOf(QLatin1Char('\n'), ls);
        if (le < 0) le = out.size();
        qsizetype f = ls;
        while (f < le && (out[f] == u' ' || out[f] == u'\t')) ++f;
        if (f < le && out[f] == u'*') {
            if (f + 1 < le && (out[f + 1] == u' ' || out[f + 1] == u'\t')) {
                out[f] = u' ';
            } else {
                // A line of at least three marks and blanks is wiped: "***" becomes three spaces,
                // while "**bold" fails at the b and is kept.
                bool only = true;
                int marks = 0;
                for (qsizetype k = f; k < le; ++k) {
                    const QChar c = out[k];
                    if (c == u'*' || c == u'-' || c == u'_') ++marks;
                    else if (c != u' ' && c != u'\t') {
                        only = false;
                        break;
                    }
                }
                if (only && marks > 2)
                    for (qsizetype k = f; k < le; ++k) out[k] = u' ';
            }
        }
        if (le >= out.size()) break;
        ls = le + 1;
    }
    return out;
}

// Skips "**" as a unit and counts the stars left over. In "**a *b" one remains, at 5, and 5 is
// returned; an even count gives -1.
qsizetype lastUnpairedStar(QStringView t)
{
    int count = 0;
    qsizetype last = -1;
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t[i] != u'*') continue;
        if (i + 1 < t.size() && t[i + 1] == u'*') {
            ++i;
            continue;
        }
        ++count;
        last = i;
    }
    return count % 2 ? last : -1;
}

qsizetype lastOpenUnderscore(QStringView t)
{
    if (!t.contains(u'_')) return -1;
    qsizetype open = -1;
    qsizetype i = 0;
    while (i < t.size()) {
        if (t[i] != u'_' || (i > 0 && t[i - 1] == u'\\')) {
            ++i;
            continue;
        }
        qsizetype e = i;
        while (e < t.size() && t[e] == u'_') ++e;
        // The whole run is judged by its neighbours: it opens after a boundary and before a
        // non-space, and closes the other way round. The underscore in snake_case therefore does
        // neither. While a run is open, later openers are ignored, so the result is the first
        // unclosed one.
        const int before = codePointBefore(t, i), after = codePointAt(t, e);
        if (open < 0) {
            if (after >= 0 && !isUnicodeWhitespace(after) && boundary(before)) open = i;
        } else if (before >= 0 && !isUnicodeWhitespace(before) && boundary(after)) {
            open = -1;
        }
        i = e;
    }
    return open;
}

qsizetype lastUnpairedDollar(QStringView t)
{
    DollarMathCloser closer(t);
    qsizetype i = 0;
    while ((i = t.indexOf(u'$', i)) >= 0) {
        if (i > 0 && t[i - 1] == u'\\') {
            ++i;
            continue;
        }
        if (i + 1 < t.size() && t[i + 1] == u'$') {
            i += 2;
            continue;
        }
        const qsizetype c = closer.find(i);
        if (c >= 0) {
            i = c + 1;
            continue;
        }
        // An unclosed dollar counts only if no other dollar and no line feed follows it and it
        // isn't part of a price.
        if (t.indexOf(u'$', i + 1) < 0 && t.indexOf(u'\n', i) < 0 && !leadsPrice(t, i) && !followsPrice(t, i)) return i;
        ++i;
    }
    return -1;
}

qsizetype lastUnclosedHtmlTag(QStringView t, const MarkdownHtml &html)
{
    if (!t.contains(u'<')) return -1;
    // One stack of open positions per tag name, so a closing tag removes the latest opener of its
    // own name, and a stray one is ignored.
    QHash<QString, std::vector<qsizetype>> stacks;
    qsizetype i = 0;
    while ((i = t.indexOf(u'<', i)) >= 0) {
        auto tag = htmlTagAt(t, i);
        const HtmlTagSyntax *s = tag ? html.lookup(tag->name) : nullptr;
        if (!tag || !s) {
            ++i;
            continue;
        }
        const bool held = heldUntilClosed(s->kind);
        // Raw content may contain text that looks like tags, so the scan jumps past the matching
        // close. Without one, the rest is content and the scan ends.
        if (!tag->closing && !tag->selfClosing && !isVoidElementName(tag->name) && held && htmlContentIsRaw(*s)) {
            auto close = matchingCloseTag(t, tag->name, tag->end, false);
            if (!close) {
                stacks[tag->name].push_back(i);
                break;
            }
            i = close->second;
            continue;
        }
        if (!tag->selfClosing && !isVoidElementName(tag->name) && held) {
            auto &st = stacks[tag->name];
            if (tag->closing) {
                if (!st.empty()) st.pop_back();
            } else st.push_back(i);
        }
        ++i;
    }
    // Takes the last open tag of each name and returns the earliest of these.
    qsizetype best = -1;
    for (auto it = stacks.cbegin(); it != stacks.cend(); ++it)
        if (!it.value().empty() && (best < 0 || it.value().back() < best)) best = it.value().back();
    return best;
}

qsizetype partialTag(QStringView t, const MarkdownHtml &html)
{
    // A tag can be partial only if nothing after the last "<" closes it or ends the line.
    const qsizetype at = t.lastIndexOf(u'<');
    if (at < 0 || t.indexOf(u'>', at) >= 0 || t.indexOf(u'\n', at) >= 0) return -1;
    qsizetype i = at + 1;
    if (i < t.size() && t[i] == u'/') ++i;
    const qsizetype ns = i;
    while (i < t.size() && (isAsciiAlnum(t[i].unicode()) || t[i] == u'+' || t[i] == u'-' || t[i] == u'.')) ++i;
    if (i == ns) return -1;
    const QString name = t.mid(ns, i - ns).toString().toLower();
    // The name still touches the end and may grow, so a prefix of a known name is enough; once a
    // delimiter follows, the full name must be known.
    if (i >= t.size()) {
        for (const QString &n : html.names())
            if (n.startsWith(name)) return at;
        return -1;
    }
    const QChar c = t[i];
    if (c == u' ' || c == u'\t' || c == u'/') return html.lookup(name) ? at : -1;
    // An autolink such as "<https:" is held until a space rules it out.
    if (c == u':' || c == u'@') return t.indexOf(u' ', i) < 0 ? at : -1;
    return -1;
}

qsizetype inlineSafeLength(const QString &text, bool dollarMath, const MarkdownHtml &html)
{
    const qsizetype L = text.size();
    // 1. Mask code spans; stop at an unclosed backtick run.
    QString masked;
    masked.reserve(L);
    CodeSpanFinder spans(text);
    qsizetype u = 0;
    while (u < L) {
        if (text[u] == u'`') {
            auto s = spans.at(u);
            // Masking stops here, so the tests on the masked copy don't see what follows the
            // unclosed run.
            if (!s) break;
            const qsizetype end = s->closeAt + s->length;
            // As many spaces as the span has units, so later indexes still fit the text.
            masked += QString(end - u, QLatin1Char(' '));
            u = end;
            continue;
        }
        masked += text[u];
        ++u;
    }
    qsizetype b = (u < L && L - u <= kShort) ? u : L;
    const QString M = maskLineMarkers(masked);
    // Only ever lowers b, so the order of the tests doesn't matter. With a length of 100, a
    // candidate at 60 passes the short window (40 units), one at 40 only the long one.
    auto offer = [&](qsizetype c, qsizetype window) {
        if (c >= 0 && c < b && L - c <= window) b = c;
    };
    // 3.1 Odd counts of paired markers.
    for (const char *pair : {"**", "~~", "$$"}) {
        const QLatin1String p(pair);
        int count = 0;
        qsizetype last = -1, k = 0;
        while ((k = M.indexOf(p, k)) >= 0) {
            ++count;
            last = k;
            k += 2;
        }
        // In "a **b** **c" the third pair, at 8, is the odd one, so the cut falls at 8.
        if (count % 2) offer(last, kShort);
    }
    offer(lastUnpairedStar(M), kShort);
    offer(lastOpenUnderscore(M), kShort);
    for (auto [o, c] : {std::pair{"\\(", "\\)"}, std::pair{"\\[", "\\]"}, std::pair{"<!--", "-->"}}) {
        const qsizetype at = M.lastIndexOf(QLatin1String(o));
        // The search starts past the opener, so the dashes of "<!--" can't serve as part of its
        // own closer.
        if (at >= 0 && M.indexOf(QLatin1String(c), at + qsizetype(strlen(o))) < 0) offer(at, kLong);
    }
    if (!html.isEmpty()) offer(lastUnclosedHtmlTag(M, html), kLong);
    {
        const qsizetype lb = M.lastIndexOf(QLatin1Char('['));
        if (lb >= 0) {
            const qsizetype rb = M.indexOf(QLatin1Char(']'), lb);
            // A link is held from its bracket until the label closes and, if "(" follows directly,
            // until ")" arrives.
            if (rb < 0) offer(lb, kLong);
            else if (rb + 1 < M.size() && M[rb + 1] == u'(' && M.indexOf(QLatin1Char(')'), rb) < 0) offer(lb, kLong);
        }
    }
    const qsizetype lastLf = text.lastIndexOf(QLatin1Char('\n'));
    const qsizetype lineStart = lastLf + 1;
    const QString lastLine = text.mid(lineStart);
    const QString lastTrimmedLeft = mdTrimLeft(lastLine);
    QString prevLine;
    qsizetype prevStart = -1;
    // With a line feed at 0, lastLf - 1 would be -1, which lastIndexOf takes as a start from the
    // end.
    if (lastLf > 0) {
        prevStart = text.lastIndexOf(QLatin1Char('\n'), lastLf - 1) + 1;
        prevLine = text.mid(prevStart, lastLf - prevStart);
    }
    if (lastTrimmedLeft.startsWith(QLatin1Char('|'))) {
        qsizetype cand = lineStart;
        // A row of only separator characters may turn the line above into a table header, so that
        // line is held too: "| a |\n|--" is cut at 0.
        if (lastLf > 0 && whole(PartialTableSeparator, mdTrim(lastLine))) {
            const QString prevTrim = mdTrim(prevLine);
            if (mdTrimLeft(prevLine).startsWith(QLatin1Char('|')) &&
                (!prevLine.contains(QLatin1Char('-')) || !whole(PartialTableSeparator, prevTrim)))
                cand = prevStart;
        }
        offer(cand, kLong);
    }
    // A finished first pipe row may be a header or plain text; the next line decides, so it is
    // held until then.
    if (L > 1 && text.endsWith(QLatin1Char('\n'))) {
        const qsizetype rowEnd = L - 1;
        const qsizetype rowStart = rowEnd > 0 ? text.lastIndexOf(QLatin1Char('\n'), rowEnd - 1) + 1 : 0;
        const QString row = text.mid(rowStart, rowEnd - rowStart);
        QString before;
        if (rowStart > 0) {
            const qsizetype ps = rowStart >= 2 ? text.lastIndexOf(QLatin1Char('\n'), rowStart - 2) + 1 : 0;
            before = text.mid(ps, rowStart - 1 - ps);
        }
        if (mdTrimLeft(row).startsWith(QLatin1Char('|')) && !mdTrimLeft(before).startsWith(QLatin1Char('|')))
            offer(rowStart, kLong);
    }
    if (dollarMath) offer(lastUnpairedDollar(M), kLong);
    // Dashes or equals signs under a line may become a heading underline or something else as more
    // arrives.
    if (lastLf >= 0 && setextUnderlineLevel(lastLine)) offer(lineStart, kShort);
    if (re(DefinitionStart).match(lastLine).hasMatch()) offer(lineStart, kLong);
    // The destination may still come on the line after the label, so the cut goes back to the
    // label.
    if (lastLf > 0 && whole(BareDefinitionLabel, prevLine)) offer(prevStart, kLong);
    if (whole(PartialListMarker, lastLine)) offer(lineStart, kShort);
    {
        auto m = re(PartialTrailingOpener).match(text);
        if (m.hasMatch()) offer(m.capturedStart(), kShort);
    }
    offer(partialTag(text, html), kLong);
    if (b <= 0 || b >= L) return b;
    // The line that holds index b - 1 (a line feed there ends that line).
    const qsizetype ls = b >= 2 ? text.lastIndexOf(QLatin1Char('\n'), b - 2) + 1 : 0;
    // A cut must not leave a lone list marker: in "- **bo" the cut at 2 would show "- ", so 0 is
    // returned.
    if (whole(BareListMarker, text.mid(ls, b - ls))) return ls;
    return b;
}

} // namespace vellum
