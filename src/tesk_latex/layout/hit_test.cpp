#include "tesk_latex/layout/hit_test.h"

#include "tesk_latex/font/math_font.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace tesk::latex {

EmRect EmRect::united(const EmRect &o) const
{
    return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right), std::max(bottom, o.bottom)};
}

namespace {

EmRect pathBounds(const std::vector<PathCommand> &commands)
{
    if (commands.empty()) return {};
    GlyphPath path(commands);
    const GlyphBounds &b = path.bounds();
    return {b.xMin, b.yMin, b.xMax, b.yMax};
}

} // namespace

EmRect itemBounds(const DisplayItem &item)
{
    switch (item.kind) {
    case ItemKind::glyph: {
        const auto &g = static_cast<const GlyphItem &>(item);
        if (!g.font) return {g.x, g.y, g.x, g.y};
        const GlyphMetrics &m = g.font->metrics(g.glyph);
        double l = m.inkLeft, r = m.inkRight;
        if (g.flip) {
            l = m.advance - m.inkRight;
            r = m.advance - m.inkLeft;
        }
        return {g.x + l * g.size, g.y - m.height * g.size, g.x + r * g.size, g.y + m.depth * g.size};
    }
    case ItemKind::text: {
        const auto &t = static_cast<const TextItem &>(item);
        // The run's advance, three quarters of an em above the baseline and a quarter below,
        // grown to its ink where that reaches further (an f's hook past the advance, the
        // ring of an Å above), so whatever draws inside these bounds draws the run whole.
        double left = 0, right = t.width, above = 0.75 * t.size, below = 0.25 * t.size;
        if (t.ink) {
            double l = t.ink->left * t.size, r = t.ink->right * t.size;
            const double a = t.ink->ascent * t.size, d = t.ink->descent * t.size;
            if (t.font.slanted) {
                // Slanted by a sixth of the height: the top leans right, the bottom left.
                r += std::max(0.0, a) / 6;
                l -= std::max(0.0, d) / 6;
            }
            if (t.mirrored) {
                // Reflected about the middle of its advance.
                const double was = l;
                l = t.width - r;
                r = t.width - was;
            }
            left = std::min(left, l);
            right = std::max(right, r);
            above = std::max(above, a);
            below = std::max(below, d);
        }
        return {t.x + left, t.y - above, t.x + right, t.y + below};
    }
    case ItemKind::path: {
        const auto &p = static_cast<const PathItem &>(item);
        return pathBounds(*p.commands);
    }
    case ItemKind::line: {
        const auto &l = static_cast<const LineItem &>(item);
        const double h = l.thickness / 2;
        return {std::min(l.x1, l.x2) - h, std::min(l.y1, l.y2) - h, std::max(l.x1, l.x2) + h, std::max(l.y1, l.y2) + h};
    }
    case ItemKind::rect: {
        const auto &r = static_cast<const RectItem &>(item);
        return {r.x, r.y, r.x + r.width, r.y + r.height};
    }
    case ItemKind::image: {
        const auto &i = static_cast<const ImageItem &>(item);
        return {i.x, i.y, i.x + i.width, i.y + i.height};
    }
    }
    return {};
}

