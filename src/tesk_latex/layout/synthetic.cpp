// Symbols no math font has, drawn by the engine as vector paths: the entry from a code point
// to its drawing and the path operations the drawings share. Shapes are given with y upwards
// and turned into display coordinates (y down) on the way out.
#include "tesk_latex/layout/engine_p.h"

#include <algorithm>

namespace tesk::latex::layout_detail {

std::vector<PathCommand> Engine::up(std::vector<PathCommand> commands)
{
    for (PathCommand &c : commands) {
        c.y = -c.y;
        c.y1 = -c.y1;
        c.y2 = -c.y2;
    }
    return commands;
}

std::vector<PathCommand> Engine::mirrored(std::vector<PathCommand> commands, double width)
{
    for (PathCommand &c : commands) {
        if (c.verb == PathVerb::closePath) continue;
        c.x = width - c.x;
        if (c.verb == PathVerb::quadTo || c.verb == PathVerb::cubicTo) c.x1 = width - c.x1;
        if (c.verb == PathVerb::cubicTo) c.x2 = width - c.x2;
    }
    return commands;
}

Box Engine::strokedBox(const std::vector<PathCommand> &commands, const LayoutContext &ctx, const SymbolNode &node, double width,
                       std::optional<double> stroke)
{
    const double k = stroke ? *stroke : 1.2 * ctx.c(QStringLiteral("fractionRuleThickness"));
    double top = 0, bottom = 0;
    for (const PathCommand &c : commands) {
        if (c.verb == PathVerb::closePath) continue;
        const double ys[3] = {c.y, c.y1, c.y2};
        const int count = c.verb == PathVerb::cubicTo ? 3 : c.verb == PathVerb::quadTo ? 2 : 1;
        for (int k = 0; k < count; ++k) {
            top = std::max(top, ys[k]);
            bottom = std::min(bottom, ys[k]);
        }
    }
    ItemList items;
    if (spend(1 + std::int64_t(commands.size())))
        items.push_back(std::make_shared<const PathItem>(up(commands), info(&node), k, false, ctx.color));
    return Box(width, top + k / 2, k / 2 - bottom, std::move(items));
}

Box Engine::bracePiece(const LayoutContext &ctx, const SymbolNode &node, bool mirror, bool upwards)
{
    const double s = ctx.scale();
    const double k = 0.08 * s, h = 0.2 * s, y0 = upwards ? h : -h, w = 0.45 * s;
    std::vector<PathCommand> path{MoveTo{k / 2, y0}, quarter(false, k / 2, y0, h + k / 2, 0), LineTo{w, 0}};
    if (mirror) path = mirrored(std::move(path), w);
    return strokedBox(path, ctx, node, w, k);
}

Box Engine::hook(const LayoutContext &ctx, const SymbolNode &node, bool curlLeft)
{
    const double s = ctx.scale();
    const double w = 0.3 * s, r = 0.11 * s, a = ctx.c(QStringLiteral("axisHeight"));
    std::vector<PathCommand> path{MoveTo{w, a}, LineTo{r, a}, quarter(true, r, a, 0, a + r), quarter(false, 0, a + r, r, a + 2 * r), LineTo{0.6 * w, a + 2 * r}};
    if (!curlLeft) path = mirrored(std::move(path), w);
    return strokedBox(path, ctx, node, w);
}

std::optional<Box> Engine::synthetic(char32_t u, const SymbolNode &node, const LayoutContext &ctx)
{
    switch (u) {
    case 0xF0029: return bracePiece(ctx, node, false, false);
    case 0xF002A: return bracePiece(ctx, node, true, false);
    case 0xF002B: return bracePiece(ctx, node, false, true);
    case 0xF002C: return bracePiece(ctx, node, true, true);
    case 0xF002D: return hook(ctx, node, true);
    case 0xF002E: return hook(ctx, node, false);
    default: return dingbat(u, ctx, node);
    }
}

} // namespace tesk::latex::layout_detail
