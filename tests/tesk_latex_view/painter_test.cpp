// The painter: thin rules on whole device pixels, dashes, mirrored glyph placement, outline
// batches, and a glyph drawn as text matching its outline but for edge pixels.
#include "tesk_latex/font/math_font.h"
#include "tesk_latex_view/engine_font.h"
#include "tesk_latex_view/pixel_grid.h"
#include "view_test_util.h"

#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QTest>

#include <limits>

#include <gtest/gtest.h>

namespace tesk::latex::view {
namespace {

std::shared_ptr<MathPainter> outlinePainter()
{
    auto p = std::make_shared<MathPainter>(MathCache::shaperFor(MathTextFonts::defaults()));
    p->setGlyphTextEnabled(false);
    return p;
}

QImage canvas(int w, int h, double ratio = 1)
{
    QImage im(int(w * ratio), int(h * ratio), QImage::Format_ARGB32_Premultiplied);
    im.fill(Qt::transparent);
    im.setDevicePixelRatio(ratio);
    return im;
}

TEST(Painter, ThinStrokeSnap)
{
    struct Case {
        double c, t, r, start, size;
    };
    // A 0.04 em rule at 20 px per em is 0.8 px: at ratio 1.5 it covers one device pixel
    // (0.667 px) centred on its own centre to within half a device pixel; unsnapped at 0.
    const Case cases[] = {
        {10, 0.8, 1.5, std::round((10 + 0.4) * 1.5 - 0.5) / 1.5, 1 / 1.5}, {10, 0.8, 0, 10, 0.8},
        {10, 3.0, 1.5, 10, 3.0},                            // 4.5 device pixels: too thick to snap
        {10, 0.1, 2, std::round(10.05 * 2 - 0.5) / 2, 0.5}, // at least one device pixel
    };
    for (const auto &c : cases) {
        const auto s = snapThinStroke(c.c, c.t, c.r);
        EXPECT_NEAR(s.start, c.start, 1e-12) << c.t << " at " << c.r;
        EXPECT_NEAR(s.size, c.size, 1e-12) << c.t << " at " << c.r;
        if (c.r > 0 && c.t * c.r < 4) {
            EXPECT_NEAR(s.start + s.size / 2, c.c + c.t / 2, 0.5 / c.r + 1e-12);
        }
    }
    // Drawn: the rule fills exactly one row of device pixels, opaque.
    auto p = outlinePainter();
    QImage im = canvas(40, 20, 1.5);
    {
        QPainter g(&im);
        p->paint(
            g, QPointF(0, 10), {std::make_shared<const RectItem>(0, 0, 1, 0.04, ItemInfo{})}, Qt::black, 1.5, 0, 20);
    }
    int rows = 0, partial = 0;
    for (int y = 0; y < im.height(); ++y) {
        const int a = im.pixelColor(10, y).alpha();
        rows += a >= 250; // full, but for the rasteriser's rounding
        partial += a > 0 && a < 250;
    }
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(partial, 0);
}

TEST(Painter, DashesAreFourTimesTheThickness)
{
    // 0.05 em at 20 px: 1 px thick, dashes and gaps of 4 px; the last dash is cut at the end.
    auto p = outlinePainter();
    QImage im = canvas(60, 10);
    {
        QPainter g(&im);
        p->paint(g, QPointF(0, 5), {std::make_shared<const LineItem>(0, 0, 1.7, 0, 0.05, ItemInfo{}, true)}, Qt::black,
            1, 0, 20);
    }
    QString row;
    for (int x = 0; x < 34; ++x) row += im.pixelColor(x, 5).alpha() > 127 ? QLatin1Char('#') : QLatin1Char('.');
    EXPECT_EQ(row, QStringLiteral("####....####....####....####....##"));
    QImage none = canvas(10, 10);
    QPainter g(&none);
    EXPECT_NO_THROW(p->paint(
        g, QPointF(5, 5), {std::make_shared<const LineItem>(0, 0, 0, 0, 0.05, ItemInfo{}, true)}, Qt::black, 1, 0, 20));
}

TEST(Painter, MirroredGlyphFillsItsOwnBox)
{
    const MathFont &font = MathFont::latinModern();
    const int glyph = font.glyph(U'(');
    const GlyphItem plain(&font, glyph, 0, 0, 1, ItemInfo{});
    const GlyphItem mirrored(&font, glyph, 0, 0, 1, ItemInfo{}, true, true);
    const double k = 20.0 / font.font().unitsPerEm();
    const Affine a = MathPainter::placement(plain, QPointF(0, 0), 20),
                 b = MathPainter::placement(mirrored, QPointF(0, 0), 20);
    EXPECT_DOUBLE_EQ(a.a, k);
    EXPECT_DOUBLE_EQ(b.a, -k);
    EXPECT_DOUBLE_EQ(b.d, -k);
    EXPECT_DOUBLE_EQ(b.e - a.e, mirrored.advance() * 20);
    // A glyph of advance 0.5 em: moved 10 px to the right.
    const GlyphItem half(&font, glyph, 0, 0, 0.5 / font.metrics(glyph).advance, ItemInfo{}, true, true);
    EXPECT_NEAR(MathPainter::placement(half, QPointF(0, 0), 20).e, 10, 1e-9);
}

TEST(Painter, OutlineBatchesByFontAndColour)
{
    const MathFont &lm = MathFont::latinModern(), &stix = MathFont::stixTwo();
    auto glyph = [](const MathFont &f, double x, std::optional<LatexColor> c = std::nullopt) {
        return std::make_shared<const GlyphItem>(&f, f.glyph(U'x'), x, 0, 1, ItemInfo{}, false, false, c);
    };
    auto p = outlinePainter();
    QImage im = canvas(200, 40);
    QPainter g(&im);
    struct Case {
        ItemList items;
        int batches;
    };
    const Case cases[] = {
        {{glyph(lm, 0), glyph(lm, 1), glyph(lm, 2)}, 1},
        {{glyph(lm, 0), glyph(lm, 1, LatexColor(0xFFFF0000u))}, 2},
        {{glyph(lm, 0), glyph(stix, 1)}, 2},
        {{glyph(lm, 0), std::make_shared<const RectItem>(1, 0, 1, 0.1, ItemInfo{}), glyph(lm, 2)}, 2},
    };
    // Emboldened (weight above 0), outlines join batches by font and colour; at weight 0 a
    // lone glyph is filled on its own, so three make three fills.
    for (const auto &c : cases) {
        p->paint(g, QPointF(0, 30), c.items, Qt::black, 1, 0.025, 20);
        EXPECT_EQ(p->lastBatchCount(), c.batches);
    }
    p->paint(g, QPointF(0, 30), cases[0].items, Qt::black, 1, 0, 20);
    EXPECT_EQ(p->lastBatchCount(), 3);
}

TEST(Painter, GlyphAsTextMatchesItsOutline)
{
    const MathFont &font = MathFont::latinModern();
    EngineFont &engine = EngineFont::of(font);
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine.finished(); }, 10000));
    ASSERT_TRUE(engine.ready()) << "the font copy did not register";
    for (char32_t c : {U'x', U'\u2211', U'f'}) {
        const ItemList items{std::make_shared<const GlyphItem>(&font, font.glyph(c), 0, 0, 1, ItemInfo{})};
        auto text = std::make_shared<MathPainter>(MathCache::shaperFor(MathTextFonts::defaults()));
        auto outline = outlinePainter();
        QImage a = canvas(120, 120), b = canvas(120, 120);
        {
            QPainter g(&a);
            text->paint(g, QPointF(30, 80), items, Qt::black, 1, 0, 40);
            EXPECT_EQ(text->lastBatchCount(), 0) << "drawn as text";
        }
        {
            QPainter g(&b);
            outline->paint(g, QPointF(30, 80), items, Qt::black, 1, 0, 40);
        }
        // Pixels may differ only where the outline's own edge passes: a pixel whose 3×3
        // neighbourhood in the outline picture is all ink or all paper must agree.
        int inked = 0, interiorDiffs = 0;
        for (int y = 1; y < b.height() - 1; ++y)
            for (int x = 1; x < b.width() - 1; ++x) {
                int lo = 255, hi = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int v = b.pixelColor(x + dx, y + dy).alpha();
                        lo = std::min(lo, v);
                        hi = std::max(hi, v);
                    }
                inked += b.pixelColor(x, y).alpha() == 255;
                const bool edge = lo < 250 && hi > 5;
                if (!edge && std::abs(a.pixelColor(x, y).alpha() - b.pixelColor(x, y).alpha()) > 64) ++interiorDiffs;
            }
        EXPECT_GT(inked, 20);
        EXPECT_EQ(interiorDiffs, 0) << int(c);
    }
}