namespace {

bool holds(SourceSpan node, SourceSpan item)
{
    if (node.start == node.end) return item.start == node.start && item.end == node.start;
    return node.start <= item.start && item.end <= node.end;
}

// Gives each item to one node: the first (or the last) node of the list whose span holds
// the item's span, and calls f(item index, node index) for each item that has one, in item
// order. A node holds an item when it starts at or before the item and ends at or after it
// (for an empty node that means the item is empty at the same place). Items are taken in
// order of their starts while the nodes that start at or before them are added to a tree
// over node ends that keeps the best node at or past each end, so each item costs log n
// however many nodes overlap it: macro expansions give tens of thousands of items that all
// sit inside the same few nodes.
template <typename F>
void assignItems(const std::vector<SourceSpan> &nodes, const ItemList &items, bool last, const F &f)
{
    std::vector<int> order(nodes.size());
    std::iota(order.begin(), order.end(), 0);
    // Units come in source order (the deep ones are sorted before they get here).
    auto byStart = [&](int a, int b) { return nodes[a].start < nodes[b].start; };
    if (!std::is_sorted(order.begin(), order.end(), byStart)) std::stable_sort(order.begin(), order.end(), byStart);
    const size_t n = order.size();
    if (n == 0 || items.empty()) return;

    std::vector<int> ends(n);
    for (size_t i = 0; i < n; ++i) ends[i] = nodes[size_t(order[i])].end;
    std::sort(ends.begin(), ends.end());
    ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
    const size_t endCount = ends.size();
    // Ends are counted from the largest down, so "ends at or past b" is a prefix of the tree.
    auto rankOf = [&](int end) {
        return endCount - 1 - size_t(std::lower_bound(ends.begin(), ends.end(), end) - ends.begin());
    };
    // First: the smallest node index; last: the latest node in start order (the sweep that
    // this replaces met it first going backwards).
    const int none = last ? -1 : std::numeric_limits<int>::max();
    auto better = [last](int a, int b) { return last ? std::max(a, b) : std::min(a, b); };
    std::vector<int> tree(endCount + 1, none);
    auto add = [&](size_t rank, int value) {
        for (size_t i = rank + 1; i <= endCount; i += i & (~i + 1)) tree[i] = better(tree[i], value);
    };
    auto bestUpTo = [&](size_t rank) {
        int v = none;
        for (size_t i = rank + 1; i > 0; i -= i & (~i + 1)) v = better(v, tree[i]);
        return v;
    };

    std::vector<size_t> itemOrder(items.size());
    std::iota(itemOrder.begin(), itemOrder.end(), size_t(0));
    auto itemByStart = [&](size_t a, size_t b) { return items[a]->info.span.start < items[b]->info.span.start; };
    if (!std::is_sorted(itemOrder.begin(), itemOrder.end(), itemByStart))
        std::stable_sort(itemOrder.begin(), itemOrder.end(), itemByStart);

    std::vector<int> owner(items.size(), -1);
    size_t added = 0;
    for (size_t k : itemOrder) {
        const SourceSpan s = items[k]->info.span;
        for (; added < n && nodes[size_t(order[added])].start <= s.start; ++added)
            add(rankOf(nodes[size_t(order[added])].end), last ? int(added) : order[added]);
        const size_t at = size_t(std::lower_bound(ends.begin(), ends.end(), s.end) - ends.begin());
        if (at == endCount) continue;
        const int v = bestUpTo(endCount - 1 - at);
        if (v == none) continue;
        const int node = last ? order[size_t(v)] : v;
        // Only an item whose span runs backwards could pass the bounds and not be held.
        if (holds(nodes[size_t(node)], s)) owner[k] = node;
    }
    for (size_t k = 0; k < items.size(); ++k)
        if (owner[k] >= 0) f(k, owner[k]);
}

template <typename F> void flattenRow(const NodePtr &node, const F &f)
{
    if (const auto *row = nodeAs<RowNode>(node); row && !row->braced) {
        for (const auto &child : row->nodes) flattenRow(child, f);
        return;
    }
    if (node) f(node);
}

// Calls f with each top-level node, in order.
template <typename F> void forTopLevel(const ParseResult &result, const F &f)
{
    const RowPtr &root = result.root();
    if (!root) return;
    if (root->braced) {
        f(root);
        return;
    }
    for (const auto &child : root->nodes) flattenRow(child, f);
}

std::vector<SelectionUnit> withBounds(std::vector<SelectionUnit> units, const MathLayout &layout, bool last)
{
    std::vector<SourceSpan> spans;
    spans.reserve(units.size());
    for (const auto &u : units) spans.push_back(u.node->span);
    const ItemList &items = layout.items();
    std::vector<char> seen(units.size(), 0);
    // Each item is read once: its bounds are taken while it is at hand.
    assignItems(spans, items, last, [&](size_t k, int n) {
        const EmRect r = itemBounds(*items[k]);
        units[n].bounds = seen[n] ? units[n].bounds.united(r) : r;
        seen[n] = 1;
    });
    // Units without items are dropped in place.
    size_t kept = 0;
    for (size_t i = 0; i < units.size(); ++i)
        if (seen[i]) {
            if (kept != i) units[kept] = std::move(units[i]);
            ++kept;
        }
    units.erase(units.begin() + long(kept), units.end());
    return units;
}

struct Descent {
    // The way down to the node being entered, and the slot of each step after the first.
    std::vector<const MathNode *> path;
    std::vector<int> via;
    std::vector<SelectionUnit> *out;
    std::shared_ptr<UnitPathStore> store;

    // A construction's part (numerator, base, body...) is entered whether or not its row
    // came from braces; inside a row, a braced group is one atom.
    void part(const NodePtr &node, int slot)
    {
        if (const auto *row = nodeAs<RowNode>(node)) {
            for (const auto &child : row->nodes) enter(child, slot);
            return;
        }
        enter(node, slot);
    }

