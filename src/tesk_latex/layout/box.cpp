#include "tesk_latex/layout/box.h"

#include <algorithm>

namespace tesk::latex {

static const ItemListPtr &emptyList()
{
    static const ItemListPtr list = std::make_shared<const ItemList>();
    return list;
}

Box::Box() : items(emptyList()) {}

Box::Box(double w, double h, double d, ItemList list, double it, double ac)
    : width(w), height(h), depth(d), italic(it), accent(ac),
      items(list.empty() ? emptyList() : std::make_shared<const ItemList>(std::move(list)))
{
}

Box::Box(double w, double h, double d, ItemListPtr list, double it, double ac)
    : width(w), height(h), depth(d), italic(it), accent(ac), items(list ? std::move(list) : emptyList())
{
}

const Box &Box::empty()
{
    static const Box box;
    return box;
}

static void append(ItemList &out, const ItemList &in, double dx, double dy)
{
    if (dx == 0 && dy == 0) {
        out.insert(out.end(), in.begin(), in.end());
        return;
    }
    for (const ItemPtr &i : in) out.push_back(i->translate(dx, dy));
}

Box Box::hbox(const std::vector<Box> &boxes)
{
    if (boxes.size() == 1) return boxes.front();
    double x = 0, h = 0, d = 0;
    ItemList list;
    size_t n = 0;
    for (const Box &b : boxes) n += b.items->size();
    list.reserve(n);
    for (const Box &b : boxes) {
        append(list, *b.items, x, 0);
        h = std::max(h, b.height);
        d = std::max(d, b.depth);
        x += b.width;
    }
    return Box(x, h, d, std::move(list), boxes.empty() ? 0 : boxes.back().italic, 0);
}

Box Box::vbox(const std::vector<Placed> &records, std::optional<double> width)
{
    double w = 0, h = 0, d = 0;
    ItemList list;
    for (const Placed &r : records) {
        append(list, *r.box.items, r.dx, r.dy);
        h = std::max(h, r.box.height - r.dy);
        d = std::max(d, r.box.depth + r.dy);
        w = std::max(w, r.dx + r.box.width);
    }
    return Box(width ? *width : w, h, d, std::move(list));
}

Box Box::raise(double dy) const
{
    return Box(width, height + dy, depth - dy, itemsAt(0, -dy), italic, accent);
}

Box Box::island(int n) const
{
    ItemList list;
    list.reserve(items->size());
    for (const ItemPtr &i : *items) {
        ItemInfo info = i->info;
        info.island = n;
        list.push_back(i->withInfo(std::move(info)));
    }
    return Box(width, height, depth, std::move(list), italic, accent);
}

Box Box::decorate(const std::optional<QString> &addClass, const std::optional<LatexColor> &color, const std::optional<QString> &link) const
{
    if (!addClass && !color && !link) return *this;
    ItemList list;
    list.reserve(items->size());
    for (const ItemPtr &i : *items) list.push_back(i->decorate(addClass, color, link));
    return Box(width, height, depth, std::move(list), italic, accent);
}

Box Box::withSize(double d, std::optional<double> h) const
{
    return Box(width, h ? *h : height, d, items, italic, accent);
}

ItemListPtr Box::itemsAt(double dx, double dy) const
{
    if (dx == 0 && dy == 0) return items;
    ItemList list;
    list.reserve(items->size());
    for (const ItemPtr &i : *items) list.push_back(i->translate(dx, dy));
    return std::make_shared<const ItemList>(std::move(list));
}

QString Box::toString() const
{
    return QStringLiteral("Box(w: %1, h: %2, d: %3, %4 items)")
        .arg(width, 0, 'f', 3)
        .arg(height, 0, 'f', 3)
        .arg(depth, 0, 'f', 3)
        .arg(items->size());
}

} // namespace tesk::latex
