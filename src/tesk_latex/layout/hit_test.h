#pragma once
// Where the parts of a laid-out formula lie: the ink rectangle of each display item, the
// selectable units (top level, and the atoms inside fractions, scripts, roots and fences),
// the source span a run of units covers, and the tree of parts the accessibility nodes
// follow. Items are matched to nodes by their source spans in one sorted sweep, so a
// formula of tens of thousands of symbols costs n log n, not items × nodes.
#include "tesk_latex/ast/result.h"
#include "tesk_latex/layout/engine.h"

#include <vector>

namespace tesk::latex {

// A rectangle in em, y downward, relative to the formula's baseline origin.
struct EmRect {
    double left = 0, top = 0, right = 0, bottom = 0;
    EmRect united(const EmRect &o) const;
    bool operator==(const EmRect &o) const = default;
};

EmRect itemBounds(const DisplayItem &item);

struct SelectionUnit {
    NodePtr node;
    EmRect bounds;
    // From the top-level node down to the atom itself; empty for top-level units.
    NodeList path;
    // For each path entry after the first: which child slot of the entry before it the
    // descent went through (numerator 0, denominator 1, ...).
    std::vector<int> via;
};

std::vector<SelectionUnit> selectionUnits(const ParseResult &result, const MathLayout &layout);
std::vector<SelectionUnit> deepSelectionUnits(const ParseResult &result, const MathLayout &layout);
// The source span of units lo .. hi - 1 (lo < hi, both within the list).
SourceSpan selectedSpan(const std::vector<SelectionUnit> &units, int lo, int hi);

struct MathPart {
    NodePtr node;
    std::vector<MathPart> children;
};
std::vector<MathPart> mathParts(const ParseResult &result);

} // namespace tesk::latex
