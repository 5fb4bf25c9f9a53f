#pragma once
// Where the parts of a laid-out formula lie: the ink rectangle of each display item, the
// selectable units (top level, and the atoms inside fractions, scripts, roots and fences),
// the source span a run of units covers, and the tree of parts the accessibility nodes
// follow. Items are matched to nodes by their source spans in one sorted sweep, so a
// formula of tens of thousands of symbols costs n log n, not items × nodes.
#include "tesk_latex/ast/result.h"
#include "tesk_latex/layout/engine.h"

#include <memory>
#include <vector>

namespace tesk::latex {

// A rectangle in em, y downward, relative to the formula's baseline origin.
struct EmRect {
    double left = 0, top = 0, right = 0, bottom = 0;
    EmRect united(const EmRect &o) const;
    bool operator==(const EmRect &o) const = default;
};

EmRect itemBounds(const DisplayItem &item);

// The ways down of one list of units, kept together: a formula of tens of thousands of
// atoms makes a few growing arrays, not two small vectors per atom.
struct UnitPathStore {
    // The root owns every node of the formula: holding it keeps the nodes below alive.
    RowPtr root;
    std::vector<const MathNode *> nodes;
    // childSlots[i]: the child slot of nodes[i - 1] through which nodes[i] was reached.
    std::vector<int> childSlots;
};

// A run of a shared store, read like the vector it replaces.
template <typename T, std::vector<T> UnitPathStore::*Field> class UnitPathSlice {
public:
    UnitPathSlice() = default;
    UnitPathSlice(std::shared_ptr<const UnitPathStore> store, size_t at, size_t size)
        : store_(std::move(store)), at_(at), size_(size)
    { }
    bool empty() const { return size_ == 0; }
    size_t size() const { return size_; }
    const T *begin() const { return size_ ? ((*store_).*Field).data() + at_ : nullptr; }
    const T *end() const { return begin() + size_; }
    const T &operator[](size_t i) const { return begin()[i]; }
    const T &front() const { return begin()[0]; }
    const T &back() const { return begin()[size_ - 1]; }

private:
    std::shared_ptr<const UnitPathStore> store_;
    size_t at_ = 0, size_ = 0;
};

struct SelectionUnit {
    NodePtr node;
    EmRect bounds;
    // From the top-level node down to the atom itself; empty for top-level units.
    UnitPathSlice<const MathNode *, &UnitPathStore::nodes> path;
    // For each path entry after the first: which child slot of the entry before it the
    // descent went through (numerator 0, denominator 1, ...).
    UnitPathSlice<int, &UnitPathStore::childSlots> via;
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
