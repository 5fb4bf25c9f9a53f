#pragma once
// Stream segments: the stretches of a streamed reply that are parsed and rendered one by one.
#include "vellum/plusparse/append_buffer.h"
#include "vellum/plusparse/scanner.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>

namespace vellum {

class MarkdownHtml;

QStringList splitStreamSegments(const QString &text, const MarkdownHtml &html);

class HtmlBlockTracker {
public:
    explicit HtmlBlockTracker(const MarkdownHtml &html) : m_html(&html) { }
    void add(QStringView line);
    bool isOpen() const { return !m_open.isEmpty(); }
    const QString &openTag() const { return m_open; }
    int depth() const { return m_depth; }

private:
    void count(QStringView line, qsizetype from);
    const MarkdownHtml *m_html;
    QString m_open;
    int m_depth = 0;
};

bool continuesAfterBlank(const QStringList &currentLines, const QString &nextLine);
std::optional<std::pair<QString, int>> orderedMarker(QStringView text);
std::optional<QString> unorderedMarker(QStringView text);
std::optional<FenceOpen> openFenceAfter(const QStringList &lines);
// The same for a text of lines separated by line feeds.
std::optional<FenceOpen> openFenceAfter(QStringView text);

// openFenceAfter kept across calls on a growing text: a text that extends the last one is
// read on from the start of its last line.
class OpenFenceScan {
public:
    std::optional<FenceOpen> update(const QString &text);

private:
    QString m_text;
    qsizetype m_lineStart = 0;       // where the last, unfinished line of m_text starts
    std::optional<FenceOpen> m_open; // the state before that line
    int m_depth = 0;
};

// Keeps the segments of a growing text. An update that only appends splits on from the
// last line whose treatment the appended text can change (the last line, or a run of blank
// lines before it), so its cost follows the appended text; earlier segments stay the same
// strings. Segments share the cache's copy of the text.
class MarkdownSegmentCache {
public:
    MarkdownSegmentCache();
    ~MarkdownSegmentCache();
    MarkdownSegmentCache(const MarkdownSegmentCache &) = delete;
    MarkdownSegmentCache &operator=(const MarkdownSegmentCache &) = delete;

    // `sameUpTo`: the caller knows that `text` starts with that many characters of the text
    // of the last update (so they need not be compared again).
    QStringList update(const QString &text, const MarkdownHtml &html, qsizetype sameUpTo = 0);
    const QStringList &segments() const { return m_segments; }

private:
    struct Resume;
    AppendBuffer m_text;
    QStringList m_segments;
    const MarkdownHtml *m_html = nullptr;
    std::unique_ptr<Resume> m_resume;
};

} // namespace vellum
