/*
 * Reads single HTML tags out of text, pairs opening tags with their closing ones, and maps element
 * names to the syntax they are treated as. One scanner decides whether a tag stands at a position
 * and where it ends; the full reader collects names and attributes from it, the shape reader only
 * offsets. closeTagT calls the full reader at successive "<" characters to find the end of an
 * element. MarkdownHtml fills its name map once in the constructor and then indexes it in a small
 * hash table, so that a raw tag name in UTF-8 can be looked up without making a string.
 */
#include "vellum/plusparse/html_tags.h"

#include "vellum/plusparse/chars.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

namespace vellum {

QString htmlTagKindName(HtmlTagKind k)
{
    // Indexed by the enumerator's value, so the order here must follow the order of HtmlTagKind.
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

// Compares exactly, so the name must already be in lower case, as tagAt leaves it.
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

// A name of up to 16 bytes as two words, its capitals lowered and zeros after it (no name
// holds a zero byte).
void packLowered(const char *name, qsizetype n, quint64 *lo, quint64 *hi)
{
    // Room for 16 bytes only: the caller must check the length first. lookupTagName builds the
    // same two words by shifting, first character in the lowest byte, and the two layouts must
    // agree or no name is found.
    unsigned char b[16] = {};
    for (qsizetype k = 0; k < n; ++k) {
        const unsigned char c = static_cast<unsigned char>(name[k]);
        b[k] = c >= 'A' && c <= 'Z' ? c + 32 : c;
    }
    std::memcpy(lo, b, 8);
    std::memcpy(hi, b + 8, 8);
}

unsigned slotOf(quint64 lo, quint64 hi)
{
    // The top eight bits of the product are the slot, 0 to 255, because the multiplication carries
    // the influence of the lower bits upwards.
    return unsigned(((lo ^ (hi * 0x9E3779B97F4A7C15ull)) * 0xFF51AFD7ED558CCDull) >> 56);
}

// The classes of the ASCII characters in a tag, looked up in one step each: a tag's lines are
// read at every line that opens with "<".
enum : unsigned char { kWs = 1, kLetter = 2, kNamePart = 4, kAttrStart = 8, kAttrPart = 16, kEndsBare = 32 };
// Built at compile time, with several bits for one character where it has several roles: a letter
// gets 2 + 4 + 8 + 16 = 30, a space 1 + 32 = 33.
constexpr auto kTagClasses = [] {
    std::array<unsigned char, 128> t{};
    for (int c = 0; c < 128; ++c) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'), digit = c >= '0' && c <= '9';
        unsigned char k = 0;
        if (c == ' ' || c == '\t' || c == '\n') k |= kWs;
        if (letter) k |= kLetter;
        if (letter || digit || c == '-') k |= kNamePart;
        if (letter || c == '_' || c == ':') k |= kAttrStart | kAttrPart;
        if (digit || c == '.' || c == '-') k |= kAttrPart;
        if (c < 0x20 || c == 0x7F || c == ' ' || c == '"' || c == '\'' || c == '<' || c == '=' || c == '>' || c == '`')
            k |= kEndsBare;
        t[size_t(c)] = k;
    }
    return t;
}();
// Characters beyond ASCII have no class, so they end a name but not an unquoted attribute value.
inline unsigned tagClass(char16_t c) { return c < 128 ? kTagClasses[c] : 0; }
inline bool isWs(char16_t c) { return tagClass(c) & kWs; }
inline bool attrStart(char16_t c) { return tagClass(c) & kAttrStart; }
inline bool attrPart(char16_t c) { return tagClass(c) & kAttrPart; }

// Reads the tag at pos once, as htmlTagAt and htmlTagShapeAt read it: its shape into `shape`,
// and where each attribute's name and value lie to `attribute` (the value's start -1 where it
// has none), which the shape alone passes over. Whether a text holds a tag there, and where it ends, is the same
// for both.
template <class V, class Attribute> bool scanTag(V t, qsizetype pos, HtmlTagShape &shape, Attribute attribute)
{
    if (pos < 0 || pos >= t.size()) return false;
    // A tag is read within 2000 UTF-16 units of its "<", in either view: over UTF-8 the window
    // grows by the bytes a character takes beyond the units it counts (only attribute values
    // hold characters beyond ASCII; any other place ends the tag at once).
    qsizetype end = std::min<qsizetype>(t.size(), pos + 2000);
    // Over UTF-8 a two-byte character moves the end by 1 and a three-byte one by 2, so each uses
    // up one unit of the window; a four-byte one moves it by -1 + 3 = 2 and uses up two.
    auto widen = [&](qsizetype k) {
        if constexpr (std::is_same_v<V, Utf8View>) {
            const unsigned char b = t[k].b;
            if ((b & 0xC0) == 0x80) end = std::min<qsizetype>(t.size(), end + 1);
            else if (b >= 0xF0) --end; // four bytes count two units: its three followers widen by three
        }
    };
    if (end - pos < 2 || t[pos] != u'<') return false;
    qsizetype i = pos + 1;
    shape.closing = false;
    shape.selfClosing = false;
    if (t[i] == u'/') {
        shape.closing = true;
        ++i;
    }
    // A letter must follow at once, so "<3", "< b" and "<!--" are no tags.
    if (i >= end || !(tagClass(t[i].unicode()) & kLetter)) return false;
    shape.nameStart = i;
    while (i < end && (tagClass(t[i].unicode()) & kNamePart)) ++i;
    shape.nameEnd = i;
    // A closing tag may hold whitespace after its name but no attributes: "</b >" is one, "</b x>"
    // is not.
    if (shape.closing) {
        while (i < end && isWs(t[i].unicode())) ++i;
        if (i < end && t[i] == u'>') {
            shape.end = i + 1;
            return true;
        }
        return false;
    }
    for (;;) {
        const qsizetype before = i;
        while (i < end && isWs(t[i].unicode())) ++i;
        if (i >= end) return false;
        const auto c = t[i];
        if (c == u'>') {
            shape.end = i + 1;
            return true;
        }
        if (c == u'/') {
            if (i + 1 < end && t[i + 1] == u'>') {
                shape.selfClosing = true;
                shape.end = i + 2;
                return true;
            }
            return false;
        }
        // An attribute needs whitespace before it. Without the test against `before`, the "c" in
        // <a b="1"c> would be taken for a second attribute.
        if (i == before || !attrStart(c.unicode())) return false;
        const qsizetype as = i;
        while (i < end && attrPart(t[i].unicode())) ++i;
        const qsizetype ae = i;
        // Looks ahead for "=" with a second index. When there is none, i stays at the end of the
        // name, so the whitespace is still there to separate the next attribute, as in "<input
        // checked disabled>".
        qsizetype j = i;
        while (j < end && isWs(t[j].unicode())) ++j;
        qsizetype vs = -1, ve = -1; // the value, -1 for none
        if (j < end && t[j] == u'=') {
            ++j;
            while (j < end && isWs(t[j].unicode())) ++j;
            if (j >= end) return false;
            if (t[j] == u'"' || t[j] == u'\'') {
                const auto quote = t[j];
                // A quoted value may hold ">" and line breaks; if its quote isn't closed within
                // the window, there is no tag at all.
                qsizetype k = j + 1;
                while (k < end && t[k] != quote) widen(k++);
                if (k >= end) return false;
                vs = j + 1;
                ve = k;
                i = k + 1;
            } else {
                // "/" doesn't end an unquoted value, so "<a href=x/>" has the value "x/" and is
                // not self-closing.
                qsizetype k = j;
                while (k < end && !(tagClass(t[k].unicode()) & kEndsBare)) widen(k++);
                if (k == j) return false;
                vs = j;
                ve = k;
                i = k;
            }
        }
        // Called before the tag is known to be complete, so what the callback gathered must be
        // dropped when the scan returns false.
        attribute(as, ae, vs, ve);
    }
}

template <class V> std::optional<ParsedHtmlTag> tagAt(V t, qsizetype pos)
{
    ParsedHtmlTag tag;
    HtmlTagShape shape;
    const bool found = scanTag(t, pos, shape, [&](qsizetype as, qsizetype ae, qsizetype vs, qsizetype ve) {
        const QString an = t.mid(as, ae - as).toString().toLower();
        // The first attribute of a name wins, whatever its case: <a Href="x" href="y"> keeps only
        // "x".
        for (const auto &p : tag.attributes)
            if (p.first == an) return;
        tag.attributes.emplace_back(an, vs < 0 ? QString() : t.mid(vs, ve - vs).toString());
    });
    if (!found) return std::nullopt;
    tag.name = t.mid(shape.nameStart, shape.nameEnd - shape.nameStart).toString().toLower();
    tag.closing = shape.closing;
    tag.selfClosing = shape.selfClosing;
    tag.end = shape.end;
    return tag;
}

// Finds the closing tag of an element whose content starts at `from`, as the offsets of its "<"
// and just past its ">". `name` must be in lower case. With `nested`, openings of the same name
// are counted: from 0, "<div>a</div></div>" gives (12, 18), and without it the first closing tag,
// (6, 12). Self-closing tags don't count.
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
            // Gives up at the 33rd opening that is still unclosed, so deeply nested input yields
            // no match.
            return std::nullopt;
        }
        i = tag->end;
    }
    return std::nullopt;
}

} // namespace

