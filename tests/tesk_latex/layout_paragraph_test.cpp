// Text groups cut into words while breaking, their map back to the source, and paragraphs
// broken, aligned and hyphenated in a width.
#include "layout_test_util.h"

#include "tesk_latex/font/math_font.h"
#include "tesk_latex/layout/engine_p.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace tesk::latex;
using namespace tesk::latex::layout_detail;

namespace {

constexpr double eps = 1e-9;

struct Formula {
    std::shared_ptr<const ParseResult> result;
    std::unique_ptr<Engine> engine;
    explicit Formula(const QString &tex)
        : result(std::make_shared<const ParseResult>(parseLatex(tex, ParseOptions::mathView()))),
          engine(std::make_unique<Engine>(
              result, LayoutOptions{}, MathFont::latinModern(), std::make_shared<test::FixedShaper>()))
    { }
    const NodePtr &first() const { return result->root()->nodes.front(); }
    LayoutContext ctx() { return engine->firstContext(); }
};

struct TextRun {
    QString text;
    QString source;
};

// The text runs of a box in order, each with the source its span covers.
std::vector<TextRun> runs(const Box &b, const QString &source)
{
    std::vector<TextRun> out;
    for (const ItemPtr &i : *b.items)
        if (const auto *t = itemAs<TextItem>(i))
            out.push_back({t->text, source.mid(i->info.span.start, i->info.span.end - i->info.span.start)});
    return out;
}

QStringList texts(const Box &b)
{
    QStringList out;
    for (const ItemPtr &i : *b.items)
        if (const auto *t = itemAs<TextItem>(i)) out << t->text;
    return out;
}

} // namespace

TEST(AlignText, MapsTextBackToTheSourceThatWroteIt)
{
    struct Case {
        const char *name;
        QString text, source;
        std::optional<std::vector<int>> map;
    } cases[] = {
        {"the same", QStringLiteral("ab"), QStringLiteral("ab"), std::vector<int>{0, 1, 2}},
        {"accent and letter", QString::fromUtf8("schön"), QStringLiteral("sch\\\"on"),
            std::vector<int>{0, 1, 2, 3, 6, 7}},
        {"accent with a braced letter", QString::fromUtf8("é"), QStringLiteral("\\'{e}"), std::vector<int>{0, 5}},
        {"en dash", QString::fromUtf8("a–b"), QStringLiteral("a--b"), std::vector<int>{0, 1, 3, 4}},
        {"curly quotes", QString::fromUtf8("“x”"), QStringLiteral("``x''"), std::vector<int>{0, 2, 3, 5}},
        {"tie", QString::fromUtf8("a\u00A0b"), QStringLiteral("a~b"), std::vector<int>{0, 1, 2, 3}},
        {"a command of several characters", QString::fromUtf8("x…"), QStringLiteral("x\\dots"),
            std::vector<int>{0, 1, 6}},
        {"braces and spaces skipped", QStringLiteral("ab"), QStringLiteral("{a} b"), std::vector<int>{1, 4, 5}},
        {"any other difference", QStringLiteral("abc"), QStringLiteral("xyz"), std::nullopt},
        {"source too short", QStringLiteral("abc"), QStringLiteral("ab"), std::nullopt},
    };
    for (const Case &c : cases) EXPECT_EQ(alignText(c.text, c.source), c.map) << c.name;
}

TEST(TextWords, SpacesAndHyphensBecomeGlue)
{
    const QString src = QStringLiteral("\\text{ab  cd x-y}");
    Formula s(src);
    const auto *group = nodeAs<TextGroupNode>(s.first());
    ASSERT_NE(group, nullptr);
    // Build the node by hand so that the two spaces survive the reader.
    const auto body = std::make_shared<RowNode>(group->body->span,
        NodeList{NodePtr(std::make_shared<TextNode>(group->body->span, QStringLiteral("ab  cd x-y")))}, true);
    const TextGroupNode two(group->span, body, group->cmd);
    Pieces ps;
    s.engine->textWords(two, s.ctx(), ps);
    struct Want {
        Piece::Kind kind;
        double width;
        std::optional<int> penalty;
    } want[] = {{Piece::atom, 1.0, {}}, {Piece::glue, 1.0, 100}, {Piece::atom, 1.0, {}}, {Piece::glue, 0.5, 100},
        {Piece::atom, 1.0, {}}, {Piece::glue, 0.0, 50}, {Piece::atom, 0.5, {}}};
    ASSERT_EQ(ps.size(), std::size(want));
    for (std::size_t i = 0; i < ps.size(); ++i) {
        EXPECT_EQ(ps[i].kind, want[i].kind) << i;
        EXPECT_NEAR(ps[i].box.width, want[i].width, eps) << i;
        EXPECT_EQ(ps[i].penalty, want[i].penalty) << i;
    }
}

