// The engine: lines and their spacing, tags and equation numbers, row spacing, symbols and
// text fonts; the node ids and spans the items carry.
#include "layout_test_util.h"

#include "tesk_latex/font/math_font.h"
#include "tesk_latex/layout/engine_p.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tesk::latex;
using namespace tesk::latex::layout_detail;
using tesk::latex::test::layOut;

namespace {

std::vector<double> glyphYs(const Box &b)
{
    std::vector<double> ys;
    for (const ItemPtr &i : *b.items)
        if (const auto *g = itemAs<GlyphItem>(i)) ys.push_back(g->y);
    return ys;
}

QStringList texts(const Box &b)
{
    QStringList out;
    for (const ItemPtr &i : *b.items)
        if (const auto *t = itemAs<TextItem>(i)) out << t->text;
    return out;
}

// An engine over a formula, for the builders that take hand-made nodes.
struct EngineFixture {
    std::shared_ptr<const ParseResult> result;
    std::shared_ptr<test::FixedShaper> shaper = std::make_shared<test::FixedShaper>();
    Engine engine;
    explicit EngineFixture(const QString &tex = QString(), LayoutOptions o = {})
        : result(std::make_shared<const ParseResult>(parseLatex(tex, ParseOptions::mathView()))),
          engine(result, o, MathFont::latinModern(), shaper)
    { }
    LayoutContext ctx(MathStyle s = MathStyle::display) { return engine.firstContext().copyWith({.style = s}); }

    // The row's chunks: atom types, and the inter-atom spaces in mu of the current size.
    QString spacing(MathStyle style = MathStyle::text)
    {
        const LayoutContext c = ctx(style);
        Pieces ps;
        engine.rowPieces(result->root()->nodes, c, ps);
        QStringList out;
        for (const Chunk &ch : engine.chunks(ps, LineBreaking::none)) {
            if (ch.type) out << name(*ch.type);
            else out << QString::number(qRound(ch.box.width * 18 / c.scale()));
        }
        return out.join(QLatin1Char(' '));
    }
};

} // namespace

TEST(EngineLines, TopLevelBreaksStackLinesFlushLeft)
{
    EXPECT_EQ(layOut(QString()).box().toString(), QStringLiteral("Box(w: 0.000, h: 0.000, d: 0.000, 0 items)"));
    EXPECT_TRUE(layOut(QString()).layout->numbers.empty());

    const auto two = layOut(QStringLiteral("a \\\\ b"));
    EXPECT_EQ(glyphYs(two.box()), std::vector<double>({0, 1.2}));

    // A deep first line over a tall second one: depth + height + 0.1.
    const auto deep = layOut(QStringLiteral("\\rule[-1em]{1pt}{2em} \\\\ \\rule{1pt}{1em}"));
    ASSERT_EQ(deep.box().items->size(), 2u);
    EXPECT_NEAR(itemAs<RectItem>(deep.box().items->at(1))->y, 2.1 - 1, 1e-12);

    struct Case {
        const char *tex;
        double secondBaseline;
    };
    for (const Case &c :
        {Case{"a \\\\[1em] b", 2.2}, Case{"a \\vspace{1em} \\\\ b", 2.2}, Case{"a \\vspace{5pt} \\\\[5pt] b", 2.2}}) {
        const auto l = layOut(QString::fromLatin1(c.tex));
        const auto ys = glyphYs(l.box());
        ASSERT_EQ(ys.size(), 2u) << c.tex;
        EXPECT_NEAR(ys[1], c.secondBaseline, 1e-12) << c.tex;
    }

    const auto plain = layOut(QStringLiteral("a \\\\ b"));
    EXPECT_NEAR(layOut(QStringLiteral("a \\\\ b \\vspace{2em}")).box().depth, plain.box().depth + 2, 1e-12);
    EXPECT_NEAR(layOut(QStringLiteral("a \\\\ b \\vspace{-2em}")).box().depth, plain.box().depth, 1e-12);

    const auto trailing = layOut(QStringLiteral("a \\\\"));
    const auto a = layOut(QStringLiteral("a"));
    EXPECT_NEAR(trailing.box().height, a.box().height, 1e-12);
    EXPECT_NEAR(trailing.box().depth, 1.2, 1e-12);

    EXPECT_EQ(glyphYs(layOut(QStringLiteral("{a \\\\ b}")).box()), std::vector<double>({0, 0}))
        << "a \\\\ in braces breaks nothing";
}

