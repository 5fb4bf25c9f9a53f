// Accents over and under a body, wide accents and over-arrows, horizontal braces with their
// labels, over- and underlines, and extensible arrows with labels.
#include "tesk_latex/layout/math_list.h"

#include "tesk_latex/font/math_font.h"

#include <algorithm>

namespace tesk::latex::layout_detail {

namespace {

// The accent characters whose glyph is the combining mark.
std::optional<char32_t> combiningMark(const QString &accent)
{
    // Keys are single UTF-16 units and are compared one after another, so the order of the entries
    // is free.
    static const std::pair<char16_t, char32_t> table[] = {
        // clang-format off
        {u'^', 0x302},     {u'\u02C7', 0x30C}, {u'~', 0x303},     {u'\u00B4', 0x301}, {u'`', 0x300},     {u'\u02D9', 0x307},
        {u'\u00A8', 0x308}, {u'\u20DB', 0x20DB}, {u'\u20DC', 0x20DC}, {u'\u02D8', 0x306}, {u'\u02C9', 0x304}, {u'\u20D7', 0x20D7},
        {u'\u02DA', 0x30A}, {u'\u02DD', 0x30B}, {u'\u00B8', 0x327}, {u'\u02DB', 0x328}, {u'.', 0x323},     {u'\u02CD', 0x331},
        // clang-format on
        {u'_', 0x332},
    };
    // Longer names such as "overlinesegment" get no mark here. Callers read the missing mark as a
    // sign that a stretchy accent is drawn as a shape.
    if (accent.size() != 1) return std::nullopt;
    for (const auto &[a, m] : table)
        if (accent.at(0).unicode() == a) return m;
    return std::nullopt;
}

// Empty text gives 0, so a node without an accent or brace character still has a value to look up
// in the font.
char32_t firstCodePoint(const QString &text)
{
    const auto cps = codePoints(text);
    return cps.empty() ? 0 : cps.front();
}

// A box placed by the wider-centres-the-narrower rule of stretched over and under shapes.
Box centredPair(const Box &body, const Box &shape, double height, double depth)
{
    // Both shapes go in at vertical offset 0, so the caller must have raised or lowered them
    // already. Height and depth are also the caller's choice and aren't checked against the
    // contents. With a body 10 wide and a shape 14 wide, the body starts at 2, the shape at 0, and
    // the box is 14 wide.
    const double W = std::max(body.width, shape.width);
    ItemList items;
    const auto b = body.itemsAt((W - body.width) / 2, 0);
    const auto s = shape.itemsAt((W - shape.width) / 2, 0);
    items.insert(items.end(), b->begin(), b->end());
    items.insert(items.end(), s->begin(), s->end());
    return Box(W, height, depth, std::move(items));
}

} // namespace

// Tells whether a mark sits on one symbol, bare or alone in a row. The stretchy and length tests
// repeat the choice made in accent(), so accents drawn as stretched shapes are excluded; the two
// must change together.
bool MathList::accentsOneCharacter(const AccentNode &node)
{
    if (node.under || node.accent.size() > 1 || (node.stretchy && !combiningMark(node.accent))) return false;
    const auto *row = nodeAs<RowNode>(node.body);
    return nodeAs<SymbolNode>(node.body) || (row && row->nodes.size() == 1 && nodeAs<SymbolNode>(row->nodes.front()));
}

// Unwraps a row of one node by a single level; a longer or empty row comes back as the body
// itself. The result is a reference into the node's tree, so it must not outlive the node.
const NodePtr &MathList::accentee(const AccentNode &node)
{
    const auto *row = nodeAs<RowNode>(node.body);
    return row && row->nodes.size() == 1 ? row->nodes.front() : node.body;
}

// Lays out the body cramped, then takes one of three paths: below, stretched above, or a mark
// glyph. The test for under comes first because the stretch test would match under accents too.
Box MathList::accent(const AccentNode &node, const LayoutContext &ctx)
{
    const Box body = nodeBox(node.body, ctx.cramp());
    const ItemInfo i = info(&node);
    if (node.under) return underAccent(node, body, ctx, i);
    if ((node.stretchy && !combiningMark(node.accent)) || node.accent.size() > 1)
        return overStretch(node, body, ctx, i);
    const std::optional<Box> mark = accentMark(node, body, ctx);
    // With no glyph for the accent in the font, the formula is kept and the accent dropped.
    if (!mark) return body;
    ItemList items(body.items->begin(), body.items->end());
    items.insert(items.end(), mark->items->begin(), mark->items->end());
    // The width stays the body's, so a wide mark overhangs without pushing its neighbours away.
    // The body's italic and accent values are handed on, unlike in the boxes made by centredPair.
    return Box(body.width, std::max(body.height, mark->height), body.depth, std::move(items), body.italic, body.accent);
}

// Returns the mark already shifted and raised to its place over the body's origin, so the caller
// can merge its items as they are. The box reports the body's width, not the mark's.
std::optional<Box> MathList::accentMark(const AccentNode &node, const Box &body, const LayoutContext &ctx)
{
    const auto mark = combiningMark(node.accent);
    // The combining mark is preferred; the accent's own character stands in when the font lacks
    // it.
    int g = font_.glyph(mark ? *mark : firstCodePoint(node.accent));
    if (!g) g = font_.glyph(firstCodePoint(node.accent));
    if (!g) return std::nullopt;
    const double s = ctx.scale();
    const ItemInfo i = info(&node);
    Box A = node.stretchy ? stretcher_.horizontalScaled(g, i, body.width, s) : stretcher_.glyphBox(g, i, s);
    // The mark's design already leaves room for a base of accentBaseHeight, so it rises just by
    // the excess: a body 7 high with a base height of 4.5 raises it by 2.5. A lower body gives 0,
    // as the mark must not sink below its designed place.
    const double r = std::max(0.0, body.height - ctx.c(QStringLiteral("accentBaseHeight")));
    // A single letter, also written in braces (\hat{x}), takes its own attachment point.
    const double bodyAttach = body.width / 2 + (accentsOneCharacter(node) ? body.accent : 0);
    // The middle of the mark is the fallback when the box holds no glyph item. Otherwise the first
    // glyph's own attachment point is used, also for a mark assembled from several pieces.
    double accentAttach = A.width / 2;
    for (const ItemPtr &it : *A.items)
        if (const auto *gi = itemAs<GlyphItem>(it)) {
            accentAttach = font_.metrics(gi->glyph).topAccentAttachment * s;
            break;
        }
    A = A.raise(r).colored(ctx.color);
    // Brings the two attachment points together. The skew is in mu, 18 to the em, so a skew of 9
    // at scale 10 moves the mark 5 to the right. The result may be negative for a mark wider than
    // its body.
    const double x = bodyAttach + node.skew / 18 * s - accentAttach;
    return Box(body.width, A.height, body.depth, A.itemsAt(x, 0));
}

// Segments and triangles keep half the overbar gap from the body; arrows stand on its top edge
// without one. All shapes are asked to span the body's width.
Box MathList::overStretch(const AccentNode &node, const Box &body, const LayoutContext &ctx, const ItemInfo &i)
{
    const double g = ctx.c(QStringLiteral("overbarVerticalGap"));
    const bool arrow = node.accent != QLatin1String("overlinesegment") && node.accent != QLatin1String("widetriangle");
    Box S = node.accent == QLatin1String("overlinesegment") ? segment(ctx, i, body.width)
            : node.accent == QLatin1String("widetriangle")  ? triangle(ctx, i, body.width)
                                                            : arrowShape(node.accent, ctx, i, body.width);
    if (!arrow) {
        // Adding S.depth puts the shape's lower edge, not its baseline, half a gap above the body.
        // For a body 7 high, a gap of 2 and no depth, the shape is raised by 8.
        S = S.raise(body.height + 0.5 * g + S.depth).colored(ctx.color);
        return centredPair(body, S, S.height, body.depth);
    }
    // amsmath's \overrightarrow stacks its arrow row on the formula's row with no skip: the
    // arrow's baseline on the formula's top. The row is as high as TeX's symbol fonts box an
    // arrow, 0.116875 em above the axis; the arrowheads' barbs reach past that box.
    S = S.raise(body.height).colored(ctx.color);
    const double row = ctx.c(QStringLiteral("axisHeight")) + 0.116875 * ctx.scale();
    return centredPair(body, S, body.height + row, body.depth);
}

// Picks a glyph or a drawn shape, then hangs it below the body. The glyph lookup also decides
// whether anything is drawn, except for a segment, which needs no glyph.
Box MathList::underAccent(const AccentNode &node, const Box &body, const LayoutContext &ctx, const ItemInfo &i)
{
    const double g = ctx.c(QStringLiteral("underbarVerticalGap"));
    const double s = ctx.scale();
    Box S;
    if (node.accent == QLatin1String("underlinesegment")) {
        S = segment(ctx, i, body.width);
    } else {
        const auto inTable = combiningMark(node.accent);
        const char32_t m = inTable ? *inTable : firstCodePoint(node.accent);
        int glyph;
        if (!node.stretchy) {
            glyph = font_.glyph(m);
        } else {
            // A stretchy accent starts from its own character and changes to the combining mark
            // just when the font can stretch that mark horizontally; a mark without stretch data
            // would stay short under a wide body.
            glyph = font_.glyph(firstCodePoint(node.accent));
            if (inTable) {
                const int mg = font_.glyph(m);
                if (mg && font_.horizontalStretch(mg)) glyph = mg;
            }
        }
        if (!glyph) glyph = font_.glyph(firstCodePoint(node.accent));
        if (!glyph) return body;
        // arrowShape looks its glyph up again from the accent text, so here the glyph found above
        // serves as a test that it exists.
        if (node.stretchy && !inTable) S = arrowShape(node.accent, ctx, i, body.width);
        else if (node.stretchy) S = stretcher_.horizontalScaled(glyph, i, body.width, s);
        else S = stretcher_.glyphBox(glyph, i, s);
    }
    // The negative raise lowers the shape until its top is half a gap under the body. With depth
    // 2, gap 2 and shape height 3 it moves down 6, so its top lies 3 below the baseline. S.depth
    // then holds the full depth of the pair.
    S = S.raise(-(body.depth + 0.5 * g + S.height)).colored(ctx.color);
    return centredPair(body, S, body.height, S.depth);
}

// Draws a flat triangle from three strokes, standing on the baseline and at least half an em wide.
Box MathList::triangle(const LayoutContext &ctx, const ItemInfo &i, double width)
{
    const double t = ctx.c(QStringLiteral("overbarRuleThickness"));
    const double s = ctx.scale();
    const double w = std::max(width, 0.5 * s);
    // The height grows with the width up to 0.4 em, reached at 2.5 em: at scale 10, a width of 10
    // gives 2.8 and a width of 25 or more gives 4.
    const double h = std::min(0.4, 0.2 + 0.08 * w / s) * s;
    ItemList items;
    // The three strokes are drawn together or not at all. If spend refuses, the box keeps its full
    // size, so the layout around it doesn't change.
    if (spend(3)) {
        // Item coordinates grow downwards, so negative y lies above the baseline. The
        // half-thickness offset keeps the base stroke between the baseline and t above it.
        items.push_back(std::make_shared<const LineItem>(0, -t / 2, w, -t / 2, t, i, false, ctx.color));
        items.push_back(std::make_shared<const LineItem>(0, -t / 2, w / 2, -h + t / 2, t, i, false, ctx.color));
        items.push_back(std::make_shared<const LineItem>(w / 2, -h + t / 2, w, -t / 2, t, i, false, ctx.color));
    }
    return Box(w, h, 0, std::move(items));
}

// Draws a bar with an upright tick at either end, 0.2 em high, standing on the baseline.
Box MathList::segment(const LayoutContext &ctx, const ItemInfo &i, double width)
{
    const double t = ctx.c(QStringLiteral("overbarRuleThickness"));
    const double b = 0.2 * ctx.scale();
    ItemList items;
    if (spend(3)) {
        // A rectangle's y is its top edge. With b = 2 and t = 0.4 the bar runs from 1.2 to 0.8
        // above the baseline, midway up the ticks.
        items.push_back(std::make_shared<const RectItem>(0, -b / 2 - t / 2, width, t, i, ctx.color));
        items.push_back(std::make_shared<const RectItem>(0, -b, t, b, i, ctx.color));
        items.push_back(std::make_shared<const RectItem>(width - t, -b, t, b, i, ctx.color));
    }
    return Box(width, b, 0, std::move(items));
}

// Tries the font's own stretching first. If that falls short, an equals sign becomes two rules and
// other characters get a rule as shaft joined to the unstretched glyph.
Box MathList::arrowShape(const QString &text, const LayoutContext &ctx, const ItemInfo &i, double width)
{
    const double s = ctx.scale();
    const int g = font_.glyph(firstCodePoint(text));
    if (g) {
        const Box b = stretcher_.horizontal(g, i, width, s);
        // A result up to 2% short is accepted: for a width of 100, 99 passes and 97 goes on to the
        // drawn forms. The box keeps its own width, which may differ from the one requested.
        if (b.width >= 0.98 * width) return b.colored(ctx.color);
    }
    const double t = ctx.c(QStringLiteral("fractionRuleThickness"));
    ItemList items;
    if (text == QLatin1String("=")) {
        // Half of the 0.2 em opening between the two rules, which lie symmetrically about the
        // baseline.
        const double gap = 0.2 * s / 2;
        if (spend(2)) {
            items.push_back(std::make_shared<const RectItem>(0, -(gap + t), width, t, i, ctx.color));
            items.push_back(std::make_shared<const RectItem>(0, gap, width, t, i, ctx.color));
        }
        return Box(width, std::max(t, gap + t), std::max(t, gap + t), std::move(items));
    }
    const Box head = g ? stretcher_.glyphBox(g, i, s).colored(ctx.color) : Box::empty();
    // A glyph wider than the requested width leaves no shaft length and starts at 0. Without a
    // glyph the head is empty and the rule covers the whole width.
    const double L = std::max(0.0, width - head.width);
    // The shaft runs under the head by one rule thickness, so the two join.
    if (spend(1)) items.push_back(std::make_shared<const RectItem>(0, -t / 2, L + t, t, i, ctx.color));
    const auto h = head.itemsAt(L, 0);
    items.insert(items.end(), h->begin(), h->end());
    return Box(width, std::max(t, head.height), std::max(t, head.depth), std::move(items));
}

// Centres the arrow and its labels on the widest of the three, with absent labels counting as
// width 0.
Box MathList::stackArrow(
    const Box &arrow, const std::optional<Box> &above, const std::optional<Box> &below, const LayoutContext &ctx)
{
    // Centring on the axis must come first, because the label distances below use the height and
    // depth of the centred arrow.
    const Box A = centerOnAxis(arrow, ctx);
    const double W = std::max({A.width, above ? above->width : 0.0, below ? below->width : 0.0});
    std::vector<Box::Placed> placed{{A, 0, (W - A.width) / 2}};
    if (above) {
        // The label's baseline rises by half the font's shift or by what clears the arrow,
        // whichever is larger. With a shift of 10, an arrow height of 4, a gap of 1 and a label
        // depth of 2, the clearance of 7 beats 5.
        const double dy = std::max(0.5 * ctx.c(QStringLiteral("stretchStackTopShiftUp")),
            A.height + ctx.c(QStringLiteral("stretchStackGapAboveMin")) + above->depth);
        placed.push_back({*above, -dy, (W - above->width) / 2});
    }
    if (below) {
        // Mirrors the case above: the label's height, not its depth, faces the arrow, and a
        // positive offset moves down.
        const double dy = std::max(0.5 * ctx.c(QStringLiteral("stretchStackBottomShiftDown")),
            A.depth + ctx.c(QStringLiteral("stretchStackGapBelowMin")) + below->height);
        placed.push_back({*below, dy, (W - below->width) / 2});
    }
    return Box::vbox(placed, W);
}

Box MathList::braceShape(const BraceNode &node, const LayoutContext &ctx, double width)
{
    const int g = font_.glyph(firstCodePoint(node.brace));
    // Blank space of the same width keeps the layout going when the font has no such brace.
    if (!g) return Box::space(width);
    return stretcher_.horizontalFit(g, info(&node), width, ctx.scale()).colored(ctx.color);
}

// Takes the thickness of the first extender that has any, scaled to the current size. A return of
// -1 means no bar was found, and brace() then works with the whole ink.
double MathList::braceBar(const BraceNode &node, double scale) const
{
    const int g = font_.glyph(firstCodePoint(node.brace));
    const auto stretch = g ? font_.horizontalStretch(g) : std::nullopt;
    if (stretch)
        for (const StretchPart &p : stretch->parts)
            if (p.extender) {
                const GlyphMetrics &m = font_.metrics(p.glyph);
                if (m.height + m.depth > 0) return (m.height + m.depth) * scale;
            }
    return -1;
}

Box MathList::brace(const BraceNode &node, const LayoutContext &ctx)
{
    // Plain TeX's \overbrace and \underbrace: 3 pt from the formula to the brace's pieces and
    // 3 pt more beyond them. A curly brace's pieces are boxes as high as its bar, and its tips
    // hang past them, towards the formula and away from it: the font's bar (the thickness of
    // its extender) stands in the middle of the brace's ink. Brackets and parentheses have no
    // tips; their ink is their box.
    const Box body = nodeBox(node.body, ctx);
    Box S = braceShape(node, ctx, body.width);
    const double kern = ctx.length(Dimension(3, LengthUnit::pt));
    const char32_t c = firstCodePoint(node.brace);
    const double bar = c == 0x23DE || c == 0x23DF ? braceBar(node, ctx.scale()) : -1;
    // The bar's extent below and above the shape's baseline (y up), or its ink's.
    const double middle = (S.height - S.depth) / 2;
    const double barBottom = bar >= 0 ? middle - bar / 2 : -S.depth;
    const double barTop = bar >= 0 ? middle + bar / 2 : S.height;
    // Places the bar's near edge, not the ink's, 3 pt from the body. For a body 7 high, a kern of
    // 3 and barBottom 2.5, the raise is 7.5 and the bar starts at 10.
    if (node.over) S = S.raise(body.height + kern - barBottom);
    else S = S.raise(-(body.depth + kern + barTop));
    // Negative when the brace is wider than the body; then the body moves right instead. A body of
    // 10 under a brace of 14 gives -2, so the body starts at 2 and the brace at 0.
    const double b = (body.width - S.width) / 2;
    const Box stack = Box::vbox({{body, 0, std::max(0.0, -b)}, {S, 0, std::max(0.0, b)}});
    // Both calls below pass withSize the depth before the height, the reverse of Box's
    // constructor. The maximum keeps ink that extends beyond this reach inside the box.
    const double reach = kern + (barTop - barBottom) + kern;
    if (node.over) return stack.withSize(stack.depth, std::max(stack.height, body.height + reach));
    return stack.withSize(std::max(stack.depth, body.depth + reach), stack.height);
}

Box MathList::braceWithLabel(const ScriptsNode &node, const BraceNode &base, const LayoutContext &ctx)
{
    // A brace is an operator with limits, as TeX's \mathop{…}\limits: its label stands as an
    // upper or lower limit.
    const Box B = brace(base, ctx);
    std::optional<Box> sup, sub;
    if (node.sup) sup = nodeBox(node.sup, ctx.sup());
    if (node.sub) sub = nodeBox(node.sub, ctx.sub());
    return stackLimits(B, sup, sub, ctx, 0);
}

Box MathList::line(const LineNode &node, const LayoutContext &ctx)
{
    const ItemInfo i = info(&node);
    if (node.over) {
        // The body is cramped under an overline, while the underline below keeps the context as it
        // is.
        const Box body = nodeBox(node.body, ctx.cramp());
        const double g = ctx.c(QStringLiteral("overbarVerticalGap"));
        const double t = std::max(0.0, ctx.c(QStringLiteral("overbarRuleThickness")));
        const double e = ctx.c(QStringLiteral("overbarExtraAscender"));
        ItemList items(body.items->begin(), body.items->end());
        if (spend(1))
            items.push_back(std::make_shared<const RectItem>(0, -(body.height + g + t), body.width, t, i, ctx.color));
        // The extra ascender is blank space above the rule. With height 7, gap 1, rule 0.4 and
        // extra 0.4, the rule's top is at 8.4 and the box is 8.8 high. The size counts the rule
        // even when spend refused to draw it.
        return Box(body.width, body.height + g + t + e, body.depth, std::move(items));
    }
    const Box body = nodeBox(node.body, ctx);
    const double g = ctx.c(QStringLiteral("underbarVerticalGap"));
    const double t = std::max(0.0, ctx.c(QStringLiteral("underbarRuleThickness")));
    const double e = ctx.c(QStringLiteral("underbarExtraDescender"));
    ItemList items(body.items->begin(), body.items->end());
    // The y given is the rule's top edge, so its thickness isn't added here as it is for the
    // overline.
    if (spend(1)) items.push_back(std::make_shared<const RectItem>(0, body.depth + g, body.width, t, i, ctx.color));
    return Box(body.width, body.height, body.depth + g + t + e, std::move(items));
}

Box MathList::extArrow(const ExtArrowNode &node, const LayoutContext &ctx)
{
    // Built once, on the first call. Names that share a character, such as \xtofrom and
    // \xrightleftarrows, come out alike.
    static const QHash<QString, QString> arrows = {
        {QStringLiteral("\\xrightarrow"), QStringLiteral("\u2192")},
        {QStringLiteral("\\xleftarrow"), QStringLiteral("\u2190")},
        {QStringLiteral("\\xRightarrow"), QStringLiteral("\u21D2")},
        {QStringLiteral("\\xLeftarrow"), QStringLiteral("\u21D0")},
        {QStringLiteral("\\xleftrightarrow"), QStringLiteral("\u2194")},
        {QStringLiteral("\\xLeftrightarrow"), QStringLiteral("\u21D4")},
        {QStringLiteral("\\xhookleftarrow"), QStringLiteral("\u21A9")},
        {QStringLiteral("\\xhookrightarrow"), QStringLiteral("\u21AA")},
        {QStringLiteral("\\xmapsto"), QStringLiteral("\u21A6")},
        {QStringLiteral("\\xrightharpoondown"), QStringLiteral("\u21C1")},
        {QStringLiteral("\\xrightharpoonup"), QStringLiteral("\u21C0")},
        {QStringLiteral("\\xleftharpoondown"), QStringLiteral("\u21BD")},
        {QStringLiteral("\\xleftharpoonup"), QStringLiteral("\u21BC")},
        {QStringLiteral("\\xrightleftharpoons"), QStringLiteral("\u21CC")},
        {QStringLiteral("\\xleftrightharpoons"), QStringLiteral("\u21CB")},
        {QStringLiteral("\\xlongequal"), QStringLiteral("=")},
        {QStringLiteral("\\xtwoheadrightarrow"), QStringLiteral("\u21A0")},
        {QStringLiteral("\\xtwoheadleftarrow"), QStringLiteral("\u219E")},
        {QStringLiteral("\\xtofrom"), QStringLiteral("\u21C4")},
        {QStringLiteral("\\xrightleftarrows"), QStringLiteral("\u21C4")},
        {QStringLiteral("\\xrightequilibrium"), QStringLiteral("\u21CC")},
        {QStringLiteral("\\xleftequilibrium"), QStringLiteral("\u21CB")},
    };
    std::optional<Box> above, below;
    if (node.above) above = nodeBox(node.above, ctx.sup());
    if (node.below) below = nodeBox(node.below, ctx.sub());
    const double s = ctx.scale();
    const double w = std::max(above ? above->width : 0.0, below ? below->width : 0.0);
    // mhchem's reaction arrows ("\mhchem@" and the arrow's name) are at least 2 em long,
    // amsmath's extensible arrows 1.5 em.
    const bool chemistry = node.cmd.startsWith(QLatin1String("\\mhchem@"));
    // Drops the 8 characters of "\mhchem@" and puts the backslash back, so "\mhchem@xrightarrow"
    // finds the entry of \xrightarrow.
    const QString name = chemistry ? QLatin1Char('\\') + node.cmd.mid(8) : node.cmd;
    // The wider label gets 0.35 em on both sides. At scale 10 a label of 20 gives 27, while a
    // label of 5 gives the minimum: 15, or 20 for chemistry.
    const double L = std::max((chemistry ? 2.0 : 1.5) * s, w + 0.7 * s);
    // A name missing from the table is drawn as a plain right arrow.
    const Box arrow = arrowShape(arrows.value(name, QStringLiteral("\u2192")), ctx, info(&node), L);
    return stackArrow(arrow, above, below, ctx);
}

} // namespace tesk::latex::layout_detail