TEST(Paragraphs, BreakIntoWordsThatKeepTheirSource)
{
    const QString src = QStringLiteral("\\text{one two three}");
    Formula s(src);
    const Box b = s.engine->paragraph(s.first(), s.ctx(), QLatin1Char('t'), QLatin1Char('l'), 4);
    EXPECT_NEAR(b.width, 4, eps);
    const std::vector<TextRun> r = runs(b, s.result->source().text());
    ASSERT_EQ(r.size(), 3u);
    for (const TextRun &run : r) EXPECT_EQ(run.text, run.source);
    EXPECT_NEAR(b.depth, 1.2 + 0.2, eps) << "two lines 1.2 em apart";
    EXPECT_NEAR(b.height, 0.7, eps) << "the first baseline on the box's";
}

TEST(Paragraphs, VerticalPositionsAndAlignments)
{
    const QString src = QStringLiteral("\\text{one two three}");
    Formula s(src);
    const double axis = s.ctx().c(QStringLiteral("axisHeight"));
    const Box bottom = s.engine->paragraph(s.first(), s.ctx(), QLatin1Char('b'), QLatin1Char('l'), 4);
    EXPECT_NEAR(bottom.depth, 0.2, eps) << "the last baseline on the box's";
    const Box middle = s.engine->paragraph(s.first(), s.ctx(), QLatin1Char('m'), QLatin1Char('l'), 4);
    EXPECT_NEAR((middle.height - middle.depth) / 2, axis, eps) << "centred on the axis";
    const Box right = s.engine->paragraph(s.first(), s.ctx(), QLatin1Char('t'), QLatin1Char('r'), 4);
    const auto *last = itemAs<TextItem>(right.items->back());
    ASSERT_NE(last, nullptr);
    EXPECT_NEAR(last->x + last->width, 4, eps) << "three ends at the right edge";
    const Box centred = s.engine->paragraph(s.first(), s.ctx(), QLatin1Char('t'), QLatin1Char('c'), 4);
    EXPECT_NEAR(itemAs<TextItem>(centred.items->back())->x, (4 - 2.5) / 2, eps);
    const Box empty = s.engine->paragraph(nullptr, s.ctx(), QLatin1Char('t'), QLatin1Char('l'), 3);
    EXPECT_NEAR(empty.width, 3, eps);
    EXPECT_TRUE(empty.items.empty());
}

TEST(Paragraphs, OnlyJustifiedParagraphsHyphenate)
{
    const QString src = QStringLiteral("\\text{hyphenation hyphenation}");
    Formula s(src);
    const Box justified = s.engine->paragraph(s.first(), s.ctx(), QLatin1Char('t'), QLatin1Char('j'), 5);
    EXPECT_TRUE(texts(justified).contains(QStringLiteral("-")))
        << texts(justified).join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts(justified).contains(QStringLiteral("hy")));
    const Box flush = s.engine->paragraph(s.first(), s.ctx(), QLatin1Char('t'), QLatin1Char('l'), 5);
    EXPECT_EQ(texts(flush), QStringList({QStringLiteral("hyphenation"), QStringLiteral("hyphenation")}));
    // The fragments still map to their letters in the source.
    for (const TextRun &r : runs(justified, s.result->source().text()))
        if (r.text != QLatin1String("-")) {
            EXPECT_EQ(r.text, r.source);
        }
}

TEST(Paragraphs, RightToLeftWordsShareARunAndAreNeverHyphenated)
{
    const QString src = QString::fromUtf8("\\text{مرحبا بالعالم hyphenation}");
    Formula s(src);
    const auto *group = nodeAs<TextGroupNode>(s.first());
    ASSERT_NE(group, nullptr);
    Pieces ps;
    s.engine->textWords(*group, s.ctx(), ps);
    std::set<int> rtlRuns;
    int marks = 0;
    for (const Piece &p : ps) {
        if (p.rtlRun) rtlRuns.insert(*p.rtlRun);
        if (p.kind == Piece::mark) ++marks;
    }
    EXPECT_EQ(rtlRuns, std::set<int>({1}));
    EXPECT_EQ(marks, 0);
}

TEST(Paragraphs, VeryLongParagraphsFillEachLine)
{
    // 10,000 words are past what the cheapest-lines search weighs; each line then takes
    // as many words as fit: seven of 1 em with six spaces of 0.5 em in 10 em.
    const QString src = QStringLiteral("\\text{%1}").arg(QStringLiteral("ab ").repeated(10000).trimmed());
    Formula s(src);
    const Box b = s.engine->paragraph(s.first(), s.ctx(), QLatin1Char('t'), QLatin1Char('l'), 10);
    std::map<double, int> wordsPerLine;
    double widest = 0;
    for (const ItemPtr &i : *b.items)
        if (const auto *t = itemAs<TextItem>(i)) {
            ++wordsPerLine[t->y];
            widest = std::max(widest, t->x + t->width);
        }
    ASSERT_EQ(wordsPerLine.size(), 1429u);
    EXPECT_LE(widest, 10 + eps);
    int full = 0;
    for (const auto &[y, count] : wordsPerLine) full += count == 7 ? 1 : 0;
    EXPECT_EQ(full, 1428);
}

