#pragma once
// The product of one parse: the tree, the diagnostics, the equation tag beside the tree,
// and the services the layout needs (errors, spans mapped back to the input, node ids).
#include "tesk_latex/ast/nodes.h"
#include "tesk_latex/source/source_text.h"

#include <QHash>
#include <memory>
#include <stdexcept>

namespace tesk::latex {

// A tag form made by \newtagform: what stands left and right of the number, and a style
// command ("\textbf") or none.
struct TagForm {
    RowPtr left;
    RowPtr right;
    std::optional<QString> style;
};

class ParseResult {
public:
    ParseResult(std::shared_ptr<const SourceText> source, RowPtr root, std::vector<Diagnostic> diagnostics,
        std::shared_ptr<const TagNode> tag = nullptr, std::optional<TagForm> tagForm = std::nullopt);

    const SourceText &source() const { return *source_; }
    std::shared_ptr<const SourceText> sourcePtr() const { return source_; }
    const RowPtr &root() const { return root_; }
    const std::vector<Diagnostic> &diagnostics() const { return diagnostics_; }
    const std::shared_ptr<const TagNode> &tag() const { return tag_; }
    const std::optional<TagForm> &tagForm() const { return tagForm_; }

    // True when any diagnostic is an error; warnings alone do not count.
    bool hasErrors() const;
    SourceSpan originalSpan(SourceSpan s) const { return source_->originalSpan(s); }
    // kind "@" start ":" depth, with "#2", "#3" for later nodes of the same key. Built on
    // the first call by a pre-order walk of the root, then of the tag. Throws
    // std::invalid_argument("node is not part of this tree") for a node of another tree
    // (looked up by identity, not by equality).
    QString idOf(const MathNode *node) const;
    QString idOf(const NodePtr &node) const { return idOf(node.get()); }

private:
    void assignIds() const;

    std::shared_ptr<const SourceText> source_;
    RowPtr root_;
    std::vector<Diagnostic> diagnostics_;
    std::shared_ptr<const TagNode> tag_;
    std::optional<TagForm> tagForm_;
    mutable std::unique_ptr<QHash<const MathNode *, QString>> ids_;
};

} // namespace tesk::latex
