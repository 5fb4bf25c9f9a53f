// Proof trees: axioms and inferences stacked into trees, each inference a rule (single,
// double, dashed, dotted or none) between its premises and its conclusion, with labels beside
// the rule, the root at the bottom or at the top. Subtrees are laid out once and moved by
// rewriting their part lists.
#include "tesk_latex/layout/math_list.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tesk::latex::layout_detail {

namespace {

struct ProofPart {
    bool isRule = false;
    Box box;             // a conclusion or a label
    double x = 0, y = 0; // left edge and baseline; for a rule x is x1 and y its top edge
    double x2 = 0;
    DiagramLine line = DiagramLine::solid;
    double thickness = 0;
};

struct ProofTree {
    std::vector<ProofPart> parts;
    double left = 0, right = 0, depth = 0, rootHeight = 0, ruleLeft = 0, ruleRight = 0, anchor = 0;

    void shift(double dx)
    {
        for (ProofPart &p : parts) {
            p.x += dx;
            p.x2 += dx;
        }
        left += dx;
        right += dx;
        ruleLeft += dx;
        ruleRight += dx;
        anchor += dx;
    }
    void lower(double dy)
    {
        for (ProofPart &p : parts) p.y += dy;
    }
};

} // namespace

std::vector<PathCommand> MathList::dashed(const std::vector<std::pair<double, double>> &points, double dash, double gap)
{
    std::vector<PathCommand> out;
    if (points.size() < 2) return out;
    double length = 0;
    for (size_t i = 1; i < points.size(); ++i)
        length += std::hypot(points[i].first - points[i - 1].first, points[i].second - points[i - 1].second);
    // A pattern that cannot advance (a zero thickness gives zero dashes and gaps) is drawn
    // solid; a pattern of more dashes than the budget can pay is not drawn at all.
    const bool solid = !(dash > 1e-9 || gap > 1e-9) || !std::isfinite(length);
    const double period = dash + gap;
    const std::int64_t dashes = solid ? 1 : std::int64_t(std::min(1e15, std::ceil(length / period) + 1));
    if (!spend(dashes + std::int64_t(points.size()))) return out;
    if (solid) {
        out.push_back(MoveTo{points.front().first, points.front().second});
        for (size_t i = 1; i < points.size(); ++i) out.push_back(LineTo{points[i].first, points[i].second});
        return out;
    }
    bool drawing = true;
    double remaining = dash;
    double cx = points.front().first, cy = points.front().second;
    for (size_t i = 1; i < points.size(); ++i) {
        const double px = points[i - 1].first, py = points[i - 1].second;
        const double dx = points[i].first - px, dy = points[i].second - py;
        double r = std::hypot(dx, dy);
        const double ux = r > 0 ? dx / r : 1, uy = r > 0 ? dy / r : 0;
        cx = px;
        cy = py;
        if (drawing && (i == 1 || out.empty())) out.push_back(MoveTo{cx, cy});
        while (r > 0) {
            const double step = std::min(r, remaining);
            cx += ux * step;
            cy += uy * step;
            if (drawing) out.push_back(LineTo{cx, cy});
            remaining -= step;
            r -= step;
            if (remaining <= 1e-9) {
                drawing = !drawing;
                remaining = drawing ? dash : gap;
                if (drawing) out.push_back(MoveTo{cx, cy});
            }
        }
    }
    while (!out.empty() && out.back().verb == PathVerb::moveTo) out.pop_back();
    return out;
}

