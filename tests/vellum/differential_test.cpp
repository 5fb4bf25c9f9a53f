// The parser's trees, definitions and stream segments on a corpus of documents, on shapes at
// the nesting limits and on mutated slices of the documents, against what the parser gave
// before it was rebuilt for speed: tests/vellum/corpus/expected.tsv holds a hash of every
// case's results. A case that differs prints its input and its tree. After a deliberate change
// of the parser's output, KESTROVE_VELLUM_DIFF_WRITE=<file> writes the file anew from the
// current parser; KESTROVE_VELLUM_DIFF_ROUNDS parses more mutated inputs than the file holds
// (those only have to parse).
#include "vellum/plusparse/block_parser.h"
#include "vellum/plusparse/chars.h"
#include "vellum/plusparse/definitions.h"
#include "vellum/plusparse/html_tags.h"
#include "vellum/plusparse/stream_splitter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QSaveFile>
#include <gtest/gtest.h>

namespace {

using namespace vellum;

struct Outcome {
    QString tree;
    QString definitions;
    QStringList segments;
};

QString dumpDefinitions(const MarkdownDefinitions &d)
{
    QString out;
    for (const QString &l : d.linkLabels()) {
        const auto def = d.link(l);
        out += l + QStringLiteral(" -> ") + def->destination + QStringLiteral(" | ") +
               def->title.value_or(QStringLiteral("(none)")) + QLatin1Char('\n');
    }
    for (const QString &l : d.footnoteLabels())
        out += QStringLiteral("^") + l + QStringLiteral(" #") + QString::number(d.footnote(l).value_or(0)) +
               QLatin1Char('\n');
    return out;
}

Outcome outcome(const QString &text)
{
    const auto &html = MarkdownHtml::defaults();
    const auto defs = MarkdownDefinitions::collect(text, html);
    return {dumpDocument(parseDocument(text, defs, html)), dumpDefinitions(defs), splitStreamSegments(text, html)};
}

QString hashOf(const Outcome &o)
{
    const QString all = o.tree + QChar(0) + o.definitions + QChar(0) + o.segments.join(QChar(0x1F));
    return QString::fromLatin1(QCryptographicHash::hash(all.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
}

const QString kCorpusDir = QStringLiteral(KESTROVE_SOURCE_DIR "/tests/vellum/corpus");

QStringList corpusNames() { return QDir(kCorpusDir).entryList({QStringLiteral("*.md")}, QDir::Files, QDir::Name); }

QString readCorpus(const QString &name)
{
    QFile f(QDir(kCorpusDir).filePath(name));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QStringList corpus()
{
    QStringList docs;
    for (const QString &n : corpusNames()) docs << readCorpus(n);
    return docs;
}

const QStringList kTokens = {
    // clang-format off
    "*", "**", "_", "__", "~~", "`", "```", "~~~", "[", "]", "![", "](", ")", "(", "<", ">", "> ", "- ", "* ", "+ ", "1. ", "2) ",
    "#", "## ", "|", "|---|", ":--", "\\", "\\(", "\\)", "\\[", "\\]", "&", "&amp;", "&#x41;", "<b>", "</b>", "<div>", "</div>",
    "<table>", "<tr>", "<td>", "</td>", "</table>", "<ul>", "<li>", "</ul>", "<pre>", "<code>", "</code>", "</pre>", "<svg>",
    "</svg>", "<script>", "</script>", "<!--", "-->", "<br>", "<hr>", "<input type=checkbox checked>", "<img src=x width=3>",
    "<a href=u>", "</a>", "<blockquote>", "</blockquote>", "<h2>", "</h2>", "[^a]", "[^a]: ", "[a]: /u", "[a]", "[1]", "[x] ",
    "( ) ", "> [!NOTE]", "    ", "\t", "\n", "\n\n", "\r\n", "\r", "=", "---", "===", "http://", "www.", "$", "$5",
    QString(QChar(0)), QString(QChar(0x00A0)), QString(QChar(0x2E3B)), QStringLiteral("\U0001F600"), QString(QChar(0xD83D)),
    // clang-format on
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
        case 0:
        case 1: s.insert(at, kTokens[int(rng.bounded(kTokens.size()))]); break;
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
            s.insert(
                a, rng.bounded(3) == 0 ? QStringLiteral("\t") : QString(int(1 + rng.bounded(6)), QLatin1Char(' ')));
            break;
        }
        case 6: s.insert(at, rng.bounded(2) ? QStringLiteral("\n") : QStringLiteral("\n\n")); break;
        case 7:
            if (at < s.size())
                s[at] = kTokens[int(rng.bounded(kTokens.size()))].isEmpty()
                            ? QChar(u'x')
                            : kTokens[int(rng.bounded(kTokens.size()))][0];
            break;
        default: s.truncate(at); break;
        }
    }
    return s;
}

QString rep(const QString &unit, int n) { return unit.repeated(n); }

// Shapes that reach the nesting limits and the pathological cases the parser guards against.
QStringList deepShapes()
{
    QStringList shapes = {
        rep(QStringLiteral("> "), 40) + QStringLiteral("deep\n") + rep(QStringLiteral("> "), 17) +
            QStringLiteral("- a\n") + rep(QStringLiteral(">"), 30) + QStringLiteral(" b"),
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
        shapes << rep(QStringLiteral("> "), depth) + QStringLiteral("```\n") + rep(QStringLiteral("> "), depth) +
                      QStringLiteral("code\nlazy");
    }
    return shapes;
}

struct Case {
    QString id;
    QString input;
};

// Every case of the expected file, in its order: the corpus, the shapes, then mutated inputs.
std::vector<Case> cases(int rounds)
{
    std::vector<Case> out;
    for (const QString &n : corpusNames()) out.push_back({QStringLiteral("corpus/") + n, readCorpus(n)});
    const QStringList shapes = deepShapes();
    for (qsizetype k = 0; k < shapes.size(); ++k)
        out.push_back({QStringLiteral("shape/") + QString::number(k), shapes[k]});
    const QStringList docs = corpus();
    QRandomGenerator rng(20240615u);
    for (int r = 0; r < rounds; ++r)
        out.push_back({QStringLiteral("mutated/") + QString::number(r), mutate(rng, docs)});
    return out;
}

QHash<QString, QString> expected()
{
    QHash<QString, QString> e;
    QFile f(QDir(kCorpusDir).filePath(QStringLiteral("expected.tsv")));
    if (!f.open(QIODevice::ReadOnly)) return e;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const qsizetype tab = line.indexOf('\t');
        if (tab > 0) e.insert(QString::fromUtf8(line.left(tab)), QString::fromUtf8(line.mid(tab + 1)));
    }
    return e;
}