TEST(EngineNumbers, TagsAndSubequationLetters)
{
    const auto tagged = layOut(QStringLiteral("x \\tag{3}"));
    ASSERT_EQ(tagged.layout->numbers.size(), 1u);
    const EquationNumber &n = tagged.layout->numbers.front();
    EXPECT_FALSE(n.left);
    EXPECT_EQ(n.dy, 0);
    EXPECT_EQ(texts(n.box), QStringList({"(", "3", ")"}));
    EXPECT_DOUBLE_EQ(n.box.width, 1.5);
    EXPECT_FALSE(tagged.layout->leqno());

    const auto starred = layOut(QStringLiteral("x \\tag*{y}"));
    ASSERT_EQ(starred.layout->numbers.size(), 1u);
    EXPECT_EQ(texts(starred.layout->numbers.front().box), QStringList({"y"}));

    const auto leqno = layOut(QStringLiteral("x \\leqno(1)"));
    ASSERT_EQ(leqno.layout->numbers.size(), 1u);
    EXPECT_TRUE(leqno.layout->numbers.front().left);
    EXPECT_TRUE(leqno.layout->leqno());

    const auto formed =
        layOut(QStringLiteral("\\newtagform{brackets}[\\textbf]{[}{]}\\usetagform{brackets} x \\tag{3}"));
    ASSERT_EQ(formed.layout->numbers.size(), 1u);
    const Box &fb = formed.layout->numbers.front().box;
    EXPECT_EQ(texts(fb), QStringList({"[", "3", "]"}));
    ASSERT_EQ(fb.items->size(), 3u);
    EXPECT_TRUE(itemAs<TextItem>(fb.items->at(1))->font.bold) << "the form's style command sets the number";
    EXPECT_FALSE(itemAs<TextItem>(fb.items->at(0))->font.bold);

    EngineFixture f(QStringLiteral("\\begin{aligned}a\\end{aligned}"));
    const auto *array = nodeAs<ArrayNode>(f.result->root()->nodes.front());
    ASSERT_NE(array, nullptr);
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(texts(f.engine.autoNumber(f.ctx(), *array)), QStringList({QStringLiteral("(%1)").arg(i)}));
    EXPECT_EQ(f.engine.startSubequations(), 5);
    QStringList letters;
    for (int i = 0; i < 27; ++i) letters << texts(f.engine.autoNumber(f.ctx(), *array));
    EXPECT_EQ(letters.front(), QStringLiteral("(5a)"));
    EXPECT_EQ(letters.at(25), QStringLiteral("(5z)"));
    EXPECT_EQ(letters.at(26), QStringLiteral("(5a)"));
    f.engine.endSubequations();
    EXPECT_EQ(texts(f.engine.autoNumber(f.ctx(), *array)), QStringList({"(6)"}));
}

TEST(EngineLayout, SameObjectTwiceAndItemsTiedToTheirNodes)
{
    const auto l =
        layOut(QStringLiteral("\\frac{a+1}{\\sqrt{x_2}} = \\left(\\sum_{i} y^{2}\\right) \\text{ok} \\tag{7}"));
    EXPECT_EQ(l.prepared->layoutAt(), l.layout);

    QHash<QString, SourceSpan> spans;
    std::function<void(const MathNode *)> walk = [&](const MathNode *n) {
        if (!n) return;
        spans.insert(l.result->idOf(n), n->span);
        for (const NodePtr &c : n->children()) walk(c.get());
    };
    walk(l.result->root().get());
    int withId = 0;
    for (const ItemPtr &i : l.layout->items()) {
        const auto id = i->info.nodeId();
        if (!id) continue;
        ++withId;
        ASSERT_TRUE(spans.contains(*id)) << id->toStdString();
        const SourceSpan s = spans.value(*id);
        EXPECT_TRUE(s.start <= i->info.span.start && i->info.span.end <= s.end) << id->toStdString();
    }
    EXPECT_EQ(withId, int(l.layout->items().size())) << "every item here comes from a node of the tree";
}

