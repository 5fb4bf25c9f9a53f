// Substitutes for characters that neither math font has.
#include "layout_test_util.h"

#include "tesk_latex/font/math_font.h"

#include <gtest/gtest.h>

using namespace tesk::latex;

namespace {

constexpr double eps = 1e-9;

// A symbol of one code point, laid out alone in text style: a character neither math font
// has takes its substitute, or is shaped as text.
struct Fixture {
    Box sym(const QString &t)
    {
        return test::layOutNodes({std::make_shared<const SymbolNode>(SourceSpan(0, 1), t, AtomType::Ord)}, false).box();
    }
    std::optional<Box> sub(char32_t u)
    {
        // fromUcs4 turns code points above 0xFFFF, such as 0x1F600, into a surrogate pair, which a
        // single QChar could not hold.
        const Box b = sym(QString::fromUcs4(&u, 1));
        // Only the same text as asked for counts as no substitute; Arabic letters come back as
        // different text and are kept. The size test comes first because a space yields no items
        // to look at.
        if (b.items->size() == 1 && itemAs<TextItem>(b.items->front()) &&
            itemAs<TextItem>(b.items->front())->text == QString::fromUcs4(&u, 1))
            return std::nullopt; // shaped as text: no substitute
        return b;
    }
};

const MathFont &lm() { return MathFont::latinModern(); }

// Other kinds of item are skipped, and the ids stay in item order, so a comparison covers the
// sequence too.
std::vector<int> glyphIds(const Box &b)
{
    std::vector<int> out;
    for (const ItemPtr &i : *b.items)
        if (const auto *g = itemAs<GlyphItem>(i)) out.push_back(g->glyph);
    return out;
}

} // namespace

TEST(Substitutes, WideFormsLookAlikesAndNumerals)
{
    Fixture f;
    ASSERT_TRUE(f.sub(0xFF0B));
    EXPECT_EQ(glyphIds(*f.sub(0xFF0B)), glyphIds(f.sym(QStringLiteral("+"))));
    EXPECT_EQ(glyphIds(*f.sub(0xFF0D)), glyphIds(f.sym(QStringLiteral("\u2212"))));
    EXPECT_FALSE(f.sub(0xFF21));
    // A numeral is spelled out in upright letters: 0x2163 is IV, hence two glyphs.
    EXPECT_EQ(glyphIds(*f.sub(0x2163)), std::vector<int>({lm().glyph('I'), lm().glyph('V')}));
    EXPECT_EQ(glyphIds(*f.sub(0x2173)), std::vector<int>({lm().glyph('i'), lm().glyph('v')}));
    EXPECT_EQ(glyphIds(*f.sub(0x216F)), std::vector<int>({lm().glyph('M')}));
    EXPECT_FALSE(f.sub(0x2180));
    EXPECT_EQ(glyphIds(*f.sub(0x37F)), std::vector<int>({lm().glyph(0x1D43D)})) << "the context's alphabet: italic J";
    const Box ideographic = *f.sub(0x3000);
    EXPECT_NEAR(ideographic.width, 1, eps);
    EXPECT_TRUE(ideographic.items->empty());
    EXPECT_FALSE(f.sub(0x1F600));
}

TEST(Substitutes, FractionsTurnedAndReflectedGlyphs)
{
    Fixture f;
    const Box seventh = *f.sub(0x2150);
    ASSERT_EQ(seventh.items->size(), 3u);
    const auto *one = itemAs<GlyphItem>(seventh.items->at(0));
    const auto *slash = itemAs<GlyphItem>(seventh.items->at(1));
    const auto *seven = itemAs<GlyphItem>(seventh.items->at(2));
    EXPECT_NEAR(one->size, 0.6, eps);
    EXPECT_NEAR(one->y, -0.33, eps);
    EXPECT_NEAR(slash->size, 1, eps);
    // The slash moves 0.08 back over the numerator, and the denominator 0.08 back over the slash.
    EXPECT_NEAR(slash->x, one->advance() - 0.08, eps);
    EXPECT_NEAR(seven->y, 0, eps);
    EXPECT_NEAR(seven->x, slash->x + slash->advance() - 0.08, eps);
    EXPECT_EQ(f.sub(0x2152)->items->size(), 4u) << "the denominator 10 has two digits";
    const Box numerator = *f.sub(0x215F);
    const auto *s2 = itemAs<GlyphItem>(numerator.items->at(1));
    // With no denominator the width ends 0.08 before the slash does, just where the next digit
    // stands in the seventh above.
    EXPECT_NEAR(numerator.width, s2->x + s2->advance() - 0.08, eps);

    const Box two = *f.sub(0x218A);
    const GlyphMetrics &m2 = lm().metrics(lm().glyph('2'));
    EXPECT_NEAR(two.width, m2.advance, eps);
    EXPECT_NEAR(two.height, m2.height, eps);
    const auto *p = itemAs<PathItem>(two.items->front());
    ASSERT_NE(p, nullptr);
    // Layout y grows downwards but the font's upwards, so an upright outline has a negative d. A
    // negative a with a positive d is a half turn; with a negative d it is a mirror image.
    EXPECT_LT(p->source->transform.a, 0) << "mirrored";
    EXPECT_GT(p->source->transform.d, 0) << "and upside down: a rotation";
    const Box c = *f.sub(0x2184);
    const auto *pc = itemAs<PathItem>(c.items->front());
    EXPECT_LT(pc->source->transform.a, 0);
    EXPECT_LT(pc->source->transform.d, 0) << "upright";

    auto texts = [](const Box &b) { return itemAs<TextItem>(b.items->front())->text; };
    // The zero-width joiner asks the shaper for the joined initial form of the letter; the
    // character after this one takes the plain letter.
    EXPECT_EQ(texts(*f.sub(0x1EE21)), QStringLiteral("\u0628\u200D"));
    EXPECT_EQ(texts(*f.sub(0x1EE81)), QStringLiteral("\u0628"));
}
