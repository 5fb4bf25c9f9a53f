#pragma once
// The HTML tag vocabulary of replies: a one-tag scanner, the closing-tag search and the tag table.
#include "vellum/plusparse/ast.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

#include "vellum/plusparse/utf8_view.h"
#include <optional>
#include <utility>

namespace vellum {

enum class HtmlTagKind {
    // clang-format off
    bold, italic, strike, underline, code, superscript, subscript, highlight, lineBreak, image, link, rule,
    heading, quote, codeBlock, table, unorderedList, orderedList, checkbox, hidden, inlineContent,
    blockContent, svg, inlineElement, blockElement,
    // clang-format on
};
QString htmlTagKindName(HtmlTagKind k); // "HtmlTagKind.bold"

struct HtmlTagSyntax {
    HtmlTagKind kind;
    bool raw = false;
    bool spansLines() const;
    bool operator==(const HtmlTagSyntax &o) const { return kind == o.kind && raw == o.raw; }
};

struct ParsedHtmlTag {
    QString name;
    HtmlAttributes attributes;
    bool closing = false;
    bool selfClosing = false;
    qsizetype end = 0;
    bool isVoid() const;
    QString attribute(const QString &n, bool *found = nullptr) const { return htmlAttribute(attributes, n, found); }
    bool has(const QString &n) const
    {
        bool f;
        htmlAttribute(attributes, n, &f);
        return f;
    }
};

bool isVoidElementName(QStringView name);

// Where a tag's parts lie, as htmlTagAt reads it: its name (in the case written) from
// nameStart to nameEnd, whether it closes or closes itself, and where it ends.
struct HtmlTagShape {
    qsizetype nameStart = 0, nameEnd = 0;
    bool closing = false;
    bool selfClosing = false;
    qsizetype end = 0;
};

// The tag starting with the "<" at position; reads at most 2000 characters.
std::optional<ParsedHtmlTag> htmlTagAt(QStringView text, qsizetype position);
inline std::optional<ParsedHtmlTag> htmlTagAt(const QString &text, qsizetype position)
{
    return htmlTagAt(QStringView(text), position);
}
// The same in UTF-8: the end is a byte index, the names and values are decoded.
std::optional<ParsedHtmlTag> htmlTagAt(Utf8View text, qsizetype position);
// The same tag's shape alone: nothing is made of its name or attributes.
std::optional<HtmlTagShape> htmlTagShapeAt(Utf8View text, qsizetype position);
std::optional<HtmlTagShape> htmlTagShapeAt(QStringView text, qsizetype position);
// Start and end of the closing tag matching an element whose opening tag ends at from.
std::optional<std::pair<qsizetype, qsizetype>> matchingCloseTag(
    QStringView text, const QString &name, qsizetype from, bool nested);
std::optional<std::pair<qsizetype, qsizetype>> matchingCloseTag(
    Utf8View text, const QString &name, qsizetype from, bool nested);
bool htmlContentIsRaw(const HtmlTagSyntax &s);
MdAlign htmlAlign(const HtmlAttributes &attributes);

class MarkdownHtml {
public:
    static constexpr int kLongestName = 16;
    static const MarkdownHtml &defaults();
    const HtmlTagSyntax *lookup(const QString &name) const; // name already lower-cased
    // The same for a tag's name as htmlTagShapeAt finds it (ASCII letters, digits and "-"), in
    // any case.
    const HtmlTagSyntax *lookupTagName(Utf8View name) const;
    const HtmlTagSyntax *operator[](const QString &name) const { return lookup(name); }
    const QStringList &names() const { return m_names; }
    bool isEmpty() const { return m_names.isEmpty(); }
    bool operator==(const MarkdownHtml &o) const;
    size_t hash() const;

    // One table a process (defaults()): its slots point into its own map.
    MarkdownHtml(const MarkdownHtml &) = delete;
    MarkdownHtml &operator=(const MarkdownHtml &) = delete;

private:
    MarkdownHtml();
    QStringList m_names;
    QHash<QString, HtmlTagSyntax> m_map;
    // The names lowered, by a hash of their bytes, for lookups that make no string.
    struct Slot {
        quint64 lo = 0, hi = 0; // the name's bytes (see packLowered)
        const HtmlTagSyntax *syntax = nullptr;
    };
    static constexpr int kSlots = 256;
    Slot m_slots[kSlots];
};

} // namespace vellum
