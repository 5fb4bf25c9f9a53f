// The parser's trees, definitions and stream segments against the parser as it stood before
// its rewrite for speed (tests/vellum/legacy), on a corpus of documents and on mutated
// slices of them. KESTROVE_VELLUM_DIFF_ROUNDS sets the number of mutated inputs.
#include "vellum/legacy/block_parser.h"
#include "vellum/legacy/definitions.h"
#include "vellum/legacy/html_tags.h"
#include "vellum/legacy/stream_splitter.h"
#include "vellum/plusparse/block_parser.h"
#include "vellum/plusparse/definitions.h"
#include "vellum/plusparse/html_tags.h"
#include "vellum/plusparse/stream_splitter.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

struct Outcome {
    QString tree;
    QString definitions;
    QStringList segments;
    bool operator==(const Outcome &o) const { return tree == o.tree && definitions == o.definitions && segments == o.segments; }
};

template <class Defs> QString dumpDefinitions(const Defs &d)
{
    QString out;
    for (const QString &l : d.linkLabels()) {
        const auto def = d.link(l);
        out += l + QStringLiteral(" -> ") + def->destination + QStringLiteral(" | ") + def->title.value_or(QStringLiteral("(none)")) + QLatin1Char('\n');
    }
    for (const QString &l : d.footnoteLabels())
        out += QStringLiteral("^") + l + QStringLiteral(" #") + QString::number(d.footnote(l).value_or(0)) + QLatin1Char('\n');
    return out;
}

Outcome current(const QString &text)
{
    using namespace vellum;
    const auto &html = MarkdownHtml::defaults();
    const auto defs = MarkdownDefinitions::collect(text, html);
    return {dumpDocument(parseDocument(text, defs, html)), dumpDefinitions(defs), splitStreamSegments(text, html)};
}

Outcome legacy(const QString &text)
{
    using namespace vellum::legacy;
    const auto &html = MarkdownHtml::defaults();
    const auto defs = MarkdownDefinitions::collect(text, html);
    return {vellum::dumpDocument(parseDocument(text, defs, html)), dumpDefinitions(defs), splitStreamSegments(text, html)};
}

QStringList corpus()
{
    QStringList docs;
    const QDir dir(QStringLiteral(KESTROVE_SOURCE_DIR "/tests/vellum/corpus"));
    QStringList files = dir.entryList({QStringLiteral("*.md")}, QDir::Files, QDir::Name);
    QStringList paths;
    for (const QString &f : files) paths << dir.filePath(f);
    paths << QStringLiteral(KESTROVE_SOURCE_DIR "/README.md");
    for (const QString &p : paths) {
        QFile f(p);
        if (f.open(QIODevice::ReadOnly)) docs << QString::fromUtf8(f.readAll());
    }
    return docs;
}

const QStringList kTokens = {
    "*", "**", "_", "__", "~~", "`", "```", "~~~", "[", "]", "![", "](", ")", "(", "<", ">", "> ", "- ", "* ", "+ ", "1. ", "2) ",
    "#", "## ", "|", "|---|", ":--", "\\", "\\(", "\\)", "\\[", "\\]", "&", "&amp;", "&#x41;", "<b>", "</b>", "<div>", "</div>",
    "<table>", "<tr>", "<td>", "</td>", "</table>", "<ul>", "<li>", "</ul>", "<pre>", "<code>", "</code>", "</pre>", "<svg>",
    "</svg>", "<script>", "</script>", "<!--", "-->", "<br>", "<hr>", "<input type=checkbox checked>", "<img src=x width=3>",
    "<a href=u>", "</a>", "<blockquote>", "</blockquote>", "<h2>", "</h2>", "[^a]", "[^a]: ", "[a]: /u", "[a]", "[1]", "[x] ",
    "( ) ", "> [!NOTE]", "    ", "\t", "\n", "\n\n", "\r\n", "\r", "=", "---", "===", "http://", "www.", "$", "$5",
    QString(QChar(0)), QString(QChar(0x00A0)), QString(QChar(0x2E3B)), QStringLiteral("\U0001F600"), QString(QChar(0xD83D)),
};

QString mutate(QRandomGenerator &rng, const QStringList &docs)
{
    const QString &base = docs[int(rng.bounded(docs.size()))];
    const int len = std::min<int>(int(base.size()), 30 + int(rng.bounded(1500)));
    int start = int(rng.bounded(std::max<int>(1, int(base.size()) - len)));
    if (rng.bounded(2) == 0) {
        const qsizetype nl = base.lastIndexOf(QLatin1Char('\n'), start);
        start = nl < 0 ? 0 : int(nl + 1);
    }
    QString s = base.mid(start, len);
    const int ops = 1 + int(rng.bounded(7));
    for (int k = 0; k < ops; ++k) {
        const int at = s.isEmpty() ? 0 : int(rng.bounded(s.size() + 1));
        switch (rng.bounded(9)) {
        case 0: case 1: s.insert(at, kTokens[int(rng.bounded(kTokens.size()))]); break;
        case 2: s.remove(at, 1 + int(rng.bounded(20))); break;
        case 3: {
            const qsizetype a = s.lastIndexOf(QLatin1Char('\n'), at - 1) + 1;
            qsizetype b = s.indexOf(QLatin1Char('\n'), at);
            if (b < 0) b = s.size();
            s.insert(b, QLatin1Char('\n') + s.mid(a, b - a));
            break;
        }
        case 4: {
            const qsizetype b = s.indexOf(QLatin1Char('\n'), at);
            if (b >= 0) s[b] = QLatin1Char(' ');
            break;
        }
        case 5: {
            const qsizetype a = s.lastIndexOf(QLatin1Char('\n'), at - 1) + 1;
            s.insert(a, rng.bounded(3) == 0 ? QStringLiteral("\t") : QString(int(1 + rng.bounded(6)), QLatin1Char(' ')));
            break;
        }
        case 6: s.insert(at, rng.bounded(2) ? QStringLiteral("\n") : QStringLiteral("\n\n")); break;
        case 7: if (at < s.size()) s[at] = kTokens[int(rng.bounded(kTokens.size()))].isEmpty() ? QChar(u'x') : kTokens[int(rng.bounded(kTokens.size()))][0]; break;
        default: s.truncate(at); break;
        }
    }
    return s;
}