TEST(EngineLayout, LayoutOutlivesItsParseResultAndFormula)
{
    std::shared_ptr<const MathLayout> layout;
    {
        auto l = layOut(QStringLiteral("x+y"));
        layout = l.layout;
    }
    ASSERT_FALSE(layout->items().empty());
    EXPECT_EQ(layout->items().front()->info.nodeId(), QStringLiteral("sym@0:1"));
}

TEST(RowSpacing, TexSpacesBetweenAtomTypes)
{
    struct Case {
        const char *tex;
        const char *chunks;
    };
    const Case cases[] = {
        {"a-b", "ord 4 bin 4 ord"},
        {"-b", "ord ord"},
        {"a=-b", "ord 5 rel 5 ord ord"},
        {"a+=b", "ord ord 5 rel 5 ord"},
        {"a+", "ord ord"},
        {"\\sin x", "op 3 ord"},
        {"a\u3000b", "ord 18 ord"},
        {"a,b", "ord punct 3 ord"},
    };
    for (const Case &c : cases) {
        EngineFixture f(QString::fromUtf8(c.tex));
        EXPECT_EQ(f.spacing(), QString::fromLatin1(c.chunks)) << c.tex;
    }
    // In scripts the bracketed spaces vanish; the op-ord thin space stays.
    EXPECT_EQ(EngineFixture(QStringLiteral("a+b")).spacing(MathStyle::script), QStringLiteral("ord bin ord"));
    EXPECT_EQ(EngineFixture(QStringLiteral("\\sin x")).spacing(MathStyle::script), QStringLiteral("op 3 ord"));
}

TEST(RowSpacing, ClassScalesMultiplyAndSizeCommandsReplace)
{
    // The parser drops \class from untrusted input, so the class groups are made here.
    LayoutOptions o;
    o.classScales.insert(QStringLiteral("big"), 2.0);
    o.classScales.insert(QStringLiteral("wide"), 1.5);
    EngineFixture f(QString(), o);
    const SourceSpan sp(0, 1);
    auto x = [&] { return std::make_shared<const SymbolNode>(sp, QStringLiteral("x"), AtomType::Ord); };
    auto sizeOf = [&](const NodePtr &n) {
        return itemAs<GlyphItem>(f.engine.nodeBox(n, f.ctx()).items->front())->size;
    };
    const auto big = std::make_shared<const HtmlNode>(sp, QStringLiteral("class"), QStringLiteral("big"), x());
    EXPECT_DOUBLE_EQ(sizeOf(big), 2);
    EXPECT_DOUBLE_EQ(
        sizeOf(std::make_shared<const HtmlNode>(sp, QStringLiteral("class"), QStringLiteral("big wide"), x())), 3);
    const auto large = std::make_shared<const SizeNode>(sp, 8, std::make_shared<const RowNode>(sp, NodeList{x()}));
    EXPECT_DOUBLE_EQ(
        sizeOf(std::make_shared<const HtmlNode>(sp, QStringLiteral("class"), QStringLiteral("big"), large)), 1.44);
    EXPECT_EQ(f.engine.nodeBox(big, f.ctx()).items->front()->info.classes, QStringList({"big"}));
    const auto data = std::make_shared<const HtmlNode>(sp, QStringLiteral("data-x"), QStringLiteral("1"), x());
    EXPECT_EQ(f.engine.nodeBox(data, f.ctx()).items->front()->info.classes, QStringList({"data-x:1"}));
    EXPECT_DOUBLE_EQ(sizeOf(data), 1);
}

