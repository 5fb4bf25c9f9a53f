#include "vellum/plusparse/chars.h"

#include <QChar>

namespace vellum {

bool isUnicodeWhitespace(int c)
{
    switch (c) {
    case 0x09: case 0x0A: case 0x0C: case 0x0D: case 0x20: case 0xA0: case 0x1680:
    case 0x202F: case 0x205F: case 0x3000:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

bool isAsciiPunctuation(int c)
{
    return (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 126);
}

bool isUnicodePunctuation(int c)
{
    if (c < 0)
        return false;
    if (c < 128)
        return isAsciiPunctuation(c);
    switch (QChar::category(char32_t(c))) {
    case QChar::Punctuation_Connector: case QChar::Punctuation_Dash: case QChar::Punctuation_Open:
    case QChar::Punctuation_Close: case QChar::Punctuation_InitialQuote: case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other: case QChar::Symbol_Math: case QChar::Symbol_Currency:
    case QChar::Symbol_Modifier: case QChar::Symbol_Other:
        return true;
    default:
        return false;
    }
}

int codePointAt(QStringView t, qsizetype i)
{
    if (i < 0 || i >= t.size())
        return -1;
    const char16_t u = t[i].unicode();
    if (QChar::isHighSurrogate(u) && i + 1 < t.size() && QChar::isLowSurrogate(t[i + 1].unicode()))
        return int(QChar::surrogateToUcs4(u, t[i + 1].unicode()));
    return u;
}

int codePointBefore(QStringView t, qsizetype i)
{
    if (i < 1 || i > t.size())
        return -1;
    const char16_t u = t[i - 1].unicode();
    if (QChar::isLowSurrogate(u) && i >= 2 && QChar::isHighSurrogate(t[i - 2].unicode()))
        return int(QChar::surrogateToUcs4(t[i - 2].unicode(), u));
    return u;
}

bool isTrimChar(QChar ch)
{
    const char16_t c = ch.unicode();
    switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0x85: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000: case 0xFEFF:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

QString mdTrim(QStringView s)
{
    qsizetype a = 0, b = s.size();
    while (a < b && isTrimChar(s[a])) ++a;
    while (b > a && isTrimChar(s[b - 1])) --b;
    return s.mid(a, b - a).toString();
}

QString mdTrimLeft(QStringView s)
{
    qsizetype a = 0;
    while (a < s.size() && isTrimChar(s[a])) ++a;
    return s.mid(a).toString();
}

QString mdTrimRight(QStringView s)
{
    qsizetype b = s.size();
    while (b > 0 && isTrimChar(s[b - 1])) --b;
    return s.left(b).toString();
}

bool isBlank(QStringView s)
{
    for (QChar c : s)
        if (!isTrimChar(c))
            return false;
    return true;
}

int indentation(QStringView s)
{
    int cols = 0;
    for (QChar c : s) {
        if (c == u' ') cols += 1;
        else if (c == u'\t') cols += 4;
        else break;
    }
    return cols;
}

qsizetype firstNonSpaceTab(QStringView s)
{
    qsizetype i = 0;
    while (i < s.size() && (s[i] == u' ' || s[i] == u'\t')) ++i;
    return i;
}

} // namespace vellum