Box MathList::proofTree(const ProofTreeNode &node, const LayoutContext &ctx)
{
    const LayoutContext pc = ctx.copyWith({.cramped = false, .style = MathStyle::text});
    if (node.roots.empty()) return Box::empty();
    const double s = pc.scale();
    const double gapSiblings = 1.4454 * s, c = 0.4 * s, t = thick(0.04 * s), m = 0.2 * s, noRule = 0.1 * s,
                 labelGap = 0.3 * s;

    // Premises side by side, each subtree's left edge 1.4454·s after the previous right.
    auto sideBySide = [&](std::vector<ProofTree> &trees) {
        double cursor = 0;
        for (ProofTree &tr : trees) {
            tr.shift(cursor - tr.left);
            cursor = tr.right + gapSiblings;
        }
    };

    auto step = [&](auto &&self, const ProofStep &st) -> ProofTree {
        Box conclusion = nodeBox(st.conclusion, pc);
        double b = conclusion.width / 2;
        if (st.before) {
            const Box before = nodeBox(st.before, pc);
            b = before.width;
            conclusion = Box::hbox({before, conclusion});
        }
        ProofTree out;
        out.depth = conclusion.depth;
        out.rootHeight = conclusion.height;
        if (st.premises.empty()) {
            out.parts.push_back({false, conclusion, 0, 0});
            out.left = out.ruleLeft = -c;
            out.right = out.ruleRight = conclusion.width + c;
            out.anchor = b;
            return out;
        }
        std::vector<ProofTree> premises;
        premises.reserve(st.premises.size());
        for (const ProofStep &p : st.premises) premises.push_back(self(self, p));
        sideBySide(premises);
        const ProofTree &first = premises.front(), &last = premises.back();
        const double w = conclusion.width;
        const double g = premises.size() == 1 ? first.anchor - b : (first.ruleLeft + last.ruleRight) / 2 - w / 2;
        const double e = std::min(first.ruleLeft, g - c), f = std::max(last.ruleRight, g + w + c);
        const double o = st.rule == ProofRule::single ? t : st.rule == ProofRule::doubleLine ? t + m : noRule;
        double u = 0, move = 0;
        if (!node.rootAtTop) {
            double p = 0;
            for (const ProofTree &pr : premises) p = std::max(p, pr.depth);
            const double d = p + m + o + m + conclusion.height;
            move = -d;
            u = p + m - d;
        } else {
            double q = 0;
            for (const ProofTree &pr : premises) q = std::max(q, pr.rootHeight);
            u = conclusion.depth + m;
            move = u + o + m + q;
        }
        out.left = std::numeric_limits<double>::infinity();
        out.right = -std::numeric_limits<double>::infinity();
        for (ProofTree &pr : premises) {
            pr.lower(move);
            out.parts.insert(
                out.parts.end(), std::make_move_iterator(pr.parts.begin()), std::make_move_iterator(pr.parts.end()));
        }
        out.parts.push_back({false, conclusion, g, 0});
        if (st.rule == ProofRule::single) out.parts.push_back({true, Box::empty(), e, u, f, st.line, t});
        else if (st.rule == ProofRule::doubleLine) {
            out.parts.push_back({true, Box::empty(), e, u, f, st.line, t});
            out.parts.push_back({true, Box::empty(), e, u + m, f, st.line, t});
        }
        double left = std::min(first.left, e), right = std::max(last.right, f);
        auto label = [&](const std::shared_ptr<const TextGroupNode> &n, bool onRight) {
            if (!n) return;
            const Box lb = nodeBox(n, pc);
            const double base = u + o / 2 + (lb.height - lb.depth) / 2;
            const double x = onRight ? f + labelGap : e - labelGap - lb.width;
            out.parts.push_back({false, lb, x, base});
            if (onRight) right = std::max(right, x + lb.width);
            else left = std::min(left, x);
        };
        label(st.right, true);
        label(st.left, false);
        out.left = left;
        out.right = right;
        out.ruleLeft = g - c;
        out.ruleRight = g + w + c;
        out.anchor = g + b;
        return out;
    };

    std::vector<ProofTree> trees;
    for (const ProofStep &r : node.roots) trees.push_back(step(step, r));
    sideBySide(trees);
    double left = trees.front().left, right = trees.back().right, top = 0, bottom = 0;
    ItemList items;
    const ItemInfo i = info(&node);
    for (const ProofTree &tr : trees)
        for (const ProofPart &p : tr.parts) {
            if (!p.isRule) {
                left = std::min(left, p.x);
                right = std::max(right, p.x + p.box.width);
                top = std::min(top, p.y - p.box.height);
                bottom = std::max(bottom, p.y + p.box.depth);
                const auto placed = p.box.itemsAt(p.x, p.y);
                items.insert(items.end(), placed->begin(), placed->end());
                continue;
            }
            left = std::min(left, p.x);
            right = std::max(right, p.x2);
            top = std::min(top, p.y);
            bottom = std::max(bottom, p.y + p.thickness);
            if (p.line == DiagramLine::solid) {
                if (spend(1))
                    items.push_back(std::make_shared<const RectItem>(p.x, p.y, p.x2 - p.x, p.thickness, i, pc.color));
                continue;
            }
            const bool dots = p.line == DiagramLine::dotted;
            const double dash = dots ? 0.08 * s : 0.3983 * s, gap = dots ? 0.32 * s : 0.3983 * s;
            const double y = dots ? p.y + p.thickness - 0.04 * s : p.y + p.thickness / 2;
            auto path = dashed({{p.x + gap / 2, y}, {p.x2, y}}, dash, gap);
            if (!path.empty() && spend(1))
                items.push_back(std::make_shared<const PathItem>(
                    std::move(path), i, dots ? 0.08 * s : p.thickness, false, pc.color));
        }
    for (ItemPtr &it : items) it = it->translate(-left, 0);
    return Box(right - left, -top, bottom, std::move(items)).colored(pc.color);
}

} // namespace tesk::latex::layout_detail
