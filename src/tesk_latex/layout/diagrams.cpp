// Commutative diagrams of the tikz-cd kind: a grid of cells and arrows between them, bent,
// shifted, single or double, solid, dashed or dotted, tipped at either end, labelled, and
// crossing over the arrows drawn before them.
//
// Hostile diagrams stay bounded: crossings are sought only where bounding boxes meet, and all
// crossing work (box tests, segment pairs, and the samples that each cut costs when lines
// are cut out) is paid from one budget per diagram, after which later crossings cut nothing;
// the cut-out samples and the dashes are charged to the layout's item budget.
#include "tesk_latex/font/math_font.h"
#include "tesk_latex/layout/math_list.h"
#include "tesk_latex/layout/geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace tesk::latex::layout_detail {

namespace {

struct ArrowShape {
    const DiagramArrow *arrow = nullptr;
    std::vector<Polyline> lines;
    std::vector<Rect> lineBounds;
    std::vector<Path> tips;
    std::vector<Rect> holes;
    std::vector<Cut> cuts;
    Rect reach; // of all its lines
};

// The crossing work one diagram may do.
constexpr std::int64_t crossingWork = 4'000'000;

std::vector<std::pair<double, double>> pairs(const Polyline &p)
{
    std::vector<std::pair<double, double>> out;
    out.reserve(p.size());
    for (const Pt &q : p) out.emplace_back(q.x, q.y);
    return out;
}

// One diagram laid out: the cells on their grid, then each arrow's curve from border to
// border, its labels, lines and tips, the gaps it opens in earlier arrows it crosses over, and
// at last the strokes of all arrows.
class TikzCd {
public:
    TikzCd(MathList &list, LayoutState &state, const DiagramNode &node, const LayoutContext &ctx);
    Box box();

private:
    void placeCells();
    Rect cell(int i, int j) const;
    Curve curveOf(const DiagramArrow &arrow) const;
    // The labels placed along the curve; the holes that description labels open in the lines.
    std::vector<Rect> placeLabels(const DiagramArrow &arrow, const Curve &curve);
    ArrowShape shapeOf(const DiagramArrow &arrow, const Curve &curve, const Polyline &F, std::vector<Rect> holes);
    // A crossing arrow opens gaps in the lines drawn before it where it passes over them:
    // wider at shallow angles.
    void crossOver(const Polyline &F);
    ItemList strokes();
    void widen(double left, double top, double right, double bottom);

