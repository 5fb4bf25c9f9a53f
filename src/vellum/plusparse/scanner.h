#pragma once
// Line scanners of the block parser and the span scanners the inline parser shares.
#include <QString>
#include <QStringView>

#include "vellum/plusparse/utf8_view.h"
#include <array>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vellum {

struct FenceOpen {
    QChar fenceChar;
    QString info;
    int length = 0;
};
struct HeadingLine {
    QString text;
    int level = 0;
};

std::optional<FenceOpen> fenceOpen(QStringView leftTrimmedLine);
bool isFenceClose(QStringView line, const FenceOpen &fence);
std::optional<FenceOpen> fenceOpen(Utf8View leftTrimmedLine);
bool isFenceClose(Utf8View line, const FenceOpen &fence);
std::optional<HeadingLine> isHeading(QStringView leftTrimmedLine);
QString stripClosingHashes(const QString &text);
bool isHr(QStringView line);
int setextUnderlineLevel(QStringView line); // 0 when none
bool isHrFull(Utf8View line);
// Most lines are no rule, which their first two characters past spaces and tabs tell here
// (the rest is isHrFull's).
[[gnu::always_inline]] inline bool isHr(Utf8View line)
{
    const unsigned char *b = line.bytes();
    const qsizetype n = line.size();
    qsizetype f = 0;
    while (f < n && (b[f] == ' ' || b[f] == '\t')) ++f;
    if (f >= n) return false;
    const unsigned char c = b[f];
    if (c != '*' && c != '-' && c != '_') return c == 0xE2 && isHrFull(line);
    qsizetype j = f + 1;
    while (j < n && (b[j] == ' ' || b[j] == '\t')) ++j;
    if (j < n && b[j] > 0x20 && b[j] < 0x7F && b[j] != c) return false;
    return isHrFull(line);
}
int setextUnderlineLevel(Utf8View line);
QString stripIndent(QStringView line, int columns);
// The line without its leading run of spaces, tabs and ">".
QString unquoted(QStringView line, int *depth = nullptr);
bool startsAfterIndent(QStringView line);

struct ListMarker {
    int indent = 0;
    bool ordered = false;
    QChar marker;
    int start = 0;
    int contentColumn = 0;
    QString rest;
    bool empty = false;
};
std::optional<ListMarker> listMarkerAt(QStringView line);
// The same test without copying the rest: the index where the rest starts, -1 when there is
// no marker, and *empty when nothing but spaces and tabs follows it.
qsizetype listMarkerRestIndex(QStringView line, bool *empty);
std::optional<std::pair<bool, QString>> checkboxMarker(QStringView text);
std::optional<std::pair<QString, bool>> radioMarker(QStringView text);

// Characters that may begin a block that interrupts a paragraph.
inline bool mayAffectFence(QChar ch)
{
    const char16_t c = ch.unicode();
    return c == '*' || c == '+' || c == '-' || (c >= '0' && c <= '9') || c == '>' || c == '`' || c == '~';
}
bool mayStartBlock(QChar c);
inline bool mayAffectFence(Utf8Unit b) { return mayAffectFence(QChar(b.unicode())); }
// The same for a byte, a bit a character among the first 64 (lo) and the next 64 (hi); a
// byte beyond ASCII may start a block when it may lead U+2E3B (mayStartBlockAt reads the
// whole character).
inline bool mayStartBlock(Utf8Unit b)
{
    constexpr quint64 lo = (1ull << '#') | (1ull << '(') | (1ull << '*') | (1ull << '+') | (1ull << '-') |
                           (0x3FFull << '0') | (1ull << '<') | (1ull << '=') | (1ull << '>');
    constexpr quint64 hi = (1ull << ('[' - 64)) | (1ull << ('\\' - 64)) | (1ull << ('_' - 64)) | (1ull << ('`' - 64)) |
                           (1ull << ('|' - 64)) | (1ull << ('~' - 64));
    const unsigned c = b.b;
    if (c < 64) return (lo >> c) & 1;
    if (c < 128) return (hi >> (c - 64)) & 1;
    return c == 0xE2;
}
bool mayStartBlockAt(QStringView line, qsizetype i);
bool mayStartBlockAt(Utf8View line, qsizetype i);

// Code spans: the closing run's index and length.
struct CodeSpan {
    qsizetype closeAt;
    int length;
};
std::optional<CodeSpan> codeSpanAt(QStringView text, qsizetype index, qsizetype end = -1);
std::optional<CodeSpan> codeSpanAt(Utf8View text, qsizetype index, qsizetype end = -1);
QString codeSpanContent(QStringView raw);
QString codeSpanContent(Utf8View raw);

// Answers codeSpanAt for many openers of one text in linear total time: the backtick
// runs are indexed once by length, so an opener never rescans the rest of the text.
template <class V> class BasicCodeSpanFinder {
public:
    explicit BasicCodeSpanFinder(V text);
    std::optional<CodeSpan> at(qsizetype index, qsizetype end = -1);
    int runLength(qsizetype index) const;

private:
    // Where the runs of one length start, and where the last query for that length was.
    struct Runs {
        std::vector<qsizetype> starts;
        size_t cursor = 0;
    };
    // Short runs, the ones text has, are kept without hashing (a paragraph makes one finder).
    static constexpr int kShortRuns = 8;
    Runs *runsOf(int n);

    // The runs by length, made only for a text that needs them: most paragraphs make a
    // finder that never indexes.
    struct Index {
        std::array<Runs, kShortRuns> shortRuns;
        std::unordered_map<int, Runs> longRuns;
    };

    V m_text;
    std::unique_ptr<Index> m_index;
};

extern template class BasicCodeSpanFinder<QStringView>;
extern template class BasicCodeSpanFinder<Utf8View>;
using CodeSpanFinder = BasicCodeSpanFinder<QStringView>;
using Utf8CodeSpanFinder = BasicCodeSpanFinder<Utf8View>;

bool isMathBody(QStringView body);
bool isMathBody(Utf8View body);

// Money amounts next to a "$" (so "$5 and $10" is no formula).
bool leadsPrice(QStringView text, qsizetype d);
bool followsPrice(QStringView text, qsizetype d);

class DollarMathCloser {
public:
    explicit DollarMathCloser(QStringView text) : m_text(text) { }
    qsizetype find(qsizetype p);

private:
    QStringView m_text;
    qsizetype m_rejected = -1;
};

} // namespace vellum
