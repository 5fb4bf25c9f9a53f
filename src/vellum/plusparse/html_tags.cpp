#include "vellum/plusparse/html_tags.h"

#include "vellum/plusparse/chars.h"

#include <type_traits>
#include <vector>

namespace vellum {

QString htmlTagKindName(HtmlTagKind k)
{
    static const char *names[] = {"bold", "italic", "strike", "underline", "code", "superscript", "subscript",
        "highlight", "lineBreak", "image", "link", "rule", "heading", "quote", "codeBlock", "table", "unorderedList",
        "orderedList", "checkbox", "hidden", "inlineContent", "blockContent", "svg", "inlineElement", "blockElement"};
    return QStringLiteral("HtmlTagKind.") + QLatin1String(names[int(k)]);
}

bool HtmlTagSyntax::spansLines() const
{
    switch (kind) {
    case HtmlTagKind::quote:
    case HtmlTagKind::codeBlock:
    case HtmlTagKind::heading:
    case HtmlTagKind::hidden:
    case HtmlTagKind::table:
    case HtmlTagKind::unorderedList:
    case HtmlTagKind::orderedList:
    case HtmlTagKind::svg:
    case HtmlTagKind::blockElement: return true;
    default: return false;
    }
}

bool isVoidElementName(QStringView n)
{
    static const char *names[] = {
        "area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "param", "source", "track", "wbr"};
    for (const char *v : names)
        if (n == QLatin1String(v)) return true;
    return false;
}

bool ParsedHtmlTag::isVoid() const { return selfClosing || isVoidElementName(name); }

namespace {

bool isWs(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n'; }
bool attrStart(char16_t c) { return isAsciiLetter(c) || c == '_' || c == ':'; }
bool attrPart(char16_t c) { return attrStart(c) || isAsciiDigit(c) || c == '.' || c == '-'; }

template <class V> std::optional<ParsedHtmlTag> tagAt(V t, qsizetype pos)
{
    if (pos < 0 || pos >= t.size()) return std::nullopt;
    // A tag is read within 2000 UTF-16 units of its "<", in either view: over UTF-8 the window
    // grows by the bytes a character takes beyond the units it counts (only attribute values
    // hold characters beyond ASCII; any other place ends the tag at once).
    qsizetype end = std::min<qsizetype>(t.size(), pos + 2000);
    auto widen = [&](qsizetype k) {
        if constexpr (std::is_same_v<V, Utf8View>) {
            const unsigned char b = t[k].b;
            if ((b & 0xC0) == 0x80) end = std::min<qsizetype>(t.size(), end + 1);
            else if (b >= 0xF0) --end; // four bytes count two units: its three followers widen by three
        }
    };
    if (end - pos < 2 || t[pos] != u'<') return std::nullopt;
    ParsedHtmlTag tag;
    qsizetype i = pos + 1;
    if (t[i] == u'/') {
        tag.closing = true;
        ++i;
    }
    if (i >= end || !isAsciiLetter(t[i].unicode())) return std::nullopt;
    const qsizetype ns = i;
    while (i < end && (isAsciiAlnum(t[i].unicode()) || t[i] == u'-')) ++i;
    tag.name = t.mid(ns, i - ns).toString().toLower();
    if (tag.closing) {
        while (i < end && isWs(t[i].unicode())) ++i;
        if (i < end && t[i] == u'>') {
            tag.end = i + 1;
            return tag;
        }
        return std::nullopt;
    }
    for (;;) {
        const qsizetype before = i;
        while (i < end && isWs(t[i].unicode())) ++i;
        if (i >= end) return std::nullopt;
        const auto c = t[i];
        if (c == u'>') {
            tag.end = i + 1;
            return tag;
        }
        if (c == u'/') {
            if (i + 1 < end && t[i + 1] == u'>') {
                tag.selfClosing = true;
                tag.end = i + 2;
                return tag;
            }
            return std::nullopt;
        }
        if (i == before || !attrStart(c.unicode())) return std::nullopt;
        const qsizetype as = i;
        while (i < end && attrPart(t[i].unicode())) ++i;
        const QString an = t.mid(as, i - as).toString().toLower();
        qsizetype j = i;
        while (j < end && isWs(t[j].unicode())) ++j;
        QString value;
        if (j < end && t[j] == u'=') {
            ++j;
            while (j < end && isWs(t[j].unicode())) ++j;
            if (j >= end) return std::nullopt;
            if (t[j] == u'"' || t[j] == u'\'') {
                const auto quote = t[j];
                qsizetype k = j + 1;
                while (k < end && t[k] != quote) widen(k++);
                if (k >= end) return std::nullopt;
                value = t.mid(j + 1, k - j - 1).toString();
                i = k + 1;
            } else {
                qsizetype k = j;
                while (k < end) {
                    const char16_t u = t[k].unicode();
                    if (u < 0x20 || u == 0x7F || u == ' ' || u == '"' || u == '\'' || u == '<' || u == '=' ||
                        u == '>' || u == '`')
                        break;
                    widen(k++);
                }
                if (k == j) return std::nullopt;
                value = t.mid(j, k - j).toString();
                i = k;
            }
        }
        bool seen = false;
        for (const auto &p : tag.attributes)
            if (p.first == an) {
                seen = true;
                break;
            }
        if (!seen) tag.attributes.emplace_back(an, value);
    }
}

template <class V>
std::optional<std::pair<qsizetype, qsizetype>> closeTagT(V t, const QString &name, qsizetype from, bool nested)
{
    int depth = 0;
    qsizetype i = std::max<qsizetype>(from, 0);
    while ((i = t.indexOf(QChar(u'<'), i)) >= 0) {
        auto tag = tagAt(t, i);
        if (!tag || tag->name != name || tag->selfClosing || (!nested && !tag->closing)) {
            ++i;
            continue;
        }
        if (tag->closing) {
            if (depth == 0) return std::make_pair(i, tag->end);
            --depth;
        } else if (++depth > 32) {
            return std::nullopt;
        }
        i = tag->end;
    }
    return std::nullopt;
}

} // namespace

std::optional<ParsedHtmlTag> htmlTagAt(QStringView t, qsizetype pos) { return tagAt(t, pos); }
std::optional<ParsedHtmlTag> htmlTagAt(Utf8View t, qsizetype pos) { return tagAt(t, pos); }
std::optional<std::pair<qsizetype, qsizetype>> matchingCloseTag(
    QStringView t, const QString &name, qsizetype from, bool nested)
{
    return closeTagT(t, name, from, nested);
}
std::optional<std::pair<qsizetype, qsizetype>> matchingCloseTag(
    Utf8View t, const QString &name, qsizetype from, bool nested)
{
    return closeTagT(t, name, from, nested);
}

bool htmlContentIsRaw(const HtmlTagSyntax &s)
{
    return s.raw || s.kind == HtmlTagKind::code || s.kind == HtmlTagKind::codeBlock || s.kind == HtmlTagKind::hidden ||
           s.kind == HtmlTagKind::svg;
}

MdAlign htmlAlign(const HtmlAttributes &a)
{
    QString v = htmlAttribute(a, QStringLiteral("align")).toLower();
    if (v.isEmpty()) {
        const QString style = htmlAttribute(a, QStringLiteral("style")).toLower();
        const qsizetype at = style.indexOf(QLatin1String("text-align"));
        v = at >= 0 ? style.mid(at) : QString();
    }
    if (v.contains(QLatin1String("center"))) return MdAlign::center;
    if (v.contains(QLatin1String("right"))) return MdAlign::right;
    if (v.contains(QLatin1String("left"))) return MdAlign::left;
    return MdAlign::none;
}

MarkdownHtml::MarkdownHtml()
{
    using K = HtmlTagKind;
    const std::pair<K, std::vector<const char *>> rows[] = {
        {K::bold, {"b", "strong"}},
        {K::italic, {"i", "em", "cite", "var"}},
        {K::strike, {"s", "del", "strike"}},
        {K::underline, {"u", "ins"}},
        {K::code, {"code", "kbd", "samp", "tt"}},
        {K::superscript, {"sup"}},
        {K::subscript, {"sub"}},
        {K::highlight, {"mark"}},
        {K::table, {"table"}},
        {K::unorderedList, {"ul"}},
        {K::orderedList, {"ol"}},
        {K::checkbox, {"input"}},
        {K::lineBreak, {"br"}},
        {K::image, {"img"}},
        {K::link, {"a"}},
        {K::rule, {"hr"}},
        {K::heading, {"h1", "h2", "h3", "h4", "h5", "h6"}},
        {K::quote, {"blockquote"}},
        {K::codeBlock, {"pre"}},
        {K::svg, {"svg"}},
        {K::hidden,
            {"script", "style", "iframe", "object", "embed", "noscript", "template", "head", "title", "meta", "link"}},
        {K::inlineContent, {"span", "small", "big", "font", "abbr", "q"}},
        {K::blockContent, {"div", "p", "center", "section", "article", "header", "footer", "main", "aside", "nav",
                              "figure", "figcaption", "details", "summary", "body", "html"}},
    };
    for (const auto &row : rows)
        for (const char *n : row.second) {
            const QString name = QLatin1String(n);
            m_names << name;
            m_map.insert(name, HtmlTagSyntax{row.first, row.first == K::svg});
        }
}

const MarkdownHtml &MarkdownHtml::defaults()
{
    static const MarkdownHtml table;
    return table;
}

const HtmlTagSyntax *MarkdownHtml::lookup(const QString &name) const
{
    auto it = m_map.constFind(name);
    return it == m_map.cend() ? nullptr : &it.value();
}

bool MarkdownHtml::operator==(const MarkdownHtml &o) const
{
    if (m_map.size() != o.m_map.size()) return false;
    for (auto it = m_map.cbegin(); it != m_map.cend(); ++it) {
        auto other = o.lookup(it.key());
        if (!other || !(*other == it.value())) return false;
    }
    return true;
}

size_t MarkdownHtml::hash() const
{
    size_t h = 0;
    for (auto it = m_map.cbegin(); it != m_map.cend(); ++it)
        h += qHash(it.key()) ^ (size_t(it.value().kind) * 31 + (it.value().raw ? 7 : 0));
    return h;
}

} // namespace vellum
