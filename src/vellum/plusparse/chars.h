#pragma once
// Character classes and small text helpers shared by the Markdown parsers.
#include <QString>
#include <QStringView>

namespace vellum {

bool isUnicodeWhitespace(int cp);
bool isAsciiPunctuation(int cp);
bool isUnicodePunctuation(int cp);
inline bool isAsciiAlnum(int c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool isAsciiLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool isAsciiDigit(int c) { return c >= '0' && c <= '9'; }

// Code point starting at index (surrogate pairs combined), -1 at or past the end.
int codePointAt(QStringView text, qsizetype index);
// Code point ending just before index, -1 when index < 1.
int codePointBefore(QStringView text, qsizetype index);

// The block parser's trim set (ASCII controls, spaces, NEL, NBSP, the Unicode spaces, BOM).
bool isTrimChar(QChar c);
QString mdTrim(QStringView s);
QString mdTrimLeft(QStringView s);
QString mdTrimRight(QStringView s);
bool isBlank(QStringView s);
// Columns before the first character that is neither space nor tab (tab = 4).
int indentation(QStringView s);
// Index of the first character that is neither space nor tab (length when none).
qsizetype firstNonSpaceTab(QStringView s);
// Length of the leading run of spaces, tabs and ">", and the count of ">" in it.
qsizetype quoteRun(QStringView s, int *markers);

} // namespace vellum