TEST(Symbols, SeveralCharactersOverlaysAndAtoms)
{
    EngineFixture f;
    const LayoutContext c = f.ctx(MathStyle::text);
    const Box lt = f.engine.symbol(SymbolNode(SourceSpan(0, 2), QStringLiteral("<\u0338"), AtomType::Rel), c);
    const Box plainLt = f.engine.symbol(SymbolNode(SourceSpan(0, 1), QStringLiteral("<"), AtomType::Rel), c);
    const Box slash = f.engine.symbol(SymbolNode(SourceSpan(0, 1), QStringLiteral("/"), AtomType::Ord), c);
    ASSERT_EQ(lt.items->size(), 2u);
    EXPECT_DOUBLE_EQ(lt.width, plainLt.width);
    EXPECT_NEAR(itemAs<GlyphItem>(lt.items->at(1))->x, (plainLt.width - slash.width) / 2, 1e-12);

    // A base, U+0338 and a further mark: character by character with −0.06 between.
    const Box three = f.engine.symbol(SymbolNode(SourceSpan(0, 3), QStringLiteral("<\u0338\u0301"), AtomType::Rel), c);
    EXPECT_EQ(three.items->size(), 3u);

    EXPECT_TRUE(
        f.engine.symbol(SymbolNode(SourceSpan(0, 2), QStringLiteral("\u200B\u2060"), AtomType::Ord), c).items->empty());

    // Two letters of a right-to-left script are one text run; one goes through glyph choice.
    const Box word = f.engine.symbol(SymbolNode(SourceSpan(0, 2), QStringLiteral("\u0628\u064E"), AtomType::Ord), c);
    EXPECT_EQ(texts(word), QStringList({QStringLiteral("\u0628\u064E")}));

    EXPECT_EQ(
        f.engine.symbolAtom(SymbolNode(SourceSpan(0, 1), QStringLiteral("\uFF0B"), AtomType::Ord)), AtomType::Bin);
    EXPECT_EQ(
        f.engine.symbolAtom(SymbolNode(SourceSpan(0, 1), QStringLiteral("\u3001"), AtomType::Ord)), AtomType::Punct);
    EXPECT_EQ(
        f.engine.symbolAtom(SymbolNode(SourceSpan(0, 1), QStringLiteral("\uFF21"), AtomType::Ord)), AtomType::Ord);
    EXPECT_EQ(
        f.engine.symbolAtom(SymbolNode(SourceSpan(0, 1), QStringLiteral("\u3008"), AtomType::Ord)), AtomType::Open);
    EXPECT_EQ(wideForm(0xFF0D), char32_t(0x2212));
    EXPECT_FALSE(wideForm(0xFF41));

    EXPECT_TRUE(hasDirection(0x2192, AtomType::Rel));
    EXPECT_FALSE(hasDirection('x', AtomType::Ord));
    EXPECT_TRUE(hasDirection('x', AtomType::Open));
    EXPECT_TRUE(hasDirection(0x2A7E, AtomType::Rel));
}

