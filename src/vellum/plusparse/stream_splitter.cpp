#include "vellum/plusparse/stream_splitter.h"

#include "vellum/plusparse/chars.h"
#include "vellum/plusparse/html_tags.h"
#include "vellum/plusparse/line_views.h"

#include <algorithm>
#include <vector>

namespace vellum {

namespace {

bool isSegWs(QChar ch)
{
    const char16_t c = ch.unicode();
    switch (c) {
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF: return true;
    default: return (c >= 0x09 && c <= 0x0D) || (c >= 0x2000 && c <= 0x200A);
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

// The current segment's non-blank lines with strictly rising indent widths, so the look-back
// of continuesAfterBlank is a binary search instead of a walk over the segment. Lines are kept
// as offsets into the text: the state is saved between updates of a growing text, whose
// storage may move to a larger buffer (and the old one be freed) before it is read again.
struct IndentStack {
    struct Entry {
        int width;
        qsizetype start, length;
    };
    std::vector<Entry> entries;
    void push(int width, qsizetype start, qsizetype length)
    {
        while (!entries.empty() && entries.back().width >= width) entries.pop_back();
        entries.push_back({width, start, length});
    }
    const Entry *nearestBelow(int width) const
    {
        auto it =
            std::lower_bound(entries.begin(), entries.end(), width, [](const Entry &e, int w) { return e.width < w; });
        if (it == entries.begin()) return nullptr;
        return &*std::prev(it);
    }
    void clear() { entries.clear(); }
};

bool continuesAt(QStringView t0, int indent)
{
    const QStringView t = segTrimLeft(t0);
    if (unorderedMarker(t) || orderedMarker(t)) return true;
    if (indent < 4) return false;
    return t.startsWith(QLatin1String("[^"));
}

} // namespace

void HtmlBlockTracker::count(QStringView line, qsizetype from)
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

void HtmlBlockTracker::add(QStringView line)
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

namespace {

// The splitter's state between two lines, so a grown text can be split on from a line.
struct SplitState {
    qsizetype pos = 0; // where the next line starts
    std::optional<FenceOpen> fence;
    bool comment = false, formula = false;
    HtmlBlockTracker tracker;
    qsizetype segStart = -1, segEnd = -1; // the current segment's stretch, -1 while it has no lines
    IndentStack stack;
    int segments = 0; // segments finished before
    explicit SplitState(const MarkdownHtml &html) : tracker(html) { }
};

// Splits `text` (no carriage returns) from the state on, appending finished segments as
// (start, end) stretches. When `resume` is given it receives the state before the first line
// whose treatment a longer text could change: the last line, or a blank line that looked
// ahead to it.
void splitFrom(QStringView text, SplitState &st, std::vector<std::pair<qsizetype, qsizetype>> &out, SplitState *resume)
{
    Lines lines;
    std::vector<qsizetype> starts;
    {
        Lines all;
        const QStringView rest = text.mid(st.pos);
        splitLines(rest, all);
        lines = std::move(all);
        starts.reserve(lines.size());
        for (QStringView l : lines) starts.push_back(st.pos + (l.data() - rest.data()));
    }
    const int n = int(lines.size());
    std::vector<int> nextNonBlank(size_t(n) + 1, -1);
    for (int k = n - 1; k >= 0; --k)
        nextNonBlank[size_t(k)] = segBlank(lines[size_t(k)]) ? nextNonBlank[size_t(k) + 1] : k;
    bool saved = false;
    auto addLine = [&](int i) {
        const QStringView l = lines[size_t(i)];
        if (!segBlank(l)) st.stack.push(widthOf(l), starts[size_t(i)], l.size());
        if (st.segStart < 0) st.segStart = starts[size_t(i)];
        st.segEnd = starts[size_t(i)] + l.size();
    };
    auto endSegment = [&]() {
        if (st.segStart >= 0) {
            out.emplace_back(st.segStart, st.segEnd);
            ++st.segments;
        }
        st.segStart = st.segEnd = -1;
        st.stack.clear();
    };
    for (int i = 0; i < n; ++i) {
        const QStringView line = lines[size_t(i)];
        st.pos = starts[size_t(i)];
        if (resume && !saved && i == n - 1) {
            *resume = st;
            saved = true;
        }
        const QStringView stripped = segTrimLeft(line);
        // A display formula never runs across a blank line: the blank line ends it unclosed
        // and separates segments as any other does.
        if (st.formula && segBlank(line)) st.formula = false;
        if (st.fence) {
            addLine(i);
            if (closesFence(line, *st.fence)) st.fence.reset();
        } else if (st.formula) {
            addLine(i);
            if (line.contains(QLatin1String("\\]"))) st.formula = false;
        } else if (st.comment) {
            addLine(i);
            if (line.contains(QLatin1String("-->"))) st.comment = false;
        } else if (!st.tracker.isOpen() && !segBlank(line)) {
            addLine(i);
            st.tracker.add(line);
            if (!st.tracker.isOpen()) {
                st.fence = fenceOpen(stripped);
                if (!st.fence) {
                    if (stripped.startsWith(QLatin1String("<!--"))) {
                        if (!stripped.mid(4).contains(QLatin1String("-->"))) st.comment = true;
                    } else if (stripped.startsWith(QLatin1String("\\["))) {
                        QStringView rest = stripped;
                        while (rest.startsWith(QLatin1String("\\["))) rest = rest.mid(2);
                        if (!rest.contains(QLatin1String("\\]"))) st.formula = true;
                    }
                }
            }
        } else if (!st.tracker.isOpen()) {
            const int k = nextNonBlank[size_t(i) + 1];
            if (resume && !saved && (k < 0 || k == n - 1)) {
                *resume = st;
                saved = true;
            }
            bool keep = false;
            if (st.segStart >= 0 && k >= 0) {
                const int indent = widthOf(lines[size_t(k)]);
                if (indent > 0) {
                    const IndentStack::Entry *at = st.stack.nearestBelow(indent);
                    keep = at && continuesAt(text.mid(at->start, at->length), indent);
                }
            }
            if (keep) st.segEnd = starts[size_t(i)] + line.size();
            else endSegment();
        } else {
            addLine(i);
            st.tracker.add(line);
        }
    }
    st.pos = text.size();
    endSegment();
}

QString withoutCarriageReturns(const QString &input)
{
    QString text = input;
    if (text.contains(QLatin1Char('\r'))) {
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    }
    return text;
}

} // namespace

QStringList splitStreamSegments(const QString &input, const MarkdownHtml &html)
{
    const QString text = withoutCarriageReturns(input);
    SplitState st(html);
    std::vector<std::pair<qsizetype, qsizetype>> stretches;
    splitFrom(text, st, stretches, nullptr);
    QStringList segments;
    segments.reserve(qsizetype(stretches.size()));
    for (const auto &s : stretches) segments << text.mid(s.first, s.second - s.first);
    return segments;
}

struct MarkdownSegmentCache::Resume {
    SplitState state;
    explicit Resume(const MarkdownHtml &html) : state(html) { }
};

MarkdownSegmentCache::MarkdownSegmentCache() = default;
MarkdownSegmentCache::~MarkdownSegmentCache() = default;

QStringList MarkdownSegmentCache::update(const QString &text, const MarkdownHtml &html, qsizetype sameUpTo)
{
    const bool sameTable = m_html == &html;
    // While m_resume is kept the stored text is the last text as it was given.
    const bool prefix =
        m_resume && ((sameUpTo >= m_text.size() && text.size() >= m_text.size()) || m_text.isPrefixOf(text));
    if (sameTable && text.size() == m_text.size() && prefix) return m_segments;
    // The stored text holds no carriage return (else nothing is kept), so only the new part
    // needs looking at.
    const bool grows = sameTable && !m_segments.isEmpty() && prefix &&
                       !QStringView(text).mid(m_text.size()).contains(QLatin1Char('\r'));
    std::vector<std::pair<qsizetype, qsizetype>> stretches;
    if (grows) {
        // Everything before the saved line is as it was; the line itself and what follows
        // are split again from the state before it.
        m_text.append(QStringView(text).mid(m_text.size()));
        SplitState st = m_resume->state;
        while (m_segments.size() > st.segments) m_segments.removeLast();
        splitFrom(m_text.view(), st, stretches, &m_resume->state);
    } else {
        m_text.clear();
        m_segments.clear();
        m_html = &html;
        m_text.append(text.contains(QLatin1Char('\r')) ? QStringView(withoutCarriageReturns(text)) : QStringView(text));
        m_resume = std::make_unique<Resume>(html);
        SplitState st(html);
        splitFrom(m_text.view(), st, stretches, &m_resume->state);
        if (text.contains(QLatin1Char('\r'))) m_resume.reset(); // the next text is split whole
    }
    for (const auto &s : stretches) m_segments << m_text.slice(s.first, s.second - s.first);
    return m_segments;
}

namespace {
struct FenceTracker {
    std::optional<FenceOpen> open;
    int openDepth = 0;
    void line(QStringView line);
};
} // namespace

std::optional<FenceOpen> openFenceAfter(const QStringList &lines)
{
    FenceTracker t;
    for (const QString &line : lines) t.line(line);
    return t.open;
}

std::optional<FenceOpen> openFenceAfter(QStringView text)
{
    FenceTracker t;
    qsizetype from = 0;
    while (true) {
        const qsizetype nl = text.indexOf(u'\n', from);
        t.line(text.mid(from, nl < 0 ? -1 : nl - from));
        if (nl < 0) break;
        from = nl + 1;
    }
    return t.open;
}

std::optional<FenceOpen> OpenFenceScan::update(const QString &text)
{
    FenceTracker t;
    qsizetype from = 0;
    // A segment that grew in the segment cache's buffer starts where it started before, and no
    // string changes a buffer another shares: the same start means the same first characters.
    if (!m_text.isEmpty() && text.size() >= m_text.size() &&
        (text.constData() == m_text.constData() || QStringView(text).startsWith(QStringView(m_text)))) {
        t.open = m_open;
        t.openDepth = m_depth;
        from = m_lineStart;
    }
    while (true) {
        const qsizetype nl = text.indexOf(u'\n', from);
        if (nl < 0) break;
        t.line(QStringView(text).mid(from, nl - from));
        from = nl + 1;
    }
    m_text = text;
    m_lineStart = from;
    m_open = t.open;
    m_depth = t.openDepth;
    t.line(QStringView(text).mid(from));
    return t.open;
}

void FenceTracker::line(QStringView line)
{
    {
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
        } else if (k == openDepth && closesFence(stripped, *open)) {
            // A line quoted deeper than the opening is the code's text, its markers and all.
            open.reset();
        }
    }
}

} // namespace vellum
