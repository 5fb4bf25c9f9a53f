// Numbers, words of shaped scripts and typed radical signs in math rows.
#include "layout_test_util.h"

#include <gtest/gtest.h>

using namespace tesk::latex;
using tesk::latex::test::layOut;

namespace {

// The islands of the layout's items in order, 0 for items without one.
std::vector<int> islands(const test::Laid &l)
{
    std::vector<int> out;
    for (const ItemPtr &i : l.layout->items()) out.push_back(i->info.island.value_or(0));
    return out;
}

// Items that are not text runs are skipped, so this list can be shorter than the layout's item
// list.
QStringList texts(const test::Laid &l)
{
    QStringList out;
    for (const ItemPtr &i : l.layout->items())
        if (const auto *t = itemAs<TextItem>(i)) out << t->text;
    return out;
}

} // namespace

TEST(Numbers, DigitsAndSeparatorsGroupIntoIslands)
{
    // The vector holds one number per laid out item, so its length checks the item count too.
    struct Case {
        const char *tex;
        std::vector<int> islands;
    };
    // A separator joins an island only between two digits. In "1,,2" the first comma has no digit
    // after it and the second none before it, so both get 0 and the 2 opens island 2. Braces end
    // an island as well, as "{1}2" shows.
    const Case cases[] = {
        {"12.5", {1, 1, 1, 1}},
        {"12.5.7", {1, 1, 1, 1, 1, 1}},
        {".5", {0, 1}},
        {"1,,2", {1, 0, 0, 2}},
        {"3.", {1, 0}},
        {"{1}2", {1, 2}},
        {"x^2", {0, 1}},
    };
    for (const Case &c : cases) EXPECT_EQ(islands(layOut(QString::fromLatin1(c.tex))), c.islands) << c.tex;
    // A number is one ordinary atom: no spaces inside it.
    const auto n = layOut(QStringLiteral("1,000"));
    // Punctuation spacing after the comma would make the box wider than the sum of the glyph
    // advances.
    double w = 0;
    for (const ItemPtr &i : n.layout->items()) w += itemAs<GlyphItem>(i)->advance();
    EXPECT_NEAR(n.box().width, w, 1e-12);
    EXPECT_TRUE(layOut(QString()).layout->items().empty());
}

TEST(Words, RunsOfAShapedScriptAreOneTextRun)
{
    EXPECT_EQ(texts(layOut(QStringLiteral("\u0628\u062A\u062B"))), QStringList({QStringLiteral("\u0628\u062A\u062B")}));
    // An explicit space splits the letters into two runs.
    EXPECT_EQ(texts(layOut(QStringLiteral("\u0628\\,\u062A"))),
        QStringList({QStringLiteral("\u0628"), QStringLiteral("\u062A")}));
    EXPECT_EQ(texts(layOut(QStringLiteral("\u0628\u060C\u062A"))).size(), 3) << "an Arabic comma ends the word";
    const auto scripted = layOut(QStringLiteral("\u0628\u062A^2"));
    EXPECT_EQ(texts(scripted), QStringList({QStringLiteral("\u0628\u062A")}))
        << "the script attaches to the whole word";
    const auto word = layOut(QStringLiteral("\u0628\u062A"));
    // This has to be an ASSERT, because front() on an empty list is undefined.
    ASSERT_EQ(word.layout->items().size(), 1u);
    // The single item stands for two source characters, so it carries no node id and its span
    // covers both.
    EXPECT_FALSE(word.layout->items().front()->info.nodeId().has_value());
    EXPECT_EQ(word.layout->items().front()->info.span, SourceSpan(0, 2));

    // Two characters make one word when both are letters of one shaped script.
    const struct {
        const char *name;
        char32_t first, second;
        bool oneWord;
    } pairs[] = {
        {"Hebrew", 0x5D0, 0x5D1, true},
        {"Hebrew then Arabic", 0x5D0, 0x628, false},
        {"Arabic digits are not letters", 0x628, 0x660, false},
        {"Devanagari", 0x915, 0x916, true},
        {"Devanagari digits are not letters", 0x915, 0x966, false},
        {"Sinhala keeps its digit positions", 0xD9A, 0xDE6, true},
        {"Thai", 0xE01, 0xE02, true},
        {"Thai then Devanagari", 0xE01, 0x915, false},
        {"Latin letters are set one by one", 'a', 'b', false},
    };
    for (const auto &c : pairs) {
        const char32_t both[] = {c.first, c.second};
        const QString text = QString::fromUcs4(both, 2);
        // Equality needs exactly one text item holding both characters. Two separate items, or
        // items that are not text at all, both count as no word.
        EXPECT_EQ(texts(layOut(text)) == QStringList({text}), c.oneWord) << c.name;
    }
}

TEST(TypedRadicals, ARootSignTakesTheNextOperand)
{
    // The rule over the operand is a RectItem, so the count tells a built radical from a plain
    // sign.
    auto rects = [](const test::Laid &l) {
        int n = 0;
        for (const ItemPtr &i : l.layout->items()) n += itemAs<RectItem>(i) != nullptr;
        return n;
    };
    EXPECT_EQ(rects(layOut(QStringLiteral("\u221Ax"))), 1) << "a radical with its rule";
    EXPECT_EQ(rects(layOut(QStringLiteral("\u221A="))), 0) << "before a relation the sign stays a symbol";
    EXPECT_EQ(rects(layOut(QStringLiteral("\u221A\\,x"))), 0) << "before a space too";
    EXPECT_EQ(rects(layOut(QStringLiteral("\u221A"))), 0);
    const auto cube = layOut(QStringLiteral("\u221Bx"));
    EXPECT_EQ(rects(cube), 1);
    EXPECT_EQ(cube.layout->items().size(), 4u) << "index 3, sign, x and the rule";
    // The braces in \sqrt{x}^2 fix the operand to x, which gives the width to compare with.
    const auto squared = layOut(QStringLiteral("\u221Ax^2"));
    const auto root = layOut(QStringLiteral("\\sqrt{x}^2"));
    EXPECT_NEAR(squared.box().width, root.box().width, 1e-12) << "the square stands outside the root";
}