    MathList &list;
    LayoutState &state;
    const DiagramNode &node;
    const LayoutContext dc, labelContext;
    const double s, xh, m, axis, t;
    const int R, C;
    double e = 0, g = 0, P = 0; // the equals sign's height; a double line's gap and offset
    std::vector<std::vector<Box>> boxes;
    std::vector<double> hw, H, D, x, y;
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    std::vector<BoxItems::Part> parts;
    std::vector<ArrowShape> shapes;
    std::vector<BoxItems::Part> labels;
    std::int64_t work = crossingWork;
};

TikzCd::TikzCd(MathList &l, LayoutState &st, const DiagramNode &diagram, const LayoutContext &ctx)
    : list(l), state(st), node(diagram), dc(ctx.copyWith({.cramped = false, .style = MathStyle::text})),
      labelContext(dc.copyWith({.style = MathStyle::script})), s(dc.scale()), xh(state.font.xHeight() * s),
      m(0.85 * xh), axis(dc.c(QStringLiteral("axisHeight"))), t(thick(dc.c(QStringLiteral("fractionRuleThickness")))),
      R(int(node.cells.size())), C(node.columnCount())
{ }

Box TikzCd::box()
{
    if (R == 0 || C <= 0) return Box::empty();
    placeCells();
    const int equals = state.font.glyph(U'=');
    e = equals > 0 ? state.font.metrics(equals).height * s : 0.367 * s;
    g = std::max(t, 2 * (e - axis - t)), P = g / 2 + t / 2;
    for (const DiagramArrow &arrow : node.arrows) {
        auto inside = [&](int i, int j) { return i >= 0 && i < R && j >= 0 && j < C; };
        if (!inside(arrow.fromRow, arrow.fromColumn) || !inside(arrow.toRow, arrow.toColumn)) continue;
        if (arrow.fromRow == arrow.toRow && arrow.fromColumn == arrow.toColumn) continue;
        const Curve curve = curveOf(arrow);
        std::vector<Rect> holes = placeLabels(arrow, curve);
        if (!arrow.drawn) continue;
        const Polyline F = curve.flatten();
        ArrowShape shape = shapeOf(arrow, curve, F, std::move(holes));
        if (arrow.crossingOver && work > 0) crossOver(F);
        shapes.push_back(std::move(shape));
    }
    // The arrows' strokes, after the cells and before the labels. Centred on the grid's middle
    // (a single row on its own baseline); the origin at the top-left of everything drawn.
    ItemList drawn = strokes();
    const double beta = R == 1 ? y[0] : (y[R - 1] + D[R - 1]) / 2;
    parts.push_back({BoxItems(std::move(drawn)), 0, 0});
    parts.insert(parts.end(), labels.begin(), labels.end());
    for (BoxItems::Part &p : parts) {
        p.dx -= minX;
        p.dy -= beta;
    }
    return Box(maxX - minX, beta - minY, maxY - beta, BoxItems::join(parts)).colored(dc.color);
}

void TikzCd::placeCells()
{
    // Cells, sized and placed on their column centres and row baselines.
    const double rowSep = node.rowSep ? dc.length(*node.rowSep) : 1.8 * s;
    const double columnSep = node.columnSep ? dc.length(*node.columnSep) : 2.4 * s;
    boxes.assign(R, std::vector<Box>(C, Box::empty()));
    hw.assign(C, xh);
    H.assign(R, m);
    D.assign(R, m);
    x.assign(C, 0);
    y.assign(R, 0);
    for (int i = 0; i < R; ++i) {
        const NodeList &row = node.cells[i];
        for (int j = 0; j < C && j < int(row.size()); ++j)
            if (row[j]) boxes[i][j] = list.nodeBox(row[j], dc);
        for (int j = 0; j < C; ++j) {
            const Box &b = boxes[i][j];
            hw[j] = std::max(hw[j], b.width / 2 + xh);
            H[i] = std::max(H[i], b.height + m);
            D[i] = std::max(D[i], b.depth + m);
        }
    }
    x[0] = hw[0];
    for (int j = 1; j < C; ++j)
        x[j] = x[j - 1] + (node.columnSepBetweenOrigins ? columnSep : hw[j - 1] + columnSep + hw[j]);
    y[0] = H[0];
    for (int i = 1; i < R; ++i) y[i] = y[i - 1] + (node.rowSepBetweenOrigins ? rowSep : D[i - 1] + rowSep + H[i]);
    minX = 0, maxX = x[C - 1] + hw[C - 1], minY = 0, maxY = y[R - 1] + D[R - 1];
    for (int i = 0; i < R; ++i)
        for (int j = 0; j < C; ++j)
            if (!boxes[i][j].items.empty()) parts.push_back({boxes[i][j].items, x[j] - boxes[i][j].width / 2, y[i]});
}

Rect TikzCd::cell(int i, int j) const
{
    const Box &b = boxes[i][j];
    return Rect{x[j] - b.width / 2 - xh, y[i] - b.height - m, x[j] + b.width / 2 + xh, y[i] + b.depth + m};
}

void TikzCd::widen(double left, double top, double right, double bottom)
{
    minX = std::min(minX, left);
    maxX = std::max(maxX, right);
    minY = std::min(minY, top);
    maxY = std::max(maxY, bottom);
}

Curve TikzCd::curveOf(const DiagramArrow &arrow) const
{
    // The curve from border to border of the two cells.
    Pt S{x[arrow.fromColumn], y[arrow.fromRow] - axis}, T{x[arrow.toColumn], y[arrow.toRow] - axis};
    const Pt u = unit(T - S), n = leftOf(u);
    if (arrow.shift) {
        const Pt by = n * dc.length(*arrow.shift);
        S = S + by;
        T = T + by;
    }
    const double theta = arrow.bend * std::numbers::pi / 180;
    const Pt ds = u * std::cos(theta) + n * std::sin(theta), de = u * -std::cos(theta) + n * std::sin(theta);
    const Pt P0 = border(S, ds, cell(arrow.fromRow, arrow.fromColumn)),
             P3 = border(T, de, cell(arrow.toRow, arrow.toColumn));
    Curve curve{P0, P0 + (P3 - P0) * (1.0 / 3), P0 + (P3 - P0) * (2.0 / 3), P3};
    if (arrow.bend != 0) {
        const double k = 0.3915 * len(P3 - P0);
        curve.p1 = P0 + ds * k;
        curve.p2 = P3 + de * k;
    }
    return curve;
}

std::vector<Rect> TikzCd::placeLabels(const DiagramArrow &arrow, const Curve &curve)
{
    std::vector<Rect> holes;
    for (const DiagramLabel &l : arrow.labels) {
        const bool centred = l.placement == DiagramLabelPlacement::center;
        const std::optional<LatexColor> colour = l.color ? l.color : arrow.color ? arrow.color : dc.color;
        const LayoutContext lc = (centred ? dc : labelContext).copyWith({.color = colour});
        const Box b = list.nodeBox(l.content, lc).colored(colour);
        const Pt p = curve.at(l.position);
        Pt nu = leftOf(curve.tangent(l.position));
        if (l.swapped) nu = nu * -1;
        const double hx = b.width / 2 + 0.5 * xh, hy = (b.height + b.depth) / 2 + 0.5 * xh;
        auto sign = [](double v) { return std::abs(v) >= 0.05 ? (v > 0 ? 1.0 : -1.0) : 0.0; };
        Pt q = p;
        switch (l.placement) {
        case DiagramLabelPlacement::automatic: q = {p.x + sign(nu.x) * hx, p.y + sign(nu.y) * hy}; break;
        case DiagramLabelPlacement::above: q.y -= hy; break;
        case DiagramLabelPlacement::below: q.y += hy; break;
        case DiagramLabelPlacement::left: q.x -= hx; break;
        case DiagramLabelPlacement::right: q.x += hx; break;
        case DiagramLabelPlacement::center: break;
        case DiagramLabelPlacement::description: holes.push_back({q.x - hx, q.y - hy, q.x + hx, q.y + hy}); break;
        }
        const double left = q.x - b.width / 2, baseline = q.y + (b.height - b.depth) / 2;
        if (!b.items.empty()) labels.push_back({b.items, left, baseline});
        widen(left, baseline - b.height, left + b.width, baseline + b.depth);
    }
    return holes;
}

ArrowShape TikzCd::shapeOf(const DiagramArrow &arrow, const Curve &curve, const Polyline &F, std::vector<Rect> holes)
{
    const double a = arrow.doubleLine ? 0.3 * s : 0.25 * s, hb = arrow.doubleLine ? 0.3 * s : 0.19 * s;
    const Polyline trimmed = trimPolyline(
        F, tipCut(arrow.tail, arrow.doubleLine, a, hb, P, t), tipCut(arrow.head, arrow.doubleLine, a, hb, P, t));
    ArrowShape shape;
    shape.arrow = &arrow;
    if (trimmed.size() >= 2) {
        if (arrow.doubleLine) shape.lines = {offsetPolyline(trimmed, P), offsetPolyline(trimmed, -P)};
        else shape.lines = {trimmed};
    }
    shape.tips = tipPaths(arrow.head, curve.p3, curve.tangent(1), arrow.doubleLine, a, hb);
    for (Path &tp : tipPaths(arrow.tail, curve.p0, curve.tangent(0) * -1, arrow.doubleLine, a, hb, true))
        shape.tips.push_back(std::move(tp));
    shape.holes = std::move(holes);
    for (const Pt &q : F) widen(q.x - hb, q.y - hb, q.x + hb, q.y + hb);
    shape.reach = bounds({});
    for (const Polyline &l : shape.lines) {
        const Rect r = bounds(l);
        shape.lineBounds.push_back(r);
        shape.reach = {std::min(shape.reach.left, r.left), std::min(shape.reach.top, r.top),
            std::max(shape.reach.right, r.right), std::max(shape.reach.bottom, r.bottom)};
    }
    return shape;
}

void TikzCd::crossOver(const Polyline &F)
{
    const Rect reach = bounds(F);
    for (ArrowShape &earlier : shapes) {
        if (--work <= 0) break;
        if (!earlier.reach.meets(reach)) continue;
        for (size_t li = 0; li < earlier.lines.size() && work > 0; ++li) {
            if (--work <= 0 || !earlier.lineBounds[li].meets(reach)) continue;
            std::int64_t tested = 0;
            const auto found = crossings(earlier.lines[li], F, &tested);
            work -= tested;
            const std::int64_t cost = cutSamples(earlier.lines[li]);
            for (const Crossing &c : found) {
                if ((work -= cost) <= 0) break;
                earlier.cuts.push_back({c.point, (0.75 * xh + t) / std::max(c.sine, 0.3)});
            }
        }
        if (work <= 0) break;
    }
}

ItemList TikzCd::strokes()
{
    ItemList out;
    const ItemInfo base = state.info(&node);
    for (const ArrowShape &shape : shapes) {
        const DiagramArrow &arrow = *shape.arrow;
        const ItemInfo i = base.withSpan(arrow.span);
        const std::optional<LatexColor> color = arrow.color ? arrow.color : dc.color;
        auto add = [&](Path path) {
            if (!path.empty() && state.spend(1))
                out.push_back(std::make_shared<const PathItem>(std::move(path), i, t, false, color));
        };
        for (const Polyline &line : shape.lines) {
            if ((!shape.holes.empty() || !shape.cuts.empty()) && !state.spend(cutSamples(line))) break;
            for (const Polyline &piece : cutPolyline(line, shape.holes, shape.cuts)) {
                switch (arrow.line) {
                case DiagramLine::solid:
                    if (state.spend(std::int64_t(piece.size()))) add(plainPath(piece));
                    break;
                case DiagramLine::dashed: add(list.dashed(pairs(piece), 7 * t, 4 * t)); break;
                case DiagramLine::dotted: add(list.dashed(pairs(piece), t, 0.2 * s)); break;
                }
            }
        }
        for (const Path &tp : shape.tips) add(tp);
    }
    return out;
}

} // namespace

Box MathList::diagram(const DiagramNode &node, const LayoutContext &ctx)
{
    return TikzCd(*this, state_, node, ctx).box();
}

} // namespace tesk::latex::layout_detail
