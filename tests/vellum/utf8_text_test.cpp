// The parser's UTF-8 decoding gives what QString::fromUtf8 gives, for valid text (ASCII runs
// and runs of two-byte letters broken by other characters at every place in a step, every
// length of sequence) and for everything it leaves to Qt (broken, overlong and truncated
// sequences, surrogates, noncharacters, a byte order mark).
#include "vellum/plusparse/block_parser.h"
#include "vellum/plusparse/chars.h"
#include "vellum/plusparse/definitions.h"
#include "vellum/plusparse/html_tags.h"
#include "vellum/plusparse/inline_parser.h"
#include "vellum/plusparse/scanner.h"

#include <QByteArray>
#include <gtest/gtest.h>

using namespace vellum;

namespace {

TEST(Utf8Text, DecodesAsQtDoes)
{
    const QByteArray pieces[] = {
        "plain ascii",
        "\xC3\xA9",          // é
        "\xE2\x82\xAC",      // €
        "\xF0\x9F\x9B\xA2",  // a character beyond the BMP
        "\xEF\xBF\xBD",      // U+FFFD itself
        QByteArray("\0", 1), // NUL
        "\xC3",              // truncated
        "\xE2\x82",          // truncated
        "\x80",              // a lone continuation byte
        "\xC0\xAF",          // overlong
        "\xE0\x80\xAF",      // overlong
        "\xF0\x80\x80\xAF",  // overlong
        "\xED\xA0\x80",      // a surrogate
        "\xF4\x90\x80\x80",  // beyond U+10FFFF
        "\xF5\x80\x80\x80",  // not a lead byte
        "\xEF\xBF\xBE",      // U+FFFE
        "\xEF\xB7\x90",      // U+FDD0
        "\xF0\x9F\xBF\xBF",  // U+1FFFF
        "\xFF",
    };
    const QByteArray bom = "\xEF\xBB\xBF";
    int wrong = 0;
    for (const QByteArray &p : pieces) {
        // The piece at every place of a sixteen-byte step, alone, between ASCII runs and at
        // the very end; and the same behind a byte order mark.
        for (int lead = 0; lead <= 33; ++lead) {
            for (const QByteArray &tail : {QByteArray(), QByteArray(20, 'z')}) {
                const QByteArray text = QByteArray(lead, 'a') + p + tail;
                for (const QByteArray &t : {text, bom + text}) {
                    const QString got = textFromUtf8(t);
                    if (got == QString::fromUtf8(t) && got.capacity() <= got.size() + 8) continue;
                    ADD_FAILURE() << "bytes " << t.toHex().toStdString();
                    if (++wrong == 5) return;
                }
            }
        }
    }
    // Runs of two-byte letters (decoded eight a step) broken by each piece at every place of
    // a step, and ending in ASCII, in a three-byte letter or at the very end.
    const QByteArray letter = "\xD0\x96"; // Ж
    for (const QByteArray &p : pieces) {
        for (int lead = 0; lead <= 17; ++lead) {
            for (const QByteArray &tail : {QByteArray(), QByteArray(" z"), QByteArray("\xE2\x82\xAC")}) {
                const QByteArray t = letter.repeated(lead) + p + letter.repeated(9) + tail;
                const QString got = textFromUtf8(t);
                if (got == QString::fromUtf8(t)) continue;
                ADD_FAILURE() << "bytes " << t.toHex().toStdString();
                if (++wrong == 5) return;
            }
        }
    }
    EXPECT_TRUE(textFromUtf8(QByteArray()).isEmpty());
}

// The string is made at the size of its text, so a step of sixteen bytes near the end may
// hold more bytes than the units left to write: ASCII or two-byte letters followed by
// letters of three and four bytes, which make fewer units than bytes.
// The search for "]:" steps over many places at once: a pair at every place of texts of every
// length around those steps, after decoys that hold one of its halves, from every start, is
// found where a search place by place finds it, in the text and in its encoding.
TEST(Utf8Text, PairSearchFindsTheFirstPairFromEveryStart)
{
    auto naive = [](const QString &t, qsizetype from) {
        for (qsizetype k = from; k + 1 < t.size(); ++k)
            if (t[k] == u']' && t[k + 1] == u':') return k;
        return qsizetype(-1);
    };
    // Both scans where the processor has the wider one.
    const bool wide = g_wideScans;
    for (const bool w : {wide, false})
        for (int n = 0; n <= 140; ++n) {
            g_wideScans = w;
            for (int at = -1; at + 1 < n; at += (at < 40 || at + 40 > n) ? 1 : 7) {
                QString t(n, QLatin1Char('x'));
                for (int k = 0; k < n; k += 5) t[k] = k % 2 ? u']' : u':';
                if (n > 0) t[n - 1] = u']';
                if (at >= 0) {
                    t[at] = u']';
                    t[at + 1] = u':';
                }
                const QByteArray bytes = t.toLatin1();
                for (qsizetype from = 0; from <= n; from += from < 40 ? 1 : 13) {
                    const qsizetype want = naive(t, from);
                    ASSERT_EQ(indexOfPair(QStringView(t), u']', u':', from), want) << n << " " << at << " " << from;
                    ASSERT_EQ(indexOfPair(Utf8View(bytes), ']', ':', from), want) << n << " " << at << " " << from;
                }
            }
        }
    g_wideScans = wide;
}

// The byte form of the test for a block's first character answers as the character form.
// The trim of the parser's bytes takes off what the trim of its UTF-16 takes off: the ASCII
// spaces and controls of the trim set at once, the other spaces by their code points.
TEST(Utf8Text, TrimTakesWhatTheTextsTrimTakes)
{
    const QString texts[] = {
        QStringLiteral(" \t\n\u000B\u000C\rx y\r\n \t"),
        QStringLiteral("\u001Fx\u001F"),
        QStringLiteral("\u00A0\u3000\uFEFFx\u2003\u0085"),
        QStringLiteral("\u00E9 \u00E9"),
        QStringLiteral("  "),
        QString(),
    };
    for (const QString &t : texts) {
        const QByteArray bytes = t.toUtf8();
        EXPECT_EQ(vellum::mdTrim(vellum::Utf8View(bytes)), vellum::mdTrim(QStringView(t)))
            << bytes.toHex().toStdString();
    }
}

TEST(Utf8Text, ABytesBlockStartIsItsCharacters)
{
    for (int c = 0; c < 256; ++c)
        EXPECT_EQ(mayStartBlock(Utf8Unit{static_cast<unsigned char>(c)}), c < 128 ? mayStartBlock(QChar(c)) : c == 0xE2)
            << c;
}

TEST(Utf8Text, FewerUnitsThanBytesNearTheEnd)
{
    const QByteArray heads[] = {"a", "\xD0\x96"};
    const QByteArray tails[] = {"\xE2\x82\xAC", "\xF0\x9F\x9B\xA2", "\xE6\x9D\xA1"};
    for (const QByteArray &head : heads) {
        for (const QByteArray &tail : tails) {
            for (int h = 0; h <= 20; ++h) {
                for (int t = 1; t <= 8; ++t) {
                    const QByteArray text = head.repeated(h) + tail.repeated(t);
                    const QString got = textFromUtf8(text);
                    ASSERT_EQ(got, QString::fromUtf8(text)) << text.toHex().toStdString();
                    EXPECT_EQ(got.capacity(), got.size()) << text.toHex().toStdString();
                }
            }
        }
    }
}

// The parser reads UTF-8 in place only where that gives what decoding first gives: every
// sequence, well-formed or not, at every place of a 64-byte step and next to emphasis (whose
// flanking reads the character beside it), parses as the text QString::fromUtf8 makes.
TEST(Utf8Text, BytesParseAsTheirDecodedText)
{
    const QByteArray sequences[] = {
        "\xC3\xA9",
        "\xE2\x82\xAC",
        "\xF0\x9F\x9B\xA2",
        "\xC2\xA0",         // a space beside the run
        "\xE3\x80\x80",     // an ideographic space
        "\xE2\x80\x94",     // a dash (punctuation)
        "\xE0\xA4\x95",     // a lead with a narrower second byte, in range
        "\xED\x9F\xBF",     // the last code point before the surrogates
        "\xF4\x8F\xBF\xBD", // U+10FFFD
        "\xEF\xBB\xBF",     // a byte order mark inside the text
        "\xEF\xBF\xBD",
        "\xC3",
        "\xE2\x82",
        "\xF0\x9F\x9B",
        "\x80",
        "\xC0\xAF",
        "\xC1\xBF",
        "\xE0\x80\xAF",
        "\xF0\x80\x80\xAF",
        "\xED\xA0\x80",
        "\xF4\x90\x80\x80",
        "\xF5\x80\x80\x80",
        "\xEF\xBF\xBE",
        "\xEF\xB7\x90",
        "\xF0\x9F\xBF\xBF",
        "\xFF",
    };
    const auto &html = MarkdownHtml::defaults();
    int wrong = 0;
    for (const QByteArray &p : sequences) {
        for (int lead = 0; lead <= 70; ++lead) {
            for (const QByteArray &tail : {QByteArray(), QByteArray("*b* c"), QByteArray("\n\n- item*") + p}) {
                const QByteArray text = QByteArray(lead, 'a') + " *x*" + p + tail;
                for (const QByteArray &t : {text, QByteArray("\xEF\xBB\xBF") + text}) {
                    const QString got = dumpDocument(parseMarkdownUtf8(t, html));
                    if (got == dumpDocument(parseMarkdown(QString::fromUtf8(t), html))) continue;
                    ADD_FAILURE() << "bytes " << t.toHex().toStdString();
                    if (++wrong == 5) return;
                }
            }
        }
    }
}

// A string is parsed from its bytes, yet its texts come back unit for unit: lone surrogates
// (which UTF-8 has no form for), byte order marks inside the text, characters of every length.
TEST(Utf8Text, TextsKeepTheUnitsTheyWereGiven)
{
    const QString cases[] = {
        QStringLiteral("x ") + QChar(0xFEFF) + QStringLiteral("y"),
        QStringLiteral("x") + QChar(0xD83D) + QStringLiteral("y"),
        QStringLiteral("x") + QChar(0xDE00) + QStringLiteral("y"),
        QStringLiteral("x") + QChar(0xDE00) + QChar(0xD83D) + QStringLiteral(" y"),
        QStringLiteral("x \U0001F6A2 \u00e9\u20ac y"),
        QStringLiteral("x\u00a0y\u3000z"),
        // Long enough in wide characters for the encoder of well-formed text, yet not well formed.
        QString(300, QChar(0x416)) + QChar(0xDE00) + QString(300, QChar(0x3042)),
        QString(300, QChar(0x416)) + QStringLiteral(" \U0001F6A2 ") + QString(300, QChar(0x3042)),
    };
    const auto &html = MarkdownHtml::defaults();
    for (const QString &c : cases) {
        EXPECT_EQ(plainText(parseInline(c, MarkdownDefinitions::empty(), html)), c);
        const MdDocument d = parseMarkdown(c, html);
        ASSERT_EQ(d.blocks.size(), 1u);
        const auto *p = mdAs<MdParagraph>(d.blocks[0]);
        ASSERT_TRUE(p);
        EXPECT_EQ(plainText(p->children), c);
    }
}

// The parser's encoding of a QString is Qt's for well-formed text, whichever way it is written
// (in one pass for text of few wide characters, counted first for text of many or of wide
// characters that outgrow the room), and a lone surrogate is the three bytes of its code.
TEST(Utf8Text, EncodingWritesWhatQtWrites)
{
    const QString ascii(1000, u'a');
    const QString wellFormed[] = {
        QStringLiteral("plain"),
        ascii,
        QChar(0xE9) + ascii,
        ascii.left(15) + QChar(0xE9) + ascii,
        ascii.left(31) + QChar(0xE9) + ascii.left(33) + QChar(0x20AC) + ascii.left(40),
        ascii.left(16) + QStringLiteral("\U0001F6A2") + ascii.left(17),
        ascii + QChar(0x20AC),
        QString(200, QChar(0xE9)),           // twice the bytes of its units
        QString(600, QChar(0x3042)) + ascii, // many wide characters
        ascii + QString(40, QChar(0x3042)) + ascii,
    };
    for (const QString &t : wellFormed) {
        bool lone = true;
        EXPECT_EQ(encodeTextChecked(t, &lone), t.toUtf8()) << t.size();
        EXPECT_FALSE(lone);
    }
    struct Lone {
        QString text;
        QByteArray bytes;
    };
    const Lone lone[] = {
        {QStringLiteral("x") + QChar(0xD83D) + QStringLiteral("y"), QByteArray("x\xED\xA0\xBDy")},
        {ascii.left(100) + QChar(0xDE00) + ascii.left(20),
            ascii.left(100).toLatin1() + "\xED\xB8\x80" + ascii.left(20).toLatin1()},
        {QString(300, QChar(0x416)) + QChar(0xDE00), QString(300, QChar(0x416)).toUtf8() + "\xED\xB8\x80"},
    };
    for (const Lone &l : lone) {
        bool found = false;
        EXPECT_EQ(encodeTextChecked(l.text, &found), l.bytes) << l.text.size();
        EXPECT_TRUE(found);
    }
}

// A QString is parsed from its encoding, yet the tree's strings taken from the text (a link's
// destination, code, a formula) are stretches of the given string, not decoded copies, after
// characters of every length (and a lone surrogate) before them, near and far.
TEST(Utf8Text, TreeStringsShareTheGivenText)
{
    const QString heads[] = {
        QString(),
        QStringLiteral("\u00e9 \u20ac \U0001F6A2 "),
        QString(QChar(0xD83D)) + QStringLiteral(" lone "),
        QString(300, QChar(0x416)) + QStringLiteral(" ") + QString(200, u'a') + QStringLiteral("\U0001F6A2 "),
    };
    const auto &html = MarkdownHtml::defaults();
    for (const QString &head : heads) {
        const QString text = head + QStringLiteral("[x](http://u/\u00fc) `c\u20acde` \\(a^2\\)\n\n```\nk\u00e9y\n```");
        const MdDocument d = parseDocument(text, MarkdownDefinitions::empty(), html);
        ASSERT_EQ(d.blocks.size(), 2u);
        const MdNodes &inl = mdAs<MdParagraph>(d.blocks[0])->children;
        QStringList got;
        std::vector<const QChar *> at;
        for (const MdNodePtr &n : inl) {
            if (auto l = mdAs<MdLink>(n)) got << l->href, at.push_back(l->href.constData());
            if (auto c = mdAs<MdInlineCode>(n)) got << c->text, at.push_back(c->text.constData());
            if (auto f = mdAs<MdInlineLatex>(n)) got << f->text, at.push_back(f->text.constData());
        }
        const auto *code = mdAs<MdCodeBlock>(d.blocks[1]);
        ASSERT_TRUE(code);
        got << code->code;
        at.push_back(code->code.constData());
        EXPECT_EQ(got, (QStringList{QStringLiteral("http://u/\u00fc"), QStringLiteral("c\u20acde"),
                           QStringLiteral("a^2"), QStringLiteral("k\u00e9y")}));
        for (size_t k = 0; k < at.size(); ++k)
            EXPECT_TRUE(at[k] >= text.constData() && at[k] < text.constData() + text.size())
                << got[qsizetype(k)].toStdString();
    }
}

} // namespace

