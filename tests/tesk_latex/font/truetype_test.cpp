// TrueType outlines (glyf and loca) and their variations (gvar): contours, composites and
// their bounds, packed points and deltas, interpolation of untouched points, phantom points.
#include "font_test_util.h"

#include "tesk_latex/font/glyf.h"
#include "tesk_latex/font/gvar.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace tesk::latex::test {
namespace {

struct Pt {
    int x, y;
    bool on = true;
};

QByteArray simpleGlyph(const std::vector<std::vector<Pt>> &contours)
{
    Bytes b;
    b.i16(int(contours.size())).i16(0).i16(0).i16(0).i16(0);
    int end = -1;
    std::vector<Pt> all;
    for (const auto &c : contours) {
        end += int(c.size());
        b.u16(end);
        all.insert(all.end(), c.begin(), c.end());
    }
    b.u16(0); // no instructions
    for (const Pt &p : all) b.u8(p.on ? 1 : 0);
    int last = 0;
    for (const Pt &p : all) {
        b.i16(p.x - last);
        last = p.x;
    }
    last = 0;
    for (const Pt &p : all) {
        b.i16(p.y - last);
        last = p.y;
    }
    return b;
}

struct Component {
    int glyph;
    int flags; // besides MORE_COMPONENTS, which is set for all but the last
    std::vector<int> args;
    std::vector<int> transform; // F2DOT14 values
};

QByteArray compositeGlyph(const std::vector<Component> &components)
{
    Bytes b;
    b.i16(-1).zeros(8);
    for (size_t i = 0; i < components.size(); ++i) {
        const Component &c = components[i];
        b.u16(c.flags | (i + 1 < components.size() ? 0x20 : 0)).u16(c.glyph);
        for (int a : c.args) (c.flags & 1) ? b.i16(a) : b.u8(a);
        for (int t : c.transform) b.i16(t);
    }
    return b;
}

// glyf and loca (long offsets) over the glyphs, in one buffer: glyf at 0.
struct GlyfFont {
    QByteArray bytes;
    FontOffset loca = 0;
    int count = 0;
};

GlyfFont glyfFont(const std::vector<QByteArray> &glyphs)
{
    GlyfFont f;
    Bytes glyf, loca;
    for (const QByteArray &g : glyphs) {
        loca.u32(std::uint32_t(glyf.size()));
        glyf.raw(g);
        while (glyf.size() % 4) glyf.u8(0);
    }
    loca.u32(std::uint32_t(glyf.size()));
    f.loca = glyf.size();
    f.bytes = glyf.b + loca.b;
    f.count = int(glyphs.size());
    return f;
}

QString text(const GlyphPath &path)
{
    QStringList parts;
    for (const PathCommand &c : path.commands()) parts << c.toString();
    return parts.join(QLatin1Char(' '));
}

GlyfOutlines outlines(const GlyfFont &f, std::unique_ptr<GlyphVariations> variations = nullptr)
{
    return GlyfOutlines(
        FontReader(f.bytes), 0, f.count, f.loca, true, [](int) { return std::pair<int, int>(500, 0); },
        std::move(variations));
}

TEST(GlyfOutlines, Contours)
{
    const GlyfFont f = glyfFont({
        {}, simpleGlyph({{{0, 0}, {100, 0}, {50, 80}}}),
        simpleGlyph({{{0, 0, false}, {100, 0, false}, {100, 100, false}, {0, 100, false}}}), simpleGlyph({{{7, 9}}}),
        simpleGlyph({{{0, 0}, {50, 100, false}, {100, 0}}}),
        Bytes().i16(0).zeros(8), // no contours
    });
    const GlyfOutlines o = outlines(f);
    EXPECT_TRUE(o.outline(0).isEmpty());
    EXPECT_EQ(text(o.outline(1)), QStringLiteral("M0.0,0.0 L100.0,0.0 L50.0,80.0 L0.0,0.0 Z"));
    EXPECT_EQ(text(o.outline(2)), QStringLiteral("M50.0,0.0 Q100.0,0.0 100.0,50.0 Q100.0,100.0 50.0,100.0 "
                                                 "Q0.0,100.0 0.0,50.0 Q0.0,0.0 50.0,0.0 Z"));
    EXPECT_EQ(text(o.outline(3)), QStringLiteral("M7.0,9.0 L7.0,9.0 Z"));
    EXPECT_EQ(text(o.outline(4)), QStringLiteral("M0.0,0.0 Q50.0,100.0 100.0,0.0 L0.0,0.0 Z"));
    EXPECT_EQ(o.outline(4).bounds().toString(), QStringLiteral("GlyphBounds(0.0, 0.0, 100.0, 50.0)"));
    EXPECT_TRUE(o.outline(5).isEmpty());
    EXPECT_TRUE(o.outline(6).isEmpty());
    EXPECT_TRUE(o.outline(-1).isEmpty());
}

TEST(GlyfOutlines, ContourIndexErrorsAreFormatErrors)
{
    // End points 5 then 2: the first contour reaches past the 3 points.
    Bytes past;
    past.i16(2).zeros(8).u16(5).u16(2).u16(0).bytes({1, 1, 1}).zeros(12);
    const GlyfFont f = glyfFont({past});
    EXPECT_EQ(
        formatError([&] { outlines(f).outline(0); }), QStringLiteral("Contour end 5 of glyph 0 is past its 3 points"));
    // Flags cut off by the end of the data.
    Bytes cut;
    cut.i16(1).zeros(8).u16(200).u16(0).bytes({1, 1});
    const GlyfFont g = glyfFont({cut});
    EXPECT_NE(formatError([&] { outlines(g).outline(0); }), QString());
}

TEST(GlyfOutlines, Composites)
{
    const QByteArray square = simpleGlyph({{{0, 0}, {10, 0}, {10, 10}}});
    const GlyfFont f = glyfFont({
        square, compositeGlyph({{0, 0x0002, {0xFF, 0x01}, {}}}),           // byte offsets (-1, 1)
        compositeGlyph({{0, 0x0002 | 0x0001 | 0x0008, {100, 0}, {8192}}}), // scale 0.5, then 100 right
        compositeGlyph({{0, 0x0003, {5, 0}, {}}}),                         // offset (5, 0)
        compositeGlyph({{3, 0x0003 | 0x0008, {10, 0}, {32767}}}),          // about 2x around glyph 3
        compositeGlyph(
            {{0, 0x0003, {0, 0}, {}}, {5, 0x0003, {0, 0}, {}}, {0, 0x0003, {20, 0}, {}}}), // refers to itself
        compositeGlyph({{0, 0x0001 | 0x0080, {0, 0}, {0, 16384, -16384, 0}}}),             // a quarter turn (2x2)
        compositeGlyph({{0, 0x0000, {1, 2}, {}}}),                                         // point numbers: no offset
    });
    const GlyfOutlines o = outlines(f);
    EXPECT_EQ(o.outline(1).bounds().toString(), QStringLiteral("GlyphBounds(-1.0, 1.0, 9.0, 11.0)"));
    EXPECT_EQ(o.outline(2).bounds().toString(), QStringLiteral("GlyphBounds(100.0, 0.0, 105.0, 5.0)"));
    const GlyphBounds scaled = o.outline(4).bounds(); // points at about 2x + 20
    EXPECT_NEAR(scaled.xMin, 20, 0.01);
    EXPECT_NEAR(scaled.xMax, 40, 0.01);
    EXPECT_EQ(text(o.outline(5)), text(GlyphPath(o.outline(0).commands())) + QLatin1Char(' ') +
                                      QStringLiteral("M20.0,0.0 L30.0,0.0 L30.0,10.0 L20.0,0.0 Z"));
    EXPECT_EQ(o.outline(6).bounds().toString(), QStringLiteral("GlyphBounds(-10.0, 0.0, 0.0, 10.0)"));
    EXPECT_EQ(o.outline(7).bounds().toString(), QStringLiteral("GlyphBounds(0.0, 0.0, 10.0, 10.0)"));
}

size_t contoursOf(const GlyphPath &p)
{
    return size_t(std::count_if(
        p.commands().begin(), p.commands().end(), [](const PathCommand &c) { return c.verb == PathVerb::moveTo; }));
}

TEST(GlyfOutlines, NestingAndVisitBounds)
{
    // Composites each placing the one below twice: a simple glyph at depth 8 is drawn (2^8
    // times), at depth 9 it is not.
    std::vector<QByteArray> glyphs{simpleGlyph({{{0, 0}, {1, 0}, {1, 1}}})};
    for (int i = 1; i <= 9; ++i)
        glyphs.push_back(compositeGlyph({{i - 1, 0x0003, {0, 0}, {}}, {i - 1, 0x0003, {i, 0}, {}}}));
    // One composite placing the simple glyph 5,000 times: 4,096 visits, itself included.
    glyphs.push_back(compositeGlyph(std::vector<Component>(5000, Component{0, 0x0003, {1, 1}, {}})));
    const GlyfFont f = glyfFont(glyphs);
    const GlyfOutlines o = outlines(f);
    EXPECT_EQ(contoursOf(o.outline(8)), 256u);
    EXPECT_EQ(contoursOf(o.outline(9)), 0u);
    EXPECT_EQ(contoursOf(o.outline(10)), 4095u);
    EXPECT_EQ(contoursOf(o.outline(8)), 256u); // the budget is per outline
}

TEST(GlyfOutlines, ShortLocaIsDoubled)
{
    Bytes data;
    data.zeros(20).raw(simpleGlyph({{{0, 0}, {4, 0}, {4, 4}}}));
    const int end = data.size();
    while (data.size() < 50) data.u8(0);
    const FontOffset loca = data.size();
    data.u16(10).u16(25);
    ASSERT_LE(end, 50);
    const GlyfOutlines o(
        FontReader(data.b), 0, 1, loca, false, [](int) { return std::pair<int, int>(0, 0); }, nullptr);
    EXPECT_EQ(o.outline(0).bounds().toString(), QStringLiteral("GlyphBounds(0.0, 0.0, 4.0, 4.0)"));
}

// ---- gvar ----

struct Tuple {
    std::vector<int> peak;
    std::vector<int> start, end; // intermediate region when given
    QByteArray points;           // private point numbers when not empty
    QByteArray deltas;           // x then y
};

QByteArray glyphVariationData(const std::vector<Tuple> &tuples, const QByteArray &sharedPoints = {})
{
    Bytes headers, data;
    data.raw(sharedPoints);
    for (const Tuple &t : tuples) {
        const QByteArray serialized = t.points + t.deltas;
        int index = 0x8000 | (t.start.empty() ? 0 : 0x4000) | (t.points.isEmpty() ? 0 : 0x2000);
        headers.u16(int(serialized.size())).u16(index);
        for (int v : t.peak) headers.i16(v);
        for (int v : t.start) headers.i16(v);
        for (int v : t.end) headers.i16(v);
        data.raw(serialized);
    }
    Bytes out;
    out.u16(int(tuples.size()) | (sharedPoints.isEmpty() ? 0 : 0x8000)).u16(4 + headers.size()).raw(headers).raw(data);
    return out;
}

QByteArray gvarTable(int axisCount, const std::vector<QByteArray> &glyphs)
{
    Bytes b;
    const int dataStart = 20 + 4 * (int(glyphs.size()) + 1);
    b.u16(1)
        .u16(0)
        .u16(axisCount)
        .u16(0)
        .u32(std::uint32_t(dataStart))
        .u16(int(glyphs.size()))
        .u16(1)
        .u32(std::uint32_t(dataStart));
    int at = 0;
    for (const QByteArray &g : glyphs) {
        b.u32(std::uint32_t(at));
        at += int(g.size());
    }
    b.u32(std::uint32_t(at));
    for (const QByteArray &g : glyphs) b.raw(g);
    return b;
}

TEST(GlyphVariations, PackedPointsAndDeltas)
{
    Bytes many;
    many.bytes({0x81, 0x02, 0x7F});
    for (int i = 0; i < 128; ++i) many.u8(1);
    many.u8(0x7F);
    for (int i = 0; i < 128; ++i) many.u8(1);
    many.bytes({0x81, 0x00, 0x01, 0x00, 0x01}); // two 16-bit numbers
    std::vector<int> points;
    bool all = true;
    const FontReader r(many.b);
    EXPECT_EQ(font_detail::unpackPoints(r, 0, points, all), many.size());
    EXPECT_FALSE(all);
    ASSERT_EQ(points.size(), 258u);
    EXPECT_EQ(points.back(), 256 + 2);
    const QByteArray zero = bytes({0});
    font_detail::unpackPoints(FontReader(zero), 0, points, all);
    EXPECT_TRUE(all);

    const QByteArray deltas = bytes({0xC0, 0x00, 0x01, 0x23, 0x45, 0x83, 0x01, 0xFE, 0x02});
    std::vector<double> out;
    const FontReader d(deltas);
    EXPECT_EQ(font_detail::unpackDeltas(d, 0, 6, out), 8);
    EXPECT_EQ(out, (std::vector<double>{0x12345, 0, 0, 0, 0, -2}));
    // A run cut off at the count: the rest of it is not consumed.
    EXPECT_EQ(font_detail::unpackDeltas(d, 6, 1, out), 8);
    EXPECT_EQ(out, std::vector<double>{-2});
}

TEST(GlyphVariations, InterpolatingUntouchedPoints)
{
    std::vector<double> deltas{0, 7, 0, 0};
    GlyphVariations::infer(deltas, {0, 10, 20, 30}, {false, true, false, false}, {3});
    EXPECT_EQ(deltas, (std::vector<double>{7, 7, 7, 7})); // one touched: rigid
    deltas = {4, 0, 8, 0};
    GlyphVariations::infer(deltas, {10, 50, 10, 70}, {true, false, true, false}, {3});
    EXPECT_EQ(deltas, (std::vector<double>{4, 0, 8, 0})); // same coordinate, different deltas
    deltas = {10, 0, 20, 0};
    GlyphVariations::infer(deltas, {0, 5, 10, 20}, {true, false, true, false}, {3});
    EXPECT_EQ(deltas, (std::vector<double>{10, 15, 20, 20})); // between, and beyond the larger
}

TEST(GlyphVariations, Apply)
{
    const QByteArray deltasAll = bytes({0x03, 10, 20, 30, 40, 0x03, 1, 2, 3, 4}); // 4 points x then y
    const std::vector<QByteArray> glyphs = {
        {}, // glyph 0: no data
        glyphVariationData({{{-16384}, {}, {}, {}, deltasAll}, {{16384}, {}, {}, {}, deltasAll}}),
        glyphVariationData({{{8192}, {}, {}, {}, deltasAll}}),
        // shared points (point 1 only) and a tuple with private points (point 2)
        glyphVariationData({{{16384}, {}, {}, {}, bytes({0x00, 5, 0x00, 6})},
                               {{16384}, {}, {}, bytes({1, 0, 2}), bytes({0x00, 9, 0x00, 9})}},
            bytes({1, 0, 1})),
    };
    const QByteArray gvar = gvarTable(1, glyphs);
    const auto run = [&](int glyph, double coordinate, std::vector<int> ends) {
        std::vector<double> xs{0, 0, 0, 0}, ys{0, 0, 0, 0};
        GlyphVariations(FontReader(gvar), 0, {coordinate}).apply(glyph, xs, ys, ends);
        return std::make_pair(xs, ys);
    };
    EXPECT_EQ(run(0, 1, {}).first, (std::vector<double>{0, 0, 0, 0}));
    // The first tuple (peak -1) is 0 at +1 and skipped; the second is found after it.
    EXPECT_EQ(run(1, 1, {}).first, (std::vector<double>{10, 20, 30, 40}));
    EXPECT_EQ(run(1, 1, {}).second, (std::vector<double>{1, 2, 3, 4}));
    // Peak 0.5: factor v / 0.5 below it, 1 at it, 0 above it or at 0 and below.
    EXPECT_EQ(run(2, 0.25, {}).first[0], 5);
    EXPECT_EQ(run(2, 0.5, {}).first[0], 10);
    EXPECT_EQ(run(2, 0.75, {}).first[0], 0);
    EXPECT_EQ(run(2, -0.25, {}).first[0], 0);
    // Without contours the untouched points stay; with one contour each tuple's one touched
    // point moves the whole contour.
    EXPECT_EQ(run(3, 1, {}).first, (std::vector<double>{0, 5, 9, 0}));
    EXPECT_EQ(run(3, 1, {3}).first, (std::vector<double>{14, 14, 14, 14}));
    EXPECT_EQ(run(4, 1, {}).first, (std::vector<double>{0, 0, 0, 0})); // past the glyph count
}

TEST(GlyfOutlines, PhantomPointsGiveTheVariedAdvance)
{
    const GlyfFont f = glyfFont({simpleGlyph({{{0, 0}, {10, 0}, {10, 10}}})});
    // Point 4 is the second phantom point: +12 in x at the axis maximum.
    const QByteArray gvar =
        gvarTable(1, {glyphVariationData({{{16384}, {}, {}, bytes({1, 0, 4}), bytes({0x00, 12, 0x00, 0})}})});
    const QByteArray all = f.bytes + gvar;
    const auto make = [&](double v) {
        return GlyfOutlines(
            FontReader(all), 0, 1, f.loca, true, [](int) { return std::pair<int, int>(500, 0); },
            std::make_unique<GlyphVariations>(FontReader(all), f.bytes.size(), std::vector<double>{v}));
    };
    EXPECT_EQ(make(1).advance(0), 512);
    EXPECT_EQ(make(0.5).advance(0), 506);
    EXPECT_EQ(make(1).outline(0).bounds().toString(), QStringLiteral("GlyphBounds(0.0, 0.0, 10.0, 10.0)"));
    EXPECT_FALSE(outlines(f).advance(0)); // no variations
}

} // namespace
} // namespace tesk::latex::test
