// The streaming helpers that keep work across updates give exactly what a fresh computation
// over the whole text gives: the segment cache against splitStreamSegments, the definition
// collector against MarkdownDefinitions::collect and the incremental document against
// parseDocument, for texts that grow line by line and in chunks of any size.
#include "vellum/plusparse/block_parser.h"
#include "vellum/plusparse/definitions.h"
#include "vellum/plusparse/html_tags.h"
#include "vellum/plusparse/stream_splitter.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace vellum;

namespace {

QString definitionsDump(const MarkdownDefinitions &d)
{
    QString out;
    for (const QString &l : d.linkLabels()) {
        const auto def = d.link(l);
        out += l + QStringLiteral(" -> ") + def->destination + QStringLiteral(" | ") +
               def->title.value_or(QStringLiteral("-")) + QLatin1Char('\n');
    }
    for (const QString &l : d.footnoteLabels())
        out += l + QStringLiteral(" #") + QString::number(d.footnote(l).value_or(0)) + QLatin1Char('\n');
    return out;
}

// One stream: feeds every prefix given and compares each helper with a fresh computation.
class Stream {
public:
    void feed(const QString &text)
    {
        const auto &html = MarkdownHtml::defaults();
        const QStringList segments = m_segments.update(text, html);
        ASSERT_EQ(segments, splitStreamSegments(text, html)) << where(text);
        const MarkdownDefinitions fresh = MarkdownDefinitions::collect(text, html);
        const MarkdownDefinitions kept = m_collector.update(text, html);
        ASSERT_EQ(definitionsDump(kept).toStdString(), definitionsDump(fresh).toStdString()) << where(text);
        ASSERT_TRUE(kept == fresh) << where(text);
        ASSERT_EQ(dumpDocument(m_document.update(text, fresh, html)).toStdString(),
            dumpDocument(parseDocument(text, fresh, html)).toStdString())
            << where(text);
        // The last segment, as the streaming view parses it: a string that grows in the
        // cache's own buffer.
        if (!segments.isEmpty()) {
            const QString &last = segments.last();
            ASSERT_EQ(dumpDocument(m_lastSegment.update(last, fresh, html)).toStdString(),
                dumpDocument(parseDocument(last, fresh, html)).toStdString())
                << where(text);
        }
    }

private:
    static std::string where(const QString &text)
    {
        return "after " + std::to_string(text.size()) + " characters:\n" + text.right(300).toStdString();
    }
    MarkdownSegmentCache m_segments;
    DefinitionCollector m_collector;
    IncrementalDocument m_document;
    IncrementalDocument m_lastSegment;
};

QStringList corpus()
{
    QStringList docs;
    const QDir dir(QStringLiteral(KESTROVE_SOURCE_DIR "/tests/vellum/corpus"));
    for (const QString &f : dir.entryList({QStringLiteral("*.md")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(f));
        if (file.open(QIODevice::ReadOnly)) docs << QString::fromUtf8(file.readAll());
    }
    return docs;
}

void streamInChunks(const QString &doc, QRandomGenerator &rng, int maxChunk)
{
    Stream s;
    qsizetype at = 0;
    while (at < doc.size()) {
        at = std::min<qsizetype>(doc.size(), at + 1 + rng.bounded(maxChunk));
        s.feed(doc.left(at));
        if (::testing::Test::HasFatalFailure()) return;
    }
}

TEST(Incremental, CorpusStreamedLineByLine)
{
    for (const QString &doc : corpus()) {
        if (doc.size() > 20000) continue; // the large document streams in chunks below
        Stream s;
        for (qsizetype i = 0; i < doc.size(); ++i) {
            if (doc[i] != u'\n') continue;
            s.feed(doc.left(i + 1));
            if (HasFatalFailure()) return;
            // The same reply with the line's end still to come.
            if (i + 2 < doc.size()) s.feed(doc.left(i + 2));
            if (HasFatalFailure()) return;
        }
        s.feed(doc);
    }
}

TEST(Incremental, CorpusStreamedInChunks)
{
    QRandomGenerator rng(4711);
    for (const QString &doc : corpus()) {
        streamInChunks(doc, rng, doc.size() > 20000 ? 600 : 60);
        if (HasFatalFailure()) return;
    }
}

TEST(Incremental, MutatedRepliesStreamedInChunks)
{
    const QStringList docs = corpus();
    const QStringList tokens = {"```\n", "~~~\n", "- ", "  - ", "1. ", "> ", "\n\n", "\n", "[a]: /u\n", "[^n]: note\n",
        "[a]", "[^n]", "\\[\n", "\\]\n", "<!--\n", "-->\n", "<div>\n", "</div>\n", "<script>\n", "</script>\n",
        "| a | b |\n|---|---|\n", "    ", "\t", "x\n===\n", "<details>\n", "</details>\n", "&amp;", "**", "`"};
    QRandomGenerator rng(815);
    for (int round = 0; round < 60; ++round) {
        const QString &base = docs[int(rng.bounded(docs.size()))];
        const int len = std::min<int>(int(base.size()), 200 + int(rng.bounded(1200)));
        QString s = base.mid(int(rng.bounded(std::max<int>(1, int(base.size()) - len))), len);
        for (int k = 0; k < 6; ++k) s.insert(int(rng.bounded(s.size() + 1)), tokens[int(rng.bounded(tokens.size()))]);
        streamInChunks(s, rng, 12);
        if (HasFatalFailure()) return;
    }
}

// Replies whose lines end in CR LF or CR stream as they parse whole, also when a chunk ends
// between the CR and the LF of a pair, and come to the documents of the same replies with LF.
TEST(Incremental, CarriageReturnsStreamAsLineFeeds)
{
    const auto &html = MarkdownHtml::defaults();
    for (QString lf : corpus()) {
        if (lf.size() > 5000) continue; // the documents of every construct; the replies stream above
        lf.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        const std::string want =
            dumpDocument(parseDocument(lf, MarkdownDefinitions::collect(lf, html), html)).toStdString();
        for (const QString &end : {QStringLiteral("\r\n"), QStringLiteral("\r")}) {
            const QString text = QString(lf).replace(QLatin1Char('\n'), end);
            Stream s;
            IncrementalDocument doc;
            for (qsizetype i = 0; i < text.size(); ++i) {
                if (text[i] != u'\r' && text[i] != u'\n') continue;
                s.feed(text.left(i + 1));
                if (HasFatalFailure()) return;
            }
            s.feed(text);
            if (HasFatalFailure()) return;
            const QString half = text.left(text.size() / 2);
            doc.update(half, MarkdownDefinitions::collect(half, html), html);
            EXPECT_EQ(
                dumpDocument(doc.update(text, MarkdownDefinitions::collect(text, html), html)).toStdString(), want);
        }
    }
}

// Display formulas end at a blank line in every streaming helper as in the whole parse: the
// segments, the definitions and the documents of replies that open "\\[" before blank lines,
// headings and lists, and close some later, streamed a character at a time.
TEST(Incremental, FormulasEndAtABlankLineWhileStreaming)
{
    const QString replies[] = {
        QStringLiteral("\\[[abc](http://x)] - fix\n\n# Heading\n\nSome text.\n\n* item \\[[RFC](http://y)\\]\n"),
        QStringLiteral("\\[\na\n\nb\n\\]\n\n\\[\nx+y\n\\] tail\n- \\[ a\n\n  b \\]\n> \\[ q\n>\n> r \\]\n"),
        QStringLiteral("p\n\\[ x\n\n[l]: /u\n\n\\[\n\n\\]\n\\[ z\n"),
    };
    for (const QString &r : replies) {
        Stream s;
        for (qsizetype i = 1; i <= r.size(); ++i) {
            s.feed(r.left(i));
            if (HasFatalFailure()) return;
        }
    }
}

// A fence that the text after a formula's or an element's end opens grows from its own
// opening line, not from the formula's or the element's.
TEST(Incremental, AFenceOpenedAfterAClosingGrowsFromItsOwnLine)
{
    const QString replies[] = {
        QStringLiteral("\\[b\n\\]```\n1.\n2.\n"),
        QStringLiteral("<details>\nx\n</details>~~~\na\nb\n"),
    };
    for (const QString &r : replies) {
        Stream s;
        for (qsizetype i = 1; i <= r.size(); ++i) {
            s.feed(r.left(i));
            if (HasFatalFailure()) return;
        }
    }
}

TEST(Incremental, TextThatChangesInsteadOfGrowingIsTakenWhole)
{
    const auto &html = MarkdownHtml::defaults();
    Stream s;
    s.feed(QStringLiteral("- a\n- b\n\n[x]: /one\n"));
    s.feed(QStringLiteral("- a\n- c\n\n[x]: /two\n")); // an earlier line changed
    s.feed(QStringLiteral("- a\n"));                   // shorter
    s.feed(QStringLiteral("- a\r\n- b\r\n"));          // carriage returns
    s.feed(QStringLiteral("- a\r\n- b\r\n[y]: /u\r\n"));
    s.feed(QString());
    s.feed(QStringLiteral("```\ncode\n"));
    // The same text again changes nothing.
    IncrementalDocument doc;
    const QString t = QStringLiteral("```\nline\n");
    const MdDocument first = doc.update(t, MarkdownDefinitions::empty(), html);
    const MdDocument again = doc.update(t, MarkdownDefinitions::empty(), html);
    ASSERT_EQ(first.blocks.size(), 1u);
    EXPECT_EQ(first.blocks.front().get(), again.blocks.front().get());
}

// What stays across an update is the very same nodes: the blocks before the change and the
// items of a list before its last one. Both ways a text can arrive are covered: a string of
// its own each time, and segments cut from the segment cache, which share one buffer.
TEST(Incremental, BlocksBeforeTheChangeAreKept)
{
    const auto &html = MarkdownHtml::defaults();
    // A short reply, and one that is long before it grows (a view made on a long text).
    for (const QString &lead : {QString(), QStringLiteral("word ").repeated(8000)}) {
        const QString head = QStringLiteral("Some text") + lead + QStringLiteral("\n# Heading\n- one\n- two\n");
        const QString more = head + QStringLiteral("- three\n"), most = more + QStringLiteral("- four");
        // An item is kept once a later item's marker is not the last line.
        auto firstItemText = [](const MdDocument &d) {
            return mdAs<MdUnorderedList>(d.blocks[2])->items[0].children[0].get();
        };
        {
            IncrementalDocument doc;
            const MdDocument a = doc.update(QString(head), MarkdownDefinitions::empty(), html);
            const MdDocument b = doc.update(QString(more), MarkdownDefinitions::empty(), html);
            const MdDocument c = doc.update(QString(most), MarkdownDefinitions::empty(), html);
            ASSERT_EQ(c.blocks.size(), 3u);
            EXPECT_EQ(a.blocks[0].get(), c.blocks[0].get());
            EXPECT_EQ(a.blocks[1].get(), c.blocks[1].get());
            EXPECT_EQ(firstItemText(b), firstItemText(c));
        }
        {
            MarkdownSegmentCache cache;
            IncrementalDocument doc;
            const QString intro = QStringLiteral("Intro.\n\n");
            const QString s1 = cache.update(intro + head, html).last();
            const MdDocument a = doc.update(s1, MarkdownDefinitions::empty(), html);
            const QString s2 = cache.update(intro + more, html).last();
            const MdDocument b = doc.update(s2, MarkdownDefinitions::empty(), html);
            const QString s3 = cache.update(intro + most, html).last();
            const MdDocument c = doc.update(s3, MarkdownDefinitions::empty(), html);
            EXPECT_EQ(s3.constData(), s1.constData()); // the segment grew where it was
            EXPECT_EQ(a.blocks[0].get(), c.blocks[0].get());
            EXPECT_EQ(firstItemText(b), firstItemText(c));
            EXPECT_EQ(dumpDocument(c).toStdString(),
                dumpDocument(parseDocument(s3, MarkdownDefinitions::empty(), html)).toStdString());
        }
    }
}

TEST(Incremental, DefinitionArrivingLaterReachesEarlierBlocks)
{
    // The first paragraph looked up "x" before it was defined; a definition arriving later
    // changes what it shows, and the document must not keep the old parse of it.
    const auto &html = MarkdownHtml::defaults();
    IncrementalDocument doc;
    DefinitionCollector defs;
    QString text = QStringLiteral("See [x] here.\n\n- item\n");
    doc.update(text, defs.update(text, html), html);
    EXPECT_TRUE(doc.lookups().contains(QStringLiteral("l:x")));
    text += QStringLiteral("\n[x]: https://example.com/x\n");
    const MarkdownDefinitions d = defs.update(text, html);
    EXPECT_EQ(dumpDocument(doc.update(text, d, html)).toStdString(),
        dumpDocument(parseDocument(text, d, html)).toStdString());
    // Nothing new defined: the collector hands back the very same definitions.
    text += QStringLiteral("more text\n");
    EXPECT_TRUE(defs.update(text, html) == d);
}

} // namespace

// A fence that grows is decoded only where it grew, into room after the units its earlier
// blocks show: every document given out keeps the text it had, and each equals a fresh parse,
// with characters of every length and chunks that end inside a surrogate pair.
TEST(Incremental, AGrowingFenceLeavesTheDocumentsGivenBeforeAsTheyWere)
{
    const auto &html = MarkdownHtml::defaults();
    QString doc = QStringLiteral("Intro\n\n```text\n");
    for (int i = 0; i < 120; ++i)
        doc += QStringLiteral("line %1 é € ").arg(i) + QString::fromUtf8("\xF0\x9F\x9B\xA2") +
               (i % 7 == 0 ? QStringLiteral("\n\n") : QStringLiteral("\n"));
    doc +=
        QStringLiteral("```\nAfter\n\n~~~\nsecond ") + QString::fromUtf8("\xF0\x9F\x9B\xA2") + QStringLiteral(" x\n");
    IncrementalDocument kept;
    std::vector<std::pair<MdDocument, std::string>> given;
    QRandomGenerator rng(7);
    for (qsizetype at = 0; at < doc.size();) {
        at = std::min<qsizetype>(doc.size(), at + 1 + rng.bounded(9));
        const QString text = doc.left(at);
        const MarkdownDefinitions defs = MarkdownDefinitions::collect(text, html);
        MdDocument d = kept.update(text, defs, html);
        const std::string dump = dumpDocument(d).toStdString();
        ASSERT_EQ(dump, dumpDocument(parseDocument(text, defs, html)).toStdString()) << at;
        given.emplace_back(std::move(d), dump);
    }
    for (size_t k = 0; k < given.size(); ++k)
        ASSERT_EQ(dumpDocument(given[k].first).toStdString(), given[k].second) << "document " << k;
}
