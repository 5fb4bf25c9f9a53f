// The amscd diagram: a grid of objects joined by horizontal arrows between neighbours of a
// row and vertical arrows between rows, each arrow with optional labels, centred on the axis.
#include "tesk_latex/layout/math_list.h"
#include "tesk_latex/font/math_font.h"

#include <algorithm>

namespace tesk::latex::layout_detail {

namespace {

const CdArrowNode *arrowOf(const NodePtr &n)
{
    if (const auto *a = nodeAs<CdArrowNode>(n)) return a;
    if (const auto *r = nodeAs<RowNode>(n); r && r->nodes.size() == 1) return nodeAs<CdArrowNode>(r->nodes.front());
    return nullptr;
}

bool horizontal(const CdArrowNode &a)
{
    return a.dir == QLatin1String("right") || a.dir == QLatin1String("left") || a.dir == QLatin1String("equals");
}

bool vertical(const CdArrowNode &a)
{
    return a.dir == QLatin1String("up") || a.dir == QLatin1String("down") || a.dir == QLatin1String("vequals");
}

} // namespace

Box MathList::cdArrow(const CdArrowNode &node, const LayoutContext &ctx, double length)
{
    const ItemInfo i = info(&node);
    const double s = ctx.scale();
    const MathStyle aboveStyle =
        ctx.style == MathStyle::display || ctx.style == MathStyle::text ? MathStyle::script : MathStyle::scriptScript;
    std::optional<Box> a, b;
    if (node.a) a = nodeBox(node.a, ctx.copyWith({.style = aboveStyle}));
    if (node.b) b = nodeBox(node.b, ctx.sub());
    if (horizontal(node)) {
        const QString text = node.dir == QLatin1String("right")  ? QStringLiteral("\u2192")
                             : node.dir == QLatin1String("left") ? QStringLiteral("\u2190")
                                                                 : QStringLiteral("=");
        return stackArrow(arrowShape(text, ctx, i, length), a, b, ctx);
    }
    if (!vertical(node)) return Box::empty();
    const char32_t u = node.dir == QLatin1String("up")     ? U'\u2191'
                       : node.dir == QLatin1String("down") ? U'\u2193'
                                                           : U'\u2016';
    const double axis = ctx.c(QStringLiteral("axisHeight"));
    Box arrow = Box::empty();
    if (const int g = font_.glyph(u)) {
        arrow = stretcher_.vertical(g, i, 0.9 * length, s);
        arrow = arrow.raise(axis - (arrow.height - arrow.depth) / 2).colored(ctx.color);
    }
    const double d = 0.15 * s;
    std::vector<Box> parts;
    if (a) {
        parts.push_back(a->raise(axis - (a->height - a->depth) / 2));
        parts.push_back(Box::space(d));
    }
    parts.push_back(arrow);
    if (b) {
        parts.push_back(Box::space(d));
        parts.push_back(b->raise(axis - (b->height - b->depth) / 2));
    }
    const double f = (a ? a->width + d : 0) - (b ? b->width + d : 0);
    if (f > 0) parts.push_back(Box::space(f));
    else if (f < 0) parts.insert(parts.begin(), Box::space(-f));
    return Box::hbox(parts);
}

Box MathList::cd(const ArrayNode &node, const LayoutContext &outer)
{
    const LayoutContext ctx = outer.copyWith({.cramped = false, .style = MathStyle::text});
    const double a = ctx.scale();

    // The grid; a row with vertical arrows keeps only its arrows, at the object positions.
    std::vector<std::vector<NodePtr>> grid;
    for (const ArrayRow &r : node.rows) {
        bool hasVertical = false;
        for (const NodePtr &c : r.cells)
            if (const auto *ar = arrowOf(c); ar && vertical(*ar)) hasVertical = true;
        if (!hasVertical) {
            grid.push_back(r.cells);
            continue;
        }
        std::vector<NodePtr> row;
        for (const NodePtr &c : r.cells)
            if (arrowOf(c)) {
                if (!row.empty()) row.push_back(nullptr);
                row.push_back(c);
            }
        grid.push_back(std::move(row));
    }
    size_t n = 0;
    for (const auto &r : grid) n = std::max(n, r.size());
    std::vector<double> W(n, 0);
    std::vector<std::vector<std::optional<Box>>> boxes(grid.size());
    for (size_t r = 0; r < grid.size(); ++r) {
        boxes[r].resize(grid[r].size());
        for (size_t c = 0; c < grid[r].size(); ++c) {
            const NodePtr &cell = grid[r][c];
            if (!cell || arrowOf(cell)) continue;
            boxes[r][c] = nodeBox(cell, ctx);
            W[c] = std::max(W[c], boxes[r][c]->width);
        }
    }
    for (size_t j = 1; j < n; j += 2) W[j] = std::max(W[j], 3 * a) + a;
    const LayoutContext script = ctx.copyWith({.style = MathStyle::script});
    const LayoutContext scriptCramped = ctx.copyWith({.cramped = true, .style = MathStyle::script});
    for (const auto &r : grid)
        for (size_t c = 0; c < r.size(); ++c)
            if (const auto *ar = arrowOf(r[c]); ar && horizontal(*ar)) {
                const double wa = ar->a ? nodeBox(ar->a, script).width : 0;
                const double wb = ar->b ? nodeBox(ar->b, scriptCramped).width : 0;
                W[c] = std::max(W[c], std::max(wa, wb) + 1.7 * a);
            }
    std::vector<double> X(n + 1, 0);
    for (size_t j = 0; j < n; ++j) X[j + 1] = X[j] + W[j];

    ItemList items;
    double y = 0, bottom = 0;
    // The labels of arrows may reach beyond the grid (a vertical arrow's side labels over the
    // outer columns, a horizontal arrow's above the first row): the box takes them in, so the
    // view never cuts a label off.
    double left = 0, right = X[n], above = 0, below = 0;
    for (size_t r = 0; r < grid.size(); ++r) {
        bool v = false;
        for (const NodePtr &c : grid[r])
            if (const auto *ar = arrowOf(c); ar && !horizontal(*ar)) v = true;
        double h = v ? 1.5 * a : 0.84 * a, d = v ? 0.8 * a : 0.36 * a;
        for (const auto &b : boxes[r])
            if (b) {
                h = std::max(h, b->height);
                d = std::max(d, b->depth);
            }
        if (r > 0) y += 0.3 * a;
        const double base = y + h;
        for (size_t c = 0; c < grid[r].size(); ++c) {
            std::optional<Box> placed;
            if (const auto *ar = arrowOf(grid[r][c])) placed = cdArrow(*ar, ctx, v ? h + d : W[c] - a);
            else placed = boxes[r][c];
            if (!placed) continue;
            const double x = X[c] + (W[c] - placed->width) / 2;
            left = std::min(left, x);
            right = std::max(right, x + placed->width);
            above = std::min(above, base - placed->height);
            below = std::max(below, base + placed->depth);
            const auto moved = placed->itemsAt(x, base);
            items.insert(items.end(), moved->begin(), moved->end());
        }
        y = base + d;
        bottom = y;
    }
    const double H = bottom;
    const double height = H / 2 + outer.c(QStringLiteral("axisHeight"));
    for (ItemPtr &it : items) it = it->translate(-left, -height);
    return Box(right - left, height - above, std::max(H, below) - height, std::move(items)).colored(ctx.color);
}

} // namespace tesk::latex::layout_detail