TEST(Painter, RightToLeftRunsOnALeftToRightFormula)
{
    auto p = outlinePainter();
    auto draw = [&](const QString &text, std::optional<bool> rtl, double width) {
        QImage im = canvas(200, 60);
        QPainter g(&im);
        p->paint(g, QPointF(10, 40),
            {std::make_shared<const TextItem>(text, TextFont{}, 0, 0, 1, width, ItemInfo{}, rtl)}, Qt::black, 1, 0, 30);
        return im;
    };
    // A tag's "(1)" on a right-to-left page is drawn as written, not with mirrored parentheses.
    EXPECT_EQ(draw(QStringLiteral("(1)"), true, 1.2), draw(QStringLiteral("(1)"), false, 1.2));
    // An Arabic word with a trailing space keeps the space on the formula's side (the right),
    // so the word does not touch what follows it.
    auto shaper = MathCache::shaperFor(MathTextFonts::defaults());
    const QString word = QStringLiteral("\u0636\u063a\u0637");
    const double w = shaper->shape(word + QLatin1Char(' '), {}).width,
                 space = shaper->shape(QStringLiteral(" "), {}).width;
    const QImage im = draw(word + QLatin1Char(' '), true, w);
    int right = -1;
    for (int x = 0; x < im.width(); ++x)
        for (int y = 0; y < im.height(); ++y)
            if (im.pixelColor(x, y).alpha() > 100) right = x;
    EXPECT_LT(right, 10 + (w - space * 0.6) * 30);
}

