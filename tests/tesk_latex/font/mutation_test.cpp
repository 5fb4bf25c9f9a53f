// Broken font files: the two math fonts, DejaVu Sans and the variable fixtures with bytes
// flipped, cut at every table boundary, directory offsets and lengths moved and counts set
// to 0xFFFF, from a fixed seed. Every public member, and the outlines of sampled glyphs,
// must answer or throw FontFormatException: nothing else escapes, nothing crashes, and
// every read is bounded (a hang shows as the test's timeout).
#include "font_test_util.h"

#include "tesk_latex/font/gsub.h"
#include "tesk_latex/font/math_font.h"
#include "tesk_latex/font/math_table.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace tesk::latex::test {
namespace {

// Damages a well-formed font in many ways and puts each copy through the same set of reads.
// mutations() builds the damaged copies and exercise() parses each one, with every read wrapped in
// attempt() so that one refusal does not hide the reads after it. One random generator, passed by
// reference, drives both the mutations and the glyph samples, so adding, removing or reordering a
// draw changes everything after it. This counter matters only in the last step of the test, which
// resets it and runs the undamaged bytes.
int formatErrors = 0;

// Runs one read; a FontFormatException is an answer too.
template <class F> void attempt(F &&f)
{
    // Only FontFormatException is caught here. Any other exception leaves through exercise() to
    // the test body, which reports it together with the mutation.
    try {
        f();
    } catch (const FontFormatException &) {
        ++formatErrors;
    }
}

std::vector<int> sampleGlyphs(int glyphCount, std::mt19937 &rng)
{
    // The fixed indices include both sides of the valid range: -1 and glyphCount lie just outside
    // it, glyphCount - 1 is the last glyph.
    std::vector<int> glyphs = {-1, 0, 1, 9, 18, 19, 1319, glyphCount - 1, glyphCount, 65535};
    // Callers start from a count of 0 and keep it when reading the count throws. The distribution
    // needs its lower bound not above its upper one, so (0, -1) must not be built.
    if (glyphCount > 0) {
        std::uniform_int_distribution<int> any(0, glyphCount - 1);
        for (int i = 0; i < 8; ++i) glyphs.push_back(any(rng));
    }
    return glyphs;
}

void exerciseFont(const OpenTypeFont &font, std::mt19937 &rng)
{
    int glyphCount = 0;
    attempt([&] { glyphCount = font.glyphCount(); });
    attempt([&] { (void)font.unitsPerEm(); });
    attempt([&] { (void)font.familyName(); });
    attempt([&] { (void)font.xHeight(); });
    attempt([&] { (void)font.codePoints().size(); });
    // The last two values are the highest Unicode code point and the first number beyond it.
    for (char32_t cp : {U'x', U'(', U'\u2211', char32_t(0x1D453), char32_t(0x10FFFF), char32_t(0x110000)})
        attempt([&] { (void)font.glyphForCodePoint(cp); });
    for (int g : sampleGlyphs(glyphCount, rng)) {
        attempt([&] { (void)font.advance(g); });
        attempt([&] { (void)font.leftSideBearing(g); });
        // Asking for the bounds as well makes the test walk the decoded path, not just decode it.
        attempt([&] { (void)font.outline(g).bounds(); });
    }
    attempt([&] {
        if (const GsubTable *gsub = font.gsub()) {
            (void)gsub->feature(QStringLiteral("ssty")).size();
            (void)gsub->feature(QStringLiteral("rlig")).size();
        }
    });
    // The outer attempt covers finding the MATH table and its constants; if either throws, the
    // rest of this block is skipped. The inner ones let the loop go on to the next glyph after a
    // failure. The return leaves only this lambda.
    attempt([&] {
        const MathTable *math = font.math();
        if (!math) return;
        (void)math->constants().values().size();
        attempt([&] { (void)math->minConnectorOverlap(); });
        for (int g : sampleGlyphs(glyphCount, rng)) {
            attempt([&] { (void)math->italicsCorrection(g); });
            attempt([&] { (void)math->topAccentAttachment(g); });
            attempt([&] {
                if (const MathKernInfo *k = math->kernInfo(g))
                    for (const auto &corner : k->corners)
                        if (corner) (void)corner->at(100);
            });
            attempt([&] { (void)math->verticalConstruction(g); });
            attempt([&] { (void)math->horizontalConstruction(g); });
        }
    });
}

// Reads the bytes first as a plain font, then as a math font. A failed parse leaves the pointer
// null, which ends the run, since there is nothing left to read. A font refused by MathFont has by
// then been through all the plain reads.
void exercise(const QByteArray &bytes, std::mt19937 &rng)
{
    std::unique_ptr<OpenTypeFont> font;
    attempt([&] { font = OpenTypeFont::parse(bytes); });
    if (!font) return;
    exerciseFont(*font, rng);
    attempt([&] { (void)font->axes().size(); });
    attempt([&] { (void)font->namedInstances().size(); });
    attempt([&] { (void)font->variations(); });
    // The whole set of reads is repeated on the varied instance. This attempt is there for
    // instance() itself, as the reads inside exerciseFont() have their own. The generator has
    // moved on, so the random glyphs are drawn anew.
    attempt([&] {
        const OpenTypeFont &varied = font->instance({{QStringLiteral("wght"), 650}});
        exerciseFont(varied, rng);
    });

    std::unique_ptr<MathFont> math;
    attempt([&] { math = MathFont::fromBytes(bytes); });
    if (!math) return;
    for (const QString &name : MathConstants::names()) attempt([&] { (void)math->constant(name); });
    attempt([&] { (void)math->xHeight(); });
    attempt([&] { (void)math->minConnectorOverlap(); });
    int glyphCount = 0;
    attempt([&] { glyphCount = math->font().glyphCount(); });
    for (int g : sampleGlyphs(glyphCount, rng)) {
        attempt([&] { (void)math->metrics(g); });
        attempt([&] { (void)math->verticalStretch(g); });
        attempt([&] { (void)math->horizontalStretch(g); });
        attempt([&] { (void)math->kernAt(g, MathKernCorner::bottomLeft, 0.3); });
        attempt([&] { (void)math->scriptVariant(g, 1); });
        attempt([&] { (void)math->scriptVariant(g, 2); });
    }
}

// One damaged copy of the whole file, with the text that identifies it in a failure message.
struct Mutation {
    std::string what;
    QByteArray bytes;
};

struct Table {
    int record; // position of the directory record
    // Held in 64 bits so that the sum of two 32-bit directory values cannot overflow.
    std::int64_t offset, length;
};

// Reads the table count at byte 4 and then records of 16 bytes from byte 12. Record 2 starts at
// 44, with its offset at 52 and its length at 56. It is called on the undamaged file only.
std::vector<Table> directory(const QByteArray &bytes)
{
    const FontReader r(bytes);
    std::vector<Table> tables;
    const int count = int(r.u16(4));
    for (int i = 0; i < count; ++i) {
        const int rec = 12 + 16 * i;
        tables.push_back({rec, r.u32(rec + 8), r.u32(rec + 12)});
    }
    return tables;
}

// Writes big-endian, and does nothing unless both bytes fit in the array.
void put16(QByteArray &b, std::int64_t at, int v)
{
    if (at < 0 || at + 2 > b.size()) return;
    b[qsizetype(at)] = char(v >> 8);
    b[qsizetype(at + 1)] = char(v);
}
// High half first: 0xFFFFFFF0 is written as 0xFFFF, then 0xFFF0. Each half is checked for itself,
// so two bytes before the end only the high half is written.
void put32(QByteArray &b, std::int64_t at, std::uint32_t v)
{
    put16(b, at, int(v >> 16));
    put16(b, at + 2, int(v & 0xFFFF));
}

std::vector<Mutation> mutations(const QByteArray &original, std::mt19937 &rng)
{
    std::vector<Mutation> out;
    const std::vector<Table> tables = directory(original);
    const auto tagOf = [&](const Table &t) { return FontReader(original).tag(t.record).toStdString(); };
    // Picks a file position within the first bytes of a table, or within the whole table if that
    // is shorter: with 64 asked of a table of 54 bytes, the last possible position is 53. An empty
    // table gives its own offset.
    const auto inTable = [&](const Table &t, std::int64_t within) {
        std::uniform_int_distribution<std::int64_t> at(0, std::max<std::int64_t>(0, std::min(within, t.length) - 1));
        return t.offset + at(rng);
    };
    // Starts at 1 because XOR with 0 would leave the byte as it was.
    std::uniform_int_distribution<int> byte(1, 255);
    std::uniform_int_distribution<size_t> pick(0, tables.size() - 1);

    // Cut at every table's start and end, and inside the directory.
    out.push_back({"cut in the directory", original.left(12 + 8)});
    for (const Table &t : tables) {
        out.push_back({"cut before " + tagOf(t), original.left(t.offset)});
        // For a table that ends the file this cut would return the whole font, which is no
        // mutation.
        if (t.offset + t.length < original.size())
            out.push_back({"cut after " + tagOf(t), original.left(t.offset + t.length)});
        out.push_back({"cut inside " + tagOf(t), original.left(t.offset + t.length / 2)});
    }
    // Directory records moved.
    for (const Table &t : tables) {
        // A shift by two bytes, a start inside the table, a start far beyond the file, and one
        // that leaves four bytes to read.
        const std::uint32_t offsets[] = {std::uint32_t(t.offset + 2), std::uint32_t(t.offset + t.length / 3),
            0xFFFFFFF0u, std::uint32_t(original.size() - 4)};
        const std::uint32_t lengths[] = {0, 3, 0xFFFFFFFFu, std::uint32_t(t.length * 2)};
        for (std::uint32_t o : offsets) {
            QByteArray b = original;
            put32(b, t.record + 8, o);
            out.push_back({"offset of " + tagOf(t) + " moved to " + std::to_string(o), b});
        }
        for (std::uint32_t l : lengths) {
            QByteArray b = original;
            put32(b, t.record + 12, l);
            out.push_back({"length of " + tagOf(t) + " set to " + std::to_string(l), b});
        }
    }
    // Counts and offsets near the start of each table, and anywhere in it, set to 0xFFFF.
    for (const Table &t : tables) {
        // Four of the six writes fall in the first 64 bytes, where table headers lie; the other
        // two may fall anywhere in the table. Clearing the lowest bit gives an even file position,
        // so the write covers one whole 16-bit field where fields are aligned.
        for (int i = 0; i < 6; ++i) {
            QByteArray b = original;
            const std::int64_t at = inTable(t, i < 4 ? 64 : t.length) & ~std::int64_t(1);
            put16(b, at, 0xFFFF);
            out.push_back({"0xFFFF in " + tagOf(t) + " at " + std::to_string(at - t.offset), b});
        }
    }
    // Bytes flipped, a few at a time in one table.
    for (int i = 0; i < 60; ++i) {
        QByteArray b = original;
        const Table &t = tables[pick(rng)];
        std::string what = "flipped in " + tagOf(t) + " at";
        // Even rounds change one or three bytes anywhere in the table, odd rounds two or four
        // within its first 256.
        const int n = 1 + i % 4;
        for (int k = 0; k < n; ++k) {
            const std::int64_t at = inTable(t, i % 2 ? 256 : t.length);
            if (at < b.size()) b[qsizetype(at)] = char(b[qsizetype(at)] ^ byte(rng));
            what += " " + std::to_string(at - t.offset);
        }
        out.push_back({what, b});
    }
    return out;
}

class BrokenFonts : public ::testing::TestWithParam<const char *> { };

TEST_P(BrokenFonts, AnswerOrThrowFontFormatException)
{
    const std::string name = GetParam();
    const QString path = name == "latinModern"  ? latinModernPath()
                         : name == "stixMath"   ? stixMathPath()
                         : name == "dejaVuSans" ? dejaVuPath()
                                                : fixturePath(GetParam());
    const QByteArray original = readFile(path);
    // A font that is absent or cannot be read skips the test instead of failing it.
    if (original.isEmpty()) GTEST_SKIP() << path.toStdString() << " is not installed (bash scripts/setup.sh)";

    std::mt19937 rng(0x6b657374); // fixed: a failure names its mutation and can be run again
    const std::vector<Mutation> all = mutations(original, rng);
    // Guards against a loop over almost nothing. Each table gives at least 16 mutations, added to
    // 60 flips and one cut in the directory, so three tables give at least 109.
    ASSERT_GT(all.size(), 100u);
    for (const Mutation &m : all) {
        // Caught inside the loop, so that one escaping exception is reported under its mutation
        // and the remaining ones still run.
        try {
            exercise(m.bytes, rng);
        } catch (const std::exception &e) {
            ADD_FAILURE() << name << ", " << m.what << ": " << typeid(e).name() << ": " << e.what();
        } catch (...) {
            ADD_FAILURE() << name << ", " << m.what << ": an exception of another type";
        }
    }
    // The untouched file answers every read without a format error; the one refusal of a
    // font without MATH is that of the math font.
    formatErrors = 0;
    EXPECT_NO_THROW(exercise(original, rng));
    // Without a MATH table MathFont::fromBytes() throws once and exercise() returns right after,
    // which makes the count exactly 1.
    EXPECT_EQ(formatErrors, OpenTypeFont::parse(original)->math() ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Fonts, BrokenFonts,
    ::testing::Values("latinModern", "stixMath", "dejaVuSans", "variable-glyf.ttf", "variable-cff2.otf"),
    [](const auto &info) {
        // Test names may hold only letters, digits and underscores: variable-glyf.ttf becomes
        // variable_glyf_ttf.
        std::string n = info.param;
        for (char &c : n)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    });

} // namespace
} // namespace tesk::latex::test
