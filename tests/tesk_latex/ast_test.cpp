#include "tesk_latex/ast/nodes.h"
#include "tesk_latex/ast/result.h"
#include "tesk_latex/symbols/colors.h"
#include "tesk_latex/symbols/symbols.h"

#include "tex_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tesk::latex;

namespace {

template <class T, class... A> std::shared_ptr<const T> mk(A &&...a)
{
    return std::make_shared<const T>(std::forward<A>(a)...);
}
RowPtr row(SourceSpan s, NodeList n, bool braced = false) { return mk<RowNode>(s, std::move(n), braced); }
NodePtr sym(int at, const QString &t, AtomType a = AtomType::Ord)
{
    return mk<SymbolNode>(SourceSpan(at, at + 1), t, a);
}

TEST(Dump, GenericForms)
{
    EXPECT_EQ(
        row({0, 1}, {sym(0, QStringLiteral("x"))})->toString(), QStringLiteral("(row (sym text=\"x\" atom=\"ord\"))"));
    EXPECT_EQ(row({0, 0}, {})->toString(), QStringLiteral("(row)"));
    EXPECT_EQ(row({0, 2}, {}, true)->toString(), QStringLiteral("(row braced)"));
    // Escaping: a, quote, b, backslash, c.
    EXPECT_EQ(mk<TextNode>(SourceSpan(), QStringLiteral("a\"b\\c"))->toString(),
        QStringLiteral("(text text=\"a\\\"b\\\\c\")"));
    EXPECT_EQ(mk<TextNode>(SourceSpan(), QStringLiteral("\\"))->toString(), QStringLiteral("(text text=\"\\\\\")"));
    EXPECT_EQ(
        mk<SpaceNode>(SourceSpan(), Dimension(3, LengthUnit::mu))->toString(), QStringLiteral("(space width=3mu)"));
    EXPECT_EQ(mk<SpaceNode>(SourceSpan(), std::nullopt, SpaceKind::interword, QStringLiteral("\\ "))->toString(),
        QStringLiteral("(space kind=\"interword\" cmd=\"\\\\ \")"));
    const NodePtr a = sym(1, QStringLiteral("a")), b = sym(3, QStringLiteral("b"));
    EXPECT_EQ(mk<FracNode>(SourceSpan(0, 5), a, b)->toString(),
        QStringLiteral("(frac num:(sym text=\"a\" atom=\"ord\") den:(sym text=\"b\" atom=\"ord\"))"));
    EXPECT_EQ(
        mk<FracNode>(SourceSpan(0, 5), a, b, false, std::nullopt, QStringLiteral("("), QStringLiteral(")"))->toString(),
        QStringLiteral(
            "(frac nobar left=\"(\" right=\")\" num:(sym text=\"a\" atom=\"ord\") den:(sym text=\"b\" atom=\"ord\"))"));
    const auto op = mk<OpNode>(SourceSpan(0, 4), sym(0, QStringLiteral("\u2211"), AtomType::Op), true, true,
        LimitsMode::automatic, QStringLiteral("\\sum"));
    EXPECT_EQ(
        op->toString(), QStringLiteral("(op symbol defaultLimits cmd=\"\\\\sum\" (sym text=\"\u2211\" atom=\"op\"))"));
    EXPECT_EQ(op->withLimits(LimitsMode::limits, {0, 11})->toString(),
        QStringLiteral(
            "(op symbol defaultLimits limits=\"limits\" cmd=\"\\\\sum\" (sym text=\"\u2211\" atom=\"op\"))"));
    EXPECT_EQ(mk<IncompleteNode>(SourceSpan())->toString(), QStringLiteral("(incomplete)"));
    EXPECT_EQ(mk<IncompleteNode>(SourceSpan(), QStringLiteral("\\fra"))->toString(),
        QStringLiteral("(incomplete partial=\"\\\\fra\")"));
    EXPECT_EQ(mk<AccentNode>(SourceSpan(), a, QStringLiteral("^"))->toString(),
        QStringLiteral("(accent accent=\"^\" (sym text=\"a\" atom=\"ord\"))"));
    EXPECT_EQ(mk<AccentNode>(SourceSpan(), a, QStringLiteral("^"), false, false, std::nullopt, 0.1)->toString(),
        QStringLiteral("(accent accent=\"^\" skew=0.1 (sym text=\"a\" atom=\"ord\"))"));
    EXPECT_EQ(mk<MultiRowNode>(SourceSpan(), 2, a, std::nullopt, Dimension(2, LengthUnit::cm))->toString(),
        QStringLiteral("(multirow count=2 width=\"2cm\" (sym text=\"a\" atom=\"ord\"))"));
    EXPECT_EQ(mk<RuleNode>(SourceSpan(), Dimension(2, LengthUnit::cm), Dimension(1, LengthUnit::pt))->toString(),
        QStringLiteral("(rule width=2cm height=1pt)"));
    EXPECT_EQ(mk<ScriptsNode>(SourceSpan(), a, nullptr, b)->toString(),
        QStringLiteral("(scripts base:(sym text=\"a\" atom=\"ord\") sup:(sym text=\"b\" atom=\"ord\"))"));
    EXPECT_EQ(mk<ScriptsNode>(SourceSpan(), a, nullptr, b)->children().size(), 2u);
    EXPECT_EQ(
        mk<EncloseNode>(SourceSpan(), a, std::nullopt, std::nullopt,
            std::vector<QString>{QStringLiteral("updiagonalstrike"), QStringLiteral("box")}, LatexColor(0xFFFF0000))
            ->toString(),
        QStringLiteral("(enclose notation=\"box,updiagonalstrike\" bg=#ff0000 (sym text=\"a\" atom=\"ord\"))"));
    EXPECT_EQ(mk<StyleNode>(SourceSpan(), MathStyle::scriptScript, row({}, {}))->toString(),
        QStringLiteral("(style style=\"scriptScript\" (row))"));
    EXPECT_EQ(mk<ArrayNode>(SourceSpan(), QStringLiteral("x"), ArrayKind::array, std::vector<ArrayRow>{}, ColumnSpecs{},
                  std::vector<HLine>{}, std::nullopt, std::nullopt, std::nullopt, 2.0)
                  ->toString(),
        QStringLiteral("(array env=\"x\" kind=\"array\" stretch=2.0)"));
}

TEST(Dump, ArrayDiagramAndProofTree)
{
    ArrayRow r;
    r.cells = {sym(0, QStringLiteral("a")), sym(2, QStringLiteral("b"))};
    HLine cmid;
    cmid.weight = 0.75;
    cmid.command = QStringLiteral("\\cmidrule");
    cmid.first = 2;
    cmid.last = 3;
    r.rules = {HLine{}, cmid};
    r.gap = Dimension(1, LengthUnit::ex);
    r.numbered = true;
    r.label = QStringLiteral("eq");
    r.tag = mk<TagNode>(SourceSpan(4, 5), row({4, 5}, {sym(4, QStringLiteral("1"))}));
    const ColumnSpecs cols{
        std::make_shared<AlignColumn>(QStringLiteral("p"), Dimension(2, LengthUnit::cm), QStringLiteral("\\centering")),
        std::make_shared<SeparatorColumn>(LineStyle::dashed), std::make_shared<AlignColumn>(QStringLiteral("c"))};
    HLine dashed;
    dashed.style = LineStyle::dashed;
    const auto arr = mk<ArrayNode>(SourceSpan(0, 5), QStringLiteral("array"), ArrayKind::array,
        std::vector<ArrayRow>{r}, cols, std::vector<HLine>{dashed});
    EXPECT_EQ(arr->toString(), QStringLiteral("(array env=\"array\" kind=\"array\" cols=\">{\\\\centering}p{2cm}:c\" "
                                              "(tr hline cmidrule2-3 gap=1ex numbered label=\"eq\" "
                                              "(sym text=\"a\" atom=\"ord\") (sym text=\"b\" atom=\"ord\") tag:(tag "
                                              "(row (sym text=\"1\" atom=\"ord\")))) hdashline)"));
    const auto sl = arr->nodeSlots();
    ASSERT_EQ(sl.size(), 3u);
    EXPECT_EQ(sl[1].name, QStringLiteral("r0c1"));
    EXPECT_EQ(sl[2].name, QStringLiteral("r0tag"));
    EXPECT_EQ(static_cast<const AlignColumn &>(*cols[0]).lineAlign(), QStringLiteral("c"));

    DiagramArrow ar;
    ar.fromRow = 0, ar.fromColumn = 0, ar.toRow = 0, ar.toColumn = 1;
    ar.options = {QStringLiteral("bend left")};
    DiagramLabel label;
    label.content = sym(9, QStringLiteral("f"));
    label.options = {QStringLiteral("swap")};
    ar.labels = {label};
    const auto d = mk<DiagramNode>(SourceSpan(0, 20),
        std::vector<NodeList>{
            {sym(0, QStringLiteral("A")), sym(2, QStringLiteral("B"))}, {sym(5, QStringLiteral("C"))}},
        std::vector<DiagramArrow>{ar});
    EXPECT_EQ(d->toString(),
        QStringLiteral("(tikzcd (tr (sym text=\"A\" atom=\"ord\") (sym text=\"B\" atom=\"ord\")) (tr (sym text=\"C\" "
                       "atom=\"ord\")) "
                       "(arrow from=0,0 to=0,1 opts=\"bend left\" label[swap]:(sym text=\"f\" atom=\"ord\")))"));
    EXPECT_EQ(d->columnCount(), 2);
    EXPECT_EQ(d->nodeSlots().back().name, QStringLiteral("a0l0"));

    ProofStep leaf{QStringLiteral("\\AxiomC"), sym(1, QStringLiteral("p")), nullptr, {}, nullptr, nullptr};
    ProofStep root{QStringLiteral("\\UnaryInfC"), sym(3, QStringLiteral("q")), nullptr, {leaf}, nullptr, nullptr,
        ProofRule::doubleLine, DiagramLine::dashed};
    const auto pt = mk<ProofTreeNode>(SourceSpan(0, 9), std::vector<ProofStep>{root});
    EXPECT_EQ(pt->toString(), QStringLiteral("(prooftree (infer cmd=\"\\\\UnaryInfC\" rule=double style=dashed (infer "
                                             "cmd=\"\\\\AxiomC\" (sym text=\"p\" atom=\"ord\")) "
                                             "(sym text=\"q\" atom=\"ord\")))"));
    EXPECT_EQ(pt->nodeSlots()[2].name, QStringLiteral("s0"));
    EXPECT_EQ(pt->steps().size(), 2u);
}

TEST(ParseResult, IdsErrorsAndSpans)
{
    const NodePtr x1 = sym(0, QStringLiteral("x")), x2 = sym(0, QStringLiteral("y"));
    const auto root = row({0, 1}, {x1, x2, sym(0, QStringLiteral("z"))});
    const auto tag = mk<TagNode>(SourceSpan(0, 1), row({0, 1}, {sym(0, QStringLiteral("1"))}));
    ParseResult r(std::make_shared<const SourceText>(QStringLiteral("x")), root,
        {Diagnostic{QStringLiteral("doubledBackslashes"), QString(), {}, Severity::warning}}, tag);
    EXPECT_FALSE(r.hasErrors());
    EXPECT_EQ(r.idOf(root), QStringLiteral("row@0:0"));
    EXPECT_EQ(r.idOf(x1), QStringLiteral("sym@0:1"));
    EXPECT_EQ(r.idOf(x2), QStringLiteral("sym@0:1#2"));
    EXPECT_EQ(r.idOf(root->nodes[2]), QStringLiteral("sym@0:1#3"));
    EXPECT_EQ(r.idOf(tag), QStringLiteral("tag@0:0"));
    EXPECT_EQ(r.idOf(tag->body), QStringLiteral("row@0:1"));
    const NodePtr stranger = sym(0, QStringLiteral("x"));
    try {
        r.idOf(stranger);
        ADD_FAILURE() << "a foreign node got an id";
    } catch (const std::invalid_argument &e) {
        EXPECT_STREQ(e.what(), "node is not part of this tree");
    }
    ParseResult withError(nullptr, root,
        {Diagnostic{QStringLiteral("w"), QString(), {}, Severity::warning},
            Diagnostic{QStringLiteral("e"), QString(), {}, Severity::error}});
    EXPECT_TRUE(withError.hasErrors());
    EXPECT_EQ(
        Diagnostic({QStringLiteral("invalidColor"), QStringLiteral("Invalid colour 'blu'"), {0, 6}, Severity::error})
            .toString(),
        QStringLiteral("error invalidColor at [0, 6): Invalid colour 'blu'"));
}

TEST(Values, DimensionText)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        Dimension d;
        const char *want;
    } cases[] = {{{10, LengthUnit::pt}, "10pt"}, {{1e20, LengthUnit::sp}, "100000000000000000000sp"},
        {{0.25, LengthUnit::em}, "0.25em"}, {{0.000004, LengthUnit::pt}, "0pt"},
        {{0.00001, LengthUnit::pt}, "0.00001pt"}, {{-inf, LengthUnit::mm}, "-16383.99999pt"},
        {{inf, LengthUnit::mu}, "16383.99999pt"}, {{std::nan(""), LengthUnit::pt}, "16383.99999pt"},
        {{-0.0, LengthUnit::pt}, "0pt"}, {{1.5, LengthUnit::inch}, "1.5in"}, {{-3, LengthUnit::mu}, "-3mu"},
        {{0.15, LengthUnit::em}, "0.15em"}};
    for (const auto &c : cases) EXPECT_EQ(c.d.toString(), QString::fromLatin1(c.want));
    EXPECT_NE(Dimension(1, LengthUnit::bp), Dimension(1, LengthUnit::px));
    EXPECT_NE(Dimension(std::nan(""), LengthUnit::pt), Dimension(std::nan(""), LengthUnit::pt));
    EXPECT_TRUE(std::isnan(points(LengthUnit::em)));
    EXPECT_EQ(-Dimension(2, LengthUnit::cm), Dimension(-2, LengthUnit::cm));
}

