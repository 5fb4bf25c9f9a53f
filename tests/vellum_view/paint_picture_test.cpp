// A paragraph painted again replays the picture recorded of it: what shows must be what a
// direct paint shows, whatever changed since (hover, width, ink, the part exposed).
#include "view_test_util.h"

#include "vellum_view/bidi_text.h"
#include "vellum_view/renderer.h"
#include "vellum/plusparse/block_parser.h"
#include "vellum/plusparse/html_tags.h"

#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace vellum;

namespace {

VellumConfig config()
{
    VellumConfig c = vt::defaultConfig();
    c.onLinkTap = [](const QString &, const QString &) {};
    return c;
}

QImage shot(QWidget &w, const QRect &part)
{
    QImage img(part.size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    w.render(&img, QPoint(), QRegion(part));
    return img;
}

// The largest difference of one channel between two images of one size.
int maxDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size()) return 256;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max(
                {worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

// What the paragraph shows without any picture.
QImage direct(BidiText &p, const QRect &part)
{
    BidiText::setPictureBudget(0);
    QImage img = shot(p, part);
    BidiText::setPictureBudget(qint64(64) << 20);
    return img;
}

} // namespace

TEST(ParagraphPicture, ARepaintShowsWhatADirectPaintShows)
{
    const VellumConfig c = config();
    const Runs runs = renderDocument(
        parseMarkdown(QStringLiteral(
                          "Some **bold** text with `inline code` and [a link](https://a.b) that wraps over a few lines "
                          "of this narrow paragraph, *slanted* too."),
            MarkdownHtml::defaults()),
        c);
    struct Case {
        const char *name;
        std::function<void(BidiText &)> change; // between the recorded paint and the one checked
        bool inkFromPalette = false;            // runs without a colour of their own
    };
    const Case cases[] = {
        {"nothing changed", [](BidiText &) {}},
        {"the pointer over the link",
            [](BidiText &p) {
                const auto &tap = p.tapRanges().front();
                const QRectF box = p.rangeRects(tap.start, tap.end).front();
                QMouseEvent move(QEvent::MouseMove, box.center(), p.mapToGlobal(box.center()), Qt::NoButton,
                    Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(&p, &move);
            }},
        {"a new width", [](BidiText &p) { vt::layOut(&p, 150); }},
        {"a new ink",
            [](BidiText &p) {
                QPalette pal = p.palette();
                pal.setColor(QPalette::WindowText, Qt::red);
                p.setPalette(pal);
            },
            true},
    };
    for (const Case &k : cases) {
        const Runs plain{textRun(QStringLiteral("Words in the paragraph's own ink, over two lines or more of it."))};
        auto p = std::make_unique<BidiText>(
            textRun(QString(), std::nullopt, k.inkFromPalette ? plain : runs), Qt::LeftToRight, 1.0);
        // No mouse tracking: a pointer left over the window by an earlier test must not hover.
        vt::layOut(p.get(), 220);
        const QRect whole = p->rect();
        shot(*p, whole);
        shot(*p, whole); // the second paint with nothing changed records the picture
        k.change(*p);
        const QRect now = p->rect();
        const QImage shown = shot(*p, now);
        if (k.name == std::string("nothing changed")) {
            EXPECT_TRUE(p->repaintedFromPicture());
        }
        EXPECT_LE(maxDifference(shown, direct(*p, now)), 2) << k.name;
        // Then a part of it only: the same pixels as that part painted directly.
        shot(*p, now);
        const QRect part(0, now.height() / 3, now.width(), now.height() / 3);
        const QImage piece = shot(*p, part);
        EXPECT_TRUE(p->repaintedFromPicture()) << k.name;
        EXPECT_LE(maxDifference(piece, direct(*p, part)), 2) << k.name;
    }
}
