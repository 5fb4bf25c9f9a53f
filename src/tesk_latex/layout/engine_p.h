#pragma once
// The layout engine of one formula (internal): the shared state and the three parts that
// typeset it, the math-list builder, the line breaker and the packer, each with its own
// header; and the formula's lines with their equation numbers.
#include "tesk_latex/layout/engine.h"
#include "tesk_latex/layout/layout_state.h"
#include "tesk_latex/layout/line_breaker.h"
#include "tesk_latex/layout/math_list.h"
#include "tesk_latex/layout/packer.h"

#include <memory>
#include <set>

namespace tesk::latex::layout_detail {

class Engine {
public:
    Engine(std::shared_ptr<const ParseResult> result, LayoutOptions options, const MathFont &font,
        std::shared_ptr<TextShaper> shaper);

    std::shared_ptr<const MathLayout> unbroken();

private:
    // A line of the formula, its top-level arrays numbering their rows.
    Box rowWithNumbers(const NodeList &nodes, const LayoutContext &ctx);
    void topLevelArrays(const NodeList &nodes, std::set<const ArrayNode *> &out) const;

    LayoutState state_;
    MathList list_;
    LineBreaker breaker_;
    Packer packer_;
    std::shared_ptr<const MathLayout> unbroken_;
};

} // namespace tesk::latex::layout_detail