TEST(Paragraphs, ParboxBreaksItsTextAtItsWidth)
{
    // Every unit is 0.5 em: "aaa bbb" is 3.5 em, so a 5 em box holds two words a line.
    const auto l = tesk::latex::test::layOut(QStringLiteral("\\parbox{5em}{aaa bbb ccc ddd eee fff}"), false);
    std::vector<double> baselines;
    double right = 0;
    for (const ItemPtr &i : l.layout->items())
        if (const auto *t = itemAs<TextItem>(i)) {
            if (std::find(baselines.begin(), baselines.end(), t->y) == baselines.end()) baselines.push_back(t->y);
            right = std::max(right, t->x + t->width);
        }
    ASSERT_EQ(baselines.size(), 3u);
    std::sort(baselines.begin(), baselines.end());
    EXPECT_NEAR(baselines[1] - baselines[0], 1.2, 1e-9);
    EXPECT_NEAR(baselines[2] - baselines[1], 1.2, 1e-9);
    EXPECT_LE(right, l.box().width + 1e-9);
    EXPECT_GE(l.box().width, 5 - 1e-9);
    // [t] puts the first line on the formula's baseline, [b] the last.
    const auto top = tesk::latex::test::layOut(QStringLiteral("\\parbox[t]{5em}{aaa bbb ccc ddd eee fff}"), false);
    const auto bottom = tesk::latex::test::layOut(QStringLiteral("\\parbox[b]{5em}{aaa bbb ccc ddd eee fff}"), false);
    auto firstAndLast = [](const tesk::latex::test::Laid &x) {
        double lo = 1e9, hi = -1e9;
        for (const ItemPtr &i : x.layout->items())
            if (const auto *t = itemAs<TextItem>(i)) {
                lo = std::min(lo, t->y);
                hi = std::max(hi, t->y);
            }
        return std::pair{lo, hi};
    };
    EXPECT_NEAR(firstAndLast(top).first, 0, 1e-9);
    EXPECT_NEAR(firstAndLast(bottom).second, 0, 1e-9);
}

// A paragraph of plain text is broken without a piece per word; with anything else in it the
// general breaker runs. An empty group at the end sends the same text down the general path
// without moving a word (the text ends in a word: a space before the group would stay), so
// both must give the same items, exactly.
TEST(Paragraphs, PlainTextLinesMatchTheGeneralBreaker)
{
    const struct {
        const char *name;
        QString tex;
        QChar align;
        double width;
    } cases[] = {
        {"three short lines", QStringLiteral("\\text{one two three}"), QLatin1Char('l'), 4},
        {"justified and hyphenated", QStringLiteral("\\text{hyphenation of justified paragraphs in columns}"),
            QLatin1Char('j'), 6.3},
        {"centred, runs of spaces", QStringLiteral("\\text{ a   bb  ccc dddd}"), QLatin1Char('c'), 3},
        {"right to left words between others", QString::fromUtf8("\\text{left مرحبا بالعالم right again}"),
            QLatin1Char('r'), 5},
        {"a word wider than the column", QStringLiteral("\\text{x extraordinarily y}"), QLatin1Char('j'), 2},
        {"two groups", QStringLiteral("\\text{one two}\\text{three four five}"), QLatin1Char('l'), 5},
        {"a word a line, centred", QStringLiteral("\\text{%1}").arg(QStringLiteral("ab cde ").repeated(300).trimmed()),
            QLatin1Char('c'), 2},
        {"past the optimal search, justified",
            QStringLiteral("\\text{%1}").arg(QStringLiteral("ab cde ").repeated(5000).trimmed()), QLatin1Char('j'),
            9.7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Formula s(c.tex);
        const NodeList &roots = s.result->root()->nodes;
        const auto direct = std::make_shared<const RowNode>(s.first()->span, roots);
        NodeList withEmpty = roots;
        withEmpty.push_back(std::make_shared<const RowNode>(s.first()->span, NodeList{}, true));
        const auto general = std::make_shared<const RowNode>(s.first()->span, withEmpty);
        const Box a = s.engine->paragraph(direct, s.ctx(), QLatin1Char('t'), c.align, c.width);
        const Box b = s.engine->paragraph(general, s.ctx(), QLatin1Char('t'), c.align, c.width);
        EXPECT_EQ(a.width, b.width);
        EXPECT_EQ(a.height, b.height);
        EXPECT_EQ(a.depth, b.depth);
        ASSERT_EQ(a.items->size(), b.items->size());
        ASSERT_FALSE(a.items->empty());
        for (std::size_t i = 0; i < a.items->size(); ++i) {
            const auto *x = itemAs<TextItem>((*a.items)[i]);
            const auto *y = itemAs<TextItem>((*b.items)[i]);
            ASSERT_TRUE(x && y) << i;
            EXPECT_EQ(x->text, y->text) << i;
            EXPECT_EQ(x->x, y->x) << i << " " << x->text.toStdString();
            EXPECT_EQ(x->y, y->y) << i;
            EXPECT_EQ(x->width, y->width) << i;
            EXPECT_EQ(x->size, y->size) << i;
            EXPECT_TRUE(x->font == y->font) << i;
            EXPECT_EQ(x->rtl, y->rtl) << i;
            EXPECT_EQ(x->info.span, y->info.span) << i;
            EXPECT_EQ(x->info.nodeId(), y->info.nodeId()) << i;
        }
    }
}
