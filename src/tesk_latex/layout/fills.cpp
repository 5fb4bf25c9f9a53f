// Fill commands: a cell is not stretched to its column's width, so a fill is no glue of
// infinite stretch but ordinary nodes of a fixed width once that width is known (dot
// leaders, a rule, an arrow, a brace or a space).
// In an array cell the builder lays the cell out with every fill at width 0 and, when the
// column is wider, again with the spare width shared equally; standing alone a leader, rule
// or brace fill is 2 em wide.
#include "tesk_latex/layout/math_list.h"

#include <cmath>

namespace tesk::latex::layout_detail {

namespace {

bool isFillCommand(const QString &c)
{
    static const char *const names[] = {"\\hfill", "\\hfil", "\\hfilll", "\\hss", "\\rightarrowfill", "\\leftarrowfill",
        "\\dotfill", "\\hrulefill", "\\hdotsfor", "\\downbracefill", "\\upbracefill"};
    for (const char *n : names)
        if (c == QLatin1String(n)) return true;
    return false;
}

const SpaceNode *fillOf(const MathNode *node)
{
    if (!node || node->type != NodeType::Space) return nullptr;
    const auto *s = static_cast<const SpaceNode *>(node);
    return s->cmd && isFillCommand(*s->cmd) ? s : nullptr;
}

NodePtr fixedSpace(SourceSpan span, double em)
{
    return std::make_shared<SpaceNode>(span, Dimension(em, LengthUnit::em), SpaceKind::fixed);
}

} // namespace

int MathList::countFills(const MathNode *node)
{
    if (!node) return 0;
    if (fillOf(node)) return 1;
    switch (node->type) {
    case NodeType::Row: {
        int n = 0;
        for (const NodePtr &k : static_cast<const RowNode *>(node)->nodes) n += countFills(k.get());
        return n;
    }
    case NodeType::TextGroup: return countFills(static_cast<const TextGroupNode *>(node)->body.get());
    case NodeType::Color: return countFills(static_cast<const ColorNode *>(node)->body.get());
    case NodeType::Font: return countFills(static_cast<const FontNode *>(node)->body.get());
    default: return 0;
    }
}

NodePtr MathList::dotLeaders(const SpaceNode &fill, double w)
{
    const bool hdots = *fill.cmd == QLatin1String("\\hdotsfor");
    const double factor = hdots && fill.width ? fill.width->value : 1;
    const double a = hdots ? factor * 1.5 / 18 : 0.081;
    const double u = 2 * a + 0.278;
    std::int64_t k = 0;
    if (u > 0 && w > 0 && std::isfinite(w / u)) k = std::int64_t(std::min(10000.0, std::floor(w / u)));
    // Thousands of leaders in thousands of cells are paid for from the item budget before
    // they exist, one item a dot.
    if (k > 0 && !spend(k)) k = 0;
    // The leaders stand in the row as one space of the width; laying that space out draws
    // the dots (see `leadersBox`), so a leader costs one dot's layout however many it holds.
    auto node = std::make_shared<SpaceNode>(fill.span, Dimension(w, LengthUnit::em), SpaceKind::fixed);
    leaders_[node.get()] = {node, std::make_shared<SymbolNode>(fill.span, QStringLiteral("."), AtomType::Ord), k, a,
        (w - double(k) * u) / 2, w};
    return node;
}

Box MathList::leadersBox(const Leaders &l, const LayoutContext &ctx)
{
    auto em = [&](double v) { return ctx.length(Dimension(v, LengthUnit::em)); };
    if (l.count == 0) return Box::space(em(l.width));
    // The gaps beside neighbouring dots meet: one space of 2a between dots, a beyond the
    // first and the last, and the margins outside.
    const Box dot = nodeBox(l.dot, ctx);
    const double first = em(l.margin + l.gap), step = dot.width + em(2 * l.gap);
    const double width = 2 * em(l.margin + l.gap) + double(l.count) * dot.width + double(l.count - 1) * em(2 * l.gap);
    const ItemListPtr one = dot.items.flatPtr();
    const std::int64_t count = l.count;
    BoxItems items = BoxItems::generated(
        size_t(count) * one->size(), [one, count, first, step](ItemList &out, double dx, double dy) {
            for (std::int64_t i = 0; i < count; ++i)
                for (const ItemPtr &it : *one) out.push_back(it->translate(dx + first + double(i) * step, dy));
        });
    return Box(width, dot.height, dot.depth, std::move(items));
}

NodePtr MathList::braceFill(const SpaceNode &fill, double w)
{
    if (w <= 0) return fixedSpace(fill.span, 0);
    const bool down = *fill.cmd == QLatin1String("\\downbracefill");
    const double a = (w - 1.8) / 2;
    if (a < 0)
        return std::make_shared<BraceNode>(
            fill.span, fixedSpace(fill.span, w), down ? QStringLiteral("\u23DE") : QStringLiteral("\u23DF"), down);
    auto piece = [&](const char *command, char32_t c) {
        return std::make_shared<SymbolNode>(
            fill.span, QString::fromUcs4(&c, 1), AtomType::Ord, QString::fromLatin1(command), false);
    };
    auto rule = [&] {
        return std::make_shared<RuleNode>(
            fill.span, Dimension(a, LengthUnit::em), Dimension(0.08, LengthUnit::em), Dimension(-0.04, LengthUnit::em));
    };
    NodeList nodes;
    if (down)
        nodes = {piece("\\braceld", 0xF0029), rule(), piece("\\braceru", 0xF002C), piece("\\bracelu", 0xF002B), rule(),
            piece("\\bracerd", 0xF002A)};
    else
        nodes = {piece("\\bracelu", 0xF002B), rule(), piece("\\bracerd", 0xF002A), piece("\\braceld", 0xF0029), rule(),
            piece("\\braceru", 0xF002C)};
    return std::make_shared<RowNode>(fill.span, std::move(nodes), false);
}

NodePtr MathList::withFills(const NodePtr &node, double w)
{
    if (!node) return node;
    if (const SpaceNode *f = fillOf(node.get())) {
        const QString &c = *f->cmd;
        if (c == QLatin1String("\\dotfill") || c == QLatin1String("\\hdotsfor")) return dotLeaders(*f, w);
        if (c == QLatin1String("\\downbracefill") || c == QLatin1String("\\upbracefill")) return braceFill(*f, w);
        if (c == QLatin1String("\\rightarrowfill") || c == QLatin1String("\\leftarrowfill")) {
            if (!(w > 0)) return fixedSpace(f->span, 0);
            return std::make_shared<ExtArrowNode>(f->span,
                c == QLatin1String("\\rightarrowfill") ? QStringLiteral("\\xrightarrow")
                                                       : QStringLiteral("\\xleftarrow"),
                fixedSpace(f->span, std::max(0.0, w - 0.7)));
        }
        if (c == QLatin1String("\\hrulefill"))
            return std::make_shared<RuleNode>(f->span, Dimension(w, LengthUnit::em), Dimension(0.04, LengthUnit::em));
        return fixedSpace(f->span, w);
    }
    auto rowOf = [&](const RowPtr &r) -> RowPtr {
        if (!r) return r;
        NodeList nodes;
        nodes.reserve(r->nodes.size());
        for (const NodePtr &k : r->nodes) nodes.push_back(withFills(k, w));
        return std::make_shared<RowNode>(r->span, std::move(nodes), r->braced, r->incomplete);
    };
    switch (node->type) {
    case NodeType::Row: return rowOf(std::static_pointer_cast<const RowNode>(node));
    case NodeType::TextGroup: {
        const auto *g = static_cast<const TextGroupNode *>(node.get());
        return std::make_shared<TextGroupNode>(g->span, rowOf(g->body), g->cmd);
    }
    case NodeType::Color: {
        const auto *g = static_cast<const ColorNode *>(node.get());
        return std::make_shared<ColorNode>(g->span, g->color, rowOf(g->body));
    }
    case NodeType::Font: {
        const auto *g = static_cast<const FontNode *>(node.get());
        return std::make_shared<FontNode>(g->span, g->font, rowOf(g->body));
    }
    default: return node;
    }
}

Box MathList::fillBox(const SpaceNode &node, const LayoutContext &ctx)
{
    // A node standing for the fill's place; the realisation never outlives this call.
    const NodePtr self(std::shared_ptr<const MathNode>(), &node);
    return nodeBox(withFills(self, 2.0), ctx);
}

} // namespace tesk::latex::layout_detail
