// Runs of symbols that stay together in a math row: numbers (one selectable unit), words
// of scripts that need shaping (one text run), and a typed radical sign with its operand.
#include "tesk_latex/layout/math_list.h"

#include "tesk_latex/font/math_font.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tesk::latex::layout_detail {

int scriptOf(char32_t u)
{
    if (u < 0x5B0) return 0;
    if (u <= 0x5FF) return 1;
    if (u == 0x60C || u == 0x61B || u == 0x61F || (u >= 0x660 && u <= 0x66D) || (u >= 0x6F0 && u <= 0x6F9)) return 0;
    if (u >= 0x600 && u <= 0x6FF) return 2;
    if (u <= 0x74F) return 3;
    if (u <= 0x77F) return 2;
    if (u <= 0x7BF) return 4;
    if (u <= 0x7FF) return 5;
    if (u <= 0x86F) return 6;
    if (u <= 0x8FF) return 2;
    if (u <= 0xDFF) {
        if (u < 0xD80 && (u % 128) >= 0x66 && (u % 128) <= 0x6F) return 0;
        return 16 + int((u - 0x900) / 128);
    }
    if (u <= 0xE7F) return 32;
    if (u <= 0xEFF) return 33;
    if (u <= 0xFFF) return 34;
    if (u <= 0x109F) return 35;
    if (u <= 0x177F) return 0;
    if (u <= 0x17FF) return 36;
    if (u <= 0x18AF) return 37;
    if (u <= 0xA7FF) return 0;
    if (u <= 0xAAFF) return 38;
    if (u <= 0xFB1C) return 0;
    if (u <= 0xFB4F) return 1;
    if (u <= 0xFDFF) return 2;
    if (u <= 0xFE6F) return 0;
    if (u <= 0xFEFE) return 2;
    return 0;
}

static const SymbolNode *typedSymbol(const MathNode *n)
{
    const auto *s = nodeAs<SymbolNode>(n);
    return s && !s->cmd ? s : nullptr;
}

int MathList::wordScript(const MathNode *node)
{
    const auto *s = typedSymbol(node);
    if (!s || s->text.isEmpty()) return 0;
    return scriptOf(codePoints(s->text).front());
}

size_t MathList::word(const NodeList &nodes, size_t first, size_t end, const LayoutContext &ctx, Pieces &out)
{
    const int ws = wordScript(nodes[first].get());
    if (end < nodes.size()) {
        const auto *sc = nodeAs<ScriptsNode>(nodes[end]);
        if (sc && !sc->presub && !sc->presup && sc->base && wordScript(sc->base.get()) == ws) {
            NodeList run(nodes.begin() + qsizetype(first), nodes.begin() + qsizetype(end));
            run.push_back(sc->base);
            const SourceSpan rowSpan(nodes[first]->span.start, sc->base->span.end);
            auto base = std::make_shared<const RowNode>(rowSpan, std::move(run));
            const auto scripted = std::make_shared<const ScriptsNode>(
                SourceSpan(nodes[first]->span.start, sc->span.end), base, sc->sub, sc->sup);
            pieces(scripted.get(), ctx, out);
            return end + 1;
        }
    }
    QString text;
    for (size_t k = first; k < end; ++k) text += static_cast<const SymbolNode *>(nodes[k].get())->text;
    ItemInfo i;
    i.span = SourceSpan(nodes[first]->span.start, nodes[end - 1]->span.end);
    Piece p;
    p.context = ctx;
    p.box = shapeText(text, ctx.textFont, ctx, i);
    out.push_back(std::move(p));
    return end;
}

static bool isDigit(const MathNode *n)
{
    const auto *s = typedSymbol(n);
    return s && s->text.size() == 1 && s->text.at(0) >= QLatin1Char('0') && s->text.at(0) <= QLatin1Char('9');
}

bool MathList::isSeparator(const MathNode *n)
{
    const auto *s = typedSymbol(n);
    return s && (s->text == QLatin1String(".") || s->text == QLatin1String(",") ||
                    s->text == QStringLiteral("\u066B") || s->text == QStringLiteral("\u066C"));
}

