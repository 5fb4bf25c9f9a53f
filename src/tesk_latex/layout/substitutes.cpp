// Substitutes for characters that neither math font has: full-width and CJK forms through
// the character they stand for, look-alike letters, reversed and turned glyphs, Roman
// numerals, vulgar fractions, the subscript schwa, the ideographic space and the Arabic
// mathematical letters.
#include "tesk_latex/layout/math_list.h"

#include "tesk_latex/font/math_font.h"

namespace tesk::latex::layout_detail {

std::optional<Box> MathList::substitute(char32_t u, const SymbolNode &node, const LayoutContext &ctx)
{
    if (const auto w = wideForm(u)) return glyphOf(node, *w, ctx);
    auto glyphOfLetter = [&](char32_t c) { return glyphOf(node, c, ctx); };
    switch (u) {
    case 0x37B:
    case 0x2184: return reflected('c', ctx, node);
    case 0x3FD:
    case 0x2183: return reflected('C', ctx, node);
    case 0x37F: return glyphOfLetter('J');
    case 0x3F2: return glyphOfLetter('c');
    case 0x3F3: return glyphOfLetter('j');
    case 0x3F9: return glyphOfLetter('C');
    case 0x2094: return subscriptLetter(node, ctx);
    case 0x2150: return vulgarFraction(QStringLiteral("1"), QStringLiteral("7"), node, ctx);
    case 0x2151: return vulgarFraction(QStringLiteral("1"), QStringLiteral("9"), node, ctx);
    case 0x2152: return vulgarFraction(QStringLiteral("1"), QStringLiteral("10"), node, ctx);
    case 0x215F: return vulgarFraction(QStringLiteral("1"), QString(), node, ctx);
    case 0x2189: return vulgarFraction(QStringLiteral("0"), QStringLiteral("3"), node, ctx);
    case 0x218A: return turned('2', ctx, node, true);
    case 0x218B: return turned('3', ctx, node, true);
    case 0x3000: return Box::space(ctx.scale());
    default: break;
    }
    if (u >= 0x2160 && u <= 0x217F) {
        static const char *const numerals[] = {
            "I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X", "XI", "XII", "L", "C", "D", "M"};
        QString t = QString::fromLatin1(numerals[(u - 0x2160) % 16]);
        if (u >= 0x2170) t = t.toLower();
        return uprightLetters(t, node, ctx);
    }
    if (u >= 0x1EE00 && u <= 0x1EEBB) {
        static const char16_t letters[] = {0x627, 0x628, 0x62C, 0x62F, 0x647, 0x648, 0x632, 0x62D, 0x637, 0x64A, 0x643,
            0x644, 0x645, 0x646, 0x633, 0x639, 0x641, 0x635, 0x642, 0x631, 0x634, 0x62A, 0x62B, 0x62E, 0x630, 0x636,
            0x638, 0x63A, 0x66E, 0x6BA, 0x6A1, 0x66F};
        const QChar letter(letters[(u - 0x1EE00) % 32]);
        const int row = int((u - 0x1EE00) / 32);
        QString text;
        if (row == 1) text = QString(letter) + QChar(0x200D);
        else if (row == 2) text = QString(QChar(0x200D)) + letter;
        else if (row == 3) text = QString(letter) + QChar(0x640);
        else text = QString(letter);
        return shapeText(text, ctx.textFont, ctx, info(&node));
    }
    return std::nullopt;
}

std::optional<Box> MathList::turned(char32_t p, const LayoutContext &ctx, const SymbolNode &node, bool rotate)
{
    const int g = font_.glyph(p);
    if (!g) return std::nullopt;
    const GlyphMetrics &m = font_.metrics(g);
    const double s = ctx.scale(), U = font_.font().unitsPerEm();
    const Affine t{(rotate ? -s : s) / U, 0, 0, s / U, rotate ? m.advance * s : 0, (m.depth - m.height) * s};
    ItemList items;
    if (spend(1 + std::int64_t(font_.outline(g).commands().size())))
        items.push_back(PathItem::glyph({&font_, g, t}, info(&node), ctx.color));
    return Box(m.advance * s, m.height * s, m.depth * s, std::move(items));
}

std::optional<Box> MathList::reflected(char32_t p, const LayoutContext &ctx, const SymbolNode &node)
{
    const int g = font_.glyph(p);
    if (!g) return std::nullopt;
    const GlyphMetrics &m = font_.metrics(g);
    const double s = ctx.scale(), U = font_.font().unitsPerEm();
    const Affine t{-s / U, 0, 0, -s / U, m.advance * s, 0};
    ItemList items;
    if (spend(1 + std::int64_t(font_.outline(g).commands().size())))
        items.push_back(PathItem::glyph({&font_, g, t}, info(&node), ctx.color));
    return Box(m.advance * s, m.height * s, m.depth * s, std::move(items));
}

std::optional<Box> MathList::subscriptLetter(const SymbolNode &node, const LayoutContext &ctx)
{
    const MathFont &stix = MathFont::stixTwo();
    const int g = stix.glyph(0x259);
    if (!g) return std::nullopt;
    const double s = ctx.scale();
    const Box b = Stretcher(stix, &budget_).glyphBox(g, info(&node), 0.65 * s);
    const int a = font_.glyph(0x2090);
    const double r = a ? font_.metrics(a).height : 0.75 * font_.xHeight();
    return b.raise((r - 0.65 * stix.metrics(g).height) * s).colored(ctx.color);
}

std::optional<Box> MathList::vulgarFraction(
    const QString &num, const QString &den, const SymbolNode &node, const LayoutContext &ctx)
{
    const double s = ctx.scale(), k = 0.6 * s;
    int slash = font_.glyph(0x2044);
    if (!slash) slash = font_.glyph('/');
    auto digits = [&](const QString &t) -> std::optional<Box> {
        std::vector<Box> boxes;
        for (char32_t c : codePoints(t)) {
            const int g = font_.glyph(c);
            if (!g) return std::nullopt;
            boxes.push_back(stretcher_.glyphBox(g, info(&node), k));
        }
        return Box::hbox(boxes);
    };
    const auto n = digits(num), d = digits(den);
    if (!n || !d || !slash) return std::nullopt;
    return Box::hbox({n->raise(0.33 * s), Box::space(-0.08 * s), stretcher_.glyphBox(slash, info(&node), s),
                         Box::space(-0.08 * s), *d})
        .colored(ctx.color);
}

std::optional<Box> MathList::uprightLetters(const QString &text, const SymbolNode &node, const LayoutContext &ctx)
{
    std::vector<Box> boxes;
    for (char32_t c : codePoints(text)) {
        const int g = font_.glyph(c);
        if (!g) return std::nullopt;
        boxes.push_back(stretcher_.glyphBox(g, info(&node), ctx.scale()));
    }
    return Box::hbox(boxes).colored(ctx.color);
}

} // namespace tesk::latex::layout_detail