// The grammar's limits are in characters as a QString counts them, whatever bytes a character
// takes: a reference label shorter than 1000 units links, one of 1000 does not; a tag is read
// within 2000 units of its "<", so the two views of one text find the same tags.
TEST(Utf8Text, LimitsCountCharactersNotBytes)
{
    const auto &html = MarkdownHtml::defaults();
    auto repeat = [](const char *c, int n) {
        QString s;
        for (int i = 0; i < n; ++i) s += QString::fromUtf8(c);
        return s;
    };
    const struct {
        const char *character;
        int count;
        bool links;
    } labels[] = {
        {"\xC3\xA9", 600, true},     // 1200 bytes
        {"\xE4\xB8\xAD", 999, true}, // 2997 bytes
        {"\xE4\xB8\xAD", 1000, false},
        {"\xF0\x9F\x9B\xA2", 499, true}, // 998 units in 1996 bytes
        {"\xF0\x9F\x9B\xA2", 500, false},
        {"a", 999, true},
        {"a", 1000, false},
    };
    for (const auto &k : labels) {
        const QString label = repeat(k.character, k.count);
        for (const QString &use : {QStringLiteral("[%1]").arg(label), QStringLiteral("[x][%1]").arg(label)}) {
            const QString text = QStringLiteral("[%1]: /u\n\n%2\n").arg(label, use);
            const QString dump = dumpDocument(parseMarkdownUtf8(text.toUtf8(), html));
            EXPECT_EQ(dump.contains(QLatin1String("Link href=\"/u\"")), k.links)
                << k.count << " of " << k.character << (use.startsWith(QLatin1String("[x]")) ? " (full)" : "");
        }
    }
    for (const int n : {600, 1990, 2000, 2100}) {
        for (const char *c : {"\xE4\xB8\xAD", "\xF0\x9F\x9B\xA2", "a"}) {
            const QString tag = QStringLiteral("<span title=\"%1\">").arg(repeat(c, n));
            const QString unquoted = QStringLiteral("<span title=%1>").arg(repeat(c, n));
            for (const QString &t : {tag, unquoted}) {
                const QByteArray bytes = t.toUtf8();
                const auto units = htmlTagAt(QStringView(t), 0);
                const auto read = htmlTagAt(Utf8View(bytes), 0);
                ASSERT_EQ(read.has_value(), units.has_value()) << n << " of " << c;
                if (read) {
                    EXPECT_EQ(read->end, bytes.size());
                }
            }
        }
    }
}
