#pragma once
// The block parser: a Markdown text into an MdDocument.
#include "vellum/plusparse/ast.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace vellum {

class MarkdownDefinitions;
class MarkdownHtml;
struct DefinitionSink;

MdDocument parseDocument(const QString &text, const MarkdownDefinitions &definitions, const MarkdownHtml &html);
MdNodes parseBlocks(const QStringList &lines, const MarkdownDefinitions &definitions, const MarkdownHtml &html);
QStringList documentLines(const QString &text);
// Definition-collection mode: builds nothing, fills the sink.
void collectIntoSink(const QStringList &lines, const MarkdownHtml &html, DefinitionSink &sink);
// The same over views of `text` (which owns them).
void collectIntoSink(const QString &text, const std::vector<QStringView> &lines, const MarkdownHtml &html, DefinitionSink &sink);

// Wrapper tags stripped from both ends of a line, or none when it has none.
std::optional<QString> stripBlockTags(const QString &line, const MarkdownHtml &html);

// Deepest nesting of quotes, list items, footnotes and HTML elements; markers past it stay text.
constexpr int kMaxBlockDepth = 16;

} // namespace vellum
