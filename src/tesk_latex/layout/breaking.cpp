// Breaking a chunk list into lines no wider than a width: a dynamic programme over the
// permitted breaks, then line assembly (ends trimmed, right-to-left runs in visual order,
// refits, break boxes, justification). Fractions fitted to a width use it.
#include "tesk_latex/layout/line_breaker.h"

#include "tesk_latex/layout/break_plan.h"
#include "tesk_latex/layout/math_list.h"
#include "tesk_latex/layout/packer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tesk::latex::layout_detail {

LineBreaker::LineBreaker(LayoutState &state, MathList &list) : state_(state), list_(list) { }

std::vector<Box> LineBreaker::breakLines(
    const std::vector<Chunk> &chunks, const LayoutContext &, double W, bool justify)
{
    const int n = int(chunks.size());
    if (n == 0) return {Box::empty()};
    const BreakPlan plan = planBreaks(chunks, W);
    const std::vector<int> &bp = plan.points, &chosen = plan.chosen;
    const int m = int(bp.size()) - 1;
    const auto ends = lineEnds(chunks, plan.prefix);

    std::vector<Box> lines;
    int prev = 0;
    for (int k : chosen) {
        const int a = ends.first(bp[prev] + 1, bp[k]), b = ends.last(bp[prev] + 1, bp[k]);
        const double V = W;
        const double w = ends.width(bp[prev] + 1, bp[k]);
        std::vector<int> order;
        for (int x = a; x <= b;) {
            if (chunks[x].rtlRun) {
                int y = x;
                while (y + 1 <= b && chunks[y + 1].rtlRun == chunks[x].rtlRun) ++y;
                for (int z = y; z >= x; --z) order.push_back(z);
                x = y + 1;
            } else {
                order.push_back(x++);
            }
        }
        HList list;
        list.reserve(order.size() + 1);
        for (std::size_t q = 0; q < order.size(); ++q) {
            const Chunk &c = chunks[order[q]];
            if (const Glue *glue = c.glue()) {
                // Glue at either end of the line as it is seen stays at its width.
                Glue g = *glue;
                if (q == 0 || q + 1 == order.size()) g.stretch = 0;
                list.emplace_back(g);
                continue;
            }
            Box bx = *c.box();
            if (w > V && c.refit) {
                const double room = V - (w - bx.width);
                if (room > 0) {
                    const Box r = c.refit(room);
                    if (r.width < bx.width) bx = r;
                }
            }
            list.emplace_back(std::move(bx));
        }
        const bool isLast = k == m;
        double breakWidth = 0;
        if (!isLast && chunks[bp[k]].breakBox) {
            list.emplace_back(*chunks[bp[k]].breakBox);
            breakWidth = chunks[bp[k]].breakBox->width;
        }
        // A justified line is spread to the width; the last one, and one a forced break ends,
        // keep their natural width.
        const auto &pen = chunks[bp[k]].penalty;
        const double spread = justify && !isLast && !(pen && *pen <= -10000) ? V - w - breakWidth : 0;
        lines.push_back(list.empty() ? Box::empty() : Packer::hpack(list, spread));
        prev = k;
    }
    return lines;
}

Box LineBreaker::brokenCentred(const NodePtr &node, const LayoutContext &ctx, double width)
{
    const Box B = list_.nodeBox(node, ctx);
    if (B.width <= width) return B;
    NodeList nodes;
    if (const auto *r = nodeAs<RowNode>(node)) nodes = r->nodes;
    else nodes = {node};
    Pieces ps;
    list_.breakablePieces(nodes, ctx, ps);
    const std::vector<Box> lines = breakLines(list_.chunks(ps, LineBreaking::display), ctx, width);
    if (lines.size() <= 1) return B;
    return Packer::centredLines(lines, ctx);
}

Box LineBreaker::fracFit(const FracNode &node, const LayoutContext &outer, double width)
{
    const LayoutContext ctx = node.style ? outer.copyWith({.cramped = false, .style = *node.style}) : outer;
    LayoutContext nc, dc;
    if (node.continued) {
        nc = ctx.copyWith({.style = MathStyle::display});
        dc = ctx.copyWith({.cramped = true, .style = MathStyle::display});
    } else {
        nc = ctx.numerator();
        dc = ctx.denominator();
    }
    const double w = width - 0.24 * ctx.scale();
    const Box N = brokenCentred(node.num, nc, w);
    const Box M = brokenCentred(node.den, dc, w);
    return list_.frac(node, outer, N, M);
}

} // namespace tesk::latex::layout_detail
