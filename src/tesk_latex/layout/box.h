#pragma once
// The unit of layout: a TeX box (width, height above the baseline, depth below it) that
// carries its finished display items in its own coordinates. Boxes combine side by side
// (hbox) or stacked on one baseline (vbox); item lists are shared, never changed.
#include "tesk_latex/layout/items.h"

#include <memory>
#include <optional>
#include <vector>

namespace tesk::latex {

using ItemList = std::vector<ItemPtr>;
using ItemListPtr = std::shared_ptr<const ItemList>;

struct PlacedBox;

class Box {
public:
    double width = 0, height = 0, depth = 0;
    double italic = 0; // italic correction of the last glyph
    double accent = 0; // top-accent attachment from the horizontal centre
    ItemListPtr items; // never null

    Box();
    Box(double width, double height, double depth, ItemList items = {}, double italic = 0, double accent = 0);
    Box(double width, double height, double depth, ItemListPtr items, double italic = 0, double accent = 0);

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
    ItemListPtr itemsAt(double dx, double dy) const;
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