TEST(Painter, AssemblyPiecesAreOneOutlineEvenWithGlyphText)
{
    EngineFont &engine = EngineFont::of(MathFont::latinModern());
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine.finished(); }, 10000));
    // Two towering parentheses, each an assembly of several pieces: two filled outlines; the
    // rule between them is not a glyph.
    auto s = test::show(QStringLiteral("\\left(\\rule{1pt}{80pt}\\right)"));
    int glyphs = 0;
    for (const auto &i : s.layout->items()) glyphs += i->kind == ItemKind::glyph;
    ASSERT_GT(glyphs, 4);
    auto p = std::make_shared<MathPainter>(MathCache::shaperFor(MathTextFonts::defaults()));
    QImage im = canvas(300, 300);
    QPainter g(&im);
    p->paint(g, QPointF(10, 150), s.layout->items(), Qt::black, 1, 0, 20);
    EXPECT_EQ(p->lastBatchCount(), 2);
}

TEST(Painter, AssemblyJoinsLeaveNoSeamsOrDots)
{
    // The pieces of a long arrow overlap where they join. Filled even-odd, each overlap is cut
    // out (a light seam); filled as separate overlapping outlines, the antialiased edges of a
    // thin shaft are covered twice there (a dark dot). United, the shaft is even throughout.
    auto s = test::show(QStringLiteral("\\xrightarrow{abcdefgh}"));
    for (const double size : {60.0, 20.0}) {
        auto p = outlinePainter();
        // The row is found by the darkest pixel of a column that also crosses the letters
        // above: filled exactly, they stay lighter there than the shaft at 20 px.
        p->glyphMasks().setEnabled(false);
        QImage im = canvas(int(4 * size), int(3 * size));
        {
            QPainter g(&im);
            p->paint(g, QPointF(10, 2 * size), s.layout->items(), Qt::black, 1, 0, size);
        }
        const int mid = int(10 + 1.7 * size);
        int row = 0, best = -1;
        for (int y = 0; y < im.height(); ++y)
            if (const int a = im.pixelColor(mid, y).alpha(); a > best) best = a, row = y;
        ASSERT_GT(best, 100) << size;
        int weakest = 255, strongest = 0;
        for (int x = int(10 + 0.6 * size); x < int(10 + 3.2 * size); ++x) {
            weakest = std::min(weakest, im.pixelColor(x, row).alpha());
            strongest = std::max(strongest, im.pixelColor(x, row).alpha());
        }
        EXPECT_LE(strongest - weakest, 12) << "seams or dots along the shaft at " << size << " px";
    }
}