    void enter(const NodePtr &node, int slot)
    {
        if (!node) return;
        if (const auto *row = nodeAs<RowNode>(node); row && !row->braced) {
            for (const auto &child : row->nodes) enter(child, slot);
            return;
        }
        const bool below = !path.empty();
        path.push_back(node.get());
        if (below) via.push_back(slot);
        bool inner = true;
        if (const auto *lr = nodeAs<LeftRightNode>(node)) {
            part(lr->body, 0);
        } else if (const auto *sq = nodeAs<SqrtNode>(node)) {
            part(sq->index, 0);
            part(sq->body, 1);
        } else if (const auto *sc = nodeAs<ScriptsNode>(node)) {
            part(sc->base, 0);
            part(sc->sub, 1);
            part(sc->sup, 2);
        } else if (const auto *fr = nodeAs<FracNode>(node)) {
            part(fr->num, 0);
            part(fr->den, 1);
        } else {
            inner = false;
        }
        if (!inner) {
            const size_t at = store->nodes.size();
            store->nodes.insert(store->nodes.end(), path.begin(), path.end());
            store->childSlots.push_back(0);
            store->childSlots.insert(store->childSlots.end(), via.begin(), via.end());
            SelectionUnit u{node, {}, {store, at, path.size()}, {}};
            if (!via.empty()) u.via = {store, at + 1, via.size()};
            out->push_back(std::move(u));
        }
        path.pop_back();
        if (below) via.pop_back();
    }
};

} // namespace

std::vector<SelectionUnit> selectionUnits(const ParseResult &result, const MathLayout &layout)
{
    std::vector<SelectionUnit> units;
    forTopLevel(result, [&](const NodePtr &n) { units.push_back({n, {}, {}, {}}); });
    return withBounds(std::move(units), layout, false);
}

std::vector<SelectionUnit> deepSelectionUnits(const ParseResult &result, const MathLayout &layout)
{
    std::vector<SelectionUnit> units;
    units.reserve(layout.items().size());
    Descent d{{}, {}, &units, std::make_shared<UnitPathStore>()};
    d.store->root = result.root();
    forTopLevel(result, [&](const NodePtr &n) {
        d.path.clear();
        d.via.clear();
        d.enter(n, 0);
    });
    auto byStart = [](const SelectionUnit &a, const SelectionUnit &b) {
        return a.node->span.start < b.node->span.start;
    };
    // The descent meets atoms mostly in source order already; only then is sorting skipped.
    if (!std::is_sorted(units.begin(), units.end(), byStart)) {
        std::vector<int> order(units.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return byStart(units[a], units[b]); });
        std::vector<SelectionUnit> sorted;
        sorted.reserve(units.size());
        for (int i : order) sorted.push_back(std::move(units[i]));
        units = std::move(sorted);
    }
    return withBounds(std::move(units), layout, true);
}

SourceSpan selectedSpan(const std::vector<SelectionUnit> &units, int lo, int hi)
{
    const SelectionUnit &a = units.at(lo);
    const SelectionUnit &b = units.at(hi - 1);
    if (a.path.empty() || b.path.empty()) return a.node->span.cover(b.node->span);
    size_t k = 0;
    while (k < a.path.size() && k < b.path.size() && a.path[k] == b.path[k]) ++k;
    if (k == a.path.size() || k == b.path.size()) return a.node->span.cover(b.node->span);
    if (k == 0) return a.path[0]->span.cover(b.path[0]->span);
    // via[i] is the slot through which path[i + 1] was reached from path[i].
    const int slotA = a.via.size() >= k ? a.via[k - 1] : 0;
    const int slotB = b.via.size() >= k ? b.via[k - 1] : 0;
    if (slotA != slotB) return a.path[k - 1]->span;
    return a.path[k]->span.cover(b.path[k]->span);
}

namespace {

bool isWrapper(NodeType t)
{
    switch (t) {
    case NodeType::Html:
    case NodeType::Class:
    case NodeType::TextGroup:
    case NodeType::Color:
    case NodeType::Font:
    case NodeType::Style: return true;
    default: return false;
    }
}

void partsOf(const NodePtr &node, std::vector<MathPart> &out)
{
    if (!node) return;
    switch (node->type) {
    case NodeType::Space:
    case NodeType::Break:
    case NodeType::LineBreak: return;
    case NodeType::Row:
        for (const auto &child : static_cast<const RowNode &>(*node).nodes) partsOf(child, out);
        return;
    default: break;
    }
    MathPart part{node, {}};
    if (node->type != NodeType::Symbol && node->type != NodeType::Text) {
        for (const auto &child : node->children()) partsOf(child, part.children);
        if (isWrapper(node->type) && part.children.size() == 1) {
            std::vector<MathPart> inner = std::move(part.children.front().children);
            part.children = std::move(inner);
        }
    }
    out.push_back(std::move(part));
}

} // namespace

std::vector<MathPart> mathParts(const ParseResult &result)
{
    std::vector<MathPart> out;
    forTopLevel(result, [&](const NodePtr &n) { partsOf(n, out); });
    return out;
}

} // namespace tesk::latex
