// The font container: header and directory, collections, the character map and its
// ranks, metrics, names, the x-height, the dispatch of outlines, and its failures.
#include "font_test_util.h"

#include "tesk_latex/font/cff.h"
#include "tesk_latex/font/opentype.h"

#include <gtest/gtest.h>
#include "support/processor_time.h"

namespace tesk::latex::test {
namespace {

// Assembles small fonts byte by byte, parses them and compares each answer, or the text of the
// error, with values worked out by hand. The cmap tests go from format4() or format12() through
// cmapTable(), which adds the records, to fontWithCmap(), which adds a glyph count. A built font
// holds only the tables its test names, so a read that needs another one shows up as a missing
// table. formatError() gives an empty string where nothing was thrown. Only the CFF test reads an
// installed font.
struct Segment {
    // Both ends are inclusive. The delta is added to the code modulo 65536: code 0x41 with delta 1
    // - 0x41 gives glyph 1.
    int start, end, delta;
    std::vector<int> glyphs; // with an idRangeOffset into the glyph array when not empty
};

// Writes the parallel arrays in the order the format fixes: ends, a padding word, starts, deltas,
// range offsets, then the glyph array. Segments are written as given, so the caller sorts them and
// supplies the last one ending at 0xFFFF. The three search fields stay 0.
QByteArray format4(const std::vector<Segment> &segments)
{
    const int n = int(segments.size());
    Bytes b;
    b.u16(4).u16(0).u16(0).u16(2 * n).u16(0).u16(0).u16(0);
    for (const Segment &s : segments) b.u16(s.end);
    b.u16(0);
    for (const Segment &s : segments) b.u16(s.start);
    for (const Segment &s : segments) b.i16(s.delta);
    // idRangeOffset i points from its own position into the glyph array after the offsets.
    int arrayAt = 0;
    // With five segments, entry 1 is followed by the glyph array after 2 * (5 - 1) = 8 bytes, the
    // size of entries 1 to 4. arrayAt adds the glyphs already taken by earlier segments.
    for (int i = 0; i < n; ++i) {
        if (segments[size_t(i)].glyphs.empty()) b.u16(0);
        else b.u16(2 * (n - i) + 2 * arrayAt);
        arrayAt += int(segments[size_t(i)].glyphs.size());
    }
    for (const Segment &s : segments)
        for (int g : s.glyphs) b.u16(g);
    // The length field is filled in last, when the size is known.
    b.put16(2, b.size());
    return b;
}

// Each group is first code, last code and the glyph of the first code; later codes take the
// following glyphs. The length is 16 bytes of header plus 12 for each group.
QByteArray format12(const std::vector<std::array<std::uint32_t, 3>> &groups)
{
    Bytes b;
    b.u16(12).u16(0).u32(16 + 12 * std::uint32_t(groups.size())).u32(0).u32(std::uint32_t(groups.size()));
    for (const auto &g : groups) b.u32(g[0]).u32(g[1]).u32(g[2]);
    return b;
}

// A cmap of (platform, encoding, subtable) records.
QByteArray cmapTable(const std::vector<std::tuple<int, int, QByteArray>> &records)
{
    Bytes b;
    b.u16(0).u16(int(records.size()));
    // Subtable offsets count from the start of the cmap. With two records the first subtable is at
    // 4 + 2 * 8 = 20 and the second follows directly, so the subtables must be appended in record
    // order.
    int at = 4 + 8 * int(records.size());
    for (const auto &[platform, encoding, sub] : records) {
        b.u16(platform).u16(encoding).u32(std::uint32_t(at));
        at += int(sub.size());
    }
    for (const auto &r : records) b.raw(std::get<2>(r));
    return b;
}

// The glyph count matters to the format 12 tests, where it limits how far a group reaches.
std::unique_ptr<OpenTypeFont> fontWithCmap(const QByteArray &cmap, int glyphs = 1000)
{
    return OpenTypeFont::parse(sfnt({{"cmap", cmap}, {"maxp", maxpTable(glyphs)}}));
}

TEST(OpenTypeHeader, VersionsCollectionsAndDirectory)
{
    EXPECT_EQ(formatError([] { OpenTypeFont::parse(sfnt({}, fontTag("wOFF"))); }),
        QStringLiteral("Not an OpenType font (0x774f4646)"));
    // An empty directory is accepted: parsing refuses by version, and a missing table is noticed
    // only by the read that needs it.
    for (std::uint32_t v : {0x00010000u, fontTag("OTTO"), fontTag("true")})
        EXPECT_EQ(formatError([&] { OpenTypeFont::parse(sfnt({}, v)); }), QString());
    Bytes empty;
    empty.tag("ttcf").u32(0x00010000).u32(0);
    EXPECT_EQ(formatError([&] { OpenTypeFont::parse(empty); }),
        QStringLiteral("The collection has 0 fonts; there is no font 0"));

    // A collection of one: read as that font, at its absolute offsets.
    const QByteArray inner = sfnt({{"maxp", maxpTable(7)}});
    // The collection header is 12 bytes plus one 4-byte offset, so the font starts at 16. Offsets
    // inside it count from the start of the file, so the table at 28 of the lone font is at 44
    // here.
    Bytes ttc;
    ttc.tag("ttcf").u32(0x00010000).u32(1).u32(16);
    QByteArray font = inner;
    Bytes fixed;
    fixed.raw(font);
    fixed.put32(12 + 8, 12 + 16 + 16); // the table's offset, moved past the collection header
    ttc.raw(fixed);
    EXPECT_EQ(OpenTypeFont::parse(ttc)->glyphCount(), 7);

    // A repeated tag keeps its last record's values, in its first place.
    Bytes twice;
    // The three offsets point into zeros, which is enough because only the directory is looked at.
    twice.u32(0x00010000).u16(3).zeros(6);
    twice.tag("maxp").u32(0).u32(100).u32(6).tag("head").u32(0).u32(200).u32(54).tag("maxp").u32(0).u32(300).u32(6);
    twice.zeros(400);
    const auto f = OpenTypeFont::parse(twice);
    ASSERT_EQ(f->tables().size(), 2u);
    EXPECT_EQ(f->tables()[0].tag, fontTag("maxp"));
    EXPECT_EQ(f->tables()[0].offset, 300);
    EXPECT_EQ(f->tableOffset(QStringLiteral("head")), 200);
    EXPECT_FALSE(f->tableOffset(QStringLiteral("glyf")));
}

TEST(OpenTypeHeader, MissingTablesFailEachTime)
{
    const auto f = OpenTypeFont::parse(sfnt({{"maxp", maxpTable(3)}}));
    // Asked twice because a failed first read must not leave a state that lets the second one
    // succeed.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(formatError([&] { f->unitsPerEm(); }), QStringLiteral("Missing 'head' table"));
    EXPECT_EQ(formatError([&] { f->glyphForCodePoint(U'a'); }), QStringLiteral("Missing 'cmap' table"));
    EXPECT_EQ(formatError([&] { f->advance(0); }), QStringLiteral("Missing 'hhea' table"));
    // Outside the font no table is read.
    EXPECT_EQ(f->advance(-1), 0);
    // Glyph 3 is the first past the end of a three-glyph font. It answers 0 although advance(0)
    // throws for the missing hhea, so the range has to be tested before the table is fetched.
    EXPECT_EQ(f->advance(3), 0);
    // Names, MATH, GSUB and outlines are optional: their absence gives an empty value or null, not
    // an exception.
    EXPECT_FALSE(f->familyName());
    EXPECT_EQ(f->math(), nullptr);
    EXPECT_EQ(f->gsub(), nullptr);
    EXPECT_TRUE(f->outline(1).isEmpty());
}

TEST(OpenTypeHeader, OffsetsAreTestedIn64Bits)
{
    // A table at 0xFFFFFFF0: its field at +18 is past the font, not wrapped back into it.
    Bytes b;
    b.u32(0x00010000).u16(1).zeros(6).tag("head").u32(0).u32(0xFFFFFFF0u).u32(54);
    const auto f = OpenTypeFont::parse(b);
    // 0xFFFFFFF0 + 18 is 4294967298. In 32 bits it would wrap to 2, inside the 28 bytes, and the
    // read would return part of the header.
    EXPECT_EQ(formatError([&] { f->unitsPerEm(); }),
        QStringLiteral("Read of 2 bytes at 4294967298 is outside the font (28 bytes)"));
    const FontReader r(b.b);
    // The width itself is refused: five bytes are there to be read at offset 0.
    EXPECT_EQ(formatError([&] { r.uN(0, 5); }), QStringLiteral("Invalid offset size 5"));
    EXPECT_EQ(formatError([&] { r.u8(-1); }), QStringLiteral("Read of 1 bytes at -1 is outside the font (28 bytes)"));
    EXPECT_EQ(FontFormatException(QStringLiteral("x")).toString(), QStringLiteral("FontFormatException: x"));
}

TEST(OpenTypeCmap, RanksOfSubtables)
{
    // Every subtable maps the same code, 0x41, to a different glyph, so the glyph returned tells
    // which subtable was chosen. 0 means that none was.
    const QByteArray f4 = format4({{0x41, 0x41, 1 - 0x41, {}}, {0xFFFF, 0xFFFF, 1, {}}});
    const QByteArray f12 = format12({{0x41, 0x41, 9}});
    const struct {
        const char *what;
        std::vector<std::tuple<int, int, QByteArray>> records;
        int glyph;
    } cases[] = {
        {"(3, 10) format 12 over (3, 1) format 4", {{3, 1, f4}, {3, 10, f12}}, 9},
        {"whatever their order", {{3, 10, f12}, {3, 1, f4}}, 9},
        {"(0, *) format 12 over (3, 1) format 4", {{3, 1, f4}, {0, 4, f12}}, 9},
        {"(3, 1) format 4 over (0, *) format 4",
            {{0, 3, format4({{0x41, 0x41, 5 - 0x41, {}}, {0xFFFF, 0xFFFF, 1, {}}})}, {3, 1, f4}}, 1},
        {"the first of equal rank",
            {{3, 1, f4}, {3, 1, format4({{0x41, 0x41, 7 - 0x41, {}}, {0xFFFF, 0xFFFF, 1, {}}})}}, 1},
        {"(3, 10) format 4 and (3, 1) format 12 are never used", {{3, 10, f4}, {3, 1, f12}}, 0},
        {"a symbol subtable maps nothing", {{3, 0, f4}}, 0},
    };
    for (const auto &c : cases) {
        const auto f = fontWithCmap(cmapTable(c.records));
        EXPECT_EQ(f->glyphForCodePoint(0x41), c.glyph) << c.what;
        EXPECT_EQ(f->codePoints().empty(), c.glyph == 0) << c.what;
    }
}

TEST(OpenTypeCmap, Format4Cases)
{
    const auto f = fontWithCmap(cmapTable({{3, 1,
        format4({
            {0x30, 0x32, 10 - 0x30, {}},  // 0..2 -> 10..12
            {0x40, 0x42, 0, {20, 0, 22}}, // through the glyph array; a 0 there maps nothing
            {0x50, 0x50, -0x50, {}},      // idDelta wrapping to glyph 0: left out
            {0xF000, 0xF000, 0x1100, {}}, // 0xF000 + 0x1100 wraps to 256
            {0xFFF0, 0xFFFF, 1, {}},      // 0xFFFF itself is never mapped
        })}}));
    EXPECT_EQ(f->glyphForCodePoint(0x31), 11);
    EXPECT_EQ(f->glyphForCodePoint(0x40), 20);
    EXPECT_EQ(f->glyphForCodePoint(0x41), 0);
    EXPECT_EQ(f->glyphForCodePoint(0x42), 22);
    EXPECT_EQ(f->glyphForCodePoint(0x50), 0);
    EXPECT_EQ(f->glyphForCodePoint(0xF000), 256);
    // 0xFFFE + 1 is 65535, far above the 1000 glyphs of this font. Format 4 results are expected
    // as they stand, not limited by the glyph count.
    EXPECT_EQ(f->glyphForCodePoint(0xFFFE), 0xFFFF);
    EXPECT_EQ(f->glyphForCodePoint(0xFFFF), 0);
    const std::vector<char32_t> &cps = f->codePoints();
    EXPECT_EQ(std::count(cps.begin(), cps.end(), char32_t(0x50)), 0);
    EXPECT_EQ(std::count(cps.begin(), cps.end(), char32_t(0x41)), 0);
    EXPECT_EQ(cps.front(), char32_t(0x30));
    // Three codes from the first segment, two from the second without its 0, none from 0x50, one
    // at 0xF000, and 0xFFF0 to 0xFFFE.
    EXPECT_EQ(cps.size(), 3u + 2u + 1u + 15u);
}

TEST(OpenTypeCmap, Format12CasesAndBounds)
{
    const auto f =
        fontWithCmap(cmapTable({{3, 10, format12({{0x20, 0x22, 0}, {0x1F600, 0x1F601, 50}, {0x21, 0x21, 7}})}}), 100);
    // Glyph 0 comes from the group itself here. Unlike in format 4, the code stays in the list of
    // code points below.
    EXPECT_EQ(f->glyphForCodePoint(0x20), 0);
    EXPECT_EQ(f->glyphForCodePoint(0x21), 7); // a later group takes over, keeping the place
    EXPECT_EQ(f->glyphForCodePoint(0x1F601), 51);
    EXPECT_EQ(f->codePoints(), (std::vector<char32_t>{0x20, 0x21, 0x22, 0x1F600, 0x1F601}));

    // One group claiming every 32-bit code: only Unicode code points and glyphs of the font.
    testsupport::CpuTimer t;
    t.start();
    const auto all =
        fontWithCmap(cmapTable({{3, 10, format12({{0, 0xFFFFFFFFu, 0}, {0x10FFF0, 0xFFFFFFFFu, 1}})}}), 65535);
    // The first group stops at the last glyph, giving codes 0 to 65534. The second stops at the
    // last Unicode code point, giving 0x10FFF0 to 0x10FFFF on glyphs 1 to 16.
    EXPECT_EQ(all->codePoints().size(), 65535u + 16u);
    EXPECT_EQ(all->glyphForCodePoint(65534), 65534);
    EXPECT_EQ(all->glyphForCodePoint(65535), 0);
    EXPECT_EQ(all->glyphForCodePoint(0x10FFFF), 16);
    EXPECT_EQ(all->glyphForCodePoint(0x110000), 0);
    EXPECT_LT(t.elapsed(), 5000);

    // Groups that overlap over and over stop at a bound instead of running for minutes.
    std::vector<std::array<std::uint32_t, 3>> many(200, {0, 0xFFFFFFFFu, 0});
    // Even cut to 65535 glyphs each, 200 groups ask for some 13.1 million mappings. They cover
    // only 65535 different codes, fewer than the font above maps without error, so the bound has
    // to count mappings made and not distinct codes. Parsing succeeds; the error belongs to the
    // first read of the map.
    const auto overlapping = fontWithCmap(cmapTable({{3, 10, format12(many)}}), 65535);
    EXPECT_EQ(
        formatError([&] { overlapping->codePoints(); }), QStringLiteral("The cmap subtable maps too many code points"));
    std::vector<Segment> segments(200, Segment{0, 0xFFFE, 1, {}});
    segments.push_back({0xFFFF, 0xFFFF, 1, {}});
    const auto overlapping4 = fontWithCmap(cmapTable({{3, 1, format4(segments)}}));
    // Looking up a single code fails too, as the subtable is expanded as a whole before the
    // lookup.
    EXPECT_EQ(formatError([&] { overlapping4->glyphForCodePoint(0x41); }),
        QStringLiteral("The cmap subtable maps too many code points"));
}

TEST(OpenTypeMetrics, AdvancesAndSideBearings)
{
    // Glyphs 0 to 2 have full records with advances 100, 200 and 300. Glyphs 3 to 9 have only a
    // side bearing, so glyph 7 finds its own at index 7 - 3 = 4.
    Bytes hmtx;
    for (int i = 0; i < 3; ++i) hmtx.u16(100 * (i + 1)).i16(-i);
    for (int i = 0; i < 7; ++i) hmtx.i16(1000 + i);
    const auto f = OpenTypeFont::parse(sfnt({{"maxp", maxpTable(10)}, {"hhea", hheaTable(3)}, {"hmtx", hmtx}}));
    EXPECT_EQ(f->advance(1), 200);
    EXPECT_EQ(f->advance(7), 300); // past the long metrics: the last advance
    EXPECT_EQ(f->leftSideBearing(2), -2);
    EXPECT_EQ(f->leftSideBearing(7), 1004); // the trailing array at index 4
    EXPECT_EQ(f->advance(10), 0);
    // Outside the font: 0, not the bytes of whatever table follows hmtx.
    EXPECT_EQ(f->leftSideBearing(10), 0);
    EXPECT_EQ(f->leftSideBearing(-1), 0);
}

QByteArray nameTable(const std::vector<std::tuple<int, int, QByteArray>> &records)
{
    Bytes b;
    const int n = int(records.size());
    b.u16(0).u16(n).u16(6 + 12 * n);
    Bytes strings;
    for (const auto &[platform, id, text] : records) {
        // Text offsets count from the start of the string storage. The current size of strings is
        // where this text will begin, so it must be read before the text is appended.
        b.u16(platform).u16(0).u16(0).u16(id).u16(int(text.size())).u16(strings.size());
        strings.raw(text);
    }
    b.raw(strings);
    return b;
}

// Widens each character to one big-endian 16-bit unit, which is right for ASCII input.
QByteArray utf16(const char *latin)
{
    Bytes b;
    for (const char *c = latin; *c; ++c) b.u16(*c);
    return b;
}

TEST(OpenTypeNames, PlatformOrder)
{
    // The record with id 2 is not a family name and must be passed over, though it comes before
    // the right one. The Windows name wins although the Macintosh one is listed first.
    const auto unicodeWins =
        OpenTypeFont::parse(sfnt({{"name", nameTable({{1, 1, "Mac"}, {3, 2, utf16("Sub")}, {3, 1, utf16("Win")}})}}));
    EXPECT_EQ(unicodeWins->familyName(), QStringLiteral("Win"));
    // Among Macintosh records the last one wins, and the record of platform 2 is ignored.
    const auto lastMac =
        OpenTypeFont::parse(sfnt({{"name", nameTable({{1, 1, "First"}, {1, 1, "Second"}, {2, 1, "Iso"}})}}));
    EXPECT_EQ(lastMac->familyName(), QStringLiteral("Second"));
    EXPECT_FALSE(lastMac->name(4));
    // An odd last byte of a 16-bit string is ignored.
    const auto odd = OpenTypeFont::parse(sfnt({{"name", nameTable({{0, 1, utf16("Ab") + QByteArray("\x01", 1)}})}}));
    EXPECT_EQ(odd->familyName(), QStringLiteral("Ab"));
}

// One simple glyph: a triangle whose top is at `top`.
QByteArray triangleGlyf(int top)
{
    Bytes g;
    g.i16(1).i16(0).i16(0).i16(100).i16(top).u16(2).u16(0); // one contour, 3 points, no instructions
    g.bytes({0x01, 0x01, 0x01});                            // on-curve, 16-bit deltas
    // Coordinates are stored as differences: x runs 0, 100, 50 and y runs 0, 0, top.
    g.i16(0).i16(100).i16(-50);
    g.i16(0).i16(0).i16(top);
    return g;
}

TEST(OpenTypeMetrics, XHeightFallsBackToTheOutlineOfX)
{
    const QByteArray glyf = triangleGlyf(431);
    // Short loca entries hold half the byte offset. Equal entries make glyph 0 empty, and glyph 1
    // is the triangle that the cmap gives for x.
    const QByteArray loca = Bytes().u16(0).u16(0).u16(int(glyf.size()) / 2);
    Bytes os2v1;
    os2v1.u16(1).zeros(94);
    // 999 differs from the outline's 431, so the result shows which source was used.
    os2v1.put16(86, 999); // not read below version 2
    const QByteArray cmap = cmapTable({{3, 1, format4({{0x78, 0x78, 1 - 0x78, {}}, {0xFFFF, 0xFFFF, 1, {}}})}});
    const auto withX = OpenTypeFont::parse(sfnt({{"OS/2", os2v1}, {"cmap", cmap}, {"glyf", glyf}, {"head", headTable()},
        {"loca", loca}, {"maxp", maxpTable(2)}}));
    EXPECT_EQ(withX->xHeight(), 431);
    // With no glyph for x the answer is 0, not an error.
    const auto withoutX = OpenTypeFont::parse(sfnt({{"OS/2", os2v1}, {"cmap", cmapTable({})}, {"maxp", maxpTable(2)}}));
    EXPECT_EQ(withoutX->xHeight(), 0);
    Bytes os2v4 = os2v1;
    os2v4.put16(0, 4);
    // Only the version number has changed, and the font has no other table, so 999 can come from
    // nowhere but OS/2.
    const auto fromOs2 = OpenTypeFont::parse(sfnt({{"OS/2", os2v4}}));
    EXPECT_EQ(fromOs2->xHeight(), 999);
}

TEST(OpenTypeOutlines, CffIsPreferredOverGlyf)
{
    const auto lm = OpenTypeFont::parse(readFile(latinModernPath()));
    const FontOffset cff = *lm->tableOffset(QStringLiteral("CFF "));
    FontOffset cffLength = 0;
    // tableOffset() gives only the position; the length has to come from the directory entry.
    for (const auto &t : lm->tables())
        if (t.tag == fontTag("CFF ")) cffLength = t.length;
    const QByteArray glyf = triangleGlyf(431);
    // This loca describes two glyphs, the triangle and an empty one. Glyph 18 has no entry in it,
    // so an outline equal to that of the installed font must come from the CFF table.
    const auto both =
        OpenTypeFont::parse(sfnt({{"CFF ", lm->bytes().mid(cff, cffLength)}, {"glyf", glyf}, {"head", headTable()},
            {"loca", Bytes().u16(0).u16(int(glyf.size()) / 2).u16(int(glyf.size()) / 2)}, {"maxp", maxpTable(4802)}}));
    ASSERT_EQ(both->outline(18).commands().size(), lm->outline(18).commands().size());
    EXPECT_EQ(both->outline(18).bounds().toString(), lm->outline(18).bounds().toString());
    EXPECT_EQ(&both->outline(18), &both->outline(18)); // kept per glyph
    EXPECT_TRUE(lm->outline(4802).isEmpty());
    EXPECT_TRUE(lm->outline(-1).isEmpty());
}

} // namespace
} // namespace tesk::latex::test