TEST(Values, ParseDimension)
{
    struct Case {
        const char *text;
        std::optional<Dimension> want;
    } cases[] = {{"12pt", Dimension(12, LengthUnit::pt)}, {" - 3 mm ", Dimension(-3, LengthUnit::mm)},
        {"-+-1,5cm", Dimension(1.5, LengthUnit::cm)}, {".5em", Dimension(0.5, LengthUnit::em)},
        {"2in", Dimension(2, LengthUnit::inch)}, {"12", std::nullopt}, {"12 points", std::nullopt},
        {"1e3pt", std::nullopt}, {"12PT", std::nullopt}, {"1.5.2pt", std::nullopt},
        {"3.pt", Dimension(3, LengthUnit::pt)}};
    for (const auto &c : cases) EXPECT_EQ(parseDimension(QString::fromLatin1(c.text)), c.want) << c.text;
}

TEST(Values, OptionsCompareByValue)
{
    ParseOptions a, b;
    a.macros.insert(QStringLiteral("\\x"), QStringLiteral("1"));
    a.macros.insert(QStringLiteral("\\y"), QStringLiteral("2"));
    b.macros.insert(QStringLiteral("\\y"), QStringLiteral("2"));
    b.macros.insert(QStringLiteral("\\x"), QStringLiteral("1"));
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_NE(ParseOptions(), ParseOptions::mathView());
    EXPECT_EQ(LatexColor(0xFF000102).toString(), QStringLiteral("#000102"));
    EXPECT_EQ(LatexColor(0x05FF0000).toString(), QStringLiteral("#ff000005"));
}

