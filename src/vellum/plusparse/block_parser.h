#pragma once
// The block parser: a Markdown text into an MdDocument.
#include "vellum/plusparse/ast.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QSet>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "vellum/plusparse/utf8_view.h"

namespace vellum {

class MarkdownDefinitions;
class MarkdownHtml;
struct DefinitionSink;

// The tree of a text with the definitions of the whole text it is part of. Its texts and
// strings are stretches of `text` (or of its encoding) where they can be: the tree keeps them
// alive, and no copy of them is made.
MdDocument parseDocument(const QString &text, const MarkdownDefinitions &definitions, const MarkdownHtml &html);
// A whole text with the definitions it makes: what parseDocument gives with
// MarkdownDefinitions::collect of the same text, the text split into lines once for both.
MdDocument parseMarkdown(const QString &text, const MarkdownHtml &html);
// The same from UTF-8 bytes, read as QString::fromUtf8 decodes them. The tree's texts are
// stretches of the bytes: of the caller's own buffer when it is given as a QByteArray (the
// tree keeps it alive), else of a copy.
MdDocument parseMarkdownUtf8(const QByteArray &utf8, const MarkdownHtml &html);
MdDocument parseMarkdownUtf8(QByteArrayView utf8, const MarkdownHtml &html);
MdNodes parseBlocks(const QStringList &lines, const MarkdownDefinitions &definitions, const MarkdownHtml &html);
QStringList documentLines(const QString &text);
// Definition-collection mode: builds nothing, fills the sink.
void collectIntoSink(const QStringList &lines, const MarkdownHtml &html, DefinitionSink &sink);
// The same over views of the UTF-8 `text` (which owns them). `from`: the caller knows that no
// definition ends on a line before that byte.
void collectIntoSink(const QByteArray &text, const std::vector<Utf8View> &lines, const MarkdownHtml &html,
    DefinitionSink &sink, qsizetype from = 0);

// Wrapper tags stripped from both ends of a line, or none when it has none.
std::optional<QString> stripBlockTags(const QString &line, const MarkdownHtml &html);

// The document of a text that grows while a reply arrives. update() gives what
// parseDocument gives for the same arguments; when the text only grew by appending (and the
// definitions changed no label its blocks looked up), the blocks that the appended text
// cannot change are kept and parsing goes on after them: a top-level list from its last
// items, an open fence from its last line. The cost of an update then follows the appended
// text and the open tail, not the whole text.
class IncrementalDocument {
public:
    IncrementalDocument();
    ~IncrementalDocument();
    IncrementalDocument(const IncrementalDocument &) = delete;
    IncrementalDocument &operator=(const IncrementalDocument &) = delete;

    MdDocument update(const QString &text, const MarkdownDefinitions &definitions, const MarkdownHtml &html);
    // The definition keys ("l:" or "f:" + label) the blocks of the current document looked up.
    const QSet<QString> &lookups() const;

private:
    struct State;
    std::unique_ptr<State> m;
};

// Deepest nesting of quotes, list items, footnotes and HTML elements; markers past it stay text.
constexpr int kMaxBlockDepth = 16;

} // namespace vellum
