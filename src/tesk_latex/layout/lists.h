#pragma once
// The lists the parts of the layout hand each other (internal): a row's pieces, TeX's math
// list of atoms, boxes, glue and break marks, and its chunks, the horizontal list that spacing
// and break penalties make of it, which is set side by side or broken into lines.
#include "tesk_latex/layout/box.h"
#include "tesk_latex/layout/context.h"
#include "tesk_latex/layout/glue.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

namespace tesk::latex::layout_detail {

// The rows of a long paragraph hold a piece and a chunk for every word and every space, so
// their rarely set members are shared handles, two pointers wide, not values.

// A box laid out again at a narrower width, where the row has one (fractions).
class Refit {
public:
    Refit() = default;
    template <class F>
    requires(!std::is_same_v<std::decay_t<F>, Refit>) Refit(F f)
        : f_(std::make_shared<const std::function<Box(double)>>(std::move(f))) // NOLINT: set from a lambda
    { }
    explicit operator bool() const { return bool(f_); }
    Box operator()(double width) const { return (*f_)(width); }

private:
    std::shared_ptr<const std::function<Box(double)>> f_;
};

// A box that is mostly absent: the break box of a mark (a hyphen).
class SharedBox {
public:
    SharedBox() = default;
    SharedBox(Box b) : p_(std::make_shared<const Box>(std::move(b))) { } // NOLINT: set from a box
    explicit operator bool() const { return bool(p_); }
    const Box &operator*() const { return *p_; }
    const Box *operator->() const { return p_.get(); }

private:
    std::shared_ptr<const Box> p_;
};

// What a piece keeps of the context it was made in: the style and size that set the space
// before it. A row of text holds a piece per word, so this stays small.
struct PieceContext {
    MathStyle style = MathStyle::text;
    double scaled = 1;
    PieceContext() = default;
    PieceContext(const LayoutContext &c)
        : style(c.style), scaled(c.scale()) { } // NOLINT: every piece is made in a context
    double scale() const { return scaled; }
};

// One piece of a row: an atom, spaced against the atoms beside it; a box set as it is (text
// material, leaders); glue; or a break mark.
struct Piece {
    enum class Kind { atom, box, glue, mark } kind = Kind::atom;
    Box box; // atoms and boxes
    Glue glue;
    AtomType type = AtomType::Ord;
    PieceContext context;
    bool symbol = false;
    // The math alphabet (a MathVariant) of a symbol nucleus, scripted or not, or -1: TeX's font
    // family, which tells a run of letters of one text font (see MathList::chunks).
    std::int8_t family = -1;
    std::optional<QString> text;
    int delimiter = 0;
    Refit refit;
    std::optional<int> rtlRun;
    std::optional<int> penalty; // glue and marks
    SharedBox breakBox;         // marks
};
using Pieces = std::vector<Piece>;

// One entry of the horizontal list: a box (an atom's, with its type) or glue, with where the
// line may break after it.
struct Chunk {
    Chunk() = default;
    explicit Chunk(Box &&box) : content(std::move(box)) { }
    explicit Chunk(const Glue &glue) : content(glue) { }

    std::variant<Box, Glue> content;
    std::optional<AtomType> type;
    bool discardable = false; // dropped at the ends of a line
    std::optional<int> penalty;
    bool noBreak = false;
    SharedBox breakBox;
    Refit refit;
    std::optional<int> rtlRun;
    std::optional<QString> text;
    int delimiter = 0;

    const Glue *glue() const { return std::get_if<Glue>(&content); }
    const Box *box() const { return std::get_if<Box>(&content); }
    double width() const
    {
        return content.index() == 1 ? std::get_if<Glue>(&content)->natural : std::get_if<Box>(&content)->width;
    }
};

} // namespace tesk::latex::layout_detail