TEST(Colours, PlainExpressionAndModels)
{
    auto hex = [](const char *text) {
        auto c = parseColor(QString::fromUtf8(text));
        return c ? c->toString() : QStringLiteral("none");
    };
    struct Case {
        const char *text, *want;
    } cases[] = {{"Red", "#ff0000"}, {"red", "#ff0000"}, {"RED", "#ff0000"}, {"Green", "#00ff00"}, {"green", "#008000"},
        {"#abc", "#aabbcc"}, {"abc", "#aabbcc"}, {"#12345", "none"}, {"#1234567", "none"}, {"#ff000080", "#ff000080"},
        {"red!25", "#ffbfbf"}, {"red!0", "#ffffff"}, {"red!100!blue", "#ff0000"}, {"red!150", "none"},
        {"red!x", "none"}, {"red!30!", "none"}, {"-white", "#000000"}, {" - red ", "#00ffff"}, {"--red", "#ff0000"},
        {"red!NaN", "none"}, {"rebeccapurple", "#663399"}, {"red!30!blue!50", "#a680d9"}, {"blu", "none"}};
    for (const auto &c : cases) EXPECT_EQ(hex(c.text), QString::fromLatin1(c.want)) << c.text;
    auto model = [](const char *m, const char *t) {
        auto c = parseModelColor(QString::fromLatin1(m), QString::fromLatin1(t));
        return c ? c->toString() : QStringLiteral("none");
    };
    EXPECT_EQ(model("rgb/cmyk", "1,0,0/0,1,1,0"), QStringLiteral("#ff0000"));
    EXPECT_EQ(model("rgb", "1, 0.5, 0"), QStringLiteral("#ff8000"));
    EXPECT_EQ(model("rgb", "1,0"), QStringLiteral("none"));
    EXPECT_EQ(model("rgb", "2,0,0"), QStringLiteral("none"));
    EXPECT_EQ(model("rgb", "NaN,0,0"), QStringLiteral("none"));
    EXPECT_EQ(model("RGB", "255,128,0"), QStringLiteral("#ff8000"));
    EXPECT_EQ(model("gray", "0.5"), QStringLiteral("#808080"));
    EXPECT_EQ(model("cmyk", "0,1,1,0"), QStringLiteral("#ff0000"));
    EXPECT_EQ(model("HTML", "FF8000"), QStringLiteral("#ff8000"));
    EXPECT_EQ(model("HTML", "#FF8000"), QStringLiteral("none"));
    EXPECT_EQ(model("named", "Orange"), QStringLiteral("#ff6321"));
    EXPECT_EQ(model("hsb", "0,1,1"), QStringLiteral("none"));
    // A document colour wins over the tables.
    const DefinedColor mine = [](const QString &n) {
        return n == QLatin1String("red") ? std::optional<LatexColor>(LatexColor(0xFF123456)) : std::nullopt;
    };
    EXPECT_EQ(parseColor(QStringLiteral("red!50"), mine)->toString(), QStringLiteral("#899aab"));
}

