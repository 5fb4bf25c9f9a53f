// Formulas far larger than a screen: drawn in parts where they are shown (scrolled to any
// place, the part is what the painter draws there), what is kept of them bounded across all
// formulas, and a length no screen could show clamped with the parser's warning.
#include "tesk_latex/font/math_font.h"
#include "tesk_latex/parse.h"
#include "tesk_latex_view/engine_font.h"
#include "tesk_latex_view/math_widget.h"
#include "tesk_latex_view/painter.h"
#include "view_test_util.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace tesk::latex::view {
namespace {

QString sumOf(int terms)
{
    QString tex;
    for (int i = 1; i <= terms; ++i) tex += QStringLiteral("a_{%1}+").arg(i);
    return tex + QStringLiteral("z");
}

QString alignedRows(int rows)
{
    QString tex = QStringLiteral("\\begin{aligned}");
    for (int i = 1; i <= rows; ++i) tex += QStringLiteral("x_{%1} &= a_{%1} + b_{%1} \\\\").arg(i);
    return tex + QStringLiteral("\\end{aligned}");
}

// The part of the widget at `at`, as the widget draws it when that part is shown.
QImage part(Math &m, QPoint at, QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    m.render(&image, QPoint(), QRegion(QRect(at, size)), QWidget::DrawChildren);
    return image;
}

// The same part as the painter draws the formula's items directly, onto a canvas with room
// all round (a glyph cut by the canvas's edge may be drawn otherwise than one inside it).
QImage drawnDirectly(Math &m, QPoint at, QSize size)
{
    constexpr int pad = 64;
    QImage image(size + QSize(2 * pad, 2 * pad), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        const RenderMath &r = m.renderObject();
        MathPainter painter(MathCache::shaperFor(MathTextFonts::defaults()));
        painter.setKeepPaints(false);
        painter.paint(p, m.drawOffset() + r.origin() - QPointF(at) + QPointF(pad, pad), *r.mathLayout()->box.items,
            Qt::black, m.devicePixelRatioF(), 0, r.fontSize());
    }
    return image.copy(QRect(QPoint(pad, pad), size));
}

TEST(PaintParts, HugeFormulasAreDrawnWhereverTheyAreScrolledTo)
{
    // A sum of 6,000 terms (some 200,000 px long), 1,000 aligned rows (some 30,000 px tall)
    // and a rule of TeX's largest size (32,766 px square at 20 px per em), each shown in parts
    // of 800 x 600 across all of it: every part is drawn as the painter draws it there, the
    // far ones too, and only the tiles under the parts shown are kept.
    ParseOptions unclamped = ParseOptions::mathView();
    struct Case {
        QString tex;
        std::optional<ParseOptions> options;
    };
    const QSize view(800, 600);
    for (const Case &c : {Case{sumOf(6000), std::nullopt}, Case{alignedRows(1000), std::nullopt},
             Case{QStringLiteral("\\rule{16383pt}{16383pt}"), unclamped}}) {
        SCOPED_TRACE(c.tex.left(40).toStdString());
        Math m(c.tex);
        if (c.options) m.setParseOptions(*c.options);
        m.setTextStyle({20.0, QColor(Qt::black)});
        m.resize(m.sizeHint());
        ASSERT_EQ(m.errorView(), nullptr);
        ASSERT_TRUE(m.width() > 20'000 || m.height() > 20'000) << m.width() << " x " << m.height();
        const int xs = std::max(0, m.width() - view.width()), ys = std::max(0, m.height() - view.height());
        std::vector<QPoint> places;
        for (double f : {0.0, 0.5, 1.0}) places.emplace_back(int(xs * f), int(ys * f));
        places.emplace_back(std::min(xs, 16'500), std::min(ys, 17'000)); // past the old 16,384 px limit
        for (const QPoint at : places) {
            SCOPED_TRACE(testing::Message() << "at " << at.x() << ", " << at.y());
            const QImage shown = part(m, at, view), direct = drawnDirectly(m, at, view);
            int inked = 0, differ = 0;
            for (int y = 0; y < view.height(); ++y)
                for (int x = 0; x < view.width(); ++x) {
                    const int a = shown.pixelColor(x, y).alpha();
                    inked += a > 0;
                    differ += std::abs(a - direct.pixelColor(x, y).alpha()) > 8;
                }
            EXPECT_GT(inked, 100) << "a blank part";
            EXPECT_EQ(differ, 0);
        }
        const int columns = (m.width() + RenderMath::tileSize - 1) / RenderMath::tileSize,
                  rows = (m.height() + RenderMath::tileSize - 1) / RenderMath::tileSize;
        EXPECT_LE(m.renderObject().keptTiles(), int(places.size()) * 3 * 3) << "of " << columns * rows;
        EXPECT_LE(RenderMath::keptTileBytes(), RenderMath::tileBudget);
    }
}

TEST(PaintParts, TileEdgesDoNotShow)
{
    // With glyphs drawn as text (the font copy ready), a glyph across the edge between two
    // tiles lands where it would on one canvas: parts across sixty edges of a long formula
    // match the painter's own drawing.
    EngineFont &copy = EngineFont::of(MathFont::latinModern());
    ASSERT_TRUE(QTest::qWaitFor([&] { return copy.finished(); }, 20000));
    ASSERT_TRUE(copy.ready());
    QString tex;
    for (int i = 1; i <= 2000; ++i) tex += QStringLiteral("a_{%1}+\\text{f}+").arg(i);
    Math m(tex);
    m.setTextStyle({20.0, QColor(Qt::black)});
    m.resize(m.sizeHint());
    int differ = 0;
    for (int k = 1; k <= 60; ++k) {
        // The picture starts 2 px left of the ink, which starts at 0.
        const QPoint at(RenderMath::tileSize * k - 2 - 100, 0);
        const QSize size(200, m.height());
        const QImage shown = part(m, at, size), direct = drawnDirectly(m, at, size);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                differ += std::abs(shown.pixelColor(x, y).alpha() - direct.pixelColor(x, y).alpha()) > 8;
    }
    EXPECT_EQ(differ, 0);
}

TEST(PaintParts, WhatAllFormulasKeepStaysWithinTheBudget)
{
    // Three rules 32,766 px square, each shown all over: each part is drawn, but no more
    // tiles are kept than the budget holds (the least recently drawn go), and a formula that
    // is gone leaves none behind.
    ParseOptions unclamped = ParseOptions::mathView();
    std::vector<std::unique_ptr<Math>> views;
    for (int i = 0; i < 3; ++i) {
        auto m = std::make_unique<Math>(QStringLiteral("\\rule{16383pt}{16383pt}"));
        m->setParseOptions(unclamped);
        m->setTextStyle({20.0, QColor(Qt::black)});
        m->resize(m->sizeHint());
        views.push_back(std::move(m));
    }
    const QSize view(1024, 1024);
    qsizetype most = 0;
    for (int step = 0; step < 12; ++step)
        for (auto &m : views) {
            const QImage shown = part(*m, QPoint(step * 2048, step * 2048), view);
            EXPECT_EQ(shown.pixelColor(512, 512).alpha(), 255) << step;
            most = std::max(most, RenderMath::keptTileBytes());
        }
    EXPECT_GT(most, RenderMath::tileBudget / 2);
    EXPECT_LE(most, RenderMath::tileBudget);
    const qsizetype before = RenderMath::keptTileBytes();
    const int kept = views.back()->renderObject().keptTiles();
    EXPECT_GT(kept, 0);
    views.pop_back();
    EXPECT_EQ(RenderMath::keptTileBytes(), before - qsizetype(kept) * RenderMath::tileSize * RenderMath::tileSize * 4);
}

TEST(PaintParts, ALengthNoScreenShowsIsClampedWithAWarning)
{
    // The chat's formulas: a length past maxSize em is clamped to it with the parser's
    // warning, and the formula is drawn at that size; one within it is taken as it stands.
    struct Case {
        const char *tex;
        bool clamped;
    };
    const double px = 20, most = (Math::maxSize + 2) * px;
    for (const Case &c : {Case{"\\rule{16383pt}{16383pt}", true}, Case{"x\\hspace{16383pt}y", true},
             Case{"x\\kern16383pt y", true}, Case{"\\rule{1pt}{1500em}", true}, Case{"\\raisebox{9000pt}{x}", true},
             Case{"\\rule{790em}{790em}", false}, Case{"x\\hspace{50cm}y", false}}) {
        SCOPED_TRACE(c.tex);
        Math m(QString::fromUtf8(c.tex));
        m.setTextStyle({px, QColor(Qt::black)});
        ASSERT_EQ(m.errorView(), nullptr);
        int warnings = 0;
        for (const Diagnostic &d : m.parseResult()->diagnostics())
            if (d.code == QLatin1String("dimensionTooLarge")) {
                EXPECT_EQ(d.severity, Severity::warning);
                ++warnings;
            }
        EXPECT_EQ(warnings > 0, c.clamped);
        EXPECT_LE(m.sizeHint().width(), most);
        EXPECT_LE(m.sizeHint().height(), most);
    }
}

} // namespace
} // namespace tesk::latex::view