TEST(Differential, ResultsMatchTheParserBeforeItsRewrite)
{
    const QHash<QString, QString> want = expected();
    ASSERT_GT(want.size(), 1000);
    const int mutated = int(std::count_if(
        want.keyBegin(), want.keyEnd(), [](const QString &k) { return k.startsWith(QLatin1String("mutated/")); }));
    const int rounds = std::max(mutated, qEnvironmentVariableIntValue("KESTROVE_VELLUM_DIFF_ROUNDS"));
    int failures = 0;
    for (const Case &c : cases(rounds)) {
        const Outcome o = outcome(c.input);
        auto it = want.find(c.id);
        if (it == want.end()) continue; // beyond the file: parsing was enough
        if (hashOf(o) == it.value()) continue;
        ADD_FAILURE() << c.id.toStdString() << " differs; input:\n"
                      << c.input.left(4000).toStdString() << "\n--- tree now:\n"
                      << o.tree.left(8000).toStdString() << o.definitions.toStdString();
        if (++failures >= 5) break;
    }
}

// The one-call entries share the line split between the definitions and the parse: they
// give the tree of the two calls on every case, the UTF-8 one from the text's bytes too (a
// text with carriage returns or a NUL takes the two calls' own way).
TEST(Differential, OneCallEntriesGiveTheTwoCallsTree)
{
    const auto &html = MarkdownHtml::defaults();
    int failures = 0;
    for (const Case &c : cases(1500)) {
        const QString two = dumpDocument(parseDocument(c.input, MarkdownDefinitions::collect(c.input, html), html));
        const QString one = dumpDocument(parseMarkdown(c.input, html));
        const QString fromBytes = dumpDocument(parseMarkdownUtf8(c.input.toUtf8(), html));
        const QString twoOfBytes = [&] {
            const QString t = QString::fromUtf8(c.input.toUtf8());
            return dumpDocument(parseDocument(t, MarkdownDefinitions::collect(t, html), html));
        }();
        if (one == two && fromBytes == twoOfBytes) continue;
        ADD_FAILURE() << c.id.toStdString() << " differs; input:\n" << c.input.left(2000).toStdString();
        if (++failures >= 5) break;
    }
}

// The scans of 32 bytes a step give what the narrower ones give: the same trees, definitions
// and segments of every case, and the same bytes of its text.
TEST(Differential, WideAndNarrowScansAgree)
{
    if (!g_wideScans) GTEST_SKIP() << "the processor has no AVX2: only the narrower scans run here";
    int failures = 0;
    for (const Case &c : cases(1500)) {
        const QString wide = hashOf(outcome(c.input));
        const QByteArray wideBytes = encodeText(c.input);
        g_wideScans = false;
        const QString narrow = hashOf(outcome(c.input));
        const QByteArray narrowBytes = encodeText(c.input);
        g_wideScans = true;
        if (wide == narrow && wideBytes == narrowBytes) continue;
        ADD_FAILURE() << c.id.toStdString() << " differs between the scans; input:\n"
                      << c.input.left(2000).toStdString();
        if (++failures >= 5) break;
    }
}

TEST(Differential, WriteExpected)
{
    const QString path = qEnvironmentVariable("KESTROVE_VELLUM_DIFF_WRITE");
    if (path.isEmpty()) GTEST_SKIP() << "set KESTROVE_VELLUM_DIFF_WRITE to write the expected results";
    QStringList lines;
    for (const Case &c : cases(4000)) lines << c.id + QLatin1Char('\t') + hashOf(outcome(c.input));
    QSaveFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    ASSERT_TRUE(out.commit());
}

} // namespace