TEST(Painter, ImageItemDrawsOnlyAFaintOutline)
{
    auto p = outlinePainter();
    QImage im = canvas(60, 60);
    {
        QPainter g(&im);
        p->paint(g, QPointF(10, 10),
            {std::make_shared<const ImageItem>(QStringLiteral("https://example.com/x.png"), 0, 0, 2, 2, ItemInfo{})},
            Qt::black, 1, 0, 20);
    }
    EXPECT_EQ(im.pixelColor(30, 30).alpha(), 0); // the inside is left empty
    int maxAlpha = 0;
    for (int x = 0; x < 60; ++x) maxAlpha = std::max(maxAlpha, im.pixelColor(x, 10).alpha());
    EXPECT_GT(maxAlpha, 0);
    EXPECT_LT(maxAlpha, 110);
}

TEST(Painter, ArrowAssembliesAreOneOutlineEvenWithGlyphText)
{
    EngineFont &engine = EngineFont::of(MathFont::latinModern());
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine.finished(); }, 10000));
    // A long extensible arrow is an assembly without a deferred id: drawn as glyph text its
    // pieces would meet on whole pixels and leave seams, so it is one filled outline.
    auto s = test::show(QStringLiteral("\\xrightarrow{\\text{circulate the kick out through the choke}}"));
    int glyphs = 0;
    for (const auto &i : s.layout->items()) glyphs += i->kind == ItemKind::glyph;
    ASSERT_GT(glyphs, 3);
    auto p = std::make_shared<MathPainter>(MathCache::shaperFor(MathTextFonts::defaults()));
    QImage im = canvas(900, 100);
    QPainter g(&im);
    p->paint(g, QPointF(10, 60), s.layout->items(), Qt::black, 1, 0, 20);
    EXPECT_EQ(p->lastBatchCount(), 1);
}

