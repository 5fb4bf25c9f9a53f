#include "vellum/plusparse/stream_splitter.h"

#include "vellum/plusparse/chars.h"
#include "vellum/plusparse/html_tags.h"

#include <algorithm>
#include <vector>

namespace vellum {

namespace {

bool isSegWs(QChar ch)
{
    const char16_t c = ch.unicode();
    switch (c) {
    case 0x20: case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000: case 0xFEFF:
        return true;
    default:
        return (c >= 0x09 && c <= 0x0D) || (c >= 0x2000 && c <= 0x200A);
    }
}

bool segBlank(QStringView s)
{
    for (QChar c : s)
        if (!isSegWs(c)) return false;
    return true;
}

QStringView segTrim(QStringView s)
{
    qsizetype a = 0, b = s.size();
    while (a < b && isSegWs(s[a])) ++a;
    while (b > a && isSegWs(s[b - 1])) --b;
    return s.mid(a, b - a);
}

QStringView segTrimLeft(QStringView s)
{
    qsizetype a = 0;
    while (a < s.size() && isSegWs(s[a])) ++a;
    return s.mid(a);
}

int widthOf(QStringView s)
{
    int w = 0;
    for (QChar c : s) {
        if (c == u' ') w += 1;
        else if (c == u'\t') w += 4;
        else break;
    }
    return w;
}

bool closesFence(QStringView line, const FenceOpen &f)
{
    const QStringView t = segTrim(line);
    if (t.size() < f.length) return false;
    for (QChar c : t)
        if (c != f.fenceChar) return false;
    return true;
}

// The current lines' non-blank entries with strictly rising indent widths, so the
// look-back of continuesAfterBlank is a binary search instead of a walk over the segment.
struct IndentStack {
    std::vector<std::pair<int, int>> entries; // (width, line index)
    void push(int width, int index)
    {
        while (!entries.empty() && entries.back().first >= width) entries.pop_back();
        entries.emplace_back(width, index);
    }
    int nearestBelow(int width) const
    {
        auto it = std::lower_bound(entries.begin(), entries.end(), width, [](const std::pair<int, int> &e, int w) { return e.first < w; });
        if (it == entries.begin()) return -1;
        return std::prev(it)->second;
    }
    void clear() { entries.clear(); }
};

bool continuesAt(const QString &t0, int indent)
{
    const QStringView t = segTrimLeft(t0);
    if (unorderedMarker(t) || orderedMarker(t)) return true;
    if (indent < 4) return false;
    return t.startsWith(QLatin1String("[^"));
}

} // namespace

void HtmlBlockTracker::count(const QString &line, qsizetype from)
{
    qsizetype pos = from;
    while ((pos = line.indexOf(QLatin1Char('<'), pos)) >= 0) {
        auto t = htmlTagAt(line, pos);
        if (t && t->name == m_open && !t->selfClosing) {
            m_depth += t->closing ? -1 : 1;
            if (m_depth == 0) {
                m_open.clear();
                return;
            }
            pos = t->end;
            continue;
        }
        ++pos;
    }
}

void HtmlBlockTracker::add(const QString &line)
{
    if (m_open.isEmpty()) {
        const qsizetype f = firstNonSpaceTab(line);
        if (f >= line.size() || line[f] != u'<') return;
        auto t = htmlTagAt(line, f);
        if (!t || t->closing || t->isVoid()) return;
        const HtmlTagSyntax *s = m_html->lookup(t->name);
        if (!s || !s->spansLines()) return;
        m_open = t->name;
        m_depth = 1;
        count(line, t->end);
        return;
    }
    count(line, 0);
}

std::optional<std::pair<QString, int>> orderedMarker(QStringView t)
{
    qsizetype i = 0;
    while (i < t.size() && isAsciiDigit(t[i].unicode())) ++i;
    if (i == 0 || i + 1 >= t.size() || (t[i] != u'.' && t[i] != u')') || t[i + 1] != u' ') return std::nullopt;
    bool ok = false;
    int n = t.left(i).toInt(&ok);
    if (!ok) n = 1;
    return std::make_pair(t.mid(i + 2).toString(), n);
}

std::optional<QString> unorderedMarker(QStringView t)
{
    if (t.size() < 2 || t[1] != u' ' || (t[0] != u'-' && t[0] != u'*' && t[0] != u'+')) return std::nullopt;
    return t.mid(2).toString();
}

bool continuesAfterBlank(const QStringList &current, const QString &next)
{
    const int indent = widthOf(next);
    if (indent == 0) return false;
    for (qsizetype k = current.size() - 1; k >= 0; --k) {
        const QString &l = current[k];
        if (segBlank(l)) continue;
        if (widthOf(l) >= indent) continue;
        return continuesAt(l, indent);
    }
    return false;
}

QStringList splitStreamSegments(const QString &input, const MarkdownHtml &html)
{
    QString text = input;
    if (text.contains(QLatin1Char('\r'))) {
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    }
    const QStringList lines = text.split(QLatin1Char('\n'));
    const int n = int(lines.size());
    // Index of the next non-blank line after each line, filled once from the end.
    std::vector<int> nextNonBlank(n + 1, -1);
    for (int k = n - 1; k >= 0; --k) nextNonBlank[k] = segBlank(lines[k]) ? nextNonBlank[k + 1] : k;
    QStringList segments;
    QStringList current;
    IndentStack stack;
    HtmlBlockTracker tracker(html);
    bool comment = false, formula = false;
    std::optional<FenceOpen> fence;
    auto addLine = [&](const QString &l) {
        if (!segBlank(l)) stack.push(widthOf(l), int(current.size()));
        current << l;
    };
    auto endSegment = [&]() {
        if (!current.isEmpty()) segments << current.join(QLatin1Char('\n'));
        current.clear();
        stack.clear();
    };
    for (int i = 0; i < n; ++i) {
        const QString &line = lines[i];
        const QStringView stripped = segTrimLeft(line);
        if (fence) {
            addLine(line);
            if (closesFence(line, *fence)) fence.reset();
        } else if (formula) {
            addLine(line);
            if (line.contains(QLatin1String("\\]"))) formula = false;
        } else if (comment) {
            addLine(line);
            if (line.contains(QLatin1String("-->"))) comment = false;
        } else if (!tracker.isOpen() && !segBlank(line)) {
            addLine(line);
            tracker.add(line);
            if (!tracker.isOpen()) {
                fence = fenceOpen(stripped);
                if (!fence) {
                    if (stripped.startsWith(QLatin1String("<!--"))) {
                        if (!stripped.mid(4).contains(QLatin1String("-->"))) comment = true;
                    } else if (stripped.startsWith(QLatin1String("\\["))) {
                        QStringView rest = stripped;
                        while (rest.startsWith(QLatin1String("\\["))) rest = rest.mid(2);
                        if (!rest.contains(QLatin1String("\\]"))) formula = true;
                    }
                }
            }
        } else if (!tracker.isOpen()) {
            const int k = nextNonBlank[i + 1];
            bool keep = false;
            if (!current.isEmpty() && k >= 0) {
                const int indent = widthOf(lines[k]);
                if (indent > 0) {
                    const int at = stack.nearestBelow(indent);
                    keep = at >= 0 && continuesAt(current[at], indent);
                }
            }
            if (keep) current << line;
            else endSegment();
        } else {
            addLine(line);
            tracker.add(line);
        }
    }
    endSegment();
    return segments;
}

QStringList MarkdownSegmentCache::update(const QString &text, const MarkdownHtml &html)
{
    if (m_html == &html && text == m_text) return m_segments;
    QStringList kept;
    qsizetype from = 0;
    if (m_html == &html && !m_segments.isEmpty() && !text.contains(QLatin1Char('\r')) && text.startsWith(m_text)) {
        const qsizetype at = m_text.lastIndexOf(m_segments.last());
        if (at >= 0) {
            kept = m_segments.mid(0, m_segments.size() - 1);
            from = at;
        }
    }
    QStringList fresh = splitStreamSegments(text.mid(from), html);
    kept += fresh;
    m_text = text;
    m_segments = kept;
    m_html = &html;
    return m_segments;
}

std::optional<FenceOpen> openFenceAfter(const QStringList &lines)
{
    std::optional<FenceOpen> open;
    int openDepth = 0;
    for (const QString &line : lines) {
        qsizetype i = 0;
        int k = 0;
        while (i < line.size() && (line[i] == u' ' || line[i] == u'\t' || line[i] == u'>')) {
            if (line[i] == u'>') ++k;
            ++i;
        }
        const QStringView stripped = QStringView(line).mid(i);
        if (!open || k < openDepth) {
            open = fenceOpen(stripped);
            openDepth = k;
        } else if (closesFence(stripped, *open)) {
            open.reset();
        }
    }
    return open;
}

} // namespace vellum
