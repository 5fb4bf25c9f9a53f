#pragma once
// The inline parser: one paragraph, heading, cell or item line into inline nodes.
#include "vellum/plusparse/ast.h"

#include <QString>

namespace vellum {

class MarkdownDefinitions;
class MarkdownHtml;

MdNodes parseInline(const QString &text, const MarkdownDefinitions &definitions, const MarkdownHtml &html);
// The same into `out`, whose room a single text node reuses; `text` may belong to a node in it.
void parseInlineInto(
    MdNodes &out, const QString &text, const MarkdownDefinitions &definitions, const MarkdownHtml &html);
// The text of inline nodes without their markup.
QString plainText(const MdNodes &nodes);

// Deepest nesting of inline nodes the parser builds; deeper constructs stay text,
// so no input can make the tree (or anything walking it) recurse without bound.
constexpr int kMaxInlineDepth = 48;

} // namespace vellum
