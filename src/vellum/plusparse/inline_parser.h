#pragma once
// The inline parser: one paragraph, heading, cell or item line into inline nodes.
#include "vellum/plusparse/ast.h"

#include <QByteArray>
#include <QString>
#include <memory>

#include "vellum/plusparse/utf8_view.h"

namespace vellum {

class MarkdownDefinitions;
class MarkdownHtml;

MdNodes parseInline(const QString &text, const MarkdownDefinitions &definitions, const MarkdownHtml &html);
// The same of UTF-8 text: of `text`, whose buffer the texts of the nodes share, or of a view
// into `owner` (a copy is made when the view lies elsewhere).
MdNodes parseInline(const QByteArray &text, const MarkdownDefinitions &definitions, const MarkdownHtml &html);
MdNodes parseInline(
    const QByteArray &owner, Utf8View text, const MarkdownDefinitions &definitions, const MarkdownHtml &html);
// Where the first character the inline parser reads stands in `text` (its size when there is
// none: the text is then one text node as it is).
qsizetype firstInlineTrigger(Utf8View text);
// parseInline into `out`, whose room a single text node reuses; `text` may belong to a node in it.
void parseInlineInto(
    MdNodes &out, const QByteArray &text, const MarkdownDefinitions &definitions, const MarkdownHtml &html);
// While one lives on a thread, the parses there make one node for all the autolinks of the
// same text, and one for all the short texts of the same bytes, and share it (nodes are
// immutable): a changelog gives its authors' addresses at every entry, and the same few
// characters between its links ("] - ", "["), and each would otherwise hold nodes (and a
// link a destination) of its own.
class SharedInlines {
public:
    SharedInlines();
    ~SharedInlines();
    SharedInlines(const SharedInlines &) = delete;
    SharedInlines &operator=(const SharedInlines &) = delete;

    struct Table;

private:
    std::unique_ptr<Table> m_table;
    Table *m_before;
};

// The text of inline nodes without their markup.
QString plainText(const MdNodes &nodes);

// Deepest nesting of inline nodes the parser builds; deeper constructs stay text,
// so no input can make the tree (or anything walking it) recurse without bound.
constexpr int kMaxInlineDepth = 48;

} // namespace vellum
