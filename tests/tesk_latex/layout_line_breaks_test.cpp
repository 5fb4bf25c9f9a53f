// Line-break opportunities of a text under the Unicode pair rules.
#include "tesk_latex/layout/line_breaks.h"

#include <gtest/gtest.h>

#include "support/processor_time.h"

#include <QStringList>

#include <random>

using namespace tesk::latex;

namespace {

QString opportunities(const QString &text)
{
    QStringList out;
    for (const LineBreakOpportunity &o : lineBreaks(text)) out << o.toString();
    return out.join(QLatin1Char(' '));
}

} // namespace

TEST(LineBreaks, PairRulesOnShortTexts)
{
    const QString flags = QString::fromUtf8("\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7"); // four regional indicators
    struct Case {
        const char *name;
        QString text;
        const char *expected;
    } cases[] = {
        {"empty", QString(), ""},
        {"one letter", QStringLiteral("a"), ""},
        {"letter space letter", QStringLiteral("a b"), "2"},
        {"two spaces", QStringLiteral("a  b"), "3"},
        {"line feed", QStringLiteral("a\nb"), "2!"},
        {"CR LF is one break", QStringLiteral("a\r\nb"), "3!"},
        {"line separator", QString::fromUtf8("a\u2028b"), "2!"},
        {"after a hyphen only", QStringLiteral("a-b"), "2"},
        {"hyphen before a digit", QStringLiteral("-1"), ""},
        {"dollar before a digit", QStringLiteral("$1"), ""},
        {"digit before percent", QStringLiteral("1%"), ""},
        {"a parenthesised letter", QStringLiteral("(a)"), ""},
        {"space then parentheses", QStringLiteral("a (b)"), "2"},
        {"regional indicators pair up", flags, "4"},
        {"mark stays with its letter", QString::fromUtf8("a\u0301b c"), "4"},
        {"mark after a space is a letter", QString::fromUtf8("a \u0301b"), "2"},
        {"zero width space", QString::fromUtf8("a\u200Bb"), "2"},
        {"after the spaces that follow it", QString::fromUtf8("a\u200B  b"), "4"},
        {"two ideographs", QString::fromUtf8("中文"), "1"},
        {"Hangul LV and trailing jamo", QString::fromUtf8("\uAC00\u11A8"), ""},
        {"Thai letters", QString::fromUtf8("สวัสดี"), ""},
        {"no-break space", QString::fromUtf8("a\u00A0b"), ""},
        {"word joiner", QString::fromUtf8("a\u2060b"), ""},
        {"numbers with separators", QStringLiteral("3.14 1,000"), "5"},
    };
    for (const Case &c : cases) EXPECT_EQ(opportunities(c.text), QString::fromLatin1(c.expected)) << c.name;
}

TEST(LineBreaks, RandomUtf16WithLoneSurrogatesGivesOrderedPositionsInside)
{
    std::mt19937 rng(71);
    const char16_t pool[] = {u'a', u' ', u'\n', u'\r', u'-', u'(', u')', u'1', u'%', 0x0301, 0x200B, 0x200D, 0x4E2D,
        0xAC00, 0x11A8, 0x0E2A, 0xD83C, 0xDDE9, 0xD800, 0xDFFF};
    for (int trial = 0; trial < 500; ++trial) {
        QString s;
        const int n = int(rng() % 40);
        for (int i = 0; i < n; ++i) s += QChar(pool[rng() % std::size(pool)]);
        int last = 0;
        for (const LineBreakOpportunity &o : lineBreaks(s)) {
            ASSERT_GT(o.position, last) << trial;
            ASSERT_LT(o.position, s.size()) << trial;
            ASSERT_FALSE(s[o.position].isLowSurrogate() && s[o.position - 1].isHighSurrogate())
                << "inside a surrogate pair, trial " << trial;
            last = o.position;
        }
    }
}

TEST(LineBreaks, LongRunsStayLinear)
{
    const QStringList shapes = {QString::fromUtf8("\U0001F1E9").repeated(50000),
        QStringLiteral("a").append(QString(100000, QLatin1Char(' '))).append(QLatin1Char('(')),
        QStringLiteral("word, and (more) 12.5% ").repeated(4500), QString::fromUtf8("\u0301").repeated(100000)};
    for (const QString &s : shapes) {
        // A walk back over the run from every position would be quadratic: ~10^9 steps.
        const qint64 ms = testsupport::cpuMs([&] { lineBreaks(s); });
        EXPECT_LT(ms, 1000) << s.left(8).toStdString();
    }
    EXPECT_EQ(lineBreaks(QString::fromUtf8("\U0001F1E9").repeated(6)).size(), 2u) << "between the pairs only";
}
