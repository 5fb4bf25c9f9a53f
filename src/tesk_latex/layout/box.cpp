/*
 * Builds TeX boxes whose display items are either a plain shared list or a tree of offset parts,
 * composed into absolute positions on first read. hbox and vbox compute the outer sizes and hand
 * the items with their offsets to the joins, which copy small results at once and keep large ones
 * as a tree. Reading such a tree sums the offsets down to each item and caches the list in the
 * tree, so BoxItems copies sharing that tree share the result. island and decorate need the items
 * themselves and so force that composition, while raise, withSize and toString do not ask for the
 * composed list.
 */
#include "tesk_latex/layout/box.h"

#include <algorithm>
#include <mutex>

namespace tesk::latex {

namespace layout_detail {

// Parts placed in order, or items made on request (`make`); the composed list kept once read.
struct ItemTree {
    // Set by generated() alone; such a tree has no parts, and appendTo tests this first.
    BoxItems::Maker make;
    std::vector<BoxItems::Part> parts;
    size_t count = 0;
    // Mutable because trees are shared as const, yet the first read must still fill the cache.
    mutable std::once_flag once;
    mutable ItemListPtr composed;
};

} // namespace layout_detail

using layout_detail::ItemTree;

// One shared list, so that flatPtr() returns a valid pointer even when there are no items.
static const ItemListPtr &emptyList()
{
    static const ItemListPtr list = std::make_shared<const ItemList>();
    return list;
}

const ItemList &BoxItems::none() { return *emptyList(); }

BoxItems::BoxItems(ItemListPtr list)
{
    // A null or empty list leaves both pointers unset, so list() falls back to none() and such
    // values compare equal.
    if (!list || list->empty()) return;
    count_ = list->size();
    flat_ = std::move(list);
}

BoxItems::BoxItems(ItemList list)
{
    if (list.empty()) return;
    // Taken before the move on the next line, which leaves the source list without its items.
    count_ = list.size();
    flat_ = std::make_shared<const ItemList>(std::move(list));
}

BoxItems BoxItems::generated(size_t count, Maker make)
{
    // The count is reported by count() and used for reserving without running `make`, so `make`
    // must append exactly that many items.
    if (count == 0 || !make) return BoxItems();
    auto t = std::make_shared<ItemTree>();
    t->count = count;
    t->make = std::move(make);
    return BoxItems(std::shared_ptr<const ItemTree>(std::move(t)), count);
}

// Boxes of at most so many items are copied into place right away, as a plain list: for
// the many small boxes of a formula that is cheaper than keeping parts, and an item is
// copied at most at the few levels where its box is still that small.
static constexpr size_t kCopyUpTo = 32;

BoxItems BoxItems::join(const std::vector<Part> &parts)
{
    size_t count = 0, kept = 0;
    const Part *only = nullptr;
    for (const Part &p : parts)
        if (const size_t n = p.items.count()) {
            count += n;
            ++kept;
            only = &p;
        }
    if (kept == 0) return BoxItems();
    // A lone unmoved part is returned as it is, keeping its identity for operator== and any list
    // already composed.
    if (kept == 1 && only->dx == 0 && only->dy == 0) return only->items;
    if (count <= kCopyUpTo) {
        ItemList out;
        out.reserve(count);
        for (const Part &p : parts) appendTo(out, p.items, p.dx, p.dy);
        return BoxItems(std::move(out));
    }
    auto t = std::make_shared<ItemTree>();
    t->parts.reserve(kept);
    // Copying a part copies shared pointers, not its items.
    for (const Part &p : parts)
        if (!p.items.empty()) t->parts.push_back(p);
    t->count = count;
    return BoxItems(std::shared_ptr<const ItemTree>(std::move(t)), count);
}

BoxItems BoxItems::join(std::vector<Part> &&parts)
{
    size_t count = 0, kept = 0;
    for (const Part &p : parts)
        if (const size_t n = p.items.count()) {
            count += n;
            ++kept;
        }
    // Small boxes and lone parts as the copying join makes them; otherwise the parts with
    // items, in order, taken over.
    if (count <= kCopyUpTo || kept < 2) return join(static_cast<const std::vector<Part> &>(parts));
    if (kept != parts.size()) std::erase_if(parts, [](const Part &p) { return p.items.empty(); });
    auto t = std::make_shared<ItemTree>();
    t->parts = std::move(parts);
    t->count = count;
    return BoxItems(std::shared_ptr<const ItemTree>(std::move(t)), count);
}

BoxItems BoxItems::at(double dx, double dy) const
{
    if ((dx == 0 && dy == 0) || empty()) return *this;
    // A moved part is moved again by changing its offset, not by nesting.
    if (tree_ && tree_->parts.size() == 1) {
        const Part &p = tree_->parts.front();
        // A part at (2, 0) moved by (3, 1) becomes one at (5, 1). If the sum is (0, 0), join
        // returns the original items.
        return join({{p.items, p.dx + dx, p.dy + dy}});
    }
    return join({{*this, dx, dy}});
}

static void appendMoved(ItemList &out, const ItemList &flat, double dx, double dy)
{
    // Without an offset the item pointers themselves are shared.
    if (dx == 0 && dy == 0) out.insert(out.end(), flat.begin(), flat.end());
    else
        for (const ItemPtr &i : flat) out.push_back(i->translate(dx, dy));
}

void BoxItems::appendTo(ItemList &out, const BoxItems &items, double dx, double dy)
{
    if (items.flat_) {
        appendMoved(out, *items.flat_, dx, dy);
        return;
    }
    if (!items.tree_) return;
    // Depth first over the parts with the offsets summed on the way down; each item is
    // moved once, to its place in the box being read.
    struct Frame {
        const ItemTree *tree;
        double dx, dy;
        size_t next;
    };
    // An explicit stack keeps deep nesting off the call stack. Its raw tree pointers stay valid
    // because `items` owns the root and each tree owns its parts.
    std::vector<Frame> stack{{items.tree_.get(), dx, dy, 0}};
    while (!stack.empty()) {
        Frame &f = stack.back();
        const ItemTree &t = *f.tree;
        if (t.make) {
            t.make(out, f.dx, f.dy);
            stack.pop_back();
            continue;
        }
        if (f.next == t.parts.size()) {
            stack.pop_back();
            continue;
        }
        // Advanced before a child is pushed, so this frame resumes at the following part. The push
        // may reallocate the stack and invalidate `f`, which is why nothing uses it afterwards.
        const Part &p = t.parts[f.next++];
        // A part at (10, 0) inside one at (5, 2) has its items moved by (15, 2).
        const double x = f.dx + p.dx, y = f.dy + p.dy;
        if (p.items.flat_) appendMoved(out, *p.items.flat_, x, y);
        else if (p.items.tree_) stack.push_back({p.items.tree_.get(), x, y, 0});
    }
}

const ItemList &BoxItems::composed() const
{
    const ItemTree &t = *tree_;
    // Concurrent first readers wait for one composition; if it throws, the flag stays unset and
    // the next read tries again. Requires `tree_` to be set.
    std::call_once(t.once, [this] {
        ItemList out;
        out.reserve(tree_->count);
        appendTo(out, *this, 0, 0);
        tree_->composed = std::make_shared<const ItemList>(std::move(out));
    });
    return *t.composed;
}

ItemListPtr BoxItems::flatPtr() const
{
    if (flat_) return flat_;
    if (!tree_) return emptyList();
    // Called for its effect: the cached pointer is null until this has run.
    composed();
    return tree_->composed;
}

Box::Box() = default;

Box::Box(double w, double h, double d, ItemList list, double it, double ac)
    : width(w), height(h), depth(d), italic(it), accent(ac), items(std::move(list))
{ }

Box::Box(double w, double h, double d, BoxItems list, double it, double ac)
    : width(w), height(h), depth(d), italic(it), accent(ac), items(std::move(list))
{ }

const Box &Box::empty()
{
    static const Box box;
    return box;
}

Box Box::hbox(const std::vector<Box> &boxes)
{
    // A lone box keeps its accent and its exact height and depth; combined boxes get accent 0.
    if (boxes.size() == 1) return boxes.front();
    // Starting at 0 means a row's height and depth never fall below 0, even if its boxes have
    // negative ones.
    double x = 0, h = 0, d = 0;
    size_t count = 0;
    for (const Box &b : boxes) count += b.items.count();
    const double italic = boxes.empty() ? 0 : boxes.back().italic;
    if (count <= kCopyUpTo) { // the common small box, without the parts list in between
        ItemList list;
        list.reserve(count);
        for (const Box &b : boxes) {
            if (!b.items.empty()) BoxItems::appendTo(list, b.items, x, 0);
            h = std::max(h, b.height);
            d = std::max(d, b.depth);
            x += b.width;
        }
        return Box(x, h, d, std::move(list), italic, 0);
    }
    std::vector<BoxItems::Part> parts;
    parts.reserve(boxes.size());
    for (const Box &b : boxes) {
        // Each box starts where the widths before it end: widths 2 and 3 put the second at 2 and
        // make the row 5 wide.
        parts.push_back({b.items, x, 0});
        h = std::max(h, b.height);
        d = std::max(d, b.depth);
        x += b.width;
    }
    return Box(x, h, d, BoxItems::join(parts), italic, 0);
}

Box Box::vbox(const std::vector<Placed> &records, std::optional<double> width)
{
    double w = 0, h = 0, d = 0;
    size_t count = 0;
    for (const Placed &r : records) {
        count += r.box.items.count();
        // Since dy points down, a box of height 1 and depth 0.5 at dy 3 reaches -2 above the
        // baseline and 3.5 below it; the height then stays at 0 or more.
        h = std::max(h, r.box.height - r.dy);
        d = std::max(d, r.box.depth + r.dy);
        w = std::max(w, r.dx + r.box.width);
    }
    BoxItems items;
    if (count <= kCopyUpTo) {
        ItemList list;
        list.reserve(count);
        for (const Placed &r : records)
            if (!r.box.items.empty()) BoxItems::appendTo(list, r.box.items, r.dx, r.dy);
        items = BoxItems(std::move(list));
    } else {
        std::vector<BoxItems::Part> parts;
        parts.reserve(records.size());
        for (const Placed &r : records) parts.push_back({r.box.items, r.dx, r.dy});
        items = BoxItems::join(parts);
    }
    return Box(width ? *width : w, h, d, std::move(items));
}

Box Box::raise(double dy) const { return Box(width, height + dy, depth - dy, itemsAt(0, -dy), italic, accent); }

Box Box::island(int n) const
{
    ItemList list;
    list.reserve(items.count());
    for (const ItemPtr &i : *items) {
        // Works on a copy of the info, as the item may be shared with other boxes.
        ItemInfo info = i->info;
        info.island = n;
        list.push_back(i->withInfo(std::move(info)));
    }
    return Box(width, height, depth, std::move(list), italic, accent);
}

Box Box::decorate(const std::optional<QString> &addClass, const std::optional<LatexColor> &color,
    const std::optional<QString> &link) const
{
    // With nothing to apply, the items stay shared and uncomposed.
    if (!addClass && !color && !link) return *this;
    ItemList list;
    list.reserve(items.count());
    for (const ItemPtr &i : *items) list.push_back(i->decorate(addClass, color, link));
    return Box(width, height, depth, std::move(list), italic, accent);
}

Box Box::withSize(double d, std::optional<double> h) const
{
    // Changes only the declared size; the items keep their positions.
    return Box(width, h ? *h : height, d, items, italic, accent);
}

QString Box::toString() const
{
    return QStringLiteral("Box(w: %1, h: %2, d: %3, %4 items)")
        .arg(width, 0, 'f', 3)
        .arg(height, 0, 'f', 3)
        .arg(depth, 0, 'f', 3)
        .arg(items.count());
}

} // namespace tesk::latex
