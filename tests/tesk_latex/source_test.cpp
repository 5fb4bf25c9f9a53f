/*
 * Checks that text is put into composed Unicode form (NFC) and that offsets in the result lead
 * back to the input. The first tests call toNfc and canonicalDecomposition directly, on chosen
 * cases and on a fixture of conformance lines. The later ones build a SourceText, which first
 * turns line ends into newlines and then composes, so a look-up runs through the composition map
 * before the newline map. The lexer supplies real token spans for one of them, and random inputs
 * use fixed seeds so that a failure can be repeated.
 */
#include "tesk_latex/lexer/lexer.h"
#include "tesk_latex/source/source_text.h"
#include "tesk_latex/source/unicode.h"

#include <QFile>
#include <QRandomGenerator>
#include "tex_test_util.h"

#include <gtest/gtest.h>

using namespace tesk::latex;

namespace {

// Turns blank-separated hexadecimal code points into UTF-16. Repeated blanks are skipped, and a
// field that is not hexadecimal becomes U+0000, because the result of toUInt is not checked.
QString fromCodes(const QString &hex)
{
    QString s;
    for (const QString &h : hex.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const char32_t cp = h.toUInt(nullptr, 16);
        // A code point above U+FFFF takes two UTF-16 units: 1D400 becomes D835 DC00.
        if (cp > 0xFFFF) {
            s += QChar(QChar::highSurrogate(cp));
            s += QChar(QChar::lowSurrogate(cp));
        } else {
            s += QChar(char16_t(cp));
        }
    }
    return s;
}

TEST(Nfc, PartCases)
{
    // A map pair is {offset in the output, offset in the input}, in UTF-16 units. For e plus an
    // acute accent, output offset 1 is input offset 2, hence {1, 2}. An empty map means that
    // offsets are equal, which also holds when the text changes but keeps its unit count, as with
    // U+212B.
    struct Case {
        QString in, out;
        OffsetMap map;
    } cases[] = {
        {QStringLiteral("x+1"), QStringLiteral("x+1"), {}},
        {QStringLiteral("\u00E9"), QStringLiteral("\u00E9"), {}},
        {QStringLiteral("e\u0301"), QStringLiteral("\u00E9"), {{1, 2}}},
        {QStringLiteral("\u212B"), QStringLiteral("\u00C5"), {}},
        {QStringLiteral("a\u0301\u0323"), QStringLiteral("\u1EA1\u0301"), {{1, 2}}},
        {QStringLiteral("\u1100\u1161"), QStringLiteral("\uAC00"), {{1, 2}}},
        {QStringLiteral("\uAC00\u11A8"), QStringLiteral("\uAC01"), {{1, 2}}},
        {QStringLiteral("e\u0301\u0301"), QStringLiteral("\u00E9\u0301"), {{1, 2}}},
        {QStringLiteral("\u0B47\u0B3E"), QStringLiteral("\u0B4B"), {{1, 2}}},
        {QStringLiteral("ab"), QStringLiteral("ab"), {}},
        {QStringLiteral("x") + QChar(0xD800) + QStringLiteral("y\u0301"),
            QStringLiteral("x") + QChar(0xD800) + QStringLiteral("\u00FD"), {{3, 4}}},
        // The last character before the first combining mark recomposes with it.
        {QStringLiteral("\u00C0\u0323"), QStringLiteral("\u1EA0\u0300"), {}},
    };
    for (const auto &c : cases) {
        const NfcResult r = toNfc(c.in);
        EXPECT_EQ(r.text, c.out) << c.in.toStdString();
        EXPECT_EQ(r.map, c.map) << c.in.toStdString();
    }
    const QString ascii = QString::fromLatin1("\\frac{a}{b}");
    // Text that needs no change must come back sharing the input's buffer, not as an equal copy.
    // Comparing contents alone would not notice the difference.
    EXPECT_TRUE(toNfc(ascii).text.isSharedWith(ascii));
}

TEST(Nfc, CanonicalDecomposition)
{
    // Decomposition goes all the way down: U+1EA5 gives the bare letter and both marks, not the
    // circumflexed letter and one mark. A character without a decomposition yields itself.
    EXPECT_EQ(canonicalDecomposition(0x1EA5), (std::vector<char32_t>{U'a', 0x302, 0x301}));
    EXPECT_EQ(canonicalDecomposition(U'A'), std::vector<char32_t>{U'A'});
    EXPECT_EQ(canonicalDecomposition(0xAC01), (std::vector<char32_t>{0x1100, 0x1161, 0x11A8}));
}

// Every NFC line of the Unicode 16.0 NormalizationTest.
TEST(Nfc, NormalizationTest16)
{
    QFile f(QStringLiteral(KESTROVE_FIXTURES_DIR "/tesk_latex/normalization_nfc.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text));
    int lines = 0, failures = 0;
    while (!f.atEnd()) {
        const QString line = QString::fromLatin1(f.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        const auto parts = line.split(QLatin1Char(';'));
        ASSERT_EQ(parts.size(), 2);
        const QString src = fromCodes(parts[0]), want = fromCodes(parts[1]);
        ++lines;
        // The counter rises just on a mismatch, since && stops early. The first nine failures are
        // printed, counted over both checks, while the total goes on rising for the final
        // expectation.
        if (toNfc(src).text != want && ++failures < 10) ADD_FAILURE() << line.toStdString();
        // Normalisation is idempotent.
        if (toNfc(want).text != want && ++failures < 10) ADD_FAILURE() << "not stable: " << line.toStdString();
    }
    // The exact count keeps a shortened or empty fixture from passing with nothing tested.
    EXPECT_EQ(lines, 19965);
    EXPECT_EQ(failures, 0);
}

TEST(SourceText, LineEndsAndMaps)
{
    const SourceText crlf(QStringLiteral("a\r\nb"));
    EXPECT_EQ(crlf.text(), QStringLiteral("a\nb"));
    EXPECT_EQ(crlf.originalOffset(0), 0);
    EXPECT_EQ(crlf.originalOffset(1), 1);
    // The newline stands for two input units, so offset 2, just after it, maps to 3, past both CR
    // and LF.
    EXPECT_EQ(crlf.originalOffset(2), 3);
    EXPECT_EQ(crlf.originalOffset(3), 4); // the end maps to the end
    const SourceText cr(QStringLiteral("a\rb"));
    EXPECT_EQ(cr.text(), QStringLiteral("a\nb"));
    // A lone CR is replaced one for one and shifts nothing.
    EXPECT_EQ(cr.originalOffset(2), 2);
    const QString plain = QString::fromLatin1("x^2");
    const SourceText p(plain);
    EXPECT_TRUE(p.text().isSharedWith(plain));
    EXPECT_EQ(p.originalSpan({1, 3}), SourceSpan(1, 3));
    // A composed character maps back over its decomposed input.
    const SourceText d(QStringLiteral("\r\ne\u0301x"));
    EXPECT_EQ(d.text(), QStringLiteral("\n\u00E9x"));
    // Offset 1 stays 1 through composition, then becomes 2 because of the CRLF. Offset 2 becomes 3
    // past the accent, then 4. The span 2 to 4 thus covers both the letter and its mark.
    EXPECT_EQ(d.originalSpan({1, 2}), SourceSpan(2, 4));
    EXPECT_EQ(d.originalSpan({2, 3}), SourceSpan(4, 5));
}

// Every token's span, mapped back, cuts an input slice whose normalisation is the token's
// text, and mapped offsets never go backwards, ends to ends. Inputs are made of pieces with
// CRLF, lone CR, decomposed accents, Hangul jamo, supplementary characters and lone
// surrogates.
TEST(SourceText, RoundTripOfTokenSpans)
{
    const QStringList pieces = {QStringLiteral("a"), QStringLiteral("e\u0301"), QStringLiteral("a\u0301\u0323"),
        QStringLiteral("o\u0308\u0304"), QStringLiteral("\u1100\u1161"), QStringLiteral("\u1100\u1161\u11A8"),
        QStringLiteral("\uAC00\u11A8"), QStringLiteral("\u212B"), QStringLiteral("\r\n"), QStringLiteral("\r"),
        QStringLiteral("\n"), QStringLiteral(" "), QStringLiteral("\\alpha"), QStringLiteral("\\e\u0301"),
        QStringLiteral("{"), QStringLiteral("}"), QStringLiteral("^"), QStringLiteral("\U0001D400"),
        QString(QChar(0xD800)), QString(QChar(0xDC00)), QStringLiteral("%c\r\n"), QStringLiteral("\u00E9\u0323")};
    QRandomGenerator rng(41);
    for (int round = 0; round < 400; ++round) {
        QString input;
        // The number of pieces is drawn once, from 0 to 29, so empty inputs occur too. Pieces meet
        // at random, so a mark may also follow a base from another piece.
        for (int k = int(rng.bounded(30)); k > 0; --k) input += pieces[int(rng.bounded(pieces.size()))];
        const SourceText src(input);
        Lexer lx(src.text());
        int last = 0;
        for (const Token &t : lx.tokenize()) {
            const SourceSpan o = src.originalSpan(t.span);
            ASSERT_LE(o.start, o.end) << input.toStdString();
            ASSERT_GE(o.start, last) << input.toStdString();
            ASSERT_LE(o.end, int(input.size()));
            // Holds the start of the previous token, not its end, so the order check compares
            // starts with starts.
            last = o.start;
            if (t.kind == TokenKind::character || t.kind == TokenKind::controlSymbol) {
                QString slice = input.mid(o.start, o.length());
                // The slice comes from the raw input, so it needs the same two steps as the source
                // text, line ends first. CRLF must be replaced before CR, or one line end would
                // turn into two newlines.
                slice.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                    .replace(QLatin1Char('\r'), QLatin1Char('\n'));
                EXPECT_EQ(toNfc(slice).text, t.text) << input.toStdString();
            }
        }
        EXPECT_EQ(src.originalOffset(int(src.text().size())), int(input.size()));
    }
    // Reordered marks split from their base by the lexer still map forwards.
    const SourceText split(QStringLiteral("{\u0301\u0323"));
    // Nothing composes here, but canonical order puts the mark below before the mark above, so the
    // text changes while its length stays 3.
    EXPECT_EQ(split.text(), QStringLiteral("{\u0323\u0301"));
    for (int i = 0; i < 3; ++i) EXPECT_LE(split.originalOffset(i), split.originalOffset(i + 1));
}

// The indexed look-up gives what a search of the whole maps gives, at every offset: across
// the edges of its stretches, in long runs without any pair, in runs of one pair an offset,
// and past the last pair and the end of the text.
TEST(SourceText, OffsetLookupMatchesTheMaps)
{
    QStringList inputs;
    QString dense, sparse, mixed;
    // After composition each output unit stands for two input units, so the offset shift grows at
    // every step.
    for (int k = 0; k < 300; ++k) dense += QStringLiteral("e\u0301");
    for (int k = 0; k < 40; ++k) sparse += QString(97, QLatin1Char('x')) + QStringLiteral("a\u0301\r\n");
    QRandomGenerator rng(7);
    const QStringList pieces = {QStringLiteral("e\u0301"), QStringLiteral("\r\n"), QStringLiteral("\r"),
        QStringLiteral("abc"), QString(63, QLatin1Char('y')), QString(64, QLatin1Char('z')),
        QStringLiteral("\u1100\u1161\u11A8")};
    for (int k = 0; k < 400; ++k) mixed += pieces[int(rng.bounded(pieces.size()))];
    inputs << dense << sparse << mixed << QStringLiteral("\r\n") << QStringLiteral("e\u0301");
    for (const QString &input : inputs) {
        const SourceText src(input);
        // Offsets beyond the end are asked for as well, where both ways must still agree.
        for (int o = 0; o <= int(src.text().size()) + 130; ++o)
            ASSERT_EQ(src.originalOffset(o), mapOffset(src.newlineMap(), mapOffset(src.compositionMap(), o)))
                << "offset " << o;
    }
}

} // namespace
