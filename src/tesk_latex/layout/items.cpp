/*
 * Carries out the copy-on-change operations of display items and resolves the node ids they carry.
 * Translating, decorating or reflecting an item clones it, alters the clone while nothing else
 * holds it, and returns it as a pointer to const. Ids are looked up on first request and cached in
 * an object that copies of an item share. Affine maps points and path commands, and PathItem uses
 * it to turn a glyph's outline into a filled path.
 */
#include "tesk_latex/layout/items.h"

#include "tesk_latex/ast/result.h"
#include "tesk_latex/font/math_font.h"

#include <stdexcept>

namespace tesk::latex {

const std::optional<QString> &DeferredId::value() const
{
    if (compute_) {
        value_ = compute_();
        // Clearing the function marks the id as computed and frees whatever it captured; an empty
        // result is kept too, so it is not computed again.
        compute_ = nullptr;
    } else if (result_) {
        try {
            value_ = result_->idOf(node_);
        } catch (const std::invalid_argument &) {
            value_.reset();
        }
        // Lets go of the parse once the id is known; node_ is not read after this, so it may
        // outlive its tree.
        result_.reset();
    }
    return value_;
}

std::optional<QString> ItemInfo::nodeId() const
{
    // A deferred id wins over a plain one, even when it yields no id.
    if (deferredId) return deferredId->value();
    return id;
}

ItemInfo ItemInfo::wrap(const std::optional<QString> &addClass, const std::optional<QString> &newLink) const
{
    ItemInfo n = *this;
    if (addClass) n.classes.append(*addClass);
    // A later wrap replaces the link, while classes pile up.
    if (newLink) n.link = newLink;
    return n;
}

// Scaling by 2 after a move by (3, 0) gives e = 2·3 + 0·0 + 0 = 6: the move is scaled as well.
Affine Affine::times(const Affine &t) const
{
    // (this ∘ t)(p) = this(t(p))
    return {a * t.a + c * t.b, b * t.a + d * t.b, a * t.c + c * t.d, b * t.c + d * t.d, a * t.e + c * t.f + e,
        b * t.e + d * t.f + f};
}

std::vector<PathCommand> Affine::path(const std::vector<PathCommand> &commands) const
{
    std::vector<PathCommand> out;
    out.reserve(commands.size());
    auto map = [this](double &x, double &y) {
        // Both results are taken before x is overwritten, since ny needs the old x.
        const double nx = a * x + c * y + e, ny = b * x + d * y + f;
        x = nx;
        y = ny;
    };
    for (PathCommand cmd : commands) {
        switch (cmd.verb) {
        case PathVerb::closePath: break;
        case PathVerb::moveTo:
        case PathVerb::lineTo: map(cmd.x, cmd.y); break;
        case PathVerb::quadTo:
            map(cmd.x1, cmd.y1);
            map(cmd.x, cmd.y);
            break;
        case PathVerb::cubicTo:
            map(cmd.x1, cmd.y1);
            map(cmd.x2, cmd.y2);
            map(cmd.x, cmd.y);
            break;
        }
        out.push_back(cmd);
    }
    return out;
}

ItemPtr DisplayItem::translate(double dx, double dy) const
{
    auto c = clone();
    c->moveBy(dx, dy);
    return c;
}

ItemPtr DisplayItem::decorate(const std::optional<QString> &addClass, const std::optional<LatexColor> &newColor,
    const std::optional<QString> &link) const
{
    auto c = clone();
    c->info = info.wrap(addClass, link);
    // With groups decorating from the inside out, the innermost colour stays.
    if (kind != ItemKind::image && !c->color) c->color = newColor;
    return c;
}

ItemPtr DisplayItem::withInfo(ItemInfo newInfo) const
{
    auto c = clone();
    c->info = std::move(newInfo);
    return c;
}

double GlyphItem::advance() const { return font ? font->metrics(glyph).advance * size : 0; }

ItemPtr GlyphItem::withFlip(bool f, double newX) const
{
    auto c = std::make_shared<GlyphItem>(*this);
    c->flip = f;
    c->x = newX;
    return c;
}

ItemPtr TextItem::withReflected(bool m, double newX) const
{
    auto c = std::make_shared<TextItem>(*this);
    c->mirrored = m;
    c->x = newX;
    return c;
}

ItemPtr ImageItem::withReflected(bool m, double newX) const
{
    auto c = std::make_shared<ImageItem>(*this);
    c->mirrored = m;
    c->x = newX;
    return c;
}

PathCommand PathItem::move(const PathCommand &cmd, double dx, double dy)
{
    PathCommand m = cmd;
    switch (cmd.verb) {
    case PathVerb::closePath: return cmd;
    // Each case falls through to the points it shares with the next, so a cubic shifts both
    // control points and its end point.
    case PathVerb::cubicTo:
        m.x2 += dx;
        m.y2 += dy;
        [[fallthrough]];
    case PathVerb::quadTo:
        m.x1 += dx;
        m.y1 += dy;
        [[fallthrough]];
    case PathVerb::moveTo:
    case PathVerb::lineTo:
        m.x += dx;
        m.y += dy;
        break;
    }
    return m;
}

void PathItem::moveBy(double dx, double dy)
{
    std::vector<PathCommand> moved;
    moved.reserve(commands->size());
    for (const PathCommand &c : *commands) moved.push_back(move(c, dx, dy));
    // Copies share the command list, so a new one is put in place rather than the old one edited.
    commands = std::make_shared<const std::vector<PathCommand>>(std::move(moved));
    // The source transform moves along, so it still maps the glyph's outline onto these commands.
    if (source) source = source->moved(dx, dy);
}

std::shared_ptr<const PathItem> PathItem::glyph(
    const GlyphSource &source, ItemInfo info, std::optional<LatexColor> color)
{
    std::vector<PathCommand> cmds;
    // Without a font the path is empty, but the source is still recorded.
    if (source.font) cmds = source.transform.path(source.font->outline(source.glyph).commands());
    return std::make_shared<const PathItem>(std::move(cmds), std::move(info), std::nullopt, true, color, source);
}

} // namespace tesk::latex