TEST(Tables, CountsAndLookups)
{
    EXPECT_EQ(mathSymbols().size(), 2876);
    EXPECT_EQ(textSymbols().size(), 180);
    EXPECT_EQ(accents().size(), 100);
    EXPECT_EQ(dvipsColors().size(), 68);
    EXPECT_EQ(cssColors().size(), 148);
    int variants = 0, pairs = 0;
    for (const auto &s : mathSymbols()) {
        variants += s.variant;
        pairs += s.text.toUcs4().size() == 2;
    }
    EXPECT_EQ(variants, 33);
    EXPECT_EQ(pairs, 25);
    EXPECT_EQ(mathSymbols()[QStringLiteral("\\sum")].text, QStringLiteral("\u2211"));
    EXPECT_EQ(mathSymbols()[QStringLiteral("\\sum")].atom, AtomType::Op);
    EXPECT_EQ(mathSymbols()[QStringLiteral("\\cdotp")].atom, AtomType::Punct);
    EXPECT_EQ(mathSymbols()[QStringLiteral("\\cdot")].atom, AtomType::Bin);
    EXPECT_TRUE(mathSymbols()[QStringLiteral("\\varGamma")].variant);
    EXPECT_FALSE(mathSymbols()[QStringLiteral("\\Gamma")].variant);
    EXPECT_EQ(mathSymbols()[QStringLiteral("\\hexagon")].text, QStringLiteral("\u2B21"));
    EXPECT_EQ(mathSymbols()[QStringLiteral("\\varhexagon")].text, QStringLiteral("\u2B22"));
    EXPECT_EQ(mathSymbols()[QStringLiteral("\\{")].atom, AtomType::Open);
    EXPECT_FALSE(mathSymbols().contains(QStringLiteral("\\notasymbol")));
    EXPECT_EQ(textSymbols()[QStringLiteral("\\textcompwordmark")], QString());
    EXPECT_EQ(textSymbols()[QStringLiteral("\\ss")], QStringLiteral("\u00DF"));
    int both = 0;
    for (const auto &a : accents()) both += a.textMode && a.mathMode;
    EXPECT_EQ(both, 1);
    EXPECT_TRUE(accents()[QStringLiteral("\\underbar")].textMode && accents()[QStringLiteral("\\underbar")].mathMode);
    EXPECT_TRUE(accents()[QStringLiteral("\\'")].textMode);
    EXPECT_TRUE(accents()[QStringLiteral("\\utilde")].under);
}

