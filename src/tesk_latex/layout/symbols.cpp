// Symbols: which glyph of which font draws a code point (alphabet, script-size alternate,
// the fallback font), several-character symbols, ellipses, and text for what no font has.
#include "tesk_latex/layout/alphabets.h"
#include "tesk_latex/layout/math_list.h"

#include "tesk_latex/font/math_font.h"
#include "tesk_latex/symbols/symbols.h"

#include <algorithm>
#include <array>

namespace tesk::latex::layout_detail {

std::vector<char32_t> codePoints(const QString &text)
{
    std::vector<char32_t> out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            out.push_back(QChar::surrogateToUcs4(c, text.at(i + 1).unicode()));
            ++i;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

bool isInvisible(char32_t u)
{
    if (u < 0xAD) return false; // ASCII and most of Latin-1: every symbol of a formula asks
    return u == 0xAD || u == 0x34F || u == 0x61C || (u >= 0x180B && u <= 0x180F) || (u >= 0x200B && u <= 0x200F) ||
           (u >= 0x2028 && u <= 0x202E) || (u >= 0x2060 && u <= 0x206F) || (u >= 0xFE00 && u <= 0xFE0F) ||
           u == 0xFEFF || (u >= 0xE0000 && u <= 0xE0FFF);
}

bool isCombiningMark(char32_t u)
{
    return (u >= 0x300 && u <= 0x36F) || (u >= 0x1AB0 && u <= 0x1AFF) || (u >= 0x1DC0 && u <= 0x1DFF) ||
           (u >= 0x20D0 && u <= 0x20F0) || (u >= 0xFE20 && u <= 0xFE2F);
}

static bool isComplexScript(char32_t u) { return scriptOf(u) != 0; }

bool hasDirection(char32_t u, AtomType t)
{
    if (t == AtomType::Open || t == AtomType::Close || t == AtomType::Op) return true;
    if ((u >= 0x2190 && u <= 0x21FF) || (u >= 0x27F0 && u <= 0x27FF) || (u >= 0x2900 && u <= 0x297F)) return true;
    static const char32_t paired[] = {
        // clang-format off
        0x003C, 0x003E, 0x0028, 0x0029, 0x005B, 0x005D, 0x007B, 0x007D, 0x2264, 0x2265, 0x2266, 0x2267, 0x2A7D, 0x2A7E, 0x226A, 0x226B, 0x22D8,
        0x22D9, 0x227A, 0x227B, 0x2AAF, 0x2AB0, 0x227C, 0x227D, 0x2282, 0x2283, 0x2286, 0x2287, 0x228A, 0x228B, 0x2AC5, 0x2AC6, 0x228F, 0x2290,
        0x2291, 0x2292, 0x2208, 0x220B, 0x2209, 0x220C, 0x22A2, 0x22A3, 0x22A8, 0x22A9, 0x221D, 0x2216, 0x2272, 0x2273, 0x22B2, 0x22B3, 0x22B4,
        0x22B5, 0x221A, 0x2202, 0x00AC, 0x2211, 0x222B, 0x222C, 0x222D, 0x222E, 0x222F, 0x2230, 0x22C9, 0x22CA, 0x22CB, 0x22CC, 0x226E, 0x226F,
        0x2270, 0x2271, 0x2284, 0x2285, 0x2288, 0x2289, 0x27E8, 0x27E9, 0x230A, 0x230B, 0x2308, 0x2309, 0x27E6, 0x27E7, 0x2201,
        // clang-format on
    };
    // Below U+2200 the table holds only the ASCII brackets and the not sign; the rest sorted
    // once: every symbol of a formula asks (an array of 100,000 cells asks 100,000 times).
    if (u < 0x2200)
        return u == '<' || u == '>' || u == '(' || u == ')' || u == '[' || u == ']' || u == '{' || u == '}' ||
               u == 0xAC;
    static const auto sorted = [] {
        std::array<char32_t, std::size(paired)> a{};
        std::copy(std::begin(paired), std::end(paired), a.begin());
        std::sort(a.begin(), a.end());
        return a;
    }();
    return std::binary_search(sorted.begin(), sorted.end(), u);
}

std::optional<char32_t> wideForm(char32_t u)
{
    if (u >= 0xFF01 && u <= 0xFF5E) {
        if ((u >= 0xFF21 && u <= 0xFF3A) || (u >= 0xFF41 && u <= 0xFF5A)) return std::nullopt;
        if (u == 0xFF0D) return 0x2212;
        if (u == 0xFF0A) return 0x2217;
        return u - 0xFEE0;
    }
    static const std::pair<char32_t, char32_t> table[] = {
        // clang-format off
        {0x3001, 0x002C}, {0x3002, 0x002E}, {0x3008, 0x27E8}, {0x3009, 0x27E9}, {0x300A, 0x27EA}, {0x300B, 0x27EB}, {0x300C, 0x231C},
        {0x300D, 0x231F}, {0x3010, 0x3016}, {0x3011, 0x3017}, {0x3014, 0x2997}, {0x3015, 0x2998}, {0x3018, 0x27EC}, {0x3019, 0x27ED},
        {0x301A, 0x27E6}, {0x301B, 0x27E7}, {0xFF5F, 0x2985}, {0xFF60, 0x2986}, {0xFFE2, 0x00AC}, {0xFFE4, 0x00A6}, {0xFFE8, 0x2502},
        {0xFFE9, 0x2190}, {0xFFEA, 0x2191}, {0xFFEB, 0x2192}, {0xFFEC, 0x2193},
        // clang-format on
    };
    for (const auto &[from, to] : table)
        if (from == u) return to;
    return std::nullopt;
}

std::optional<AtomType> wideAtom(char32_t u)
{
    const auto f = wideForm(u);
    if (!f) return std::nullopt;
    switch (*f) {
    // clang-format off
    case 0x2190: case 0x2191: case 0x2192: case 0x2193: return AtomType::Rel;
    case 0x2212: case 0x2217: return AtomType::Bin;
    case 0x231C: case 0x27E6: case 0x27E8: case 0x27EA: case 0x27EC: case 0x2985: case 0x2997: case 0x3016: return AtomType::Open;
    case 0x231F: case 0x27E7: case 0x27E9: case 0x27EB: case 0x27ED: case 0x2986: case 0x2998: case 0x3017: return AtomType::Close;
    // clang-format on
    default: break;
    }
    if (u == 0x3001 || u == 0x3002) return AtomType::Punct;
    return atomForCharacter(QString::fromUcs4(&*f, 1));
}

AtomType MathList::symbolAtom(const SymbolNode &node) const
{
    if (node.atom == AtomType::Ord && !node.cmd && !node.text.isEmpty() && node.text.at(0).unicode() > 0x2FFF) {
        const auto cps = codePoints(node.text);
        if (const auto a = wideAtom(cps.front())) return *a;
    }
    return node.atom;
}

Box MathList::symbol(const SymbolNode &node, const LayoutContext &ctx)
{
    if (node.text.size() == 1) { // one code unit is one code point: no list for the common symbol
        const char32_t u = node.text.at(0).unicode();
        if (isInvisible(u)) return Box::empty();
        if (auto b = glyphOf(node, u, ctx)) return std::move(*b);
        return unsupported(node, ctx);
    }
    const std::vector<char32_t> all = codePoints(node.text);
    if (all.empty()) return Box::empty();
    if (all.size() == 1) {
        if (isInvisible(all.front())) return Box::empty();
        if (auto b = glyphOf(node, all.front(), ctx)) return *b;
        return unsupported(node, ctx);
    }
    std::vector<char32_t> visible;
    for (char32_t u : all)
        if (!isInvisible(u)) visible.push_back(u);
    if (visible.empty()) return Box::empty();
    if (isComplexScript(visible.front())) return shapeText(node.text, ctx.textFont, ctx, info(&node));
    if (visible.size() > 1) return composite(node, visible, ctx);
    if (auto b = glyphOf(node, visible.front(), ctx)) return *b;
    return unsupported(node, ctx);
}

Box MathList::composite(const SymbolNode &node, const std::vector<char32_t> &cps, const LayoutContext &ctx)
{
    const bool marks = cps[1] != 0x338 && std::all_of(cps.begin() + 1, cps.end(), isCombiningMark);
    if (marks) return marked(node, cps, ctx);
    if (cps.size() == 2 && cps[1] == 0x338) {
        const SymbolNode baseNode(node.span, QString::fromUcs4(&cps[0], 1), node.atom);
        const SymbolNode slashNode(node.span, QStringLiteral("/"), AtomType::Ord);
        const Box base = symbol(baseNode, ctx);
        const Box slash = symbol(slashNode, ctx);
        ItemList items(base.items->begin(), base.items->end());
        const auto moved = slash.itemsAt((base.width - slash.width) / 2, 0);
        items.insert(items.end(), moved->begin(), moved->end());
        return Box(base.width, std::max(base.height, slash.height), std::max(base.depth, slash.depth), std::move(items))
            .colored(ctx.color);
    }
    std::vector<Box> boxes;
    for (size_t i = 0; i < cps.size(); ++i) {
        if (i > 0) boxes.push_back(Box::space(-0.06 * ctx.scale()));
        const SymbolNode one(node.span, QString::fromUcs4(&cps[i], 1), node.atom);
        boxes.push_back(symbol(one, ctx));
    }
    return Box::hbox(boxes);
}

int MathList::ownGlyph(char32_t u, char32_t styled, const LayoutContext &ctx) const
{
    int g = font_.glyph(styled);
    if (!g) g = font_.glyph(u);
    if (g) {
        if (ctx.style == MathStyle::script) g = font_.scriptVariant(g, 1);
        else if (ctx.style == MathStyle::scriptScript) g = font_.scriptVariant(g, 2);
    }
    return g;
}

int MathList::ownGlyph(const SymbolNode &node, const LayoutContext &ctx) const
{
    if (node.text.size() != 1) return 0;
    const char32_t u = node.text.at(0).unicode();
    if (isInvisible(u) || isDots(u) || QChar::isSurrogate(u)) return 0;
    const MathVariant v = ctx.mathFont ? variantFor(*ctx.mathFont, u) : defaultVariant(u);
    return ownGlyph(u, styledCodePoint(u, v), ctx);
}

std::optional<Box> MathList::glyphOf(const SymbolNode &node, char32_t u, const LayoutContext &ctx)
{
    if (isDots(u)) return dots(node, u, ctx);
    const MathVariant v = ctx.mathFont ? variantFor(*ctx.mathFont, u) : defaultVariant(u);
    const char32_t styled = styledCodePoint(u, v);
    const double s = ctx.scale();
    const bool mirrorable = hasDirection(u, node.atom);
    // As ownGlyph, written out: every symbol of a formula comes this way.
    int g = font_.glyph(styled);
    if (!g) g = font_.glyph(u);
    if (g) {
        if (ctx.style == MathStyle::script) g = font_.scriptVariant(g, 1);
        else if (ctx.style == MathStyle::scriptScript) g = font_.scriptVariant(g, 2);
        return stretcher_.glyphBox(g, info(&node), s, mirrorable).colored(ctx.color);
    }
    if (auto drawn = synthetic(u, node, ctx)) return drawn;
    const MathFont &second = MathFont::stixTwo();
    if (&font_ == &second || isComplexScript(u)) return substitute(u, node, ctx);
    g = second.glyph(styled);
    if (!g) g = second.glyph(u);
    if (!g) return substitute(u, node, ctx);
    return Stretcher(second, &budget_).glyphBox(g, info(&node), s, mirrorable).colored(ctx.color);
}

Box MathList::dots(const SymbolNode &node, char32_t u, const LayoutContext &ctx)
{
    const double c = ctx.scale();
    const SymbolNode dotNode(node.span, u == 0x22EF ? QStringLiteral("\u22C5") : QStringLiteral("."), AtomType::Ord);
    const Box dot = symbol(dotNode, ctx);
    const double mu = c / 18;
    if (u == 0x22EE) {
        Box b = Box::vbox({{dot.raise(0.8 * c), 0, 0}, {dot.raise(0.4 * c), 0, 0}, {dot, 0, 0}}, dot.width);
        return b.withSize(0, 0.8 * c + dot.height + 0.6 * c);
    }
    if (u == 0x22F1)
        return Box::hbox({Box::space(mu), dot.raise(0.7 * c), Box::space(2 * mu), dot.raise(0.4 * c),
            Box::space(2 * mu), dot.raise(0.1 * c), Box::space(mu)});
    const double gap = ctx.style == MathStyle::display || ctx.style == MathStyle::text ? 3 * mu : 0;
    return Box::hbox({dot, Box::space(gap), dot, Box::space(gap), dot});
}

Box MathList::unsupported(const SymbolNode &node, const LayoutContext &ctx)
{
    return shapeText(node.text, ctx.textFont, ctx, info(&node));
}

} // namespace tesk::latex::layout_detail
