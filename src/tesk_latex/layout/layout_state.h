#pragma once
// What the parts of one formula's layout share (internal): the parse result the items point
// back into, the options, the engine's math font and its stretcher, the text shaper, the item
// budget and the context the formula starts in.
#include "tesk_latex/layout/budget.h"
#include "tesk_latex/layout/context.h"
#include "tesk_latex/layout/items.h"
#include "tesk_latex/layout/shaper.h"
#include "tesk_latex/layout/stretchy.h"

#include <memory>
#include <optional>
#include <vector>

namespace tesk::latex {
class MathNode;
class ParseResult;
} // namespace tesk::latex

namespace tesk::latex::layout_detail {

// A rule thickness as drawn: a negative one is no rule (NaN stays, and draws nothing).
inline double thick(double t) { return t >= 0 || t != t ? t : 0; }

class LayoutState {
public:
    LayoutState(std::shared_ptr<const ParseResult> result, LayoutOptions options, const MathFont &font,
        std::shared_ptr<TextShaper> shaper);
    LayoutState(const LayoutState &) = delete;
    LayoutState &operator=(const LayoutState &) = delete;

    const std::shared_ptr<const ParseResult> result;
    const LayoutOptions options;
    const MathFont &font;
    const std::shared_ptr<TextShaper> shaper;
    LayoutBudget budget;
    const Stretcher stretcher; // of `font`, paid from `budget`
    // The island every item info made now belongs to (the digits of a number).
    std::optional<int> island;

    // The info of an item that a node made: its span, the current island and the node's id,
    // looked up only when someone asks for it.
    ItemInfo info(const MathNode *node) const;
    bool spend(std::int64_t n) { return budget.take(n); }
    int nextIsland() { return ++islandCounter_; }
    // The display or text style of the formula, as the options say.
    const LayoutContext &firstContext();

private:
    int islandCounter_ = 0;
    std::optional<LayoutContext> first_;
    // Node ids are made in blocks, each id shared from its block: an id of its own for every
    // glyph would be a small block to make and free per glyph.
    static constexpr std::size_t kIdsPerBlock = 256;
    mutable std::shared_ptr<std::vector<DeferredId>> ids_;
};

} // namespace tesk::latex::layout_detail