size_t MathList::numberEnd(const NodeList &nodes, size_t start)
{
    if (start >= nodes.size() || !isDigit(nodes[start].get())) return start;
    size_t e = start + 1;
    while (e < nodes.size()) {
        if (isDigit(nodes[e].get())) ++e;
        else if (isSeparator(nodes[e].get()) && e + 1 < nodes.size() && isDigit(nodes[e + 1].get())) e += 2;
        else break;
    }
    return e;
}

Box MathList::number(const NodeList &nodes, size_t first, size_t end, const LayoutContext &ctx)
{
    const int island = nextIsland();
    // The digits' items are made in the number's island: marking them afterwards would copy
    // every item and its list once more.
    struct Restore {
        std::optional<int> &island, outer;
        ~Restore() { island = outer; }
    } restore{island_, std::exchange(island_, island)};
    if (end - first > 1) {
        // Digits of the engine's font (nearly every number): each glyph made where it stands
        // in one list, as the boxes of `symbol` side by side would place them, without a box
        // and list per digit and a moved copy of each glyph.
        constexpr size_t kMostDigits = 64;
        std::array<int, kMostDigits> glyphs{};
        bool own = end - first <= kMostDigits;
        for (size_t k = first; own && k < end; ++k)
            own = (glyphs[k - first] = ownGlyph(*static_cast<const SymbolNode *>(nodes[k].get()), ctx)) != 0;
        if (own) {
            const double s = ctx.scale();
            ItemList items;
            items.reserve(end - first);
            double x = 0, h = 0, d = 0, italic = 0;
            for (size_t k = first; k < end; ++k) {
                const auto &node = *static_cast<const SymbolNode *>(nodes[k].get());
                const int g = glyphs[k - first];
                const GlyphMetrics &m = font_.metrics(g);
                if (spend(1))
                    items.push_back(std::make_shared<const GlyphItem>(&font_, g, x, 0, s, info(&node),
                        hasDirection(node.text.at(0).unicode(), node.atom), false, ctx.color));
                h = std::max(h, m.height * s);
                d = std::max(d, m.depth * s);
                italic = m.italicCorrection * s;
                x += m.advance * s;
            }
            return Box(x, h, d, std::move(items), italic, 0);
        }
    }
    std::vector<Box> boxes;
    boxes.reserve(end - first);
    for (size_t k = first; k < end; ++k) boxes.push_back(symbol(*static_cast<const SymbolNode *>(nodes[k].get()), ctx));
    Box b = Box::hbox(boxes);
    for (const ItemPtr &i : *b.items)
        if (i->info.island != island) return b.island(island); // an item made without the engine's info
    return b;
}

NodePtr MathList::typedRadical(const SymbolNode &radical, const NodePtr &next)
{
    if (!next) return nullptr;
    if (const auto *s = nodeAs<SymbolNode>(next)) {
        const AtomType t = s->atom;
        if (t == AtomType::Bin || t == AtomType::Rel || t == AtomType::Punct || t == AtomType::Close) return nullptr;
    }
    switch (next->type) {
    case NodeType::Break:
    case NodeType::LineBreak:
    case NodeType::CellColor:
    case NodeType::Space: return nullptr;
    default: break;
    }
    const char32_t u = codePoints(radical.text).front();
    NodePtr index;
    if (u != 0x221A)
        index = std::make_shared<const RowNode>(
            radical.span, NodeList{std::make_shared<const SymbolNode>(
                              radical.span, u == 0x221B ? QStringLiteral("3") : QStringLiteral("4"), AtomType::Ord)});
    const auto *sc = nodeAs<ScriptsNode>(next);
    if (sc && sc->base && !sc->presub && !sc->presup) {
        auto root =
            std::make_shared<const SqrtNode>(SourceSpan(radical.span.start, sc->base->span.end), sc->base, index);
        return std::make_shared<const ScriptsNode>(
            SourceSpan(radical.span.start, sc->span.end), root, sc->sub, sc->sup);
    }
    return std::make_shared<const SqrtNode>(SourceSpan(radical.span.start, next->span.end), next, index);
}

} // namespace tesk::latex::layout_detail