// A list's paint is kept and replayed: the replay must draw what a painter that never saw the
// list draws, for every input of the paint, and a list whose items changed in place (same
// address, same length) must be drawn anew.
TEST(Painter, KeptPaintsMatchAFreshPaint)
{
    EngineFont &engine = EngineFont::of(MathFont::latinModern());
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine.finished(); }, 10000));
    // Glyphs as text and as an assembly, a rule, a text run, a dashed line.
    auto s = test::show(
        QStringLiteral("\\sum_{i=1}^n \\frac{\\text{KMW}}{\\sqrt{x}} \\left(\\rule{1pt}{40pt}\\right) \\hdashline"));
    const ItemList &items = s.layout->items();
    auto fresh = [&](const ItemList &list, QPointF at, QColor c, double ratio, double weight, double size, bool text) {
        MathPainter p(MathCache::shaperFor(MathTextFonts::defaults()));
        p.setGlyphTextEnabled(text);
        QImage im = canvas(400, 200);
        QPainter g(&im);
        p.paint(g, at, list, c, ratio, weight, size);
        return std::pair(im, p.lastBatchCount());
    };
    MathPainter kept(MathCache::shaperFor(MathTextFonts::defaults()));
    auto again = [&](const ItemList &list, QPointF at, QColor c, double ratio, double weight, double size, bool text) {
        kept.setGlyphTextEnabled(text);
        QImage im = canvas(400, 200);
        QPainter g(&im);
        kept.paint(g, at, list, c, ratio, weight, size);
        return std::pair(im, kept.lastBatchCount());
    };
    struct Case {
        const char *what;
        QPointF at;
        QColor color;
        double ratio, weight, size;
        bool text;
    };
    const Case cases[] = {
        {"first paint", {10, 100}, Qt::black, 1, 0, 20, true},
        {"replayed", {10, 100}, Qt::black, 1, 0, 20, true},
        {"moved by a fraction of a pixel", {10.3, 100.6}, Qt::black, 1, 0, 20, true},
        {"another colour", {10, 100}, Qt::red, 1, 0, 20, true},
        {"another size", {10, 100}, Qt::black, 1, 0, 26, true},
        {"another pixel ratio", {10, 100}, Qt::black, 2, 0, 20, true},
        {"emboldened", {10, 100}, Qt::black, 1, 0.025, 20, true},
        {"from outlines", {10, 100}, Qt::black, 1, 0, 20, false},
        {"back to text", {10, 100}, Qt::black, 1, 0, 20, true},
    };
    for (const Case &c : cases) {
        const auto want = fresh(items, c.at, c.color, c.ratio, c.weight, c.size, c.text);
        const auto got = again(items, c.at, c.color, c.ratio, c.weight, c.size, c.text);
        EXPECT_EQ(got.first, want.first) << c.what;
        EXPECT_EQ(got.second, want.second) << c.what;
    }

    // The same vector given other items: its buffer (address and length) stays, its items do not.
    const MathFont &lm = MathFont::latinModern();
    ItemList reused{std::make_shared<const GlyphItem>(&lm, lm.glyph(U'x'), 0, 0, 1, ItemInfo{})};
    const auto *buffer = reused.data();
    const auto x = again(reused, {10, 100}, Qt::black, 1, 0, 20, true);
    reused[0] = std::make_shared<const GlyphItem>(&lm, lm.glyph(U'y'), 0, 0, 1, ItemInfo{});
    ASSERT_EQ(reused.data(), buffer);
    EXPECT_EQ(again(reused, {10, 100}, Qt::black, 1, 0, 20, true).first,
        fresh(reused, {10, 100}, Qt::black, 1, 0, 20, true).first);
    EXPECT_NE(again(reused, {10, 100}, Qt::black, 1, 0, 20, true).first, x.first);
}

// Lone glyphs from outlines are each filled through their own placement and the painter's
// transform: drawn together they must land where each lands drawn alone, on a moved painter too.
TEST(Painter, OutlineGlyphsLandWhereEachLandsAlone)
{
    const MathFont &lm = MathFont::latinModern();
    const ItemList items{std::make_shared<const GlyphItem>(&lm, lm.glyph(U'x'), 0, 0, 1, ItemInfo{}),
        std::make_shared<const GlyphItem>(&lm, lm.glyph(U'y'), 1.5, 0, 1, ItemInfo{}),
        std::make_shared<const GlyphItem>(&lm, lm.glyph(U'z'), 3, 0.5, 1, ItemInfo{})};
    for (const QPointF moved : {QPointF(0, 0), QPointF(7, -5)}) {
        QImage together = canvas(200, 80), alone = canvas(200, 80);
        {
            QPainter g(&together);
            g.translate(moved);
            outlinePainter()->paint(g, QPointF(10, 50), items, Qt::black, 1, 0, 30);
        }
        {
            QPainter g(&alone);
            g.translate(moved);
            for (const ItemPtr &i : items) outlinePainter()->paint(g, QPointF(10, 50), {i}, Qt::black, 1, 0, 30);
        }
        EXPECT_EQ(together, alone) << moved.x();
    }
}

