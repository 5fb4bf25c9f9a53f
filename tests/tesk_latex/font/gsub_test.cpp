// The GSUB reader: single and alternate lookups, extensions, coverage, lookup order across
// features, and broken tables.
#include "font_test_util.h"

#include "tesk_latex/font/gsub.h"
#include "tesk_latex/font/math_font.h"

#include <gtest/gtest.h>
#include "support/processor_time.h"

namespace tesk::latex::test {
namespace {

QByteArray coverage1(const std::vector<int> &glyphs)
{
    Bytes b;
    b.u16(1).u16(int(glyphs.size()));
    for (int g : glyphs) b.u16(g);
    return b;
}

QByteArray coverage2(const std::vector<std::array<int, 2>> &ranges)
{
    Bytes b;
    b.u16(2).u16(int(ranges.size()));
    int index = 0;
    for (const auto &r : ranges) {
        b.u16(r[0]).u16(r[1]).u16(index);
        index += r[1] - r[0] + 1;
    }
    return b;
}

QByteArray single1(const QByteArray &coverage, int delta) { return Bytes().u16(1).u16(6).i16(delta).raw(coverage); }

QByteArray single2(const QByteArray &coverage, const std::vector<int> &substitutes)
{
    Bytes b;
    b.u16(2).u16(6 + 2 * int(substitutes.size())).u16(int(substitutes.size()));
    for (int g : substitutes) b.u16(g);
    return b.raw(coverage);
}

QByteArray alternate(const QByteArray &coverage, const std::vector<std::vector<int>> &sets)
{
    Bytes head, body;
    const int headSize = 6 + 2 * int(sets.size());
    for (const auto &set : sets) {
        head.u16(headSize + body.size());
        body.u16(int(set.size()));
        for (int g : set) body.u16(g);
    }
    return Bytes().u16(1).u16(headSize + body.size()).u16(int(sets.size())).raw(head).raw(body).raw(coverage);
}

QByteArray extension(int type, const QByteArray &subtable) { return Bytes().u16(1).u16(type).u32(8).raw(subtable); }

struct Lookup {
    int type;
    std::vector<QByteArray> subtables;
};

QByteArray gsubTable(
    const std::vector<std::pair<const char *, std::vector<int>>> &features, const std::vector<Lookup> &lookups)
{
    Bytes featureList;
    featureList.u16(int(features.size()));
    Bytes featureTables;
    const int recordsEnd = 2 + 6 * int(features.size());
    for (const auto &[tag, indices] : features) {
        featureList.tag(tag).u16(recordsEnd + featureTables.size());
        featureTables.u16(0).u16(int(indices.size()));
        for (int i : indices) featureTables.u16(i);
    }
    featureList.raw(featureTables);
    Bytes lookupList;
    lookupList.u16(int(lookups.size()));
    Bytes lookupTables;
    const int offsetsEnd = 2 + 2 * int(lookups.size());
    for (const Lookup &l : lookups) {
        lookupList.u16(offsetsEnd + lookupTables.size());
        Bytes t;
        t.u16(l.type).u16(0).u16(int(l.subtables.size()));
        int at = 6 + 2 * int(l.subtables.size());
        for (const QByteArray &s : l.subtables) {
            t.u16(at);
            at += int(s.size());
        }
        for (const QByteArray &s : l.subtables) t.raw(s);
        lookupTables.raw(t);
    }
    lookupList.raw(lookupTables);
    return Bytes().u16(1).u16(0).u16(0).u16(10).u16(10 + featureList.size()).raw(featureList).raw(lookupList);
}

GsubTable tableOf(const QByteArray &bytes, int glyphCount = 65535)
{
    static std::vector<QByteArray> keep; // the tables read over these bytes later
    keep.push_back(bytes);
    return GsubTable::parse(FontReader(keep.back()), 0, {}, glyphCount);
}

TEST(GsubTable, SingleSubstitutions)
{
    const GsubTable t = tableOf(
        gsubTable({{"ssty", {0, 1}}}, {{1, {single1(coverage1({0, 5}), -1)}},
                                          {1, {single2(coverage2({{10, 12}, {20, 20}}), {100, 101, 102, 103})}}}));
    const auto &map = t.feature(QStringLiteral("ssty"));
    EXPECT_EQ(map.at(0), std::vector<int>{65535});
    EXPECT_EQ(map.at(5), std::vector<int>{4});
    EXPECT_EQ(map.at(11), std::vector<int>{101});
    EXPECT_EQ(map.at(20), std::vector<int>{103}); // coverage index 3
    EXPECT_EQ(&t.feature(QStringLiteral("ssty")), &map);
    EXPECT_TRUE(t.feature(QStringLiteral("smcp")).empty());
    EXPECT_EQ(&t.feature(QStringLiteral("smcp")), &t.feature(QStringLiteral("smcp")));
}

TEST(GsubTable, AlternatesExtensionsAndOrder)
{
    // Two "ssty" records over the same glyph: the lookup listed first wins, whatever the
    // LookupList order; an extension holding alternates reads as alternates; a ligature
    // lookup adds nothing.
    const QByteArray ligature = Bytes().u16(1).u16(6).u16(0).raw(coverage1({7}));
    const GsubTable t = tableOf(gsubTable({{"ssty", {2, 3}}, {"ssty", {1, 2}}},
        {{1, {single1(coverage1({7}), 1)}}, {3, {alternate(coverage1({7, 8}), {{70, 71}, {80}})}},
            {7, {extension(3, alternate(coverage1({7, 9}), {{90}, {91, 92}}))}}, {4, {ligature}}}));
    const auto &map = t.feature(QStringLiteral("ssty"));
    EXPECT_EQ(map.at(7), (std::vector<int>{90}));
    EXPECT_EQ(map.at(9), (std::vector<int>{91, 92}));
    EXPECT_EQ(map.at(8), (std::vector<int>{80}));
    EXPECT_EQ(map.size(), 3u);
}

TEST(GsubTable, BrokenTablesKeepWhatWasRead)
{
    // The second lookup's subtable lies outside the bytes.
    Bytes bytes{gsubTable({{"ssty", {0, 1}}}, {{1, {single1(coverage1({3}), 1)}}, {1, {single1(coverage1({4}), 1)}}})};
    const int lastSubtableOffset = bytes.size() - 12 - 2; // before its 12-byte subtable
    bytes.put16(lastSubtableOffset, 0x7FFF);
    const GsubTable t = tableOf(bytes);
    const auto &map = t.feature(QStringLiteral("ssty"));
    EXPECT_EQ(map.at(3), std::vector<int>{4});
    EXPECT_EQ(map.count(4), 0u);
}

TEST(GsubTable, CoverageAndExtensionsAreBounded)
{
    // A range over every glyph id stops at the glyph count; an extension that points at
    // itself is not followed around.
    testsupport::CpuTimer timer;
    timer.start();
    std::vector<std::array<int, 2>> ranges(2000, {0, 65535});
    const GsubTable wide = tableOf(gsubTable({{"ssty", {0}}}, {{1, {single1(coverage2(ranges), 1)}}}), 100);
    EXPECT_EQ(wide.feature(QStringLiteral("ssty")).size(), 100u);
    Bytes loop;
    loop.u16(1).u16(7).u32(0);
    const GsubTable looping = tableOf(gsubTable({{"ssty", {0}}}, {{7, {loop}}}));
    EXPECT_TRUE(looping.feature(QStringLiteral("ssty")).empty());
    EXPECT_LT(timer.elapsed(), 5000);
}

TEST(GsubTable, FontWithoutGsub)
{
    const auto font = OpenTypeFont::parse(sfnt({{"maxp", maxpTable(3)}}));
    EXPECT_EQ(font->gsub(), nullptr);
}

} // namespace
} // namespace tesk::latex::test
