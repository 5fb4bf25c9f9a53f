#pragma once
// Line scanners of the block parser and the span scanners the inline parser shares.
#include <QString>
#include <QStringView>
#include <array>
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
std::optional<HeadingLine> isHeading(QStringView leftTrimmedLine);
QString stripClosingHashes(const QString &text);
bool isHr(QStringView line);
int setextUnderlineLevel(QStringView line); // 0 when none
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
bool mayAffectFence(QChar c);
bool mayStartBlock(QChar c);

// Code spans: the closing run's index and length.
struct CodeSpan {
    qsizetype closeAt;
    int length;
};
std::optional<CodeSpan> codeSpanAt(QStringView text, qsizetype index, qsizetype end = -1);
QString codeSpanContent(QStringView raw);

// Answers codeSpanAt for many openers of one text in linear total time: the backtick
// runs are indexed once by length, so an opener never rescans the rest of the text.
class CodeSpanFinder {
public:
    explicit CodeSpanFinder(QStringView text);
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

    QStringView m_text;
    bool m_indexed = false;
    std::array<Runs, kShortRuns> m_short;
    std::unordered_map<int, Runs> m_long;
};

bool isMathBody(QStringView body);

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