// Small outline glyphs are blended from images of their outlines at a quarter-pixel phase:
// against exact fills they may differ only where an edge passes (the phase moves an edge by
// at most an eighth of a pixel); turned, sheared or too large for an image, they are filled
// exactly.
TEST(Painter, GlyphImagesMatchTheirOutlines)
{
    const MathFont &lm = MathFont::latinModern();
    auto glyph = [&](char32_t c, double x, double size = 1, bool flip = false) {
        return std::make_shared<const GlyphItem>(&lm, lm.glyph(c), x, 0, size, ItemInfo{}, flip, flip);
    };
    const ItemList word{
        glyph(U'x', 0), glyph(U'f', 0.7), glyph(U'\u2211', 1.4), glyph(U'(', 2.6, 1, true), glyph(U'g', 3.2)};
    struct Case {
        const char *what;
        ItemList items;
        QPointF at;
        double ratio, size;
        QColor color;
        QTransform turn;
        bool exact;
    };
    const Case cases[] = {
        {"whole pixels", word, {10, 60}, 1, 20, Qt::black, {}, false},
        {"fractions of a pixel", word, {10.37, 60.61}, 1, 20, Qt::black, {}, false},
        {"ratio 1.5", word, {10.2, 60.45}, 1.5, 20, Qt::black, {}, false},
        {"ratio 2, coloured", word, {10.1, 60.3}, 2, 13, QColor(20, 120, 200), {}, false},
        {"turned", word, {10, 60}, 1, 20, Qt::black, QTransform().rotate(7), true},
        {"sheared", word, {10, 60}, 1, 20, Qt::black, QTransform().shear(0.2, 0), true},
        {"beyond the image size", {glyph(U'\u2211', 0, 2)}, {10.3, 150.4}, 1, 80, Qt::black, {}, true},
    };
    for (const Case &c : cases) {
        auto draw = [&](bool masks) {
            auto p = outlinePainter();
            p->glyphMasks().setEnabled(masks);
            QImage im = canvas(200, 200, c.ratio);
            QPainter g(&im);
            g.setTransform(c.turn);
            p->paint(g, c.at, c.items, c.color, c.ratio, 0, c.size);
            return std::pair(im, p->glyphMasks().size());
        };
        const auto [masked, kept] = draw(true);
        const QImage exact = draw(false).first;
        if (c.exact) {
            EXPECT_EQ(masked, exact) << c.what;
            continue;
        }
        EXPECT_EQ(kept, int(c.items.size())) << c.what;
        int inked = 0, interiorDiffs = 0;
        for (int y = 1; y < exact.height() - 1; ++y)
            for (int x = 1; x < exact.width() - 1; ++x) {
                int lo = 255, hi = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int v = exact.pixelColor(x + dx, y + dy).alpha();
                        lo = std::min(lo, v);
                        hi = std::max(hi, v);
                    }
                inked += exact.pixelColor(x, y).alpha() > 128;
                const bool edge = lo < 250 && hi > 5;
                const QColor a = masked.pixelColor(x, y), b = exact.pixelColor(x, y);
                if (!edge && (std::abs(a.alpha() - b.alpha()) > 64 || (b.alpha() == 255 && a.rgb() != b.rgb())))
                    ++interiorDiffs;
            }
        EXPECT_GT(inked, 40) << c.what;
        EXPECT_EQ(interiorDiffs, 0) << c.what;
    }
    // A recorded picture (as a printer or a PDF) keeps the outlines: no image is made for it.
    auto p = outlinePainter();
    QPicture picture;
    {
        QPainter g(&picture);
        p->paint(g, QPointF(10.3, 60), word, Qt::black, 1, 0, 20);
    }
    EXPECT_EQ(p->glyphMasks().size(), 0);
    EXPECT_FALSE(picture.boundingRect().isEmpty());
}

// Images are kept least recently used out, within their byte budget; the same glyph at the
// same phase is found again, at another phase it is another image.
TEST(Painter, GlyphImagesAreBounded)
{
    const MathFont &lm = MathFont::latinModern();
    auto p = outlinePainter();
    QImage im = canvas(200, 200);
    QPainter g(&im);
    const ItemList x{std::make_shared<const GlyphItem>(&lm, lm.glyph(U'x'), 0, 0, 1, ItemInfo{})};
    p->paint(g, QPointF(10, 50), x, Qt::black, 1, 0, 20);
    p->paint(g, QPointF(30, 50), x, Qt::black, 1, 0, 20);
    EXPECT_EQ(p->glyphMasks().size(), 1);
    p->paint(g, QPointF(30.5, 50), x, Qt::black, 1, 0, 20);
    p->paint(g, QPointF(30, 50), x, Qt::red, 1, 0, 20);
    EXPECT_EQ(p->glyphMasks().size(), 3);
    // Big glyphs (about 100 px, 40 KB each) at many sizes and phases run through the budget.
    const ItemList big{std::make_shared<const GlyphItem>(&lm, lm.glyph(U'M'), 0, 0, 1, ItemInfo{})};
    int made = 3;
    for (int size = 90; size <= 130; ++size)
        for (int phase = 0; phase < 16; ++phase, ++made) {
            p->paint(g, QPointF(5 + (phase % 4) / 4.0, 150 + (phase / 4) / 4.0), big, Qt::black, 1, 0, size);
            ASSERT_LE(p->glyphMasks().bytes(), GlyphMasks::byteBudget) << size;
        }
    EXPECT_LT(p->glyphMasks().size(), made);
    EXPECT_GT(p->glyphMasks().bytes(), GlyphMasks::byteBudget / 2);
}

