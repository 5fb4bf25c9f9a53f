#include "tesk_latex/layout/layout_state.h"

#include "tesk_latex/ast/result.h"

namespace tesk::latex::layout_detail {

LayoutState::LayoutState(
    std::shared_ptr<const ParseResult> r, LayoutOptions o, const MathFont &f, std::shared_ptr<TextShaper> s)
    : result(std::move(r)), options(std::move(o)), font(f), shaper(std::move(s)), stretcher(font, &budget)
{ }

const LayoutContext &LayoutState::firstContext()
{
    if (!first_) first_ = LayoutContext(&font, options.displayMode ? MathStyle::display : MathStyle::text);
    return *first_;
}

ItemInfo LayoutState::info(const MathNode *node) const
{
    ItemInfo i;
    if (!node) return i;
    i.span = node->span;
    i.island = island;
    // Nodes the engine made itself are not in the tree: their id is absent. The lookup is by
    // identity only, so a node that no longer exists is never read.
    if (!ids_ || ids_->size() == ids_->capacity()) {
        ids_ = std::make_shared<std::vector<DeferredId>>();
        ids_->reserve(kIdsPerBlock);
    }
    ids_->emplace_back(result, node);
    i.deferredId = std::shared_ptr<const DeferredId>(ids_, &ids_->back());
    return i;
}

} // namespace tesk::latex::layout_detail
