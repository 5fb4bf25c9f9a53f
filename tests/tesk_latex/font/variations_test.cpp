// Variation axes and instances, normalization through avar 1 and 2, item variation stores,
// delta-set index maps, HVAR and MVAR on instances, and GSUB feature variations.
#include "font_test_util.h"

#include "tesk_latex/font/gsub.h"
#include "tesk_latex/font/variations.h"

#include <gtest/gtest.h>
#include "support/processor_time.h"

namespace tesk::latex::test {
namespace {

std::uint32_t fixed(double v) { return std::uint32_t(std::int32_t(v * 65536)); }

QByteArray fvarTable(const std::vector<std::array<double, 3>> &axes, const char *tag = "wght")
{
    Bytes b;
    b.u16(1).u16(0).u16(16).u16(2).u16(int(axes.size())).u16(20).u16(0).u16(4 + 4 * int(axes.size()));
    for (const auto &a : axes) b.tag(tag).u32(fixed(a[0])).u32(fixed(a[1])).u32(fixed(a[2])).u16(0).u16(256);
    return b;
}

QByteArray avar1(const std::vector<std::vector<std::pair<int, int>>> &maps)
{
    Bytes b;
    b.u16(1).u16(0).u16(0).u16(int(maps.size()));
    for (const auto &m : maps) {
        b.u16(int(m.size()));
        for (const auto &[from, to] : m) b.i16(from).i16(to);
    }
    return b;
}

// fvar at 0, avar (when given) after it.
FontVariationAxes axesOf(const QByteArray &fvar, const QByteArray &avar, QByteArray &storage)
{
    storage = fvar + avar;
    return FontVariationAxes(
        FontReader(storage), 0, avar.isEmpty() ? std::nullopt : std::optional<FontOffset>(fvar.size()), {});
}

TEST(FontVariationAxes, DefaultNormalization)
{
    QByteArray storage;
    const FontVariationAxes axes = axesOf(fvarTable({{100, 400, 900}}), {}, storage);
    const struct {
        double user, normalized;
    } cases[] = {{400, 0}, {900, 1}, {650, 0.5}, {1000, 1}, {250, -0.5}, {100, -1}, {0, -1}};
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(axes.normalize({{QStringLiteral("wght"), c.user}})[0], c.normalized) << c.user;
    EXPECT_DOUBLE_EQ(axes.normalize({})[0], 0);
    EXPECT_DOUBLE_EQ(axes.normalize({{QStringLiteral("wdth"), 900}})[0], 0);
    const FontVariationAxes flat = axesOf(fvarTable({{400, 400, 900}}), {}, storage);
    EXPECT_DOUBLE_EQ(flat.normalize({{QStringLiteral("wght"), 100}})[0], 0);
}

TEST(FontVariationAxes, AvarSegmentMaps)
{
    QByteArray storage;
    const FontVariationAxes mapped = axesOf(
        fvarTable({{100, 400, 900}}), avar1({{{-16384, -16384}, {0, 0}, {8192, 4096}, {16384, 16384}}}), storage);
    EXPECT_EQ(mapped.avarMapped(0, 4096), 2048);
    EXPECT_EQ(mapped.avarMapped(0, 12288), 10240);
    EXPECT_EQ(mapped.avarMapped(0, 8192), 4096);
    EXPECT_DOUBLE_EQ(mapped.normalize({{QStringLiteral("wght"), 650}})[0], 0.25);

    const FontVariationAxes shifted = axesOf(fvarTable({{100, 400, 900}}), avar1({{{0, 8192}}}), storage);
    EXPECT_DOUBLE_EQ(shifted.normalize({{QStringLiteral("wght"), 400}})[0], 0.5);
    EXPECT_DOUBLE_EQ(shifted.normalize({{QStringLiteral("wght"), 900}})[0], 1); // clamped

    // An avar whose axis count differs from fvar's changes nothing.
    const FontVariationAxes ignored = axesOf(fvarTable({{100, 400, 900}}), avar1({{{0, 8192}}, {{0, 8192}}}), storage);
    EXPECT_DOUBLE_EQ(ignored.normalize({{QStringLiteral("wght"), 650}})[0], 0.5);
}

TEST(FontVariationAxes, Avar2DeltaMapping)
{
    // No segment maps; a store adding 4096 units at the axis maximum.
    const QByteArray store = itemVariationStore({{{{0, 16384, 16384}}}}, {{{0}, {{4096}}}});
    Bytes avar;
    avar.u16(2).u16(0).u16(0).u16(1).u16(0).u32(0).u32(8 + 2 + 8);
    avar.raw(store);
    QByteArray storage;
    const FontVariationAxes axes = axesOf(fvarTable({{100, 400, 900}}), avar, storage);
    EXPECT_DOUBLE_EQ(axes.normalize({{QStringLiteral("wght"), 650}})[0], 0.625); // 8192 + 0.5 x 4096
    EXPECT_DOUBLE_EQ(axes.normalize({{QStringLiteral("wght"), 900}})[0], 1);     // clamped
    EXPECT_DOUBLE_EQ(axes.normalize({{QStringLiteral("wght"), 250}})[0], -0.5);  // the region is 0 below the default
}

TEST(FontVariationAxes, RecordsTooShortAreRefused)
{
    Bytes fvar{fvarTable({{100, 400, 900}})};
    fvar.put16(12, 0xFFFF).put16(14, 0); // 65,535 instances of 0 bytes
    const QByteArray bytes = fvar;
    EXPECT_EQ(formatError([&] { FontVariationAxes(FontReader(bytes), 0, std::nullopt, {}); }),
        QStringLiteral("fvar instance records of 0 bytes are too short"));
}

TEST(ItemVariationStore, DeltasAndScalars)
{
    // Region 0 peaks at 1 on axis 0; region 1 spans 0.5..1 with peak 1 on axis 1 (two axes).
    const QByteArray bytes = itemVariationStore(
        {{{{0, 16384, 16384}, {0, 0, 0}}}, {{{0, 0, 0}, {8192, 16384, 16384}}}}, {{{0, 1}, {{100, -40}, {0, 10}}}}, 2);
    const FontReader r(bytes);
    EXPECT_DOUBLE_EQ(ItemVariationStore(r, 0, {0.5, 0.75}).delta(0), 100 * 0.5 - 40 * 0.5);
    EXPECT_DOUBLE_EQ(ItemVariationStore(r, 0, {1, 0.25}).delta(0), 100); // region 1 is 0 below its start
    EXPECT_DOUBLE_EQ(ItemVariationStore(r, 0, {1, 1}).delta(1), 10);
    const ItemVariationStore at(r, 0, {1, 1});
    EXPECT_EQ(at.delta(0xFFFFFFFFu), 0);
    EXPECT_EQ(at.delta(2), 0);        // inner past the item count
    EXPECT_EQ(at.delta(1u << 16), 0); // outer past the data count
    EXPECT_EQ(ItemVariationStore(r, 0, {}).delta(0), 0);
    EXPECT_EQ(at.regionCount(0), 2);
    EXPECT_EQ(at.regionCount(1), 0);
    EXPECT_EQ(at.regionScalars(0), (std::vector<double>{1, 1}));
    EXPECT_EQ(&at.regionScalars(0), &at.regionScalars(0));
    EXPECT_EQ(ItemVariationStore(r, 0, {}).regionScalars(0), (std::vector<double>{0, 0}));
}

TEST(ItemVariationStore, RegionAxisFactor)
{
    EXPECT_EQ(regionAxisFactor(0.3, 0.5, 0.2, 1), 1); // start above peak: ignored
    EXPECT_EQ(regionAxisFactor(0.3, 0, 0, 1), 1);     // peak 0: ignored
    EXPECT_EQ(regionAxisFactor(0, 0, 0.5, 1), 0);     // at 0 with a peak elsewhere
    EXPECT_EQ(regionAxisFactor(-0.5, -1, 0.5, 1), 1); // spanning 0: ignored
    EXPECT_DOUBLE_EQ(regionAxisFactor(0.25, 0, 0.5, 0.5), 0.5);
    EXPECT_EQ(regionAxisFactor(0.5, 0, 0.5, 0.5), 1);
    EXPECT_EQ(regionAxisFactor(0.75, 0, 0.5, 0.5), 0);
}

TEST(ItemVariationStore, DeltaSetIndexMaps)
{
    const QByteArray empty = bytes({0, 0x00, 0, 0});
    EXPECT_EQ(deltaSetIndex(FontReader(empty), 0, 5), 0xFFFFFFFFu);
    // Format 0, 2-byte entries with 4 inner bits: 0x0012 is outer 1, inner 2.
    const QByteArray map = bytes({0, 0x13, 0, 2, 0x00, 0x12, 0x00, 0x35});
    const FontReader r(map);
    EXPECT_EQ(deltaSetIndex(r, 0, 0), (1u << 16) | 2);
    EXPECT_EQ(deltaSetIndex(r, 0, 1), (3u << 16) | 5);
    EXPECT_EQ(deltaSetIndex(r, 0, 9), (3u << 16) | 5); // past the end: the last entry
}

class VariableFixture : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override
    {
        const QByteArray bytes = readFile(fixturePath(GetParam()));
        ASSERT_FALSE(bytes.isEmpty()) << GetParam();
        font = OpenTypeFont::parse(bytes);
    }
    const OpenTypeFont &at(double wght) const { return font->instance({{QStringLiteral("wght"), wght}}); }
    std::unique_ptr<OpenTypeFont> font;
};

TEST_P(VariableFixture, AxesInstancesAndTheirCache)
{
    ASSERT_EQ(font->axes().size(), 1u);
    EXPECT_EQ(font->axes()[0].toString(), QStringLiteral("FontAxis(wght, 100.0\u2026400.0\u2026900.0)"));
    ASSERT_EQ(font->namedInstances().size(), 1u);
    EXPECT_EQ(font->namedInstances()[0].toString(), QStringLiteral("NamedInstance(Bold, {wght: 700.0})"));
    EXPECT_EQ(&at(400), font.get());
    EXPECT_EQ(&font->instance({{QStringLiteral("wdth"), 50}}), font.get());
    EXPECT_EQ(&at(900), &at(1000));
    const OpenTypeFont &i650 = at(650);
    EXPECT_EQ(&at(650.01), &i650);
    EXPECT_EQ(i650.userCoordinates(), (AxisValues{{QStringLiteral("wght"), 650}}));
    EXPECT_EQ(i650.coordinates(), (std::vector<double>{0.25})); // through the avar map
    EXPECT_EQ(i650.base(), font.get());
    EXPECT_EQ(&i650.instance({{QStringLiteral("wght"), 900}}), &at(900)); // made on the root
    EXPECT_EQ(at(1000).userCoordinates(), (AxisValues{{QStringLiteral("wght"), 900}}));
    EXPECT_EQ(font->variations(), (AxisValues{{QStringLiteral("wght"), 400}}));
    EXPECT_EQ(i650.variations(), (AxisValues{{QStringLiteral("wght"), 650}}));
}

TEST_P(VariableFixture, AdvancesAndXHeightVary)
{
    const int a = font->glyphForCodePoint(U'a');
    EXPECT_EQ(font->advance(a), 500);
    EXPECT_EQ(at(650).advance(a), 550);
    EXPECT_EQ(at(900).advance(a), 700);
    EXPECT_EQ(at(100).advance(a), 400);
    // MVAR "xhgt" over the OS/2 value.
    EXPECT_EQ(font->xHeight(), 500);
    EXPECT_EQ(at(650).xHeight(), 510);
    EXPECT_EQ(at(900).xHeight(), 540);
    EXPECT_EQ(at(100).xHeight(), 480);
}

TEST_P(VariableFixture, FeatureVariationsReplaceTheirFeature)
{
    const int a = font->glyphForCodePoint(U'a');
    ASSERT_TRUE(font->gsub());
    EXPECT_TRUE(font->gsub()->feature(QStringLiteral("rvrn")).empty());
    // Design weight 600 and up (user 650 is design 525; user 775 is above 600).
    EXPECT_EQ(at(650).gsub(), font->gsub());
    const auto &heavy = at(775).gsub()->feature(QStringLiteral("rvrn"));
    ASSERT_EQ(heavy.count(a), 1u);
    EXPECT_EQ(heavy.at(a), std::vector<int>{a + 1});
    EXPECT_NE(at(900).gsub(), font->gsub());
}

INSTANTIATE_TEST_SUITE_P(
    BothOutlineKinds, VariableFixture, ::testing::Values("variable-glyf.ttf", "variable-cff2.otf"));

TEST(FontInstances, WithoutFvarTheFontIsItsOwnInstance)
{
    const auto lm = OpenTypeFont::parse(readFile(latinModernPath()));
    EXPECT_EQ(&lm->instance({{QStringLiteral("wght"), 700}}), lm.get());
    EXPECT_TRUE(lm->axes().empty());
    EXPECT_TRUE(lm->variations().empty());
}

TEST(FontInstances, DefaultInstanceNeverReadsHvarAndNegativeAdvancesAreZero)
{
    // An HVAR that takes 100 units at the axis maximum from an advance of 10.
    const QByteArray store = itemVariationStore({{{{0, 16384, 16384}}}}, {{{0}, {{-100}}}});
    Bytes hvar;
    hvar.u16(1).u16(0).u32(20).u32(0).u32(0).u32(0).raw(store);
    const QByteArray hmtx = Bytes().u16(10).i16(0);
    const auto font = OpenTypeFont::parse(sfnt({{"HVAR", hvar}, {"fvar", fvarTable({{100, 400, 900}})},
        {"hhea", hheaTable(1)}, {"hmtx", hmtx}, {"maxp", maxpTable(1)}}));
    EXPECT_EQ(font->advance(0), 10);
    EXPECT_EQ(font->instance({{QStringLiteral("wght"), 900}}).advance(0), 0);
    EXPECT_EQ(font->instance({{QStringLiteral("wght"), 650}}).advance(0), 0);
    EXPECT_EQ(font->instance({{QStringLiteral("wght"), 100}}).advance(0), 10);

    // An HVAR pointing outside the font: only instances fail.
    Bytes broken;
    broken.u16(1).u16(0).u32(0x7FFFFFF0).u32(0).u32(0).u32(0);
    const auto f2 = OpenTypeFont::parse(sfnt({{"HVAR", broken}, {"fvar", fvarTable({{100, 400, 900}})},
        {"hhea", hheaTable(1)}, {"hmtx", hmtx}, {"maxp", maxpTable(1)}}));
    EXPECT_EQ(f2->advance(0), 10);
    EXPECT_NE(formatError([&] { f2->instance({{QStringLiteral("wght"), 900}}).advance(0); }), QString());
}

// A GSUB of version 1.1 with no features, whose feature variations start at +14.
Bytes gsubWithVariations(const QByteArray &featureVariations, int minor = 1)
{
    Bytes b;
    b.u16(1).u16(minor).u16(0).u16(14).u16(16).u32(minor ? 18 : 0);
    b.u16(0); // FeatureList: no features
    b.u16(0); // LookupList: no lookups
    b.raw(featureVariations);
    return b;
}

// FeatureVariations with one record: the condition set (conditions given as their bytes)
// and a substitution of feature 0 by a table at +100 of the FeatureTableSubstitution.
QByteArray featureVariations(const std::vector<QByteArray> &conditions, bool noSet = false)
{
    Bytes set;
    set.u16(int(conditions.size()));
    int at = 2 + 4 * int(conditions.size());
    for (const QByteArray &c : conditions) {
        set.u32(std::uint32_t(at));
        at += int(c.size());
    }
    for (const QByteArray &c : conditions) set.raw(c);
    Bytes fts;
    fts.u16(1).u16(0).u16(1).u16(0).u32(100);
    Bytes fv;
    fv.u16(1).u16(0).u32(1).u32(noSet ? 0 : 16).u32(16 + std::uint32_t(set.size()));
    fv.raw(set).raw(fts);
    return fv;
}

QByteArray axisRange(int axis, int lo, int hi) { return Bytes().u16(1).u16(axis).i16(lo).i16(hi); }

TEST(GsubFeatureVariations, Conditions)
{
    const auto subs = [](const QByteArray &fv, std::vector<double> coords, int minor = 1) {
        const Bytes g = gsubWithVariations(fv, minor);
        return featureVariationSubstitutions(FontReader(g.b), 0, coords, nullptr);
    };
    const QByteArray above = axisRange(0, 8192, 16384);
    EXPECT_EQ(subs(featureVariations({above}), {0.75}).size(), 1u);
    EXPECT_TRUE(subs(featureVariations({above}), {0.25}).empty());
    EXPECT_TRUE(subs(featureVariations({above}), {}).empty());
    EXPECT_TRUE(subs(featureVariations({above}), {0.75}, 0).empty()); // version 1.0 has none
    EXPECT_EQ(subs(featureVariations({}, true), {}).size(), 1u);      // no condition set: always
    EXPECT_EQ(subs(featureVariations({}), {}).size(), 1u);            // an empty set matches
    // The substitution points at the alternate feature table.
    const auto found = subs(featureVariations({above}), {1});
    EXPECT_EQ(found.at(0), 18 + 16 + (2 + 4 + 8) + 100);
    // Formats 3 (and), 4 (or) and 5 (not) with 24-bit offsets; format 2 without a store.
    const QByteArray notAbove = Bytes().u16(5).u24(5).raw(above);
    EXPECT_TRUE(subs(featureVariations({notAbove}), {1}).empty());
    EXPECT_EQ(subs(featureVariations({notAbove}), {0}).size(), 1u);
    const QByteArray below = axisRange(0, -16384, -8192);
    const QByteArray either = Bytes().u16(4).u8(2).u24(9).u24(17).raw(above).raw(below);
    EXPECT_EQ(subs(featureVariations({either}), {-1}).size(), 1u);
    EXPECT_TRUE(subs(featureVariations({either}), {0}).empty());
    const QByteArray both = Bytes().u16(3).u8(2).u24(9).u24(17).raw(above).raw(below);
    EXPECT_TRUE(subs(featureVariations({both}), {1}).empty());
    EXPECT_EQ(subs(featureVariations({Bytes().u16(2).i16(1).u32(0)}), {}).size(), 1u);
    EXPECT_TRUE(subs(featureVariations({Bytes().u16(2).i16(0).u32(0)}), {}).empty());
    EXPECT_TRUE(subs(featureVariations({Bytes().u16(9)}), {}).empty());
}

TEST(GsubFeatureVariations, NestingAndItsBounds)
{
    // "not" levels over a condition that holds; one at depth 17 counts as not holding.
    const auto nested = [](int levels) {
        Bytes c;
        for (int i = 0; i < levels; ++i) c.u16(5).u24(5);
        c.raw(axisRange(0, -16384, 16384)); // holds everywhere
        return QByteArray(c);
    };
    const auto subs = [](const QByteArray &condition) {
        const Bytes g = gsubWithVariations(featureVariations({condition}));
        return featureVariationSubstitutions(FontReader(g.b), 0, {0.5}, nullptr);
    };
    EXPECT_TRUE(subs(nested(15)).empty());  // fifteen nots of true
    EXPECT_EQ(subs(nested(16)).size(), 1u); // sixteen nots of true
    EXPECT_EQ(subs(nested(17)).size(), 1u); // the true leaf is too deep: seventeen nots of false
    // An "or" of 255 branches sharing each level below: 255^16 evaluations unbounded.
    Bytes dag;
    const int levels = 17, nodeSize = 3 + 3 * 255;
    for (int l = 0; l < levels; ++l) {
        dag.u16(4).u8(255);
        for (int k = 0; k < 255; ++k) dag.u24(std::uint32_t(nodeSize)); // every branch: the next level
    }
    dag.raw(axisRange(0, 16000, 16384)); // false at 0.5
    testsupport::CpuTimer t;
    t.start();
    EXPECT_TRUE(subs(dag).empty());
    EXPECT_LT(t.elapsed(), 5000);
}

} // namespace
} // namespace tesk::latex::test