// Kept paints are bounded: the least recently used go first; a list painted again is found,
// not kept twice; and a paint at a place that is not a number (which could never be found
// again) is drawn without being kept.
TEST(Painter, KeptPaintsAreBounded)
{
    const MathFont &lm = MathFont::latinModern();
    auto p = outlinePainter();
    QImage im = canvas(60, 60);
    QPainter g(&im);
    std::vector<ItemList> lists;
    for (int i = 0; i < MathPainter::recordCapacity + 44; ++i)
        lists.push_back({std::make_shared<const GlyphItem>(&lm, lm.glyph(U'x'), 0, 0, 1, ItemInfo{})});
    for (int i = 0; i < 3; ++i) p->paint(g, QPointF(10, 40), lists[i], Qt::black, 1, 0, 20);
    p->paint(g, QPointF(10, 40), lists[0], Qt::black, 1, 0, 20);
    EXPECT_EQ(p->keptPaints(), 3);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const QPointF at : {QPointF(nan, 40), QPointF(10, nan)}) p->paint(g, at, lists[0], Qt::black, 1, 0, 20);
    p->paint(g, QPointF(10, 40), lists[1], Qt::black, 1, nan, 20);
    EXPECT_EQ(p->keptPaints(), 3);
    for (const ItemList &l : lists) p->paint(g, QPointF(10, 40), l, Qt::black, 1, 0, 20);
    EXPECT_EQ(p->keptPaints(), MathPainter::recordCapacity);
}

// A render object replays its own picture, so the painter keeps nothing of what it records
// there; a paint outside a picture (an equation number) is still kept, and the painter's
// setting is left as it was.
TEST(Painter, PicturesAreNotKeptTwice)
{
    auto s = test::show(QStringLiteral("\\begin{equation}\\frac{a}{b}\\end{equation}"));
    auto p = std::make_shared<MathPainter>(MathCache::shaperFor(MathTextFonts::defaults()));
    s.render->setPainter(p);
    ASSERT_FALSE(s.layout->numbers.empty());
    QImage im = canvas(300, 100);
    for (int i = 0; i < 2; ++i) {
        QPainter g(&im);
        s.render->paint(g, QPointF(0, 0));
    }
    EXPECT_EQ(p->keptPaints(), 1) << "the number only";
    EXPECT_TRUE(p->keepPaints());

    // Class colours recolour items at every paint, so those lists are drawn and not kept.
    ItemInfo warn;
    warn.classes = {QStringLiteral("warn")};
    auto styled = std::make_shared<MathLayout>();
    styled->box = Box(4, 1, 0,
        ItemList{std::make_shared<const RectItem>(0, -1, 2, 1, ItemInfo{}),
            std::make_shared<const RectItem>(2, -1, 2, 1, warn)});
    RenderMath render;
    render.setMathLayout(styled);
    render.setFontSize(10);
    render.setPainter(p);
    render.performLayout(QSizeF(100, 100));
    render.setClassStyles({{QStringLiteral("warn"), MathClassStyle{QColor(Qt::red), std::nullopt, true, 1}}});
    for (int i = 0; i < 2; ++i) {
        QPainter g(&im);
        render.paint(g, QPointF(0, 0));
    }
    EXPECT_EQ(p->keptPaints(), 1);
    EXPECT_EQ(im.pixelColor(25, 5), QColor(Qt::red));
    EXPECT_TRUE(p->keepPaints());
}

} // namespace
} // namespace tesk::latex::view
