// Font copies: the directory, checksums and the private-use cmap of the copy, the real math
// font read back through its copy, and a damaged directory that leaves the engine font not ready.
#include "tesk_latex/font/math_font.h"
#include "tesk_latex/font/opentype.h"
#include "tesk_latex_view/engine_font.h"
#include "tesk_latex_view/font_copy.h"

#include <QTest>

#include <gtest/gtest.h>

namespace tesk::latex::view {
namespace {

using namespace font_copy_detail;

std::uint32_t u32(const QByteArray &b, qsizetype at)
{
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v = (v << 8) | std::uint8_t(b[at + k]);
    return v;
}
int u16(const QByteArray &b, qsizetype at) { return (std::uint8_t(b[at]) << 8) | std::uint8_t(b[at + 1]); }

// A request of 13 made-up tables (head among them) over bytes of a pattern.
FontCopyRequest thirteenTables(int glyphs)
{
    FontCopyRequest r;
    r.bytes = QByteArray(4000, '\0');
    for (int i = 0; i < r.bytes.size(); ++i) r.bytes[i] = char(i * 7 + 3);
    const char *tags[] = {
        "CFF ", "GSUB", "MATH", "OS/2", "cmap", "head", "hhea", "hmtx", "maxp", "name", "post", "vhea", "vmtx"};
    std::uint32_t at = 100;
    for (const char *t : tags) {
        r.tables.insert(r.tables.end(), {tagOf(t), at, 57});
        at += 200;
    }
    r.codePoints = {0x41, 36, 0x42, 37, 0x43, 38, 0x45, 40, 0x46, 45};
    r.glyphCount = glyphs;
    return r;
}

TEST(FontCopy, DirectoryChecksumsAndPrivateUseGroup)
{
    const QByteArray copy = buildFontCopy(thirteenTables(1000));
    ASSERT_FALSE(copy.isEmpty());
    EXPECT_EQ(copy.left(4), QByteArray("OTTO")); // a CFF table
    EXPECT_EQ(u16(copy, 4), 13);
    EXPECT_EQ(u16(copy, 6), 128);
    EXPECT_EQ(u16(copy, 8), 3);
    EXPECT_EQ(u16(copy, 10), 80);
    EXPECT_EQ(checksum(copy, 0, copy.size()), 0xB1B0AFBAu);
    for (int i = 0; i < 13; ++i) {
        const qsizetype rec = 12 + 16 * i, off = u32(copy, rec + 8), len = u32(copy, rec + 12);
        EXPECT_EQ(off % 4, 0);
        if (u32(copy, rec) != tagOf("head")) {
            EXPECT_EQ(u32(copy, rec + 4), checksum(copy, off, len));
        }
    }
    // The cmap: A–C one group (consecutive code points and glyphs), E and F broken by the
    // glyph gap, then U+F0000–U+F03E7 → glyphs 0–999.
    const QByteArray cmap = cmapTable(thirteenTables(1000).codePoints, 1000);
    ASSERT_EQ(u32(cmap, 32), 4u);
    EXPECT_EQ(u32(cmap, 36), 0x41u);
    EXPECT_EQ(u32(cmap, 40), 0x43u);
    EXPECT_EQ(u32(cmap, 36 + 36), 0xF0000u);
    EXPECT_EQ(u32(cmap, 40 + 36), 0xF03E7u);
    EXPECT_EQ(u32(cmap, 44 + 36), 0u);
    EXPECT_EQ(u32(cmapTable({}, 200000), 40), 0x10FFFDu);
}

TEST(FontCopy, TrueTypeFlavourAndADamagedDirectory)
{
    FontCopyRequest r = thirteenTables(10);
    r.tables[0] = tagOf("DSIG"); // no CFF table left (sorting does not matter to the copy)
    EXPECT_EQ(u32(buildFontCopy(r), 0), 0x00010000u);
    FontCopyRequest bad = thirteenTables(10);
    bad.tables[3 * 2 + 2] = 1u << 30; // MATH reaches far past the file
    EXPECT_TRUE(buildFontCopy(bad).isEmpty());
}

TEST(FontCopy, TheMathFontReadsBackThroughItsCopy)
{
    const OpenTypeFont &font = MathFont::latinModern().font();
    const auto request = FontCopyRequest::of(font);
    ASSERT_TRUE(request.has_value());
    auto copy = OpenTypeFont::parse(buildFontCopy(*request));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->glyphCount(), font.glyphCount());
    for (char32_t c : {U'a', U'Z', U'\u2211', U'\u222B', U'\U0001D44E'})
        EXPECT_EQ(copy->glyphForCodePoint(c), font.glyphForCodePoint(c));
    for (int g : {1, 7, font.glyphCount() - 1}) EXPECT_EQ(copy->glyphForCodePoint(fontCopyBase + g), g);
    EXPECT_EQ(copy->glyphForCodePoint(fontCopyBase + font.glyphCount()), 0);
}

TEST(FontCopy, AFailedCopyLeavesTheEngineFontNotReady)
{
    // The shared engine fonts end their loads first: one an earlier test started would
    // otherwise count here when it lands.
    for (const MathFont *f : {&MathFont::latinModern(), &MathFont::stixTwo()}) {
        const EngineFont &shared = EngineFont::of(*f);
        ASSERT_TRUE(QTest::qWaitFor([&] { return shared.finished(); }, 10000));
    }
    const int before = FontsLoaded::instance().generation();
    for (auto build : std::vector<std::function<QByteArray()>>{[] { return QByteArray(); },
             [] { return QByteArray("not a font"); }, []() -> QByteArray { throw std::runtime_error("broken"); }}) {
        auto e = EngineFont::startForTest(MathFont::latinModern(), build);
        ASSERT_TRUE(QTest::qWaitFor([&] { return e->finished(); }, 10000));
        EXPECT_FALSE(e->ready());
    }
    EXPECT_EQ(FontsLoaded::instance().generation(), before);
    // Two instances of one font file share one engine font.
    EXPECT_EQ(&EngineFont::of(MathFont::latinModern()), &EngineFont::of(MathFont::latinModern()));
}

} // namespace
} // namespace tesk::latex::view
