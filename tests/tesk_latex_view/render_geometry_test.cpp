// The render object's geometry and paint order: sizes and baselines with equation numbers on
// either side, the clip rule, origin snapping, the weights of bold text and bold classes, and
// the recorded picture that only a real input change records again.
#include "tesk_latex_view/pixel_grid.h"
#include "view_test_util.h"

#include <QImage>
#include <cmath>
#include <QVariantAnimation>
#include <QPainter>

#include <gtest/gtest.h>

namespace tesk::latex::view {
namespace {

// A layout of one rectangle with the given box, and numbers of (width, height, depth, dy, left).
std::shared_ptr<const MathLayout> boxLayout(
    double w, double h, double d, std::vector<std::tuple<double, double, double, double, bool>> numbers = {})
{
    auto l = std::make_shared<MathLayout>();
    l->box = Box(w, h, d, ItemList{std::make_shared<const RectItem>(0, -h, w, h + d, ItemInfo{})});
    for (auto [nw, nh, nd, dy, left] : numbers) {
        EquationNumber n;
        n.left = left;
        n.box = Box(nw, nh, nd, ItemList{std::make_shared<const RectItem>(0, -nh, nw, nh + nd, ItemInfo{})});
        n.dy = dy;
        l->numbers.push_back(n);
    }
    return l;
}

// Records what the render object asks the painter for.
class RecordingPainter final : public MathPainter {
public:
    RecordingPainter() : MathPainter(MathCache::shaperFor(MathTextFonts::defaults())) { }
    struct Call {
        QPointF offset;
        size_t items;
        double weight;
    };
    std::vector<Call> calls;
    void paint(QPainter &p, QPointF offset, const ItemList &items, QColor c, double r, double w, double s) override
    {
        calls.push_back({offset, items.size(), w});
        MathPainter::paint(p, offset, items, c, r, w, s);
    }
};

struct Fixture {
    RenderMath render;
    std::shared_ptr<RecordingPainter> painter = std::make_shared<RecordingPainter>();
    QImage image{400, 200, QImage::Format_ARGB32_Premultiplied};
    Fixture(std::shared_ptr<const MathLayout> layout, double size = 10)
    {
        render.setMathLayout(std::move(layout));
        render.setFontSize(size);
        render.setPainter(painter);
        image.fill(Qt::transparent);
    }
    void paint(QPointF offset = {})
    {
        QPainter p(&image);
        render.paint(p, offset);
    }
};

TEST(RenderGeometry, SizesAndBaselines)
{
    Fixture plain(boxLayout(3, 1, 0.5));
    EXPECT_DOUBLE_EQ(plain.render.naturalWidth(), 30);
    EXPECT_DOUBLE_EQ(plain.render.ascent(), 10);
    EXPECT_DOUBLE_EQ(plain.render.descent(), 5);
    // A number taller than the formula raises the baseline; one reaching lower adds depth.
    Fixture numbered(boxLayout(3, 1, 0.5, {{1, 2, 0.2, 0.5, false}, {2, 0.5, 1.0, 1.0, false}}));
    EXPECT_DOUBLE_EQ(numbered.render.ascent(), 15);  // max(1, 2 - 0.5, 0.5 - 1) × 10
    EXPECT_DOUBLE_EQ(numbered.render.descent(), 20); // max(0.5, 0.7, 2.0) × 10
    EXPECT_DOUBLE_EQ(numbered.render.naturalWidth(), 30 + 10 + 20);
    EXPECT_EQ(numbered.render.origin(), QPointF(0, 15));
}

TEST(RenderGeometry, NumbersRightFlushAndLeftFirst)
{
    Fixture right(boxLayout(3, 1, 0.5, {{1, 1, 0, 0, false}, {2, 1, 0, 0, false}}));
    right.render.performLayout(QSizeF(100, 100));
    right.paint();
    ASSERT_EQ(right.painter->calls.size(), 3u);
    // Numbers of different widths end at the right edge of the formula's natural width (60).
    EXPECT_DOUBLE_EQ(right.painter->calls[1].offset.x(), 60 - 10);
    EXPECT_DOUBLE_EQ(right.painter->calls[2].offset.x(), 60 - 20);
    // With leqno the formula starts after the widest number and a quad; numbers at 0.
    Fixture left(boxLayout(3, 1, 0.5, {{1, 1, 0, 0, true}, {2, 1, 0, 0, true}}));
    left.render.performLayout(QSizeF(100, 100));
    EXPECT_EQ(left.render.origin(), QPointF(20 + 10, 10));
    left.paint();
    EXPECT_DOUBLE_EQ(left.painter->calls[1].offset.x(), 0);
    EXPECT_DOUBLE_EQ(left.painter->calls[2].offset.x(), 0);
}

TEST(RenderGeometry, ClipOnlyBeyondHalfAPixel)
{
    // The formula is 30 px wide; a size of 29.6 is not clipped, 29.4 is.
    for (auto [width, clipped] : {std::pair{29.6, false}, std::pair{29.4, true}}) {
        Fixture f(boxLayout(3, 1, 0.5));
        f.render.performLayout(QSizeF(width, 100));
        f.paint(QPointF(0, 0));
        const QColor edge = f.image.pixelColor(29, 5);
        EXPECT_EQ(edge.alpha() < 128, clipped) << width;
    }
}

TEST(RenderGeometry, OriginSnapsToDevicePixels)
{
    // On a canvas of device pixel ratio 2, an offset of 10.3 puts the formula at 10.5: device
    // column 21 is the first inked one, fully. Without a ratio nothing is snapped.
    Fixture f(boxLayout(3, 1, 0.5));
    f.image = QImage(800, 400, QImage::Format_ARGB32_Premultiplied);
    f.image.fill(Qt::transparent);
    f.image.setDevicePixelRatio(2);
    f.render.performLayout(QSizeF(100, 100));
    f.render.setDevicePixelRatio(2);
    f.paint(QPointF(10.3, 0.2));
    EXPECT_EQ(f.image.pixelColor(20, 10).alpha(), 0);
    EXPECT_EQ(f.image.pixelColor(21, 10).alpha(), 255);
    EXPECT_EQ(PixelGrid{2}.snap(QPointF(10.3, 0.2)), QPointF(10.5, 0));
    EXPECT_EQ(PixelGrid{0}.snap(QPointF(10.3, 0.2)), QPointF(10.3, 0.2));
}

TEST(RenderGeometry, WeightsOfBoldTextAndBoldClassesAndClassColours)
{
    // Three rules: one plain, one of a bold class, one of a coloured class.
    ItemInfo bold, red;
    bold.classes = {QStringLiteral("key")};
    red.classes = {QStringLiteral("inner"), QStringLiteral("warn")};
    auto l = std::make_shared<MathLayout>();
    l->box = Box(9, 1, 0,
        ItemList{std::make_shared<const RectItem>(0, -1, 2, 1, ItemInfo{}),
            std::make_shared<const RectItem>(3, -1, 2, 1, bold), std::make_shared<const RectItem>(6, -1, 2, 1, red)});
    Fixture f(l);
    f.render.performLayout(QSizeF(100, 100));
    f.render.setBold(true);
    f.render.setClassStyles({{QStringLiteral("key"), MathClassStyle{std::nullopt, std::nullopt, true, 1}},
        {QStringLiteral("warn"), MathClassStyle{QColor(Qt::red), std::nullopt, false, 1}}});
    f.paint();
    ASSERT_EQ(f.painter->calls.size(), 2u);
    EXPECT_DOUBLE_EQ(f.painter->calls[0].weight, 0.025);
    EXPECT_EQ(f.painter->calls[0].items, 2u);
    EXPECT_DOUBLE_EQ(f.painter->calls[1].weight, 0.055);
    EXPECT_EQ(f.painter->calls[1].items, 1u);
    EXPECT_EQ(f.image.pixelColor(65, 5), QColor(Qt::red));
    EXPECT_EQ(f.image.pixelColor(5, 5), QColor(Qt::black));
    EXPECT_EQ(f.render.pictureRecordings(), 0); // class styles draw directly
}

TEST(RenderGeometry, PictureRecordedAgainOnlyForRealChanges)
{
    Fixture f(boxLayout(3, 1, 0.5));
    f.render.performLayout(QSizeF(100, 100));
    f.paint(QPointF(0, 0));
    f.paint(QPointF(7, 3));
    EXPECT_EQ(f.render.pictureRecordings(), 1);
    f.render.setColor(Qt::red);
    f.paint(QPointF(7, 3));
    EXPECT_EQ(f.render.pictureRecordings(), 2);
}

TEST(RenderGeometry, FocusRingNeedsItemsInItsSpan)
{
    const auto shown = test::show(QStringLiteral("a+b"));
    EXPECT_TRUE(shown.render->partRect(SourceSpan(0, 1)).has_value());
    EXPECT_FALSE(shown.render->partRect(SourceSpan(3, 3)).has_value());
}

// Highlights: the same list again asks for nothing; a new one repaints, and so does each
// step of its animation, which runs from the previous list to the new one; replacing the
// animation stops the old one's repaints.
TEST(RenderGeometry, HighlightsRepaintWithTheirAnimationAndFadeFromThePreviousList)
{
    auto shown = test::show(QStringLiteral("a+b"), 40);
    RenderMath &r = *shown.render;
    int paints = 0;
    r.onPaintRequest = [&] { ++paints; };
    const QColor yellow = QColor::fromRgb(0xFFEB3B), cyan = QColor::fromRgb(0x00BCD4);
    const std::vector<MathHighlight> first{{SourceSpan(0, 1), yellow}};
    QVariantAnimation fade;
    fade.setStartValue(0.0);
    fade.setEndValue(1.0);
    fade.setDuration(1000);
    r.setHighlights(first, &fade);
    EXPECT_EQ(paints, 1);
    r.setHighlights(first);
    EXPECT_EQ(paints, 1);
    fade.setCurrentTime(300);
    EXPECT_EQ(paints, 2);

    QVariantAnimation next;
    next.setStartValue(0.0);
    next.setEndValue(1.0);
    next.setDuration(1000);
    r.setHighlights({{SourceSpan(2, 3), cyan}}, &next);
    EXPECT_EQ(r.previousHighlights(), first);
    paints = 0;
    fade.setCurrentTime(600);
    EXPECT_EQ(paints, 0); // the old animation no longer repaints
    next.setCurrentTime(500);
    EXPECT_GE(paints, 1);

    // Halfway: both fields show, each at half strength, behind the ink.
    QImage image(400, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        r.paint(p, QPointF(20, 20));
    }
    // Just before the part's ink, inside its field (which reaches 0.08 em past it).
    const auto at = [&](SourceSpan span) {
        const QRectF box = r.partRect(span)->translated(20, 20);
        return image.pixelColor(int(std::floor(box.left() - 2)), int(box.center().y()));
    };
    const QColor a = at(SourceSpan(0, 1)), b = at(SourceSpan(2, 3));
    EXPECT_NEAR(a.blue(), (255 + yellow.blue()) / 2, 8) << a.name().toStdString();
    EXPECT_NEAR(b.red(), (255 + cyan.red()) / 2, 8) << b.name().toStdString();
    // Done: the new list alone.
    next.setCurrentTime(1000);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        r.paint(p, QPointF(20, 20));
    }
    EXPECT_EQ(at(SourceSpan(0, 1)), QColor(Qt::white));
    EXPECT_EQ(at(SourceSpan(2, 3)), cyan);
    r.dispose();
    paints = 0;
    next.setCurrentTime(200);
    EXPECT_EQ(paints, 0);
}

} // namespace
} // namespace tesk::latex::view