std::optional<ParsedHtmlTag> htmlTagAt(QStringView t, qsizetype pos) { return tagAt(t, pos); }
std::optional<ParsedHtmlTag> htmlTagAt(Utf8View t, qsizetype pos) { return tagAt(t, pos); }

std::optional<HtmlTagShape> htmlTagShapeAt(Utf8View t, qsizetype pos)
{
    HtmlTagShape shape;
    if (!scanTag(t, pos, shape, [](qsizetype, qsizetype, qsizetype, qsizetype) {})) return std::nullopt;
    return shape;
}

std::optional<HtmlTagShape> htmlTagShapeAt(QStringView t, qsizetype pos)
{
    HtmlTagShape shape;
    if (!scanTag(t, pos, shape, [](qsizetype, qsizetype, qsizetype, qsizetype) {})) return std::nullopt;
    return shape;
}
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
    // The kinds are tested beside the flag because the default table sets `raw` for svg alone.
    return s.raw || s.kind == HtmlTagKind::code || s.kind == HtmlTagKind::codeBlock || s.kind == HtmlTagKind::hidden ||
           s.kind == HtmlTagKind::svg;
}

MdAlign htmlAlign(const HtmlAttributes &a)
{
    QString v = htmlAttribute(a, QStringLiteral("align")).toLower();
    if (v.isEmpty()) {
        const QString style = htmlAttribute(a, QStringLiteral("style")).toLower();
        // Read only from "text-align" on, so that in "justify-content:center;text-align:left" the
        // earlier "center" doesn't win. The style counts only when the align attribute is empty:
        // align="justify" gives none without a look at it.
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
    // The map holds its entries where they are from here on.
    static_assert(kSlots == 256, "slotOf hashes into 256 slots");
    for (auto it = m_map.cbegin(); it != m_map.cend(); ++it) {
        const QByteArray name = it.key().toLatin1();
        if (name.size() > kLongestName) std::abort(); // a name the slots have no room for
        quint64 lo, hi;
        packLowered(name.constData(), name.size(), &lo, &hi);
        // A taken slot sends the name on to the next one, wrapping from 255 to 0. The 68 names
        // leave most slots empty, so this loop ends, and so does the search in lookupTagName.
        unsigned at = slotOf(lo, hi);
        while (m_slots[at].syntax) at = (at + 1) % kSlots;
        m_slots[at] = Slot{lo, hi, &it.value()};
    }
}

const MarkdownHtml &MarkdownHtml::defaults()
{
    static const MarkdownHtml table;
    return table;
}

// Names are matched as they stand, so they must be in lower case. The pointer leads into the map
// and is valid only as long as this object keeps it.
const HtmlTagSyntax *MarkdownHtml::lookup(const QString &name) const
{
    auto it = m_map.constFind(name);
    return it == m_map.cend() ? nullptr : &it.value();
}

const HtmlTagSyntax *MarkdownHtml::lookupTagName(Utf8View name) const
{
    const qsizetype n = name.size();
    if (n == 0 || n > kLongestName) return nullptr;
    // Of a name's characters only the capitals lack the bit 0x20 that lowers them.
    quint64 words[2] = {0, 0};
    // Character k goes into byte k & 7 of word k >> 3. "H1" gives lo = 0x3168 and hi = 0: "H"
    // (0x48) becomes 0x68, while "1" (0x31) already has the bit.
    for (qsizetype k = 0; k < n; ++k) words[k >> 3] |= quint64(name.bytes()[k] | 0x20) << (8 * (k & 7));
    const quint64 lo = words[0], hi = words[1];
    for (unsigned at = slotOf(lo, hi);; at = (at + 1) % kSlots) {
        const Slot &s = m_slots[at];
        // An empty slot proves the name absent, since the constructor would have put it there at
        // the latest.
        if (!s.syntax) return nullptr;
        if (s.lo == lo && s.hi == hi) return s.syntax;
    }
}

bool MarkdownHtml::operator==(const MarkdownHtml &o) const
{
    // With equal sizes, finding each entry of this map in the other is enough; the slots follow
    // from the map and need no comparison.
    if (m_map.size() != o.m_map.size()) return false;
    for (auto it = m_map.cbegin(); it != m_map.cend(); ++it) {
        auto other = o.lookup(it.key());
        if (!other || !(*other == it.value())) return false;
    }
    return true;
}

size_t MarkdownHtml::hash() const
{
    // Entries are added up, so the order in which the map is walked doesn't change the result and
    // equal tables hash alike.
    size_t h = 0;
    for (auto it = m_map.cbegin(); it != m_map.cend(); ++it)
        h += qHash(it.key()) ^ (size_t(it.value().kind) * 31 + (it.value().raw ? 7 : 0));
    return h;
}

} // namespace vellum