TEST(Symbols, GlyphChoiceScriptAlternatesAndEllipses)
{
    EngineFixture f;
    const MathFont &lm = MathFont::latinModern();
    const SymbolNode x(SourceSpan(0, 1), QStringLiteral("x"), AtomType::Ord);
    const int italicX = lm.glyph(0x1D465);
    auto glyphOf = [&](const Box &b) { return itemAs<GlyphItem>(b.items->front())->glyph; };
    EXPECT_EQ(glyphOf(f.engine.symbol(x, f.ctx(MathStyle::text))), italicX);
    EXPECT_EQ(glyphOf(f.engine.symbol(x, f.ctx(MathStyle::script))), lm.scriptVariant(italicX, 1));
    EXPECT_EQ(glyphOf(f.engine.symbol(x, f.ctx(MathStyle::scriptScript))), lm.scriptVariant(italicX, 2));
    EXPECT_EQ(glyphOf(f.engine.symbol(x, f.ctx().copyWith({.mathFont = QStringLiteral("mathrm")}))), lm.glyph('x'));
    const Box arrow = f.engine.symbol(SymbolNode(SourceSpan(0, 1), QStringLiteral("\u2192"), AtomType::Rel), f.ctx());
    EXPECT_TRUE(itemAs<GlyphItem>(arrow.items->front())->mirrorable);
    EXPECT_FALSE(itemAs<GlyphItem>(f.engine.symbol(x, f.ctx()).items->front())->mirrorable);

    const SymbolNode ldots(SourceSpan(0, 1), QStringLiteral("\u2026"), AtomType::Inner);
    const SymbolNode dot(SourceSpan(0, 1), QStringLiteral("."), AtomType::Ord);
    for (MathStyle s : {MathStyle::text, MathStyle::script}) {
        const LayoutContext c = f.ctx(s);
        const double gap = s == MathStyle::text ? 3 * c.scale() / 18 : 0;
        EXPECT_NEAR(f.engine.symbol(ldots, c).width, 3 * f.engine.symbol(dot, c).width + 2 * gap, 1e-12)
            << name(s).toStdString();
    }
    const Box vdots = f.engine.symbol(SymbolNode(SourceSpan(0, 1), QStringLiteral("\u22EE"), AtomType::Ord), f.ctx());
    EXPECT_EQ(vdots.depth, 0);
    EXPECT_EQ(vdots.items->size(), 3u);
}

TEST(TextFonts, FontCommandsAndVerbatim)
{
    const LayoutContext base;
    auto apply = [&](std::initializer_list<const char *> cmds) {
        LayoutContext c = base;
        for (const char *cmd : cmds) c = Engine::withFont(QString::fromLatin1(cmd), c);
        return c;
    };
    EXPECT_FALSE(apply({"emph", "emph"}).textFont.italic);
    EXPECT_EQ(apply({"textsl", "emph"}).textFont, (TextFont{TextFamily::roman, false, true, false, true}));
    EXPECT_EQ(apply({"textsc", "textbf"}).textFont.toString(), QStringLiteral("roman+bold+sc"));
    EXPECT_EQ(apply({"textsf", "textsc", "textbf", "textnormal"}).textFont, TextFont{});
    const LayoutContext bb = apply({"mathbb"});
    EXPECT_EQ(bb.mathFont, QStringLiteral("mathbb"));
    EXPECT_EQ(bb.textFont, TextFont{});
    EXPECT_TRUE(apply({"mathbf"}).textFont.bold);

    const auto verb = layOut(QStringLiteral("\\textbf{\\verb*|a b|}"));
    ASSERT_EQ(verb.layout->items().size(), 1u);
    const auto *t = itemAs<TextItem>(verb.layout->items().front());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->text, QStringLiteral("a\u2423b"));
    EXPECT_EQ(t->font, TextFont::verbatim());

    LayoutOptions ltr;
    ltr.textDirection = TextRunDirection::ltr;
    EXPECT_EQ(itemAs<TextItem>(layOut(QStringLiteral("\\text{\u0628\u0628}"), true, ltr).layout->items().front())->rtl,
        false);
    EXPECT_FALSE(itemAs<TextItem>(layOut(QStringLiteral("\\text{ab}")).layout->items().front())->rtl.has_value());
    // Text in a subscript keeps the subscript's size.
    const auto sub = layOut(QStringLiteral("x_{\\text{ab}}"));
    for (const ItemPtr &i : sub.layout->items())
        if (const auto *tt = itemAs<TextItem>(i)) {
            EXPECT_DOUBLE_EQ(tt->size, 0.7);
        }
}

TEST(TextFonts, FirstStrongDirection)
{
    struct Case {
        const char *text;
        bool rtl;
    };
    for (const Case &c : {Case{"", false}, Case{"123", false}, Case{"12 ab", false}, Case{"(1) \u05D0", true},
             Case{"12\u0628", true}, Case{"a\u0628", false}})
        EXPECT_EQ(isRtlText(QString::fromUtf8(c.text)), c.rtl) << c.text;
}
