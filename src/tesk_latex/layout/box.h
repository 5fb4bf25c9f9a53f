#pragma once
// The unit of layout: a TeX box (width, height above the baseline, depth below it) that
// carries its finished display items in its own coordinates. Boxes combine side by side
// (hbox) or stacked on one baseline (vbox); item lists are shared, never changed.
#include "tesk_latex/layout/items.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tesk::latex {

using ItemList = std::vector<ItemPtr>;
using ItemListPtr = std::shared_ptr<const ItemList>;

namespace layout_detail {
struct ItemTree;
}

// A box's items, kept as the boxes it was built from and their offsets: combining boxes
// places each part once instead of copying every item at every enclosing level. Reading
// the list (`*`, `->`) composes the positions once and keeps the result; the finished
// layout reads it once at the end. Equality is identity, like the shared list it stands for.
class BoxItems {
public:
    struct Part;
    BoxItems() = default;
    BoxItems(ItemListPtr list); // NOLINT: a flat list is a box's items as they stand
    explicit BoxItems(ItemList list);
    static BoxItems join(const std::vector<Part> &parts);
    // The same, taking the parts over when they are kept as they are (a large array's cells).
    static BoxItems join(std::vector<Part> &&parts);
    // `count` items made only when the list is composed, each at its final place: make(out,
    // dx, dy) appends them moved by (dx, dy). For long runs of glyphs (tall assemblies) that
    // would otherwise be made once and then copied into their place.
    using Maker = std::function<void(ItemList &out, double dx, double dy)>;
    static BoxItems generated(size_t count, Maker make);

    const ItemList &operator*() const { return list(); }
    const ItemList *operator->() const { return &list(); }
    const ItemList &list() const { return flat_ ? *flat_ : tree_ ? composed() : none(); }
    // The number of items, without composing them.
    size_t count() const { return count_; }
    // The item of a plain list of one item, or null.
    const ItemPtr *single() const { return flat_ && flat_->size() == 1 ? &flat_->front() : nullptr; }
    bool empty() const { return count_ == 0; }
    // The same items moved, composed lazily.
    BoxItems at(double dx, double dy) const;
    // The composed list, held on its own (the parts it came from are let go).
    BoxItems flattened() const { return BoxItems(flatPtr()); }
    ItemListPtr flatPtr() const;
    // Callers that keep the list itself, as when a box's items were a shared list.
    operator ItemListPtr() const { return flatPtr(); } // NOLINT
    bool operator==(const BoxItems &o) const { return flat_ == o.flat_ && tree_ == o.tree_; }

private:
    friend class Box;
    BoxItems(std::shared_ptr<const layout_detail::ItemTree> t, size_t count) : tree_(std::move(t)), count_(count) { }
    const ItemList &composed() const;
    static const ItemList &none();
    static void appendTo(ItemList &out, const BoxItems &items, double dx, double dy);
    // At most one is set: a plain list, or parts to compose; neither when there are no items.
    ItemListPtr flat_;
    std::shared_ptr<const layout_detail::ItemTree> tree_;
    size_t count_ = 0;
};

struct BoxItems::Part {
    BoxItems items;
    double dx = 0, dy = 0;
};

struct PlacedBox;

class Box {
public:
    double width = 0, height = 0, depth = 0;
    double italic = 0; // italic correction of the last glyph
    double accent = 0; // top-accent attachment from the horizontal centre
    BoxItems items;

    Box();
    Box(double width, double height, double depth, ItemList items = {}, double italic = 0, double accent = 0);
    Box(double width, double height, double depth, BoxItems items, double italic = 0, double accent = 0);

    static const Box &empty();
    // An empty box of a width (a kern).
    static Box space(double width) { return Box(width, 0, 0, empty().items); }

    static Box hbox(const std::vector<Box> &boxes);
    using Placed = PlacedBox;
    static Box vbox(const std::vector<Placed> &records, std::optional<double> width = std::nullopt);

    Box raise(double dy) const;
    Box island(int n) const;
    Box decorate(const std::optional<QString> &addClass, const std::optional<LatexColor> &color,
        const std::optional<QString> &link = std::nullopt) const;
    Box colored(const std::optional<LatexColor> &color) const { return color ? decorate(std::nullopt, color) : *this; }
    Box withSize(double depth, std::optional<double> height = std::nullopt) const;
    BoxItems itemsAt(double dx, double dy) const { return items.at(dx, dy); }
    static ItemPtr withInfo(const ItemPtr &item, ItemInfo info) { return item->withInfo(std::move(info)); }
    // "Box(w: 1.000, h: 0.500, d: 0.000, 2 items)"
    QString toString() const;
};

// A box placed in a stack: its baseline origin at (dx, dy), dy positive downward.
struct PlacedBox {
    Box box;
    double dy = 0;
    double dx = 0;
};

} // namespace tesk::latex
