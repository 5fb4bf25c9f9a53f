// Boxes that change another box's extent or orientation (reflection, laps, phantoms),
// image placeholders, references and the text shown for source that failed to parse.
#include "tesk_latex/layout/math_list.h"

namespace tesk::latex::layout_detail {

// Maps each x to w - x and leaves y alone. The cases fall through on purpose: a cubic has two
// control points and an end, a quadratic one control point and an end, a move or line only its
// end.
PathCommand MathList::mirrorCommand(const PathCommand &c, double w)
{
    PathCommand m = c;
    switch (c.verb) {
    case PathVerb::closePath: return c;
    case PathVerb::cubicTo: m.x2 = w - c.x2; [[fallthrough]];
    case PathVerb::quadTo: m.x1 = w - c.x1; [[fallthrough]];
    case PathVerb::moveTo:
    case PathVerb::lineTo: m.x = w - c.x; break;
    }
    return m;
}

// Mirrors the items inside the box's own width; height and depth stay. An item's right edge
// becomes its left one, so in a box 10 wide an item at 1 with width 3 moves to 6. Glyphs, text and
// images also toggle their flag, so reflecting twice restores them.
Box MathList::reflect(const Box &b)
{
    const double W = b.width;
    ItemList items;
    items.reserve(b.items->size());
    for (const ItemPtr &i : *b.items) {
        switch (i->kind) {
        case ItemKind::glyph: {
            const auto *g = static_cast<const GlyphItem *>(i.get());
            items.push_back(g->withFlip(!g->flip, W - g->x - g->advance()));
            break;
        }
        case ItemKind::text: {
            const auto *t = static_cast<const TextItem *>(i.get());
            items.push_back(t->withReflected(!t->mirrored, W - t->x - t->width));
            break;
        }
        case ItemKind::image: {
            const auto *im = static_cast<const ImageItem *>(i.get());
            items.push_back(im->withReflected(!im->mirrored, W - im->x - im->width));
            break;
        }
        case ItemKind::rect: {
            const auto *r = static_cast<const RectItem *>(i.get());
            items.push_back(
                std::make_shared<const RectItem>(W - r->x - r->width, r->y, r->width, r->height, r->info, r->color));
            break;
        }
        case ItemKind::line: {
            const auto *l = static_cast<const LineItem *>(i.get());
            // A line is held by its end points, so each is mirrored by itself with no width to
            // subtract.
            items.push_back(std::make_shared<const LineItem>(
                W - l->x1, l->y1, W - l->x2, l->y2, l->thickness, l->info, l->dashed, l->color));
            break;
        }
        case ItemKind::path: {
            const auto *p = static_cast<const PathItem *>(i.get());
            std::vector<PathCommand> cmds;
            cmds.reserve(p->commands->size());
            for (const PathCommand &c : *p->commands) cmds.push_back(mirrorCommand(c, W));
            std::optional<GlyphSource> src;
            // The same mapping, x to W - x, as a matrix, so the glyph source stays in step with
            // the mirrored outline.
            if (p->source) src = p->source->mapped(Affine{-1, 0, 0, 1, W, 0});
            items.push_back(
                std::make_shared<const PathItem>(std::move(cmds), p->info, p->strokeWidth, p->fill, p->color, src));
            break;
        }
        }
    }
    return Box(W, b.height, b.depth, std::move(items));
}

// The box takes no width, so what follows overlaps it. A body 6 wide starts at -6 for left, at -3
// for center and at 0 for any other side.
Box MathList::lap(const LapNode &node, const LayoutContext &ctx)
{
    const Box b = nodeBox(node.body, ctx);
    const double dx = node.side == QLatin1String("left")     ? -b.width
                      : node.side == QLatin1String("center") ? -b.width / 2
                                                             : 0;
    return Box(0, b.height, b.depth, b.itemsAt(dx, 0));
}

// The body is laid out only to be measured: the result has the chosen extents and no items.
Box MathList::phantom(const PhantomNode &node, const LayoutContext &ctx)
{
    const Box b = nodeBox(node.body, ctx);
    return Box(node.width ? b.width : 0, node.height ? b.height : 0, node.height ? b.depth : 0);
}

Box MathList::graphics(const GraphicsNode &node, const LayoutContext &ctx)
{
    const double c = ctx.scale();
    const double w = node.width ? ctx.length(*node.width) : c;
    const std::optional<double> T =
        node.totalheight ? std::optional<double>(ctx.length(*node.totalheight)) : std::nullopt;
    // The height falls back to the total height, then to the width, which makes a square. Without
    // a width, that is one em.
    const double h = node.height ? ctx.length(*node.height) : T ? *T : w;
    // A total height of 10 with height 7 leaves depth 3. A height above the total gives depth 0,
    // and the image is then as tall as the height.
    const double d = T ? std::max(0.0, *T - h) : 0;
    ItemList items;
    if (spend(1)) items.push_back(std::make_shared<const ImageItem>(node.src, 0, -h, w, h + d, info(&node), node.alt));
    return Box(w, h, d, std::move(items));
}

Box MathList::ref(const RefNode &node, const LayoutContext &ctx)
{
    const QString text = options_.references.value(node.name, QStringLiteral("??"));
    if (!node.eq || !result_->tagForm())
        return shapeText(node.eq ? QLatin1Char('(') + text + QLatin1Char(')') : text, TextFont{}, ctx, info(&node));
    const RowNode content(node.span, {std::make_shared<const TextNode>(node.span, text)});
    return formed(content, ctx.copyWith({.textMode = true}), &node);
}

Box MathList::error(const ErrorNode &node, const LayoutContext &ctx)
{
    // Empty source still shows a question mark, so the error does not vanish from the formula.
    const QString raw = node.raw.isEmpty() ? QStringLiteral("?") : node.raw;
    return shapeText(raw, TextFont{}, ctx, info(&node)).colored(options_.errorColor);
}

} // namespace tesk::latex::layout_detail
