#include "vellum/plusparse/block_parser.h"

#include "vellum/plusparse/chars.h"
#include "vellum/plusparse/definitions.h"
#include "vellum/plusparse/entities.h"
#include "vellum/plusparse/html_tags.h"
#include "vellum/plusparse/inline_parser.h"
#include "vellum/plusparse/scanner.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>

namespace vellum {

QStringList documentLines(const QString &input)
{
    QString text = input;
    if (text.contains(QLatin1Char('\r'))) {
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    }
    if (text.contains(QChar(0)))
        text.replace(QChar(0), QChar(0xFFFD));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.size() >= 2 && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

std::optional<QString> stripBlockTags(const QString &line, const MarkdownHtml &html)
{
    const QStringView v(line);
    qsizetype a = 0, b = v.size();
    while (a < b && isTrimChar(v[a])) ++a;
    while (b > a && isTrimChar(v[b - 1])) --b;
    bool removed = false;
    auto isWrapper = [&](const std::optional<ParsedHtmlTag> &t) {
        if (!t) return false;
        const HtmlTagSyntax *s = html.lookup(t->name);
        return s && s->kind == HtmlTagKind::blockContent;
    };
    for (;;) {
        const QStringView cur = v.mid(a, b - a);
        auto t = htmlTagAt(cur, 0);
        if (!isWrapper(t)) break;
        a += t->end;
        removed = true;
        while (a < b && isTrimChar(v[a])) ++a;
    }
    for (;;) {
        if (b <= a || v[b - 1] != u'>') break;
        const QStringView cur = v.mid(a, b - a);
        const qsizetype lt = cur.lastIndexOf(u'<');
        if (lt < 0) break;
        auto t = htmlTagAt(cur, lt);
        if (!isWrapper(t) || t->end != cur.size()) break;
        b = a + lt;
        removed = true;
        while (b > a && isTrimChar(v[b - 1])) --b;
    }
    if (!removed) return std::nullopt;
    return v.mid(a, b - a).toString();
}

namespace {

// Where display formulas can close: for each line the next line at or after it that holds
// "\]", and which lines hold formula text, so a formula test never rescans the lines ahead.
class LatexIndex {
public:
    void ensure(const QStringList &lines)
    {
        if (m_built) return;
        m_built = true;
        const int n = int(lines.size());
        m_closer.assign(n + 1, -1);
        m_math.assign(n + 1, 0);
        for (int i = n - 1; i >= 0; --i)
            m_closer[i] = lines[i].contains(QLatin1String("\\]")) ? i : m_closer[i + 1];
        for (int i = 0; i < n; ++i)
            m_math[i + 1] = m_math[i] + (isMathBody(lines[i]) ? 1 : 0);
    }
    int closerFrom(int i) const { return i < int(m_closer.size()) ? m_closer[i] : -1; }
    bool mathBetween(int from, int to) const { return to > from && m_math[to] - m_math[from] > 0; } // lines [from, to)
    void patch(const QStringList &lines, int k)
    {
        if (!m_built) return;
        m_closer[k] = lines[k].contains(QLatin1String("\\]")) ? k : m_closer[k + 1];
    }

private:
    bool m_built = false;
    std::vector<int> m_closer;
    std::vector<int> m_math;
};

struct Ctx {
    QStringList lines;
    LatexIndex latex;
    QHash<QString, int> lastCloseLine;
};

struct LatexResult {
    int next;
    std::optional<QString> formula;
    std::optional<QString> tail; // text after the closing "\]" of a formula over several lines
};

struct FenceTracker {
    std::optional<FenceOpen> open;
    int depth = 0;
    void add(QStringView line)
    {
        const qsizetype f = firstNonSpaceTab(line);
        if (f >= line.size()) return;
        if ((!open || depth == 0) && !mayAffectFence(line[f])) return;
        int k = 0;
        const QString rest = unquoted(line, &k);
        if (open && k >= depth) {
            if (isFenceClose(rest, *open)) open.reset();
            return;
        }
        depth = k;
        if (rest.isEmpty()) { open.reset(); return; }
        const QChar c = rest[0];
        if (c != u'`' && c != u'~' && c != u'*' && c != u'+' && c != u'-' && !isAsciiDigit(c.unicode())) { open.reset(); return; }
        bool empty = false;
        const qsizetype rs = listMarkerRestIndex(rest, &empty);
        if (rs >= 0 && !empty) open = fenceOpen(mdTrimLeft(QStringView(rest).mid(rs)));
        else open = fenceOpen(rest);
    }
};

bool endsInParagraph(const QStringList &collected)
{
    if (collected.isEmpty()) return false;
    const QStringView t(collected.last());
    qsizetype i = 0;
    for (;;) {
        while (i < t.size() && isTrimChar(t[i])) ++i;
        if (i >= t.size()) break;
        if (t[i] == u'>') { ++i; continue; }
        bool empty = false;
        const qsizetype rs = listMarkerRestIndex(t.mid(i), &empty);
        if (rs >= 0 && !empty) { i += rs; continue; }
        break;
    }
    const QStringView rest = t.mid(i);
    if (rest.isEmpty()) return false;
    if (fenceOpen(rest) || isHeading(rest) || isHr(rest) || setextUnderlineLevel(rest)) return false;
    QStringView r = rest;
    while (!r.isEmpty() && isTrimChar(r.last())) r.chop(1);
    if (r.startsWith(u'|') && r.endsWith(u'|')) return false;
    return true;
}

QStringList trimBlankEnds(QStringList lines)
{
    while (!lines.isEmpty() && isBlank(lines.first())) lines.removeFirst();
    while (!lines.isEmpty() && isBlank(lines.last())) lines.removeLast();
    return lines;
}

class BlockParser {
public:
    BlockParser(const MarkdownHtml &html, const MarkdownDefinitions &defs, DefinitionSink *sink) : m_html(html), m_defs(defs), m_sink(sink) {}

    MdNodes blocks(const QStringList &lines);
    MdNodes inlineNodes(const QString &text)
    {
        if (m_sink) {
            scanFootnoteReferences(text, *m_sink);
            return {};
        }
        return parseInline(text, m_defs, m_html);
    }

private:
    bool nestOk() const { return m_depth < kMaxBlockDepth; }
    bool startsBlock(Ctx &c, int index, bool inParagraph);
    std::optional<LatexResult> blockLatex(Ctx &c, int index, QStringView text, bool wantFormula);
    int fenced(Ctx &c, int i, int indent, const FenceOpen &f, MdNodes &out);
    int paragraph(Ctx &c, int i, MdNodes &out);
    int blockQuote(Ctx &c, int i, MdNodes &out);
    std::optional<int> tryTable(Ctx &c, int i, MdNodes &out);
    int list(Ctx &c, int i, const ListMarker &first, MdNodes &out);
    std::optional<int> footnotes(Ctx &c, int i, MdNodes &out);
    std::vector<MdTableCell> tableRow(const QString &line);

    struct HtmlResult { int next; MdNodePtr node; std::optional<QString> rest; };
    struct HtmlContent { bool closed; QStringList lines; int next; std::optional<QString> rest; };
    std::optional<HtmlResult> htmlBlock(Ctx &c, int i, const QString &lt);
    HtmlContent htmlContent(Ctx &c, int i, const QString &lt, const ParsedHtmlTag &tag, bool nested);
    MdNodePtr htmlBlockNode(const ParsedHtmlTag &tag, const HtmlTagSyntax &s, const QStringList &content, bool closed);
    MdNodePtr htmlElement(const ParsedHtmlTag &tag, const HtmlTagSyntax &s, const QStringList &content, bool closed);
    MdNodePtr htmlCodeBlock(const QString &content, bool closed);
    std::vector<MdListItem> htmlListItems(const QString &content);
    MdNodePtr htmlTable(const ParsedHtmlTag &tag, const QString &content, bool closed);
    int lastCloseLine(Ctx &c, const QString &name);

    const MarkdownHtml &m_html;
    const MarkdownDefinitions &m_defs;
    DefinitionSink *m_sink;
    int m_depth = 0;
};

HtmlAttributes decodedAttributes(const HtmlAttributes &a)
{
    HtmlAttributes out;
    for (const auto &p : a) out.emplace_back(p.first, decodeEntities(p.second));
    return out;
}

MdNodes BlockParser::blocks(const QStringList &input)
{
    struct Guard { int &d; explicit Guard(int &x) : d(x) { ++d; } ~Guard() { --d; } } guard(m_depth);
    Ctx c;
    c.lines = input;
    MdNodes out;
    int formulaLimit = int(c.lines.size());
    int commentFrom = -1, commentNext = -1;
    QString commentRest;
    int restLine = -1, restCount = 0;
    int i = 0;
    const int n = int(c.lines.size());
    while (i < n) {
        const QString line = c.lines[i];
        if (isBlank(line)) { ++i; continue; }
        const int indent = indentation(line);
        const QString lt = mdTrimLeft(line);
        bool skipHtml = restLine == i && restCount > 32;
        // 1. Fenced code.
        if (auto f = fenceOpen(lt)) { i = fenced(c, i, indent, *f, out); continue; }
        // 2. Comment lines.
        if (lt.startsWith(QLatin1String("<!--"))) {
            int next;
            QString rest;
            if (commentFrom >= 0 && i > commentFrom && i < commentNext - 1) {
                next = commentNext;
                rest = commentRest;
            } else {
                auto end = htmlCommentEnd(c.lines, i);
                next = end.first;
                rest = end.second;
                commentFrom = i;
                commentNext = next;
                commentRest = rest;
            }
            if (isBlank(rest)) { i = std::max(next, i + 1); continue; }
            skipHtml = true;
        }
        // 3. HTML block.
        if (!skipHtml && nestOk() && lt.startsWith(QLatin1Char('<'))) {
            if (auto h = htmlBlock(c, i, lt)) {
                if (h->node) out.push_back(h->node);
                if (h->rest) {
                    const int at = std::max(h->next - 1, i);
                    c.lines[at] = *h->rest;
                    c.latex.patch(c.lines, at);
                    if (restLine == at) ++restCount; else { restLine = at; restCount = 1; }
                    i = at;
                } else {
                    i = std::max(h->next, i + 1);
                }
                continue;
            }
        }
        // 4. Link reference definition.
        if (indent <= 3 && lt.startsWith(QLatin1Char('['))) {
            if (auto d = linkDefinitionIn(c.lines, i)) {
                if (m_sink) {
                    const QString key = normalizeLabel(d->rawLabel);
                    if (!m_sink->links.contains(key)) {
                        m_sink->links.insert(key, d->definition);
                        m_sink->linkOrder << key;
                    }
                }
                i = std::max(d->next, i + 1);
                continue;
            }
        }
        // 5. Footnote definitions.
        if (indent <= 3 && nestOk() && lt.startsWith(QLatin1String("[^"))) {
            if (auto next = footnotes(c, i, out)) { i = *next; continue; }
        }
        // 6. Display formula.
        if (lt.startsWith(QLatin1String("\\[")) && i < formulaLimit) {
            auto r = blockLatex(c, i, lt, true);
            if (!r) {
                formulaLimit = i;
            } else if (r->formula) {
                out.push_back(std::make_shared<MdBlockLatex>(*r->formula));
                if (r->tail && !isBlank(*r->tail)) {
                    // Text after the closing "\]" starts the next block instead of vanishing.
                    const int at = r->next - 1;
                    c.lines[at] = *r->tail;
                    c.latex.patch(c.lines, at);
                    i = at;
                } else {
                    i = r->next;
                }
                continue;
            }
        }
        // 7. ATX heading.
        if (auto h = isHeading(lt)) {
            out.push_back(std::make_shared<MdHeading>(h->level, inlineNodes(h->text)));
            ++i;
            continue;
        }
        // 8. Thematic break.
        if (isHr(line)) { out.push_back(MdHorizontalRule::shared()); ++i; continue; }
        // 9. Block quote.
        if (nestOk() && lt.startsWith(QLatin1Char('>'))) { i = blockQuote(c, i, out); continue; }
        // 10. Pipe table.
        if (auto next = tryTable(c, i, out)) { i = *next; continue; }
        // 11. Task lines.
        if (auto cb = checkboxMarker(lt)) {
            out.push_back(std::make_shared<MdCheckbox>(cb->first, inlineNodes(cb->second)));
            ++i;
            continue;
        }
        if (auto rd = radioMarker(lt)) {
            out.push_back(std::make_shared<MdRadio>(rd->second, inlineNodes(rd->first)));
            ++i;
            continue;
        }
        // 12. List.
        if (nestOk()) {
            if (auto m = listMarkerAt(line)) { i = list(c, i, *m, out); continue; }
        }
        // 13. Paragraph.
        i = paragraph(c, i, out);
    }
    return out;
}

std::optional<LatexResult> BlockParser::blockLatex(Ctx &c, int index, QStringView text, bool wantFormula)
{
    QStringView rest = text;
    while (rest.startsWith(QLatin1String("\\["))) rest = rest.mid(2);
    const qsizetype k = rest.indexOf(QLatin1String("\\]"));
    if (k >= 0) {
        const QString f = mdTrim(rest.left(k));
        if (isBlank(rest.mid(k + 2)) && isMathBody(f)) return LatexResult{index + 1, f, std::nullopt};
        return LatexResult{index + 1, std::nullopt, std::nullopt};
    }
    c.latex.ensure(c.lines);
    const int j = c.latex.closerFrom(index + 1);
    if (j < 0) return std::nullopt;
    const QString &closing = c.lines[j];
    const qsizetype pos = closing.indexOf(QLatin1String("\\]"));
    const QStringView before = QStringView(closing).left(pos);
    const bool math = isMathBody(rest) || c.latex.mathBetween(index + 1, j) || isMathBody(before);
    if (!math) return LatexResult{j + 1, std::nullopt, std::nullopt};
    if (!wantFormula) return LatexResult{j + 1, QString(), std::nullopt};
    QStringList collected;
    if (!isBlank(rest)) collected << rest.toString();
    for (int l = index + 1; l < j; ++l) collected << c.lines[l];
    if (!isBlank(before)) collected << before.toString();
    const QString f = mdTrim(collected.join(QLatin1Char('\n')));
    if (!isMathBody(f)) return LatexResult{j + 1, std::nullopt, std::nullopt};
    return LatexResult{j + 1, f, closing.mid(pos + 2)};
}

bool BlockParser::startsBlock(Ctx &c, int index, bool inParagraph)
{
    const QString &line = c.lines[index];
    const qsizetype f = firstNonSpaceTab(line);
    if (f >= line.size() || indentation(line) >= 4) return false;
    const QChar ch = line[f];
    if (!mayStartBlock(ch)) return false;
    const QStringView rest = QStringView(line).mid(f);
    switch (ch.unicode()) {
    case '#':
        if (isHeading(rest)) return true;
        break;
    case '(': case '[':
        if (checkboxMarker(rest) || radioMarker(rest)) return true;
        break;
    case '<': {
        auto tag = htmlTagAt(rest, 0);
        if (tag) {
            if (const HtmlTagSyntax *s = m_html.lookup(tag->name)) {
                if (!tag->closing && s->kind == HtmlTagKind::checkbox)
                    return tag->attribute(QStringLiteral("type")).toLower() == u"checkbox";
                if (s->kind == HtmlTagKind::blockContent) return true;
                if (tag->closing) return false;
                return s->kind == HtmlTagKind::rule || s->kind == HtmlTagKind::hidden || s->spansLines();
            }
        }
        break;
    }
    case '>':
        return true;
    case '\\':
        if (rest.startsWith(QLatin1String("\\["))) {
            auto r = blockLatex(c, index, rest, false);
            if (r && r->formula) return true;
        }
        break;
    case '`': case '~':
        if (fenceOpen(rest)) return true;
        break;
    default:
        break;
    }
    if (isHr(line)) return true;
    if (auto m = listMarkerAt(line)) {
        if (!inParagraph) return true;
        return !m->empty && (!m->ordered || m->start == 1);
    }
    return false;
}

int BlockParser::fenced(Ctx &c, int i, int indent, const FenceOpen &f, MdNodes &out)
{
    const int n = int(c.lines.size());
    const int closeIndent = std::max(3, indent);
    QStringList content;
    int j = i + 1;
    bool closed = false;
    for (; j < n; ++j) {
        const QString &l = c.lines[j];
        if (indentation(l) <= closeIndent && isFenceClose(l, f)) { closed = true; ++j; break; }
        content << (indent > 0 ? stripIndent(l, indent) : l);
    }
    const QString lang = decodeEntities(unescapeBackslashes(f.info));
    out.push_back(std::make_shared<MdCodeBlock>(lang, content.join(QLatin1Char('\n')), closed));
    return j;
}

int BlockParser::paragraph(Ctx &c, int i, MdNodes &out)
{
    const int n = int(c.lines.size());
    QStringList parts{mdTrimLeft(c.lines[i])};
    int level = 0;
    int j = i + 1;
    for (; j < n; ++j) {
        const QString &l = c.lines[j];
        if (isBlank(l)) break;
        if (indentation(l) < 4) {
            if (int lv = setextUnderlineLevel(l)) { level = lv; ++j; break; }
            if (startsBlock(c, j, true)) break;
        }
        parts << mdTrimLeft(l);
    }
    QString text = parts.join(QLatin1Char('\n'));
    if (level) {
        out.push_back(std::make_shared<MdHeading>(level, inlineNodes(mdTrimRight(text))));
    } else {
        out.push_back(std::make_shared<MdParagraph>(inlineNodes(text)));
    }
    return j;
}

int BlockParser::blockQuote(Ctx &c, int i, MdNodes &out)
{
    const int n = int(c.lines.size());
    QStringList collected;
    FenceTracker tracker;
    bool prevLazy = false;
    int j = i;
    for (; j < n; ++j) {
        const QString &l = c.lines[j];
        if (isBlank(l)) break;
        const qsizetype f = firstNonSpaceTab(l);
        qsizetype a = 0;
        while (a < l.size() && isTrimChar(l[a])) ++a;
        if (a < l.size() && l[a] == u'>') {
            qsizetype s = a + 1;
            if (s < l.size() && (l[s] == u' ' || l[s] == u'\t')) ++s;
            collected << l.mid(s);
            tracker.add(collected.last());
            prevLazy = false;
            continue;
        }
        Q_UNUSED(f);
        if (tracker.open) break;
        if (!prevLazy && !endsInParagraph(collected)) break;
        if (indentation(l) < 4 && startsBlock(c, j, false)) break;
        collected << QStringLiteral("    ") + mdTrimLeft(l);
        prevLazy = true;
    }
    MdNodes children = blocks(collected);
    std::optional<MdAlert> alert;
    if (!collected.isEmpty()) {
        if (auto kind = alertTypeFromMarker(collected.first())) {
            alert = MdAlert{*kind, blocks(collected.mid(1))};
        }
    }
    out.push_back(std::make_shared<MdBlockQuote>(std::move(children), std::move(alert)));
    return std::max(j, i + 1);
}

std::vector<QString> splitPipesScanning(QStringView t)
{
    std::vector<QString> cells;
    QString cur;
    CodeSpanFinder spans(t);
    qsizetype closeParen = -2;
    qsizetype i = 0;
    while (i < t.size()) {
        const QChar ch = t[i];
        if (ch == u'`') {
            const int n = spans.runLength(i);
            if (auto s = spans.at(i)) {
                cur += t.mid(i, s->closeAt + n - i);
                i = s->closeAt + n;
            } else {
                cur += t.mid(i, n);
                i += n;
            }
            continue;
        }
        if (ch == u'\\' && i + 1 < t.size()) {
            if (t[i + 1] == u'(') {
                if (closeParen != -1 && closeParen < i + 2) closeParen = t.indexOf(QLatin1String("\\)"), i + 2);
                if (closeParen >= 0) {
                    cur += t.mid(i, closeParen + 2 - i);
                    i = closeParen + 2;
                    continue;
                }
            }
            cur += t.mid(i, 2);
            i += 2;
            continue;
        }
        if (ch == u'|') {
            cells.push_back(cur);
            cur.clear();
            ++i;
            continue;
        }
        cur += ch;
        ++i;
    }
    cells.push_back(cur);
    return cells;
}

std::vector<QString> splitPipes(const QString &line)
{
    QString t = mdTrim(line);
    if (t.startsWith(QLatin1Char('|'))) t.remove(0, 1);
    if (t.endsWith(QLatin1Char('|'))) t.chop(1);
    if (!t.contains(QLatin1Char('\\')) && !t.contains(QLatin1Char('`'))) {
        std::vector<QString> cells;
        for (const QString &s : t.split(QLatin1Char('|'))) cells.push_back(s);
        return cells;
    }
    return splitPipesScanning(t);
}

bool isTableSeparator(const QString &line)
{
    const QString t = mdTrim(line);
    if (!t.contains(QLatin1Char('-')) || !t.contains(QLatin1Char('|'))) return false;
    const auto cells = splitPipes(t);
    if (cells.empty()) return false;
    for (const QString &cell : cells) {
        const QString c = mdTrim(cell);
        if (c.isEmpty() || !c.contains(QLatin1Char('-'))) return false;
        for (QChar ch : c)
            if (ch != u'-' && ch != u':') return false;
    }
    return true;
}

std::vector<MdAlign> parseAligns(const QString &line)
{
    std::vector<MdAlign> out;
    for (const QString &cell : splitPipes(line)) {
        const QString c = mdTrim(cell);
        const bool l = c.startsWith(QLatin1Char(':')), r = c.endsWith(QLatin1Char(':'));
        out.push_back(l && r ? MdAlign::center : r ? MdAlign::right : l ? MdAlign::left : MdAlign::none);
    }
    return out;
}

std::vector<MdTableCell> BlockParser::tableRow(const QString &line)
{
    std::vector<MdTableCell> cells;
    for (const QString &cell : splitPipes(line)) cells.push_back(MdTableCell{inlineNodes(mdTrim(cell))});
    return cells;
}

std::optional<int> BlockParser::tryTable(Ctx &c, int i, MdNodes &out)
{
    const int n = int(c.lines.size());
    if (i + 1 >= n || !c.lines[i].contains(QLatin1Char('|')) || !isTableSeparator(c.lines[i + 1])) return std::nullopt;
    auto aligns = parseAligns(mdTrim(c.lines[i + 1]));
    MdTableRow header{tableRow(mdTrim(c.lines[i]))};
    std::vector<MdTableRow> rows;
    int j = i + 2;
    for (; j < n; ++j) {
        const QString t = mdTrim(c.lines[j]);
        if (t.isEmpty() || !t.contains(QLatin1Char('|'))) break;
        rows.push_back(MdTableRow{tableRow(t)});
    }
    out.push_back(std::make_shared<MdTable>(std::move(aligns), std::move(header), std::move(rows)));
    return j;
}

int BlockParser::list(Ctx &c, int i, const ListMarker &first, MdNodes &out)
{
    const int n = int(c.lines.size());
    const int siblingLimit = first.indent > 3 ? first.indent : 3;
    std::vector<MdListItem> items;
    ListMarker marker = first;
    int next = i;
    int markerLine = i;
    for (;;) {
        const int contentColumn = marker.contentColumn;
        QStringList collected;
        FenceTracker tracker;
        if (!marker.empty) {
            collected << marker.rest;
            tracker.add(marker.rest);
        }
        int j = markerLine + 1;
        if (!marker.empty && marker.rest.startsWith(QLatin1String("\\[")) && !marker.rest.contains(QLatin1String("\\]"))) {
            auto r = blockLatex(c, markerLine, marker.rest, false);
            if (r && r->formula) {
                for (; j < r->next; ++j) collected << stripIndent(c.lines[j], contentColumn);
            }
        }
        int lenient = -1;
        bool prevLazy = false;
        int lastConsumed = j - 1;
        for (; j < n; ++j) {
            const QString &l = c.lines[j];
            if (isBlank(l)) {
                if (collected.isEmpty()) break;
                collected << QString();
                tracker.add(QString());
                continue;
            }
            const int ind = indentation(l);
            if (ind < contentColumn && !collected.isEmpty() && lenient < 0 && marker.ordered && ind >= marker.indent + 2) {
                if (auto m = listMarkerAt(l)) {
                    if (!m->empty && (!m->ordered || m->start == 1)) lenient = ind;
                }
            }
            if (ind >= contentColumn || (lenient >= 0 && ind >= lenient)) {
                collected << stripIndent(l, contentColumn);
                tracker.add(collected.last());
                prevLazy = false;
                lastConsumed = j;
                continue;
            }
            if (ind <= siblingLimit && listMarkerAt(l)) break;
            if (collected.isEmpty() || collected.last().isEmpty() || tracker.open) break;
            if (!prevLazy && !endsInParagraph(collected)) break;
            if (startsBlock(c, j, false)) break;
            collected << QStringLiteral("    ") + mdTrimLeft(l);
            prevLazy = true;
            lastConsumed = j;
        }
        while (!collected.isEmpty() && collected.last().isEmpty()) collected.removeLast();
        next = std::max(lastConsumed + 1, markerLine + 1);
        MdNodes content;
        bool single = false;
        if (collected.size() == 1) {
            const QString &only = collected.first();
            const qsizetype f = firstNonSpaceTab(only);
            single = f <= 3 && f < only.size() && !mayStartBlock(only[f]) && !only.contains(QLatin1Char('|'));
        }
        if (single) content.push_back(std::make_shared<MdParagraph>(inlineNodes(mdTrimLeft(collected.first()))));
        else content = blocks(collected);
        MdListItem item;
        if (!content.empty() && content.front()->kind == MdKind::Paragraph) {
            item.children = mdAs<MdParagraph>(content.front())->children;
            item.children.insert(item.children.end(), content.begin() + 1, content.end());
        } else {
            item.children = std::move(content);
        }
        if (first.ordered) item.number = marker.start;
        items.push_back(std::move(item));
        int k = next;
        while (k < n && isBlank(c.lines[k])) ++k;
        if (k >= n || isHr(c.lines[k])) break;
        auto m = listMarkerAt(c.lines[k]);
        if (!m || m->ordered != first.ordered || m->marker != first.marker || m->indent > siblingLimit) break;
        marker = *m;
        markerLine = k;
    }
    if (first.ordered) out.push_back(std::make_shared<MdOrderedList>(first.start, std::move(items)));
    else out.push_back(std::make_shared<MdUnorderedList>(std::move(items)));
    return next;
}

std::optional<int> BlockParser::footnotes(Ctx &c, int i, MdNodes &out)
{
    const int n = int(c.lines.size());
    std::vector<MdFootnote> notes;
    int end = i;
    int at = i;
    bool consumed = false;
    while (at < n) {
        auto d = footnoteDefinitionAt(c.lines, at);
        if (!d) break;
        if (m_sink) {
            m_sink->definedFootnotes.insert(normalizeLabel(d->rawLabel));
            blocks(d->lines);
        } else {
            if (!m_defs.definesFootnote(d->rawLabel)) break;
            if (auto num = m_defs.footnote(d->rawLabel)) notes.push_back(MdFootnote{*num, blocks(d->lines)});
        }
        consumed = true;
        end = std::max(d->next, at + 1);
        at = end;
        while (at < n && isBlank(c.lines[at])) ++at;
    }
    if (!consumed) return std::nullopt;
    std::stable_sort(notes.begin(), notes.end(), [](const MdFootnote &a, const MdFootnote &b) { return a.number < b.number; });
    if (!notes.empty()) out.push_back(std::make_shared<MdFootnoteDefinitions>(std::move(notes)));
    return end;
}

int BlockParser::lastCloseLine(Ctx &c, const QString &name)
{
    auto it = c.lastCloseLine.find(name);
    if (it != c.lastCloseLine.end()) return it.value();
    int found = -1;
    const QString needle = QStringLiteral("</") + name;
    for (int l = int(c.lines.size()) - 1; l >= 0 && found < 0; --l) {
        const QString &line = c.lines[l];
        qsizetype k = line.size();
        while (k > 0 && (k = line.lastIndexOf(needle, k - 1, Qt::CaseInsensitive)) >= 0) {
            auto t = htmlTagAt(line, k);
            if (t && t->closing && t->name == name) { found = l; break; }
            if (k == 0) break;
        }
    }
    c.lastCloseLine.insert(name, found);
    return found;
}

BlockParser::HtmlContent BlockParser::htmlContent(Ctx &c, int i, const QString &lt, const ParsedHtmlTag &tag, bool nested)
{
    HtmlContent r{false, {}, int(c.lines.size()), std::nullopt};
    int depth = 1;
    const int n = int(c.lines.size());
    for (int li = i; li < n; ++li) {
        const QString &L = li == i ? lt : c.lines[li];
        const qsizetype start = li == i ? tag.end : 0;
        qsizetype pos = start;
        while ((pos = L.indexOf(QLatin1Char('<'), pos)) >= 0) {
            auto t = htmlTagAt(L, pos);
            if (t && t->name == tag.name && !t->selfClosing && (nested || t->closing)) {
                if (t->closing) {
                    if (--depth == 0) {
                        const QString before = L.mid(start, pos - start);
                        if (li != i || !isBlank(before)) r.lines << before;
                        const QString rest = mdTrim(QStringView(L).mid(t->end));
                        if (!rest.isEmpty()) r.rest = rest;
                        r.closed = true;
                        r.next = li + 1;
                        r.lines = trimBlankEnds(r.lines);
                        return r;
                    }
                } else {
                    ++depth;
                }
                pos = t->end;
                continue;
            }
            ++pos;
        }
        const QString whole = L.mid(start);
        if (li != i || !isBlank(whole)) r.lines << whole;
    }
    r.lines = trimBlankEnds(r.lines);
    return r;
}

std::optional<BlockParser::HtmlResult> BlockParser::htmlBlock(Ctx &c, int i, const QString &lt)
{
    auto tag = htmlTagAt(lt, 0);
    if (!tag) return std::nullopt;
    const HtmlTagSyntax *s = m_html.lookup(tag->name);
    if (!s) return std::nullopt;
    const bool alone = tag->end == mdTrimRight(lt).size();
    using K = HtmlTagKind;
    switch (s->kind) {
    case K::blockContent: {
        auto stripped = stripBlockTags(lt, m_html);
        if (!stripped) return std::nullopt;
        return HtmlResult{i + 1, nullptr, stripped->isEmpty() ? std::nullopt : std::optional<QString>(*stripped)};
    }
    default: break;
    }
    if (tag->closing) return std::nullopt;
    switch (s->kind) {
    case K::rule:
        if (alone) return HtmlResult{i + 1, MdHorizontalRule::shared(), std::nullopt};
        return std::nullopt;
    case K::lineBreak:
        if (alone) return HtmlResult{i + 1, nullptr, std::nullopt};
        return std::nullopt;
    case K::checkbox: {
        if (tag->attribute(QStringLiteral("type")).toLower() != u"checkbox") return std::nullopt;
        const bool checked = tag->has(QStringLiteral("checked"));
        return HtmlResult{i + 1, std::make_shared<MdCheckbox>(checked, inlineNodes(mdTrim(QStringView(lt).mid(tag->end)))), std::nullopt};
    }
    case K::hidden: {
        if (tag->isVoid()) {
            if (alone) return HtmlResult{i + 1, nullptr, std::nullopt};
            return std::nullopt;
        }
        if (lastCloseLine(c, tag->name) < i) return std::nullopt;
        auto content = htmlContent(c, i, lt, *tag, false);
        if (!content.closed) return std::nullopt;
        return HtmlResult{content.next, nullptr, content.rest};
    }
    case K::heading: case K::quote: case K::codeBlock: case K::table: case K::unorderedList: case K::orderedList: case K::svg: {
        if (tag->isVoid()) return std::nullopt;
        const bool nested = !(s->kind == K::codeBlock || s->raw);
        auto content = htmlContent(c, i, lt, *tag, nested);
        return HtmlResult{content.next, htmlBlockNode(*tag, *s, content.lines, content.closed), content.rest};
    }
    default:
        return std::nullopt;
    }
}

MdNodePtr BlockParser::htmlBlockNode(const ParsedHtmlTag &tag, const HtmlTagSyntax &s, const QStringList &content, bool closed)
{
    const QString joined = content.join(QLatin1Char('\n'));
    switch (s.kind) {
    case HtmlTagKind::heading: {
        int level = 1;
        if (tag.name.size() == 2 && tag.name[1] >= u'1' && tag.name[1] <= u'6') level = tag.name[1].unicode() - '0';
        return std::make_shared<MdHeading>(level, inlineNodes(mdTrim(joined)));
    }
    case HtmlTagKind::quote: return std::make_shared<MdBlockQuote>(blocks(content), std::nullopt);
    case HtmlTagKind::codeBlock: return htmlCodeBlock(joined, closed);
    case HtmlTagKind::unorderedList: return std::make_shared<MdUnorderedList>(htmlListItems(joined));
    case HtmlTagKind::orderedList: {
        auto items = htmlListItems(joined);
        bool ok = false;
        int start = tag.attribute(QStringLiteral("start")).trimmed().toInt(&ok);
        if (!ok) start = 1;
        for (size_t k = 0; k < items.size(); ++k) {
            const qint64 num = qint64(start) + qint64(k);
            items[k].number = int(std::clamp<qint64>(num, INT_MIN, INT_MAX));
        }
        return std::make_shared<MdOrderedList>(start, std::move(items));
    }
    case HtmlTagKind::table: return htmlTable(tag, joined, closed);
    default: return htmlElement(tag, s, content, closed);
    }
}

MdNodePtr BlockParser::htmlElement(const ParsedHtmlTag &tag, const HtmlTagSyntax &s, const QStringList &content, bool closed)
{
    const QString joined = content.join(QLatin1Char('\n'));
    MdNodes children;
    if (!s.raw) children = blocks(content);
    return std::make_shared<MdCustomBlock>(QStringLiteral("vellum.html"), joined,
                                           HtmlElementData{tag.name, decodedAttributes(tag.attributes), std::move(children), joined, true}, closed);
}

MdNodePtr BlockParser::htmlCodeBlock(const QString &content, bool closed)
{
    QString language;
    QString code = content;
    const qsizetype f = firstNonSpaceTab(content);
    if (QStringView(content).mid(f).startsWith(QLatin1String("<code"))) {
        auto t = htmlTagAt(content, f);
        if (t && !t->closing && t->name == u"code") {
            for (const QString &cls : t->attribute(QStringLiteral("class")).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                if (cls.startsWith(QLatin1String("language-"))) language = cls.mid(9);
                else if (cls.startsWith(QLatin1String("lang-"))) language = cls.mid(5);
            }
            const qsizetype last = content.lastIndexOf(QLatin1String("</code>"));
            code = last >= t->end ? content.mid(t->end, last - t->end) : content.mid(t->end);
        }
    }
    if (code.startsWith(QLatin1Char('\n'))) code.remove(0, 1);
    if (code.endsWith(QLatin1Char('\n'))) code.chop(1);
    return std::make_shared<MdCodeBlock>(decodeEntities(language), decodeEntities(code), closed);
}

std::vector<MdListItem> BlockParser::htmlListItems(const QString &content)
{
    static const QRegularExpression openList(QStringLiteral("(<(?:ul|ol)\\b)"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression closeList(QStringLiteral("(</(?:ul|ol)\\s*>)"), QRegularExpression::CaseInsensitiveOption);
    std::vector<QString> texts;
    int depth = 0;
    qsizetype itemStart = -1;
    qsizetype pos = 0;
    while ((pos = content.indexOf(QLatin1Char('<'), pos)) >= 0) {
        auto t = htmlTagAt(content, pos);
        if (!t) { ++pos; continue; }
        if (t->name == u"ul" || t->name == u"ol") {
            depth += t->closing ? -1 : 1;
        } else if (depth == 0 && t->name == u"li") {
            if (itemStart >= 0) texts.push_back(content.mid(itemStart, pos - itemStart));
            itemStart = t->closing ? -1 : t->end;
        }
        pos = t->end;
    }
    if (itemStart >= 0) texts.push_back(content.mid(itemStart));
    std::vector<MdListItem> items;
    for (QString text : texts) {
        text.replace(openList, QStringLiteral("\n\\1"));
        text.replace(closeList, QStringLiteral("\\1\n"));
        QStringList lines;
        for (const QString &l : text.split(QLatin1Char('\n')))
            if (!isBlank(l)) lines << mdTrimLeft(l);
        MdNodes content2 = blocks(lines);
        MdListItem item;
        if (!content2.empty() && content2.front()->kind == MdKind::Paragraph) {
            item.children = mdAs<MdParagraph>(content2.front())->children;
            item.children.insert(item.children.end(), content2.begin() + 1, content2.end());
        } else {
            item.children = std::move(content2);
        }
        items.push_back(std::move(item));
    }
    return items;
}

MdNodePtr BlockParser::htmlTable(const ParsedHtmlTag &tableTag, const QString &content, bool closed)
{
    static const QRegularExpression lineWs(QStringLiteral("\\s*\\n\\s*"));
    struct Open { ParsedHtmlTag tag; qsizetype start; MdNodes children; };
    MdNodes tableChildren;
    std::optional<Open> section, row, cell;
    auto closeCell = [&](qsizetype at) {
        if (!cell) return;
        const QString src = content.mid(cell->start, at - cell->start);
        QString flat = src;
        flat.replace(lineWs, QStringLiteral(" "));
        auto node = std::make_shared<MdCustomBlock>(
            QStringLiteral("vellum.html"), src,
            HtmlElementData{cell->tag.name, decodedAttributes(cell->tag.attributes), inlineNodes(mdTrim(flat)), src, false}, true);
        if (cell->tag.name == u"caption") {
            tableChildren.push_back(node);
        } else {
            if (!row) {
                ParsedHtmlTag implicitRow;
                implicitRow.name = QStringLiteral("tr");
                row = Open{implicitRow, cell->start, {}};
            }
            row->children.push_back(node);
        }
        cell.reset();
    };
    auto closeRow = [&](qsizetype at) {
        closeCell(at);
        if (!row) return;
        if (!row->children.empty()) {
            const QString src = content.mid(row->start, at - row->start);
            auto node = std::make_shared<MdCustomBlock>(
                QStringLiteral("vellum.html"), src,
                HtmlElementData{QStringLiteral("tr"), decodedAttributes(row->tag.attributes), row->children, src, true}, true);
            if (section) section->children.push_back(node); else tableChildren.push_back(node);
        }
        row.reset();
    };
    auto closeSection = [&](qsizetype at) {
        closeRow(at);
        if (!section) return;
        if (!section->children.empty()) {
            const QString src = content.mid(section->start, at - section->start);
            tableChildren.push_back(std::make_shared<MdCustomBlock>(
                QStringLiteral("vellum.html"), src,
                HtmlElementData{section->tag.name, decodedAttributes(section->tag.attributes), section->children, src, true}, true));
        }
        section.reset();
    };
    qsizetype pos = 0;
    while ((pos = content.indexOf(QLatin1Char('<'), pos)) >= 0) {
        auto t = htmlTagAt(content, pos);
        if (!t) { ++pos; continue; }
        const QString &nm = t->name;
        if (nm == u"thead" || nm == u"tbody" || nm == u"tfoot") {
            closeSection(pos);
            if (!t->closing) section = Open{*t, t->end, {}};
        } else if (nm == u"tr") {
            closeRow(pos);
            if (!t->closing) row = Open{*t, t->end, {}};
        } else if (nm == u"th" || nm == u"td" || (nm == u"caption" && !section && !row)) {
            closeCell(pos);
            if (!t->closing) cell = Open{*t, t->end, {}};
        }
        pos = t->end;
    }
    closeSection(content.size());
    return std::make_shared<MdCustomBlock>(
        QStringLiteral("vellum.html"), content,
        HtmlElementData{QStringLiteral("table"), decodedAttributes(tableTag.attributes), std::move(tableChildren), content, true}, closed);
}

} // namespace

MdNodes parseBlocks(const QStringList &lines, const MarkdownDefinitions &definitions, const MarkdownHtml &html)
{
    BlockParser p(html, definitions, nullptr);
    return p.blocks(lines);
}

MdDocument parseDocument(const QString &text, const MarkdownDefinitions &definitions, const MarkdownHtml &html)
{
    if (text.isEmpty()) return {};
    return MdDocument{parseBlocks(documentLines(text), definitions, html)};
}

void collectIntoSink(const QStringList &lines, const MarkdownHtml &html, DefinitionSink &sink)
{
    BlockParser p(html, MarkdownDefinitions::empty(), &sink);
    p.blocks(lines);
}

} // namespace vellum