TEST(Differential, CorpusDocumentsGiveTheSameResults)
{
    const QStringList docs = corpus();
    ASSERT_GE(docs.size(), 5);
    for (const QString &d : docs) {
        const Outcome a = current(d), b = legacy(d);
        EXPECT_EQ(a.tree.toStdString(), b.tree.toStdString());
        EXPECT_EQ(a.definitions.toStdString(), b.definitions.toStdString());
        EXPECT_EQ(a.segments, b.segments);
    }
}

QString rep(const QString &unit, int n) { return unit.repeated(n); }

// Shapes that reach the nesting limits and the pathological cases the parser guards against.
TEST(Differential, DeepAndPathologicalShapesGiveTheSameResults)
{
    QStringList shapes = {
        rep(QStringLiteral("> "), 40) + QStringLiteral("deep\n") + rep(QStringLiteral("> "), 17) + QStringLiteral("- a\n") + rep(QStringLiteral(">"), 30) + QStringLiteral(" b"),
        rep(QStringLiteral("- "), 40) + QStringLiteral("x\n") + rep(QStringLiteral("1. "), 30) + QStringLiteral("y"),
        rep(QStringLiteral("<blockquote>\n"), 30) + QStringLiteral("x\n") + rep(QStringLiteral("</blockquote>\n"), 30),
        rep(QStringLiteral("<ul><li>"), 30) + QStringLiteral("x") + rep(QStringLiteral("</li></ul>"), 30),
        rep(QStringLiteral("*a "), 60) + rep(QStringLiteral("b* "), 60),
        rep(QStringLiteral("["), 60) + QStringLiteral("a") + rep(QStringLiteral("](u)"), 60),
        rep(QStringLiteral("<b>"), 60) + QStringLiteral("x") + rep(QStringLiteral("</b>"), 60),
        rep(QStringLiteral("**_~~"), 40) + QStringLiteral("x") + rep(QStringLiteral("~~_**"), 40),
        rep(QStringLiteral("[^a]: x [^a]\n    "), 30),
        rep(QStringLiteral("\\[ +\nword\n"), 40) + QStringLiteral("\\]"),
        rep(QStringLiteral("p\n\\[ x\n"), 40),
        rep(QStringLiteral("<!-- a\nb --> c\n"), 30),
        rep(QStringLiteral("<script>\n"), 30) + QStringLiteral("</script> tail"),
        rep(QStringLiteral("```\n~~~\n"), 30),
        QStringLiteral("- a\n") + rep(QStringLiteral("\n    b\n"), 30),
        rep(QStringLiteral("<div>"), 40) + QStringLiteral("x") + rep(QStringLiteral("</div>"), 40),
        rep(QStringLiteral("<h1>a</h1>"), 40),
        rep(QStringLiteral("| a | b |\n|---|---|\n"), 10) + rep(QStringLiteral("| `x|y` \\| z | \\(a|b\\) |\n"), 10),
    };
    for (int depth = 1; depth < 24; ++depth) {
        QString nested;
        for (int k = 0; k < depth; ++k) nested += QString(2 * k, QLatin1Char(' ')) + QStringLiteral("- level\n");
        shapes << nested;
        shapes << rep(QStringLiteral("> "), depth) + QStringLiteral("```\n") + rep(QStringLiteral("> "), depth) + QStringLiteral("code\nlazy");
    }
    for (const QString &s : shapes) {
        const Outcome a = current(s), b = legacy(s);
        EXPECT_EQ(a.tree.toStdString(), b.tree.toStdString()) << s.toStdString();
        EXPECT_EQ(a.definitions.toStdString(), b.definitions.toStdString()) << s.toStdString();
    }
}

TEST(Differential, MutatedInputsGiveTheSameResults)
{
    const QStringList docs = corpus();
    const int rounds = qEnvironmentVariableIsSet("KESTROVE_VELLUM_DIFF_ROUNDS") ? qEnvironmentVariableIntValue("KESTROVE_VELLUM_DIFF_ROUNDS") : 3000;
    QRandomGenerator rng(20240615);
    int failures = 0;
    for (int r = 0; r < rounds && failures < 5; ++r) {
        const QString s = mutate(rng, docs);
        const Outcome a = current(s), b = legacy(s);
        if (a == b) continue;
        ++failures;
        ADD_FAILURE() << "round " << r << " input:\n" << s.toStdString() << "\n--- now:\n" << a.tree.toStdString() << a.definitions.toStdString()
                      << "\n--- before:\n" << b.tree.toStdString() << b.definitions.toStdString();
    }
}

} // namespace
