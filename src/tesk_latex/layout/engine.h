#pragma once
// The entry of math layout: prepareFormula over a parse result, then layoutAt for the
// formula's one box of display items (em of the base size) and its equation numbers.
#include "tesk_latex/layout/box.h"
#include "tesk_latex/layout/context.h"
#include "tesk_latex/layout/shaper.h"

#include <memory>
#include <optional>
#include <vector>

namespace tesk::latex {

class ParseResult;
namespace layout_detail {
class Engine;
}

struct EquationNumber {
    bool left = false;
    Box box;
    double dy = 0; // baseline offset below the formula's baseline
};

struct MathLayout {
    Box box;
    std::vector<EquationNumber> numbers;
    // True when the formula made more items than one layout may hold: the box keeps its
    // size but lacks items, and the view shows the source instead.
    bool cut = false;

    const ItemList &items() const { return *box.items; }
    bool leqno() const;
};

class PreparedFormula {
public:
    PreparedFormula(
        std::shared_ptr<const ParseResult> result, LayoutOptions options, std::shared_ptr<TextShaper> shaper);
    ~PreparedFormula();
    PreparedFormula(const PreparedFormula &) = delete;
    PreparedFormula &operator=(const PreparedFormula &) = delete;

    // The unbroken layout; the same object on every call.
    std::shared_ptr<const MathLayout> layoutAt();

private:
    std::unique_ptr<layout_detail::Engine> engine_;
    std::vector<std::pair<std::optional<double>, std::shared_ptr<const MathLayout>>> cache_;
};

// The parse result is held by shared ownership: layouts and their items' deferred node ids
// may outlive any cache entry that made them.
std::shared_ptr<PreparedFormula> prepareFormula(
    std::shared_ptr<const ParseResult> result, const LayoutOptions &options, std::shared_ptr<TextShaper> shaper);

} // namespace tesk::latex
