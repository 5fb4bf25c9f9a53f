// A base character with combining marks typed after it: each mark's glyph placed against
// the box built so far, enclosing marks drawn as paths around it.
#include "tesk_latex/layout/math_list.h"

#include "tesk_latex/font/math_font.h"

#include <algorithm>

namespace tesk::latex::layout_detail {

namespace {
// Length of a curve handle as a share of the radius. With it one cubic comes very close to a
// quarter circle.
constexpr double k5523 = 0.5523;

// A code point added here also needs a case in enclosed(), whose default branch draws the
// triangle.
bool isEnclosingMark(char32_t c)
{
    return c == 0x20DD || c == 0x20DE || c == 0x20DF || c == 0x20E0 || c == 0x20E2 || c == 0x20E3 || c == 0x20E4;
}

bool isOverlayMark(char32_t c)
{
    return (c >= 0x334 && c <= 0x338) || c == 0x20D2 || c == 0x20D3 || (c >= 0x20D8 && c <= 0x20DA) || c == 0x20E5 ||
           c == 0x20E6 || c == 0x20EA || c == 0x20EB;
}
} // namespace

// With `h` the curve leaves its start horizontally and arrives vertically; without it, the other
// way round. With `h`, (0, 0) to (10, 10) gets its handles at (5.523, 0) and (10, 4.477).
PathCommand MathList::quarter(bool h, double x0, double y0, double x1, double y1)
{
    if (h) return CubicTo{x0 + k5523 * (x1 - x0), y0, x1, y1 + k5523 * (y0 - y1), x1, y1};
    return CubicTo{x0, y0 + k5523 * (y1 - y0), x1 + k5523 * (x0 - x1), y1, x1, y1};
}

std::vector<PathCommand> MathList::circle(double cx, double cy, double r)
{
    const double k = k5523 * r;
    return {MoveTo{cx + r, cy}, CubicTo{cx + r, cy + k, cx + k, cy + r, cx, cy + r},
        CubicTo{cx - k, cy + r, cx - r, cy + k, cx - r, cy}, CubicTo{cx - r, cy - k, cx - k, cy - r, cx, cy - r},
        CubicTo{cx + k, cy - r, cx + r, cy - k, cx + r, cy}, ClosePath};
}

// `cps` must not be empty: its first entry is the base. The marks are applied in order, each
// against the box the earlier ones made, so their order changes the result.
Box MathList::marked(const SymbolNode &node, const std::vector<char32_t> &cps, const LayoutContext &ctx)
{
    const double s = ctx.scale();
    const ItemInfo i = info(&node);
    Box B = symbol(SymbolNode(node.span, QString::fromUcs4(&cps[0], 1), node.atom), ctx);
    for (size_t k = 1; k < cps.size(); ++k) {
        const char32_t c = cps[k];
        if (isEnclosingMark(c)) {
            B = enclosed(B, c, node, ctx);
            continue;
        }
        // Glyph 0 means the font lacks the mark. STIX Two is tried next, and a mark found in
        // neither is skipped, leaving the box as it was.
        const MathFont *f = &font_;
        int g = font_.glyph(c);
        if (!g && &font_ != &MathFont::stixTwo()) {
            f = &MathFont::stixTwo();
            g = f->glyph(c);
        }
        if (!g) continue;
        // A glyph index holds only for the font it came from, so stretcher and metrics both follow
        // `f`. The fallback's stretcher still pays from the shared budget.
        const Box M = (f == &font_ ? stretcher_ : Stretcher(*f, &budget_)).glyphBox(g, i, s).colored(ctx.color);
        const GlyphMetrics &m = f->metrics(g);
        double dx, dy = 0;
        if (isOverlayMark(c)) {
            // Puts the middle of the mark's ink on the middle of the box. Width 6, scale 10 and
            // ink from -0.4 to 0 give 3 + 2 = 5, so the ink runs from 1 to 5.
            dx = B.width / 2 - (m.inkLeft + m.inkRight) / 2 * s;
        } else {
            dx = B.width / 2 + B.accent - m.topAccentAttachment * s;
            // y grows downwards, so a negative `dy` lifts the mark by what the box has above the
            // x-height: height 7 over an x-height of 4.5 gives -2.5. Lower boxes lift nothing, and
            // marks with almost no height above the baseline stay put.
            if (m.height > 0.05) dy = -std::max(0.0, B.height - f->xHeight() * s);
        }
        ItemList items(B.items->begin(), B.items->end());
        const auto mi = M.itemsAt(dx, dy);
        items.insert(items.end(), mi->begin(), mi->end());
        // The width stays that of the box, so a wide mark overhangs without moving what follows.
        B = Box(B.width, std::max(B.height, M.height - dy), std::max(B.depth, M.depth + dy), std::move(items), B.italic,
            B.accent);
    }
    return B;
}

Box MathList::enclosed(const Box &B, char32_t mark, const SymbolNode &node, const LayoutContext &ctx)
{
    const double s = ctx.scale();
    const double t = ctx.c(QStringLiteral("fractionRuleThickness"));
    const double w = B.width, h = B.height, d = B.depth;
    const double p = 0.12 * s;
    const double R = std::max(w / 2, (h + d) / 2) + p;
    // The centre the contour is built around: height 8 and depth 2 give `cy` = -3, which is 3
    // above the baseline. `cx` is provisional, as the path is shifted to the middle of the final
    // width below.
    const double cy = (d - h) / 2, cx = w / 2 + p;
    std::vector<PathCommand> path;
    double X = R, o = R;
    // `k` is the corner radius; 0 gives sharp corners and no curves. The edges turn by right
    // angles, so the `h` passed to quarter() alternates.
    auto square = [&](double k) {
        path.push_back(MoveTo{cx - R + k, cy - R});
        path.push_back(LineTo{cx + R - k, cy - R});
        if (k > 0) path.push_back(quarter(true, cx + R - k, cy - R, cx + R, cy - R + k));
        path.push_back(LineTo{cx + R, cy + R - k});
        if (k > 0) path.push_back(quarter(false, cx + R, cy + R - k, cx + R - k, cy + R));
        path.push_back(LineTo{cx - R + k, cy + R});
        if (k > 0) path.push_back(quarter(true, cx - R + k, cy + R, cx - R, cy + R - k));
        path.push_back(LineTo{cx - R, cy - R + k});
        if (k > 0) path.push_back(quarter(false, cx - R, cy - R + k, cx - R + k, cy - R));
        path.push_back(ClosePath);
    };
    switch (mark) {
    case 0x20DD:
    case 0x20E0:
        X = o = 1.1 * R;
        path = circle(cx, cy, o);
        if (mark == 0x20E0) {
            path.push_back(MoveTo{cx - 0.7071 * o, cy - 0.7071 * o});
            path.push_back(LineTo{cx + 0.7071 * o, cy + 0.7071 * o});
        }
        break;
    case 0x20DE: square(0); break;
    case 0x20E2: square(0.25 * R); break;
    case 0x20E3: {
        const double k = 0.25 * R;
        square(k);
        path.push_back(MoveTo{cx - R + k, cy + R - 0.15 * R});
        path.push_back(LineTo{cx + R - k, cy + R - 0.15 * R});
        break;
    }
    case 0x20DF:
        X = o = 1.4 * R;
        path = {MoveTo{cx, cy - o}, LineTo{cx + o, cy}, LineTo{cx, cy + o}, LineTo{cx - o, cy}, ClosePath};
        break;
    default: // U+20E4
        X = 1.5 * R;
        o = 1.3 * R;
        path = {
            MoveTo{cx, cy - o}, LineTo{cx + 1.5 * R, cy + 0.75 * o}, LineTo{cx - 1.5 * R, cy + 0.75 * o}, ClosePath};
        break;
    }
    const double W = 2 * (X + t);
    ItemList items;
    const auto bi = B.itemsAt((W - w) / 2, 0);
    items.insert(items.end(), bi->begin(), bi->end());
    for (PathCommand &c : path) c = PathItem::move(c, W / 2 - cx, 0);
    // When the budget refuses the path, the contour is left out but the box keeps its enlarged
    // size.
    if (spend(1 + std::int64_t(path.size())))
        items.push_back(std::make_shared<const PathItem>(std::move(path), info(&node), t, false, ctx.color));
    return Box(W, std::max(h, o - cy + t), std::max(d, cy + o + t), std::move(items));
}

} // namespace tesk::latex::layout_detail
