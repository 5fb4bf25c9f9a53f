#pragma once
// The parsers' working form of a text: lines as views into one buffer, never copies. Lines
// the parser makes itself (a lazy line behind four spaces, an indent taken out through a
// tab) live in a LineStore that the parse owns, so a view stays valid for the whole parse.
// Internal to vellum/plusparse.
#include "vellum/plusparse/chars.h"

#include <QString>
#include <QStringView>
#include <deque>
#include <vector>

namespace vellum {

using Lines = std::vector<QStringView>;

class LineStore {
public:
    QStringView keep(QString s)
    {
        m_strings.push_back(std::move(s));
        return QStringView(m_strings.back());
    }

private:
    std::deque<QString> m_strings;
};

// A string that shares the buffer of `owner` (no copy) for the part the view covers, or a
// copy when the view lies elsewhere. Shared strings end at their size, not at a NUL.
QString sharedSlice(const QString &owner, qsizetype pos, qsizetype len);
QString textOf(const QString &owner, QStringView v);

// Splits at LF into views of `text`.
void splitLines(QStringView text, Lines &out);

inline QStringView trimView(QStringView s)
{
    qsizetype a = 0, b = s.size();
    while (a < b && isTrimChar(s[a])) ++a;
    while (b > a && isTrimChar(s[b - 1])) --b;
    return s.mid(a, b - a);
}
inline QStringView trimLeftView(QStringView s)
{
    qsizetype a = firstNonSpaceTab(s);
    while (a < s.size() && isTrimChar(s[a])) ++a;
    return s.mid(a);
}
inline QStringView trimRightView(QStringView s)
{
    qsizetype b = s.size();
    while (b > 0 && isTrimChar(s[b - 1])) --b;
    return s.left(b);
}

// stripIndent without a copy unless a tab has to be split into spaces.
QStringView stripIndentView(QStringView line, int columns, LineStore &store);
// The line without its leading run of spaces, tabs and ">", and the count of ">" in it.
QStringView unquotedView(QStringView line, int *depth);
// An ATX heading's text and level (0 when the line is no heading).
QStringView headingView(QStringView leftTrimmed, int *level);
QStringView stripClosingHashesView(QStringView text);
// listMarkerAt without copying the rest: false when there is no marker; restStart is -1
// for an empty marker.
struct ListMarker;
bool listMarkerView(QStringView line, ListMarker &m, qsizetype &restStart);
// "[x] ", "[X] ", "[ ] " (checkbox) and "(x) ", "(X) ", "( ) " (radio): 1 for checked or
// selected, 0 for open, -1 for no marker.
inline int taskMarker(QStringView t, char16_t open, char16_t close)
{
    if (t.size() < 4 || t[0] != open || t[2] != close || t[3] != u' ') return -1;
    if (t[1] == u'x' || t[1] == u'X') return 1;
    if (t[1] == u' ') return 0;
    return -1;
}

} // namespace vellum

#include "vellum/plusparse/ast.h"

#include <optional>
#include <utility>

namespace vellum {

// Which lines a parse read, so a parse that can be resumed knows which of its blocks an
// appended text could change: a block is final once it neither read the last line nor
// searched to the end of the text.
struct LineReads {
    int maxSeen = -1;
    bool end = false;
    void see(int i)
    {
        if (i > maxSeen) maxSeen = i;
    }
};

class LineAccess {
public:
    explicit LineAccess(const Lines &lines, LineReads *reads = nullptr) : m_lines(&lines), m_reads(reads) { }
    int size() const { return int(m_lines->size()); }
    QStringView operator[](int i) const
    {
        if (m_reads) m_reads->see(i);
        return (*m_lines)[size_t(i)];
    }
    // A search ran to the end of the lines without finding what it looked for.
    void reachedEnd() const
    {
        if (m_reads) m_reads->end = true;
    }

private:
    const Lines *m_lines;
    LineReads *m_reads;
};

struct LinkDefinitionMatch;
std::optional<LinkDefinitionMatch> linkDefinitionAt(const LineAccess &lines, int index);
struct FootnoteDefinitionView {
    QStringView rawLabel;
    Lines lines;
    int next = 0;
};
std::optional<FootnoteDefinitionView> footnoteDefinitionView(const LineAccess &lines, int index, LineStore &store);
std::pair<int, QStringView> htmlCommentEndView(const LineAccess &lines, int index);

} // namespace vellum
