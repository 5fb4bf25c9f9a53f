// Breaking a chunk list into lines no wider than a width: a dynamic programme over the
// permitted breaks, then line assembly (ends trimmed, right-to-left runs in visual order,
// refits, break boxes, justification). Fractions fitted to a width use it.
#include "tesk_latex/layout/break_plan.h"
#include "tesk_latex/layout/engine_p.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tesk::latex::layout_detail {

std::vector<Box> Engine::breakLines(const std::vector<Chunk> &chunks, const LayoutContext &, double W, bool justify)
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
        std::vector<Box> boxes;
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
        for (int x : order) {
            Box bx = chunks[x].box;
            if (w > V && chunks[x].refit) {
                const double room = V - (w - bx.width);
                if (room > 0) {
                    const Box r = chunks[x].refit(room);
                    if (r.width < bx.width) bx = r;
                }
            }
            boxes.push_back(bx);
        }
        const bool isLast = k == m;
        double breakWidth = 0;
        if (!isLast && chunks[bp[k]].breakBox) {
            boxes.push_back(*chunks[bp[k]].breakBox);
            breakWidth = chunks[bp[k]].breakBox->width;
        }
        const auto &pen = chunks[bp[k]].penalty;
        if (justify && !isLast && !(pen && *pen <= -10000)) {
            std::vector<size_t> stretch;
            for (size_t q = 1; q + 1 < order.size(); ++q)
                if (chunks[order[q]].stretchable) stretch.push_back(q);
            const double h = V - w - breakWidth;
            if (!stretch.empty() && h > 0)
                for (size_t q : stretch) boxes[q] = Box::space(boxes[q].width + h / double(stretch.size()));
        }
        lines.push_back(boxes.empty() ? Box::empty() : Box::hbox(boxes));
        prev = k;
    }
    return lines;
}

Box Engine::brokenCentred(const NodePtr &node, const LayoutContext &ctx, double width)
{
    const Box B = nodeBox(node, ctx);
    if (B.width <= width) return B;
    NodeList nodes;
    if (const auto *r = nodeAs<RowNode>(node)) nodes = r->nodes;
    else nodes = {node};
    Pieces ps;
    {
        struct Restore {
            bool &flag, old;
            int &depth, oldDepth;
            ~Restore() { flag = old, depth = oldDepth; }
        } restore{breaking_, breaking_, depth_, depth_};
        breaking_ = true;
        depth_ = 0;
        rowPieces(nodes, ctx, ps);
    }
    const std::vector<Box> lines = breakLines(chunks(ps, LineBreaking::display), ctx, width);
    if (lines.size() <= 1) return B;
    double wmax = 0;
    for (const Box &l : lines) wmax = std::max(wmax, l.width);
    std::vector<double> dy(lines.size(), 0);
    for (size_t i = lines.size() - 1; i > 0; --i)
        dy[i - 1] = dy[i] - std::max(1.2 * ctx.scale(), lines[i].height + lines[i - 1].depth + 0.1);
    std::vector<Box::Placed> placed;
    for (size_t i = 0; i < lines.size(); ++i) placed.push_back({lines[i], dy[i], (wmax - lines[i].width) / 2});
    return Box::vbox(placed, wmax);
}

Box Engine::fracFit(const FracNode &node, const LayoutContext &outer, double width)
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
    return frac(node, outer, N, M);
}

} // namespace tesk::latex::layout_detail
