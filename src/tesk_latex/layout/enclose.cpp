// Frames, backgrounds, strike-outs and the other decorations drawn around or across a part
// of a formula (\boxed, \colorbox, \cancel, \cancelto, \enclose, overprints).
#include "tesk_latex/layout/math_list.h"

#include <algorithm>
#include <cmath>

namespace tesk::latex::layout_detail {

namespace {
// Distance of a control point from the end of a quarter arc, as a fraction of the radius, that
// makes a cubic curve follow a circle closely.
constexpr double kappa = 0.5522847498;
}

// Four quarter curves starting at the rightmost point; rx and ry are scaled separately, so a
// circle is the case where they are equal.
std::vector<PathCommand> MathList::ellipse(double cx, double cy, double rx, double ry)
{
    return {MoveTo{cx + rx, cy}, CubicTo{cx + rx, cy + kappa * ry, cx + kappa * rx, cy + ry, cx, cy + ry},
        CubicTo{cx - kappa * rx, cy + ry, cx - rx, cy + kappa * ry, cx - rx, cy},
        CubicTo{cx - rx, cy - kappa * ry, cx - kappa * rx, cy - ry, cx, cy - ry},
        CubicTo{cx + kappa * rx, cy - ry, cx + rx, cy - kappa * ry, cx + rx, cy}, ClosePath};
}

std::vector<PathCommand> MathList::roundedRect(double top, double w, double h, double radius)
{
    // The radius is capped at half the shorter side so that opposite corners can't overlap. With w
    // = 1, h = 0.3 and radius 0.2 it becomes 0.15, and the straight parts of the left and right
    // sides shrink to nothing.
    const double r = std::min(radius, std::min(w, h) / 2);
    const double k = kappa * r;
    return {MoveTo{r, top}, LineTo{w - r, top}, CubicTo{w - r + k, top, w, top + r - k, w, top + r},
        LineTo{w, top + h - r}, CubicTo{w, top + h - r + k, w - r + k, top + h, w - r, top + h}, LineTo{r, top + h},
        CubicTo{r - k, top + h, 0, top + h - r + k, 0, top + h - r}, LineTo{0, top + r},
        CubicTo{0, top + r - k, r - k, top, r, top}, ClosePath};
}

// Coordinates are y down and the head's tip sits exactly on (x2, y2). The head's slanted sides are
// 0.2 em long and lie 0.45 radians either side of the line, so its size does not depend on the
// line's length or thickness.
ItemList MathList::arrowLine(const LayoutContext &ctx, const std::optional<LatexColor> &color, const ItemInfo &i,
    double x1, double y1, double x2, double y2, double thickness)
{
    const double theta = std::atan2(y2 - y1, x2 - x1);
    const double L = 0.2 * ctx.scale();
    ItemList out;
    // Paid in one go for both items: one for the line, one for the head's path and four for its
    // commands. A refusal leaves out both, never a line without its head.
    if (!spend(6)) return out;
    out.push_back(std::make_shared<const LineItem>(x1, y1, x2, y2, thickness, i, false, color));
    out.push_back(std::make_shared<const PathItem>(
        std::vector<PathCommand>{MoveTo{x2, y2},
            LineTo{x2 - std::cos(theta - 0.45) * L, y2 - std::sin(theta - 0.45) * L},
            LineTo{x2 - std::cos(theta + 0.45) * L, y2 - std::sin(theta + 0.45) * L}, ClosePath},
        i, std::nullopt, true, color));
    return out;
}

Box MathList::enclose(const EncloseNode &node, const LayoutContext &ctx)
{
    // This arrow takes the other route when there is a value to put at its tip; without one it is
    // drawn by the loop below like the other strikes.
    if (node.to && node.has(QStringLiteral("updiagonalarrow"))) return cancelTo(node, ctx);
    const Box body = nodeBox(node.body, ctx);
    const double s = ctx.scale();
    const double v = body.width, h = body.height, u = body.depth;
    const double a = std::max(0.0, node.rule ? ctx.length(*node.rule) : 0.04 * s);
    // A background counts as a frame, so it gets the same padding even when no border is drawn.
    const bool framed = node.has(QStringLiteral("box")) || node.has(QStringLiteral("roundedbox")) ||
                        node.has(QStringLiteral("circle")) || node.bg;
    const bool longdiv = node.has(QStringLiteral("longdiv")), actuarial = node.has(QStringLiteral("actuarial"));
    const double p = framed ? (node.pad ? ctx.length(*node.pad) : 0.3 * s) : 0;
    const double l = framed ? p : longdiv ? 0.1 * s : 0;
    // xb is where the body starts, while T and Dn are the outer edges above and below the
    // baseline. For longdiv with s = 1 and a body 2 wide, l is 0.1, xb is 0.4, rm is 0.1 and Wn is
    // 2.5, and T gains 0.1 for the bar.
    const double xb = l + (longdiv ? 0.3 * s : 0);
    const double rm = l + (actuarial ? 0.1 * s : 0);
    const double T = h + p + (longdiv || actuarial ? 0.1 * s : 0);
    const double Dn = u + p;
    const double Wn = xb + v + rm;
    const std::optional<LatexColor> stroke = node.border ? node.border : ctx.color;
    const ItemInfo i = info(&node);

    ItemList items;
    // y grows downwards from the baseline, so the top edge is -T and the bottom edge Dn. These
    // helpers leave an item out when spend() refuses it; the box's size is computed apart from
    // them and does not change.
    auto rect = [&](double x, double y, double w, double hh, std::optional<LatexColor> c) {
        if (spend(1)) items.push_back(std::make_shared<const RectItem>(x, y, w, hh, i, c));
    };
    auto stroked = [&](std::vector<PathCommand> cmds) {
        if (spend(1 + std::int64_t(cmds.size())))
            items.push_back(std::make_shared<const PathItem>(std::move(cmds), i, a, false, stroke));
    };
    auto lineItem = [&](double x1, double y1, double x2, double y2) {
        if (spend(1)) items.push_back(std::make_shared<const LineItem>(x1, y1, x2, y2, a, i, false, stroke));
    };
    // Order is paint order: the background goes below the body, and the decorations are added
    // after it so that they lie on top.
    if (node.bg) rect(0, -T, Wn, T + Dn, node.bg);
    const auto moved = body.itemsAt(xb, 0);
    items.insert(items.end(), moved->begin(), moved->end());
    // Decorations are drawn in the order listed and can be combined; a name without a branch adds
    // no ink.
    for (const QString &n : node.notation) {
        if (n == QLatin1String("box")) {
            // The four bars lie inside the outer edges, so the thickness of the rule does not
            // enlarge the box.
            rect(0, -T, Wn, a, stroke);
            rect(0, Dn - a, Wn, a, stroke);
            rect(0, -T, a, T + Dn, stroke);
            rect(Wn - a, -T, a, T + Dn, stroke);
        } else if (n == QLatin1String("roundedbox")) {
            stroked(roundedRect(-T, Wn, T + Dn, 0.2 * s));
        } else if (n == QLatin1String("circle")) {
            // The ellipse touches the middle of each side of the padded box; its centre is halfway
            // between -T and Dn.
            stroked(ellipse(Wn / 2, (Dn - T) / 2, Wn / 2, (T + Dn) / 2));
        } else if (n == QLatin1String("slash")) {
            LayoutContext c = ctx;
            c.color = stroke;
            const Box slash = symbol(SymbolNode(node.span, QStringLiteral("/"), AtomType::Ord), c);
            const auto si = slash.itemsAt(xb + (v - slash.width) / 2, 0);
            items.insert(items.end(), si->begin(), si->end());
        } else if (n == QLatin1String("updiagonalstrike")) {
            // Strikes run across the body's own box, from xb to xb + v and from u to -h, and leave
            // the padding clear.
            lineItem(xb, u, xb + v, -h);
        } else if (n == QLatin1String("downdiagonalstrike")) {
            lineItem(xb, -h, xb + v, u);
        } else if (n == QLatin1String("horizontalstrike")) {
            lineItem(xb, (u - h) / 2, xb + v, (u - h) / 2);
        } else if (n == QLatin1String("verticalstrike")) {
            lineItem(xb + v / 2, -h, xb + v / 2, u);
        } else if (n == QLatin1String("updiagonalarrow")) {
            const ItemList arrow = arrowLine(ctx, stroke, i, xb, u, xb + v, -h, a);
            items.insert(items.end(), arrow.begin(), arrow.end());
        } else if (n == QLatin1String("actuarial")) {
            rect(0, -T, Wn, a, stroke);
            rect(Wn - a, -T, a, T + Dn, stroke);
        } else if (n == QLatin1String("phasorangle")) {
            lineItem(0, Dn, xb + 0.4 * s, -T);
            rect(0, Dn - a, Wn, a, stroke);
        } else if (n == QLatin1String("longdiv")) {
            rect(0, -T, Wn, a, stroke);
            // The curve bulges half as far as its control point, to 0.15 s, and so stays clear of
            // the body, which starts at least 0.3 s in.
            stroked({MoveTo{0, -T}, QuadTo{0.3 * s, (Dn - T) / 2, 0, Dn}});
        } else if (n == QLatin1String("top")) {
            rect(0, -T, Wn, a, stroke);
        } else if (n == QLatin1String("bottom")) {
            rect(0, Dn - a, Wn, a, stroke);
        } else if (n == QLatin1String("left")) {
            rect(0, -T, a, T + Dn, stroke);
        } else if (n == QLatin1String("right")) {
            rect(Wn - a, -T, a, T + Dn, stroke);
        }
    }
    if (node.has(QStringLiteral("overprint")) && node.to) {
        const Box over = nodeBox(node.to, ctx);
        // Centred on the body, not on the padded box. A wider overprint gets a negative shift and
        // sticks out on both sides, because the box grows in height and depth but not in width.
        const auto oi = over.itemsAt(xb + (v - over.width) / 2, 0);
        items.insert(items.end(), oi->begin(), oi->end());
        return Box(Wn, std::max(T, over.height), std::max(Dn, over.depth), std::move(items));
    }
    return Box(Wn, T, Dn, std::move(items));
}

// The cancel package's \cancelto: an arrow of one of picture mode's slopes through the middle of
// the expression, run past it (past its sides when it is wide, past its top and bottom when it
// is tall), and the value at the arrow's tip, one style smaller and without width: the box is
// the expression's, as high as the value's top and at least 2.5 pt deep below its middle. The
// lengths are the package's, in points at any size.
Box MathList::cancelTo(const EncloseNode &node, const LayoutContext &ctx)
{
    const Box body = nodeBox(node.body, ctx);
    auto pt = [&ctx](double v) { return ctx.length(Dimension(v, LengthUnit::pt)); };
    const double w = body.width, h = body.height, d = body.depth, H = h + d;
    // Centre of the expression with y up, the direction used until the items are made; the arrow's
    // line passes through this point.
    const double cx = w / 2, cy = (h - d) / 2;
    // Per slope: the run past the expression at the start and at the tip, and where the value's
    // baseline and left side stand from the tip.
    struct Slope {
        double slope, start, end, valueX, valueY;
    };
    static constexpr Slope wide[] = {{0.25, 1.7, 4.5, 1.35, -0.43}, {0.5, 1.3, 4.05, 1.3, -0.53},
        {0.75, 0.8, 3.55, 0.8, -0.46}, {1, 0.3, 3.1, 0.25, 0.4}};
    static constexpr Slope tall[] = {
        {1, 2.0, 4.1, 0.2, 0.4}, {4.0 / 3, 2.1, 4.2, -0.35, 0.8}, {2, 1.9, 4.4, -0.75, 1.3}, {4, 1.5, 4.8, -1.2, 1.3}};
    // Maps a ratio to one of the four slopes in a table, with the limits at 0.4, 0.6 and 0.8.
    auto step = [](double r) { return r < 0.4 ? 0 : r < 0.6 ? 1 : r < 0.8 ? 2 : 3; };
    double x0, y0, x1, y1; // y up
    const Slope *k;
    if (H < w) {
        // A wide expression fixes the horizontal run and takes the heights from the slope. With H
        // = 10 pt and w = 20 pt the ratio 0.5 picks slope 0.5, x runs from -1.3 to 24.05 pt, and y
        // from 5.65 pt below the centre to 7.025 pt above it. Very flat content counts as 4 pt
        // high.
        k = &wide[step(std::max(H, pt(4)) / w)];
        x0 = -pt(k->start);
        x1 = w + pt(k->end);
        y0 = cy - k->slope * (cx - x0);
        y1 = cy + k->slope * (x1 - cx);
    } else {
        // The ratio is inverted here, so the index is too: w = 10 pt and H = 20 pt give 10 / 23,
        // step 1, and entry 2 with slope 2. The added 3 pt also keeps the division defined for an
        // empty expression, which gets the steepest slope.
        k = &tall[3 - step(w / (H + pt(3)))];
        y0 = -d - pt(k->start);
        y1 = h + pt(k->end);
        x0 = cx - (cy - y0) / k->slope;
        x1 = cx + (y1 - cy) / k->slope;
    }
    const std::optional<LatexColor> stroke = node.border ? node.border : ctx.color;
    const double a = std::max(0.0, node.rule ? ctx.length(*node.rule) : 0.04 * ctx.scale());
    ItemList items(body.items->begin(), body.items->end());
    // The heights change sign here, from y up to the y-down coordinates of items.
    const ItemList arrow = arrowLine(ctx, stroke, info(&node), x0, -y0, x1, -y1, a);
    items.insert(items.end(), arrow.begin(), arrow.end());
    const Box value = nodeBox(node.to, ctx.numerator());
    const double baseline = y1 + pt(k->valueY);
    const auto v = value.itemsAt(x1 + pt(k->valueX), -baseline);
    items.insert(items.end(), v->begin(), v->end());
    // The arrow's tip is counted as well, as it can stand higher than both the expression and the
    // value.
    const double top = std::max({h, y1, baseline + value.height});
    // The depth is measured from the baseline while the 2.5 pt start at the middle: with cy = 2 pt
    // and d = 0 the box is 0.5 pt deep.
    return Box(w, top, std::max(d, pt(2.5) - cy), std::move(items));
}

} // namespace tesk::latex::layout_detail
