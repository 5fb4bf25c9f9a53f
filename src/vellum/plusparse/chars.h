#pragma once
// Character classes and small text helpers shared by the Markdown parsers.
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include "vellum/plusparse/utf8_view.h"

namespace vellum {

// Whether the widest scans (32 bytes a step, AVX2) are used: set from what the processor has
// (a static initialiser that reads it before then finds no, and the narrower scans answer the
// same); a test turns it off to compare the two.
extern bool g_wideScans;

bool isUnicodeWhitespaceSlow(int cp);
inline bool isUnicodeWhitespace(int cp)
{
    // The spaces are ASCII, U+00A0, U+1680, U+2000 to U+205F and U+3000: the scripts between
    // (Cyrillic, Arabic, Hebrew, Indic) and after (CJK) answer at once.
    if (cp > 0x20 && cp < 0xA0) return false;
    if (cp > 0xA0 && (cp < 0x1680 || cp > 0x3000)) return false;
    return isUnicodeWhitespaceSlow(cp);
}
bool isAsciiPunctuation(int cp);
bool isUnicodePunctuation(int cp);
inline bool isAsciiAlnum(int c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool isAsciiLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool isAsciiDigit(int c) { return c >= '0' && c <= '9'; }

// Code point starting at index (surrogate pairs combined), -1 at or past the end.
int codePointAt(QStringView text, qsizetype index);
// Code point ending just before index, -1 when index < 1.
int codePointBefore(QStringView text, qsizetype index);
// The same in UTF-8 (an ill-formed sequence reads as U+FFFD), and the index after the code
// point at index.
int codePointAt(Utf8View text, qsizetype index);
int codePointBefore(Utf8View text, qsizetype index);
qsizetype nextCodePoint(Utf8View text, qsizetype index);

// The block parser's trim set (ASCII controls, spaces, NEL, NBSP, the Unicode spaces, BOM).
bool isTrimCharSlow(char16_t c);
inline bool isTrimChar(QChar ch)
{
    const char16_t c = ch.unicode();
    if (c > 0x20 && c < 0x85) return false;
    return isTrimCharSlow(c);
}
// The length of the trim character at index i (or ending just before i), 0 when there is
// none: one unit in UTF-16, up to three bytes in UTF-8.
inline int trimCharAt(QStringView s, qsizetype i) { return isTrimChar(s[i]) ? 1 : 0; }
inline int trimCharBefore(QStringView s, qsizetype i) { return isTrimChar(s[i - 1]) ? 1 : 0; }
int trimCharAtSlow(Utf8View s, qsizetype i);
int trimCharBeforeSlow(Utf8View s, qsizetype i);
// The ASCII trim characters: tab, line feed, vertical tab, form feed, carriage return, space.
inline bool isAsciiTrim(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }
inline int trimCharAt(Utf8View s, qsizetype i)
{
    const unsigned char c = s.bytes()[i];
    if (c > 0x20 && c < 0x80) return 0;
    if (c < 0x80) return isAsciiTrim(c) ? 1 : 0;
    return trimCharAtSlow(s, i);
}
inline int trimCharBefore(Utf8View s, qsizetype i)
{
    const unsigned char c = s.bytes()[i - 1];
    if (c > 0x20 && c < 0x80) return 0;
    if (c < 0x80) return isAsciiTrim(c) ? 1 : 0;
    return trimCharBeforeSlow(s, i);
}
// Where the run of trim characters from a on ends, and where the one that ends at b starts
// (not before a).
template <class V> qsizetype trimStart(V s, qsizetype a = 0)
{
    while (a < s.size()) {
        const int k = trimCharAt(s, a);
        if (!k) break;
        a += k;
    }
    return a;
}
template <class V> qsizetype trimEnd(V s, qsizetype b = -1, qsizetype a = 0)
{
    if (b < 0) b = s.size();
    while (b > a) {
        const int k = trimCharBefore(s, b);
        if (!k || b - k < a) break;
        b -= k;
    }
    return b;
}
QString mdTrim(QStringView s);
QString mdTrimLeft(QStringView s);
QString mdTrimRight(QStringView s);
QString mdTrim(Utf8View s);
QString mdTrimLeft(Utf8View s);
QString mdTrimRight(Utf8View s);
bool isBlankSlow(QStringView s);
int indentationSlow(QStringView s);
qsizetype firstNonSpaceTabSlow(QStringView s);
bool isBlankSlow(Utf8View s);
int indentationSlow(Utf8View s);
qsizetype firstNonSpaceTabSlow(Utf8View s);
// Most lines start with a character that settles these at once.
inline bool isBlank(QStringView s)
{
    if (s.isEmpty()) return true;
    const char16_t c = s[0].unicode();
    if (c > 0x20 && c < 0x85) return false;
    return isBlankSlow(s);
}
// The spaces that start s, when no more than eight of them stand before a character other
// than a space or a tab (as most indented lines start); else -1.
inline qsizetype shortSpaceRun(Utf8View s)
{
    const unsigned char *b = s.bytes();
    const qsizetype n = s.size() < 9 ? s.size() : 9;
    qsizetype k = 0;
    while (k < n && b[k] == ' ') ++k;
    return k < n && b[k] != ' ' && b[k] != '\t' ? k : -1;
}
[[gnu::always_inline]] inline bool isBlank(Utf8View s)
{
    if (s.isEmpty()) return true;
    const unsigned char c = s.bytes()[0];
    if (c > 0x20 && c < 0x80) return false;
    if (c == ' ') {
        const qsizetype k = shortSpaceRun(s);
        if (k > 0 && s.bytes()[k] > 0x20 && s.bytes()[k] < 0x80) return false;
    } else if (c == '\t' && s.size() > 1 && s.bytes()[1] > 0x20 && s.bytes()[1] < 0x80) {
        return false; // one tab before a character, as a tab-indented text's lines start
    }
    return isBlankSlow(s);
}
inline bool isBlank(const QString &s) { return isBlank(QStringView(s)); }
// Columns before the first character that is neither space nor tab (tab = 4).
inline int indentation(QStringView s)
{
    if (s.isEmpty() || (s[0] != u' ' && s[0] != u'\t')) return 0;
    return indentationSlow(s);
}
[[gnu::always_inline]] inline int indentation(Utf8View s)
{
    if (s.isEmpty() || (s[0] != u' ' && s[0] != u'\t')) return 0;
    if (const qsizetype k = s[0] == u' ' ? shortSpaceRun(s) : -1; k > 0) return int(k);
    if (s[0] == u'\t' && s.size() > 1 && s[1] != u' ' && s[1] != u'\t') return 4;
    return indentationSlow(s);
}
inline int indentation(const QString &s) { return indentation(QStringView(s)); }
// Index of the first character that is neither space nor tab (length when none).
inline qsizetype firstNonSpaceTab(QStringView s)
{
    if (s.isEmpty() || (s[0] != u' ' && s[0] != u'\t')) return 0;
    return firstNonSpaceTabSlow(s);
}
[[gnu::always_inline]] inline qsizetype firstNonSpaceTab(Utf8View s)
{
    if (s.isEmpty() || (s[0] != u' ' && s[0] != u'\t')) return 0;
    if (const qsizetype k = s[0] == u' ' ? shortSpaceRun(s) : -1; k > 0) return k;
    if (s[0] == u'\t' && s.size() > 1 && s[1] != u' ' && s[1] != u'\t') return 1;
    return firstNonSpaceTabSlow(s);
}
inline qsizetype firstNonSpaceTab(const QString &s) { return firstNonSpaceTab(QStringView(s)); }
// What QString::fromUtf8 gives, in a string no larger than the text: valid UTF-8 is decoded
// here (mostly ASCII, sixteen bytes a step), anything else by Qt.
QString textFromUtf8(QByteArrayView utf8);

// Whether a is followed by b somewhere in s: a search for a, the rarer of the two in text,
// which costs far less than a search for the pair.
bool containsPair(QStringView s, char16_t a, char16_t b);
bool containsPair(Utf8View s, char a, char b);
// Where a first stands with b right after it, at or after `from`; -1 when nowhere.
qsizetype indexOfPair(QStringView s, char16_t a, char16_t b, qsizetype from = 0);
qsizetype indexOfPair(Utf8View s, char a, char b, qsizetype from = 0);
inline bool containsPair(const QString &s, char16_t a, char16_t b) { return containsPair(QStringView(s), a, b); }

// Length of the leading run of spaces, tabs and ">", and the count of ">" in it.
qsizetype quoteRun(QStringView s, int *markers);
qsizetype quoteRun(Utf8View s, int *markers);

// Whether s holds a "|"; for a line whose leading run is remembered (below), answered from
// what was learnt about the same line when the line was asked about before.
bool containsBar(QStringView s);
bool containsBar(Utf8View s);

// While one lives, the leading runs of the lines of `text` that are long are remembered by
// the line's end, so a line that nested blocks strip a few characters at a time is scanned
// once, not again at every level. Only views into `text` are remembered (its characters
// must not change meanwhile); scopes nest, the innermost one counts.
class LeadingRunScope {
public:
    explicit LeadingRunScope(QStringView text);
    explicit LeadingRunScope(Utf8View text);
    ~LeadingRunScope();
    LeadingRunScope(const LeadingRunScope &) = delete;
    LeadingRunScope &operator=(const LeadingRunScope &) = delete;

private:
    void *m_cache;
    void *m_outer;
    bool m_utf8;
};

} // namespace vellum
