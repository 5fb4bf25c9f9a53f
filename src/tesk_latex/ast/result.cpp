#include "tesk_latex/ast/result.h"

namespace tesk::latex {

ParseResult::ParseResult(std::shared_ptr<const SourceText> source, RowPtr root, std::vector<Diagnostic> diagnostics,
    std::shared_ptr<const TagNode> tag, std::optional<TagForm> tagForm)
    : source_(source ? std::move(source) : std::make_shared<const SourceText>()), root_(std::move(root)),
      diagnostics_(std::move(diagnostics)), tag_(std::move(tag)), tagForm_(std::move(tagForm))
{ }

bool ParseResult::hasErrors() const
{
    for (const auto &d : diagnostics_)
        if (d.severity == Severity::error) return true;
    return false;
}

void ParseResult::assignIds() const
{
    ids_ = std::make_unique<QHash<const MathNode *, QString>>();
    QHash<QString, int> counts;
    // Iterative pre-order walk: deep trees must not exhaust the stack.
    std::vector<std::pair<const MathNode *, int>> stack;
    auto visitFrom = [&](const MathNode *start) {
        if (!start) return;
        stack.push_back({start, 0});
        while (!stack.empty()) {
            const auto [node, depth] = stack.back();
            stack.pop_back();
            const QString key = node->kind() + QLatin1Char('@') + QString::number(node->span.start) + QLatin1Char(':') +
                                QString::number(depth);
            const int n = ++counts[key];
            ids_->insert(node, n == 1 ? key : key + QLatin1Char('#') + QString::number(n));
            const NodeList kids = node->children();
            for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back({it->get(), depth + 1});
        }
    };
    visitFrom(root_.get());
    visitFrom(tag_.get());
}

QString ParseResult::idOf(const MathNode *node) const
{
    if (!ids_) assignIds();
    const auto it = ids_->constFind(node);
    if (it == ids_->cend()) throw std::invalid_argument("node is not part of this tree");
    return *it;
}

} // namespace tesk::latex
