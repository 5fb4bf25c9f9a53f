// Hyphenation of English words: the exception table, the pattern method and the words it
// leaves alone.
#include "tesk_latex/layout/hyphenation.h"

#include <gtest/gtest.h>

#include "support/processor_time.h"

#include <QString>

using namespace tesk::latex;

namespace {

struct Case {
    const char *word;
    QList<int> points;
};

void expectPoints(const std::vector<Case> &cases)
{
    for (const Case &c : cases) EXPECT_EQ(hyphenationPoints(QString::fromUtf8(c.word)), c.points) << c.word;
}

} // namespace

TEST(Hyphenation, ExceptionsWinOverThePatterns)
{
    // The patterns alone would give associates 2, 4, 6 and reciprocity 3, 4, 8. The exceptions
    // are written with their hyphens ("ta-ble", "re-cog-ni-zance", "present").
    expectPoints({{"associate", {2, 4}}, {"associates", {2, 4}}, {"declination", {3, 5, 7}}, {"obligatory", {5, 6}},
        {"philanthropic", {4, 6}}, {"present", {}}, {"presents", {}}, {"project", {}}, {"projects", {}},
        {"reciprocity", {4}}, {"recognizance", {2, 5, 7}}, {"reformation", {3, 5, 7}}, {"retribution", {3, 5, 7}},
        {"table", {2}}, {"Table", {2}}});
}

TEST(Hyphenation, PatternsWorkedByHand)
{
    // hyphenation: .hyphenation. meets hy3ph, he2n, hena4, hen5at, 1na, n2at, 1tio, 2io
    // and o2n; the odd values left after "hy" and "hyphen" are the points.
    expectPoints({{"hyphenation", {2, 6}}, {"HYPHENATION", {2, 6}}, {"mathematics", {4, 5, 8}}, {"tables", {2}},
        {"casing", {3}}, {"drilling", {}},
        // Five letters leave room for one break only, after the second letter.
        {"paper", {2}}, {"water", {2}}, {"sugar", {}}});
}

TEST(Hyphenation, ShortAndNonLetterWordsHaveNoPoints)
{
    expectPoints({{"", {}}, {"abcd", {}}, {"naïve", {}}, {"hyphénation", {}}, {"co-operation", {}}, {"pressure1", {}},
        {"hyphen ation", {}}});
}

TEST(Hyphenation, HundredKilobyteWordsEndInBoundedTime)
{
    const QString word = QStringLiteral("hyphenation").repeated(10000);
    QList<int> points;
    // Nine look-ups a letter; generous for unoptimised builds.
    const qint64 ms = testsupport::cpuMs([&] { points = hyphenationPoints(word); });
    EXPECT_LT(ms, 1000);
    ASSERT_FALSE(points.isEmpty());
    EXPECT_GE(points.front(), 2);
    EXPECT_LE(points.back(), int(word.size()) - 3);
    EXPECT_TRUE(std::is_sorted(points.begin(), points.end()));
}

TEST(Hyphenation, LettersThatLowerToAsciiCountAsTheirLowerForms)
{
    // The Kelvin sign lowers to k: a word written with it hyphenates as the plain word.
    const QList<int> plain = hyphenationPoints(u"kilometers");
    ASSERT_FALSE(plain.isEmpty());
    EXPECT_EQ(hyphenationPoints(u"\u212Ailometers"), plain);
    EXPECT_EQ(hyphenationPoints(u"KILOMETERS"), plain);
}
