// Random and adversarial input: nothing throws, nothing crashes, and every pathological
// shape parses in time proportional to its length (the bound is generous on purpose; a
// quadratic parse of these sizes would miss it by orders of magnitude).
#include "vellum/plusparse/block_parser.h"
#include "vellum/plusparse/definitions.h"
#include "vellum/plusparse/html_tags.h"
#include "vellum/plusparse/inline_parser.h"
#include "vellum/plusparse/stream_splitter.h"
#include "vellum/streaming/inline_hold.h"
#include "vellum/streaming/math_stream.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

#include "support/processor_time.h"

#include <ctime>
#include <functional>

using namespace vellum;

namespace {

// Generous on purpose: debug and sanitizer builds need tens of microseconds per character on
// the heaviest shapes. The comparison of two sizes is what catches quadratic work.
constexpr double kMicrosPerChar = 150.0;
constexpr qint64 kFloorMs = 1000;

void parseEverything(const QString &text)
{
    const auto &html = MarkdownHtml::defaults();
    const auto defs = MarkdownDefinitions::collect(text, html);
    const auto doc = parseDocument(text, defs, html);
    (void)dumpDocument(doc);
    for (const QString &segment : splitStreamSegments(text, html)) (void)parseDocument(segment, defs, html);
    (void)inlineSafeLength(text, true, html);
    (void)completeOpenMath(text, true);
}

struct Shape {
    const char *name;
    std::function<QString(int)> make; // text of roughly the given size
};

QString rep(const QString &unit, int size) { return unit.repeated(std::max(1, size / int(unit.size()))); }

const Shape kShapes[] = {
    {"stars", [](int n) { return rep(QStringLiteral("*"), n); }},
    {"underscores", [](int n) { return rep(QStringLiteral("_"), n); }},
    {"open brackets", [](int n) { return rep(QStringLiteral("["), n); }},
    {"close brackets", [](int n) { return rep(QStringLiteral("]"), n); }},
    {"image openers", [](int n) { return rep(QStringLiteral("!["), n); }},
    {"backticks", [](int n) { return rep(QStringLiteral("`"), n); }},
    {"angles", [](int n) { return rep(QStringLiteral("<"), n); }},
    {"tildes", [](int n) { return rep(QStringLiteral("~~a "), n); }},
    {"star openers", [](int n) { return rep(QStringLiteral("*a "), n); }},
    {"nested emphasis",
        [](int n) { return rep(QStringLiteral("*a _b "), n / 2) + rep(QStringLiteral("b_ a* "), n / 2); }},
    {"nested links",
        [](int n) {
            return rep(QStringLiteral("["), n / 5) + QStringLiteral("a") + rep(QStringLiteral("](u)"), n / 5 * 4);
        }},
    {"nested images",
        [](int n) {
            return rep(QStringLiteral("!["), n / 6 * 2) + QStringLiteral("a") + rep(QStringLiteral("](u)"), n / 6 * 4);
        }},
    {"link openers", [](int n) { return rep(QStringLiteral("[a]("), n); }},
    {"lenient destinations", [](int n) { return rep(QStringLiteral("[a](x ()"), n) + QStringLiteral(")"); }},
    {"reference labels", [](int n) { return rep(QStringLiteral("[a][b"), n); }},
    {"growing code spans",
        [](int n) {
            QString s;
            for (int k = 1; s.size() < n; ++k) s += QString(k, QLatin1Char('`')) + QLatin1Char(' ');
            return s;
        }},
    {"bold tags",
        [](int n) {
            return rep(QStringLiteral("<b>"), n / 2) + QStringLiteral("x") + rep(QStringLiteral("</b>"), n / 2);
        }},
    {"mixed tags", [](int n) { return rep(QStringLiteral("<b><i><u><s>"), n) + QStringLiteral("</b>"); }},
    {"unclosed attributes", [](int n) { return rep(QStringLiteral("<a href='x "), n); }},
    {"comment openers", [](int n) { return rep(QStringLiteral("<!-- "), n); }},
    {"autolink starts",
        [](int n) { return rep(QStringLiteral("<ab:c"), n / 2) + rep(QStringLiteral("<a@b."), n / 2); }},
    {"formula openers", [](int n) { return rep(QStringLiteral("\\( \\[ "), n) + QStringLiteral("\\) \\]"); }},
    {"entities", [](int n) { return rep(QStringLiteral("&amp &#12 &x"), n); }},
    {"bare urls", [](int n) { return rep(QStringLiteral("http://x_y_&amp; www.a_b_ "), n); }},
    {"dollars", [](int n) { return rep(QStringLiteral("$a $5 "), n); }},
    {"quote markers", [](int n) { return rep(QStringLiteral("> "), n) + QStringLiteral("x"); }},
    {"quote lines",
        [](int n) {
            QString s;
            for (int k = 0; s.size() < n; ++k)
                s += QString(QStringLiteral("> ")).repeated(k % 60) + QStringLiteral("x\n");
            return s;
        }},
    {"list markers", [](int n) { return rep(QStringLiteral("- "), n) + QStringLiteral("x"); }},
    {"ordered markers", [](int n) { return rep(QStringLiteral("1. "), n) + QStringLiteral("x"); }},
    {"list levels",
        [](int n) {
            QString s;
            for (int k = 0; s.size() < n; ++k) s += QString((k % 400) * 2, QLatin1Char(' ')) + QStringLiteral("- x\n");
            return s;
        }},
    {"formula lines", [](int n) { return rep(QStringLiteral("\\[ +\nword\n"), n) + QStringLiteral("\\]"); }},
    {"unclosed formula lines", [](int n) { return rep(QStringLiteral("p\n\\[ x\n"), n); }},
    {"comment lines", [](int n) { return rep(QStringLiteral("<!-- a\nb --> c\n"), n); }},
    {"script lines", [](int n) { return rep(QStringLiteral("<script>\n"), n); }},
    {"table lines",
        [](int n) {
            return QStringLiteral("| a | b |\n|---|---|\n") + rep(QStringLiteral("| `x|y` \\| z | \\(a|b\\) |\n"), n);
        }},
    {"footnote lines", [](int n) { return rep(QStringLiteral("[^a]: x [^a]\n"), n); }},
    {"definition lines", [](int n) { return rep(QStringLiteral("[a]: <b\n"), n); }},
    {"fence lines", [](int n) { return rep(QStringLiteral("```\n~~~\n"), n); }},
    {"html list nesting", [](int n) { return rep(QStringLiteral("<ul><li>"), n); }},
    {"html quote nesting", [](int n) { return rep(QStringLiteral("<blockquote>\n"), n); }},
    {"one line of headings", [](int n) { return rep(QStringLiteral("<h1>a</h1>"), n); }},
    {"wrapper tags",
        [](int n) { return rep(QStringLiteral("<div>"), n) + QStringLiteral("x") + rep(QStringLiteral("</div>"), n); }},
    {"blank runs", [](int n) { return QStringLiteral("- a\n") + rep(QStringLiteral("\n    b\n"), n); }},
    {"hard breaks", [](int n) { return rep(QStringLiteral("a  \n\\\n"), n); }},
};

using testsupport::cpuMs;

TEST(Robustness, PathologicalShapesStayLinear)
{
    // Each shape at two sizes eight times apart: linear work grows about eight times,
    // quadratic work sixty-four times.
    const int small = 5000, large = 40000;
    for (const auto &shape : kShapes) {
        const QString a = shape.make(small), b = shape.make(large);
        const qint64 ta = cpuMs([&] { parseEverything(a); });
        const qint64 tb = cpuMs([&] { parseEverything(b); });
        EXPECT_LT(tb, 20 * ta + kFloorMs / 2) << shape.name << ": " << a.size() << " characters took " << ta << " ms, "
                                              << b.size() << " took " << tb << " ms";
        EXPECT_LT(tb, kFloorMs + qint64(b.size() * kMicrosPerChar / 1000.0))
            << shape.name << ": " << b.size() << " characters took " << tb << " ms";
    }
}

TEST(Robustness, LongSingleLine)
{
    // A 2 MB line of mixed text: one paragraph, parsed in one pass.
    const QString line =
        QString(QStringLiteral("word *em* `c` [l](u) <b>b</b> &amp; x_y ")).repeated(2 * 1024 * 1024 / 42);
    MdDocument doc;
    const qint64 ms = cpuMs([&] { doc = parseDocument(line, MarkdownDefinitions::empty(), MarkdownHtml::defaults()); });
    ASSERT_EQ(doc.blocks.size(), 1u);
    EXPECT_LT(ms, kFloorMs + qint64(line.size() * kMicrosPerChar / 1000.0));
}

TEST(Robustness, RandomTextNeverThrows)
{
    QRandomGenerator rng(20261219);
    const QString alphabet = QStringLiteral("*_[]()!`<>/\\&#;~|-+=:^$\"' \t\n\n\nabcxyz0123456789.>{}") +
                             QChar(0x00A0) + QChar(0xD83D) + QChar(0xDE00) + QChar(0x2E3B);
    const QStringList words = {"<b>", "</b>", "<div>", "</div>", "<table>", "<tr>", "<td>", "</td>", "<ul>", "<li>",
        "<pre>", "<code>", "<svg>", "</svg>", "<script>", "</script>", "<!--", "-->", "```", "~~~", "\\[", "\\]", "\\(",
        "\\)", "[^a]", "[^a]: ", "[a]: /u", "> ", "- ", "1. ", "| a |", "|---|", "[x] ", "( ) ", "&amp;", "&#x41;",
        "http://", "www.", "    ", "<input type=checkbox>", "<img src=x>", "<br>", "<hr>", "> [!NOTE]", "<a href=u>",
        "</a>", "<!-- x -->"};
    for (int round = 0; round < 1500; ++round) {
        QString text;
        const int len = int(rng.bounded(240));
        for (int k = 0; k < len; ++k) {
            if (rng.bounded(4) == 0) text += words[int(rng.bounded(words.size()))];
            else text += alphabet[int(rng.bounded(alphabet.size()))];
        }
        EXPECT_NO_THROW(parseEverything(text)) << text.toStdString();
        // Every prefix of a streamed reply parses too.
        if (round % 100 == 0) {
            for (qsizetype n = 0; n <= text.size(); ++n) EXPECT_NO_THROW(parseEverything(text.left(n)));
        }
    }
}

} // namespace
