// Line ends: LF, CR LF and a CR alone end a line alike, in every entry of the parser, and a text
// with carriage returns is cut into lines where it stands, not copied into a rewritten one.
#include "md_test_util.h"
#include "vellum/plusparse/line_views.h"

#include <gtest/gtest.h>

#include <utility>

using namespace vellum;

namespace {

// Documents whose trees read lines in every way the parser has: paragraphs joined across
// lines, a fence with a blank line, a setext heading, hard breaks, a quote and a list with a
// lazy line, a table, a multi-line formula, a definition whose title is on the next line, a
// footnote, an HTML element and a comment over several lines, a code span over a line end.
const char *const kDocuments[] = {
    "Para one\nstill one  \nafter a break\\\nand another\n\n```py\nx = 1\n\ny = 2\n```\n",
    "Title\n===\n\n> quote\nlazy\n\n- a\n  b\n- c\n\n| h | i |\n|---|---|\n| 1 | 2 |\n",
    "\\[\na+b\n\\]\n\nSee [x] and [^n] and `code\nspan`.\n\n[x]: /u\n  \"the title\"\n\n[^n]: note\n    more\n",
    "<div>\n**in** div\n\n</div>\n<!-- a\nb -->\ntext\n\n<pre>\nkept\n</pre>\n",
    "\n\nlead blank lines\n\n\n- [x] done\n1. one\n2. two\n\n---\nend",
    "a\nb `code` c [l](/dest) <http://x.y/z>\n  d `more`\n\n- item\n  `in item` [m](/n)\n",
};

QString withEnds(const QString &lf, const QString &end) { return QString(lf).replace(QLatin1Char('\n'), end); }

// The same text with every LF as LF, CR LF, CR, and the three taking turns.
QStringList variants(const QString &lf)
{
    QString mixed;
    int k = 0;
    for (QChar c : lf) {
        if (c != u'\n') mixed += c;
        else
            mixed += (k++ % 3 == 0 ? QStringLiteral("\r\n") : k % 3 == 1 ? QStringLiteral("\r") : QStringLiteral("\n"));
    }
    return {lf, withEnds(lf, QStringLiteral("\r\n")), withEnds(lf, QStringLiteral("\r")), mixed};
}

// The lines of a text as QString views cut them and as UTF-8 views of its encoding cut them.
std::pair<QStringList, QStringList> splitBoth(const QString &text)
{
    Lines lines;
    splitLines(text, lines);
    QStringList got;
    for (QStringView l : lines) got << l.toString();
    const QByteArray bytes = text.toUtf8();
    Utf8Lines views;
    splitLines(Utf8View(bytes), views);
    QStringList gotBytes;
    for (Utf8View l : views) gotBytes << l.toString();
    // As places in the text, where they are cut so (no CR ends a line of its own): the same.
    TextLines places;
    if (splitLines(Utf8View(bytes), places)) {
        QStringList gotPlaces;
        for (size_t k = 0; k < places.size(); ++k)
            gotPlaces << Utf8View(bytes.constData() + places[k].at, places[k].size).toString();
        EXPECT_EQ(gotPlaces, gotBytes) << text.toStdString();
    } else {
        EXPECT_TRUE(QStringView(text).toString().replace(QLatin1String("\r\n"), QLatin1String("\n")).contains(u'\r'))
            << text.toStdString();
    }
    return {got, gotBytes};
}

std::string dumpOf(const QString &text)
{
    const auto &html = MarkdownHtml::defaults();
    return dumpDocument(parseDocument(text, MarkdownDefinitions::collect(text, html), html)).toStdString();
}

TEST(LineEnds, EveryKindOfLineEndGivesTheTreeOfLineFeeds)
{
    const auto &html = MarkdownHtml::defaults();
    for (const char *doc : kDocuments) {
        const QString lf = QString::fromUtf8(doc);
        const std::string want = dumpOf(lf);
        for (const QString &v : variants(lf)) {
            const std::string name = v.toUtf8().toStdString();
            EXPECT_EQ(dumpOf(v), want) << name;
            EXPECT_EQ(dumpDocument(parseMarkdown(v, html)).toStdString(), want) << name;
            EXPECT_EQ(dumpDocument(parseMarkdownUtf8(v.toUtf8(), html)).toStdString(), want) << name;
            EXPECT_TRUE(MarkdownDefinitions::collect(v, html) == MarkdownDefinitions::collect(lf, html)) << name;
            EXPECT_EQ(documentLines(v), documentLines(lf)) << name;
        }
    }
}

// Lines are cut at LF, CR LF and CR at every place of a SIMD step, in runs and at both ends;
// an LF right after a CR ends no second line, also where the two stand in different steps.
TEST(LineEnds, LinesAreCutAtEveryLineEnd)
{
    for (const QString &body : {QString(40, u'a'), QString(140, u'a')})
        for (int at = 0; at <= body.size(); ++at) {
            for (const QString &ends :
                {QStringLiteral("\r"), QStringLiteral("\r\n"), QStringLiteral("\n\r"), QStringLiteral("\r\r\n\n")}) {
                for (const QString &tail : {QString(), QStringLiteral("\r"), QString(17, u'z') + u'\r' + u'z'}) {
                    const QString text = body.left(at) + ends + body.mid(at) + tail;
                    QString lf = text;
                    lf.replace(QLatin1String("\r\n"), QLatin1String("\n"))
                        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
                    const auto [got, gotBytes] = splitBoth(text);
                    ASSERT_EQ(got, lf.split(u'\n')) << text.toStdString();
                    ASSERT_EQ(gotBytes, got) << text.toStdString();
                }
            }
        }
}

// A text of many CR LF lines, whose first few CRs are found one by one and the rest a step of
// bytes at a time, with a CR of its own, or an LF of its own, at every place of the steps
// after them: each ends a line, as in the text with its line ends written as LF.
TEST(LineEnds, ManyCarriageReturnsAndOneLineEndOfItsOwn)
{
    QString crlf;
    for (int k = 0; k < 80; ++k) crlf += QString(k % 5, u'a') + QStringLiteral("\r\n");
    for (const QString &alone : {QStringLiteral("\r"), QStringLiteral("\n")})
        for (qsizetype at = crlf.size() - 200; at <= crlf.size(); ++at) {
            if (at > 0 && crlf[at - 1] == u'\r') continue; // inside a CR LF
            const QString text = crlf.left(at) + alone + u'x' + crlf.mid(at);
            QString lf = text;
            lf.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
            const auto [got, gotBytes] = splitBoth(text);
            ASSERT_EQ(got, lf.split(u'\n')) << at;
            ASSERT_EQ(gotBytes, got) << at;
            EXPECT_EQ(dumpOf(text), dumpOf(lf)) << at;
        }
}

// A text of line feeds alone is cut many lines a step: lines of every length about a step's
// width, empty ones, and a text that ends with or without a line feed.
TEST(LineEnds, LineFeedsAloneAreCutAtEveryPlace)
{
    QString text;
    for (int len : {0, 1, 15, 16, 31, 32, 33, 63, 64, 65, 0, 0, 127, 2, 200, 7})
        text += QString(len, QChar(u'a' + len % 26)) + u'\n';
    for (const QString &t : {text, text + QStringLiteral("tail"), text.left(text.size() - 1), QString(130, u'x')}) {
        for (int from = 0; from < 70; from += 23) {
            const QString part = t.mid(from);
            const auto [got, gotBytes] = splitBoth(part);
            ASSERT_EQ(got, part.split(u'\n')) << part.toStdString();
            ASSERT_EQ(gotBytes, got) << part.toStdString();
        }
    }
}

// Bytes with carriage returns are parsed where they are, as bytes without any are: a line's
// text in the tree is a stretch of the caller's buffer, not of a copy with the ends rewritten.
TEST(LineEnds, TextWithCarriageReturnsIsParsedInPlace)
{
    const QByteArray bytes("First line\r\n\r\nsecond paragraph\r\n\r\n# Heading\r");
    const MdDocument d = parseMarkdownUtf8(bytes, MarkdownHtml::defaults());
    ASSERT_EQ(d.blocks.size(), 3u);
    const auto *first = mdAs<MdText>(mdAs<MdParagraph>(d.blocks[0])->children.at(0));
    const auto *heading = mdAs<MdText>(mdAs<MdHeading>(d.blocks[2])->children.at(0));
    ASSERT_TRUE(first && heading);
    EXPECT_EQ(first->utf8().data(), bytes.constData());
    EXPECT_EQ(heading->utf8().data(), bytes.constData() + bytes.indexOf("Heading"));
    EXPECT_EQ(heading->text(), QStringLiteral("Heading"));
}

} // namespace
