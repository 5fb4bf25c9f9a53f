#pragma once
// Stream segments: the stretches of a streamed reply that are parsed and rendered one by one.
#include "vellum/legacy/scanner.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace vellum::legacy {

class MarkdownHtml;

QStringList splitStreamSegments(const QString &text, const MarkdownHtml &html);

class HtmlBlockTracker {
public:
    explicit HtmlBlockTracker(const MarkdownHtml &html) : m_html(&html) {}
    void add(const QString &line);
    bool isOpen() const { return !m_open.isEmpty(); }
    const QString &openTag() const { return m_open; }
    int depth() const { return m_depth; }

private:
    void count(const QString &line, qsizetype from);
    const MarkdownHtml *m_html;
    QString m_open;
    int m_depth = 0;
};

bool continuesAfterBlank(const QStringList &currentLines, const QString &nextLine);
std::optional<std::pair<QString, int>> orderedMarker(QStringView text);
std::optional<QString> unorderedMarker(QStringView text);
std::optional<FenceOpen> openFenceAfter(const QStringList &lines);

class MarkdownSegmentCache {
public:
    QStringList update(const QString &text, const MarkdownHtml &html);
    const QStringList &segments() const { return m_segments; }

private:
    QString m_text;
    QStringList m_segments;
    const MarkdownHtml *m_html = nullptr;
};

} // namespace vellum::legacy