TEST(Tables, AtomForCharacterAndDelimiters)
{
    struct Case {
        const char *text;
        AtomType want;
    } cases[] = {{"+", AtomType::Bin}, {"=", AtomType::Rel}, {"\u03B1", AtomType::Ord}, {"\u2211", AtomType::Op},
        {"\u2264", AtomType::Rel}, {"\u22C5", AtomType::Bin}, {"|", AtomType::Ord}, {"\u2223", AtomType::Rel},
        {"\u061F", AtomType::Close}, {"\u2603", AtomType::Ord}, {"(", AtomType::Open}, {"!", AtomType::Close},
        {"\u2A1D", AtomType::Op}};
    for (const auto &c : cases) EXPECT_EQ(atomForCharacter(QString::fromUtf8(c.text)), c.want) << c.text;
    EXPECT_EQ(delimiterText(QStringLiteral("<")), QStringLiteral("\u27E8"));
    EXPECT_EQ(delimiterText(QStringLiteral("|")), QStringLiteral("\u2223"));
    EXPECT_EQ(delimiterText(QStringLiteral("\\vert")), QStringLiteral("\u2223"));
    EXPECT_EQ(delimiterText(QStringLiteral("\uFF08")), QStringLiteral("("));
    EXPECT_EQ(delimiterText(QStringLiteral("\\lceil")), QStringLiteral("\u2308"));
    EXPECT_EQ(delimiterText(QStringLiteral("\\backslash")), QStringLiteral("\\"));
    EXPECT_EQ(delimiterText(QStringLiteral("b")), std::nullopt);
    EXPECT_EQ(delimiterText(QStringLiteral("\\alpha")), std::nullopt);
}

} // namespace
