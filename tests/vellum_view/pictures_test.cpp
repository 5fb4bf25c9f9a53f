// Pictures in replies: which addresses are SVG, data URLs and their cache, the sizes of
// inline <svg>, and the picture view's states with a recording fetcher: no request for a
// refused address, bounded decoding, the error and loading boxes, shared SVG downloads.
#include "view_test_util.h"

#include "vellum_view/pictures.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QImageWriter>
#include <QtEndian>
#include <gtest/gtest.h>
#include "support/processor_time.h"

using namespace vellum;

namespace {

class RecordingFetcher : public PictureFetcher {
public:
    std::function<FetchAnswer(const QUrl &)> answer;
    QList<QUrl> asked;
    QList<qint64> caps;
    void fetch(const QUrl &url, qint64 maxBytes, int, std::function<void(qint64, qint64)>,
        std::function<void(FetchAnswer)> done) override
    {
        asked << url;
        caps << maxBytes;
        done(answer ? answer(url) : FetchAnswer{404, {}, false});
    }
};

QByteArray png(int w, int h, const char *format = "PNG")
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    img.save(&b, format);
    return out;
}

quint32 crc32(const QByteArray &data)
{
    quint32 c = 0xffffffffu;
    for (char ch : data) {
        c ^= quint8(ch);
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// A PNG whose header claims w × h pixels and whose data is a few bytes.
QByteArray lyingPng(quint32 w, quint32 h)
{
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    auto chunk = [&](const char *type, const QByteArray &data) {
        quint32 len = qToBigEndian(quint32(data.size()));
        out.append(reinterpret_cast<const char *>(&len), 4);
        const QByteArray body = QByteArray(type) + data;
        out += body;
        quint32 crc = qToBigEndian(crc32(body));
        out.append(reinterpret_cast<const char *>(&crc), 4);
    };
    QByteArray ihdr;
    quint32 bw = qToBigEndian(w), bh = qToBigEndian(h);
    ihdr.append(reinterpret_cast<const char *>(&bw), 4).append(reinterpret_cast<const char *>(&bh), 4);
    ihdr.append("\x08\x06\x00\x00\x00", 5);
    chunk("IHDR", ihdr);
    chunk("IDAT", QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8));
    chunk("IEND", {});
    return out;
}

// Waits (bounded) until the view leaves the loading state.
PictureView::State settle(PictureView &v)
{
    QDeadlineTimer deadline(5000);
    while (v.state() == PictureView::State::loading && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return v.state();
}

std::shared_ptr<ViewServices> servicesWith(std::shared_ptr<RecordingFetcher> f)
{
    auto s = vt::fakeServices();
    s->fetcher = std::move(f);
    return s;
}

const QString kSvg = QStringLiteral(
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 40 20"><rect width="40" height="20" fill="teal"/></svg>)");

} // namespace

TEST(PictureAddresses, SvgAndDataUrlsAreToldApart)
{
    struct Case {
        const char *src;
        bool svg, data;
    };
    const std::vector<Case> cases = {
        {"photo.SVG?size=2#top", true, false},
        {"photo.png#x.svg", false, false},
        {"https://x.org/a.svg#frag", true, false},
        {"data:image/svg+xml;base64,AAAA", true, true},
        {"data:image/png;base64,AAAA", false, true},
        {"data:", false, false},
        {"DATA:image/png,x", false, true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(isSvgUrl(QString::fromLatin1(c.src)), c.svg) << c.src;
        EXPECT_EQ(isDataUrl(QString::fromLatin1(c.src)), c.data) << c.src;
    }
    EXPECT_TRUE(fetchableAddress(QUrl(QStringLiteral("https://x.org/p.png"))));
    for (const char *refused :
        {"file:///etc/passwd", "qrc:/p.png", "ftp://x.org/p.png", "javascript:alert(1)", "p.png"})
        EXPECT_FALSE(fetchableAddress(QUrl(QString::fromLatin1(refused)))) << refused;
}

TEST(PictureAddresses, InlineSvgSizes)
{
    using A = HtmlAttributes;
    struct Case {
        A attributes;
        QSizeF size;
    };
    const std::vector<Case> cases = {
        {A{{"width", "10em"}, {"height", "20"}, {"viewbox", "0 0 40 10"}}, {80, 20}},
        {A{}, {300, 150}},
        {A{{"viewbox", "0,0,100"}}, {300, 150}},
        {A{{"width", "0"}, {"viewbox", "0 0 40 10"}}, {40, 10}},
        {A{{"width", "120px"}, {"viewbox", "0 0 40 10"}}, {120, 30}},
        {A{{"width", "50"}, {"height", " 60px "}}, {50, 60}},
        {A{{"width", "1e400"}}, {300, 150}},
    };
    for (const Case &c : cases) EXPECT_EQ(svgSize(c.attributes), c.size);
    const QString doc = svgDocument(A{{"viewbox", "0 0 1 1"}, {"title", "say \"hi\" & <go>"}}, QStringLiteral("<g/>"));
    EXPECT_EQ(doc,
        QStringLiteral(
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1 1" title="say &quot;hi&quot; &amp; &lt;go>"><g/></svg>)"));
}

TEST(DataUrls, DecodedOnceKeptInOrderAndBounded)
{
    // 33 distinct URLs: the first is evicted.
    std::vector<QString> urls;
    for (int i = 0; i < 33; ++i)
        urls.push_back(
            QStringLiteral("data:image/png;base64,") + QString::fromLatin1(QByteArray::number(i).toBase64()));
    for (const QString &u : urls) dataUrlBytes(u);
    EXPECT_FALSE(dataUrlCached(urls.front()));
    EXPECT_TRUE(dataUrlCached(urls.back()));
    // A hit moves an entry to the recent end.
    dataUrlBytes(urls[1]);
    dataUrlBytes(QStringLiteral("data:image/png;base64,bmV3"));
    EXPECT_TRUE(dataUrlCached(urls[1]));
    EXPECT_FALSE(dataUrlCached(urls[2]));
    // Past 32 MiB in total the oldest go, however few entries there are.
    std::vector<QString> big;
    for (int i = 0; i < 5; ++i)
        big.push_back(QStringLiteral("data:image/png;base64,") +
                      QString::fromLatin1(QByteArray(7 * 1024 * 1024, char('a' + i)).toBase64()));
    for (const QString &u : big) EXPECT_EQ(dataUrlBytes(u).size(), 7 * 1024 * 1024);
    EXPECT_FALSE(dataUrlCached(big.front()));
    EXPECT_TRUE(dataUrlCached(big.back()));
}

TEST(DataUrls, RefusedPayloadsGiveNoBytes)
{
    struct Case {
        const char *name;
        QString src;
    };
    const std::vector<Case> cases = {
        {"not an image", QStringLiteral("data:text/plain;base64,aGVsbG8=")},
        {"bad base64", QStringLiteral("data:image/png;base64,@@@")},
        {"bad escape", QStringLiteral("data:image/png,%G1")},
        {"no comma", QStringLiteral("data:image/png;base64")},
        {"past 8 MB", QStringLiteral("data:image/png;base64,") +
                          QString::fromLatin1(QByteArray(9 * 1024 * 1024, 'x').toBase64())},
    };
    for (const Case &c : cases) EXPECT_TRUE(dataUrlBytes(c.src).isEmpty()) << c.name;
    EXPECT_EQ(dataUrlBytes(QStringLiteral("data:image/png,a%20b")), QByteArray("a b"));
}

TEST(PictureDecoding, ClaimsPastFortyMegapixelsAreRefusedBeforeAllocating)
{
    testsupport::CpuTimer t;
    t.start();
    EXPECT_TRUE(decodePicture(lyingPng(60000, 60000)).isNull());
    EXPECT_LT(t.elapsed(), 5000); // a hang guard: a loaded machine runs tests many times slower
    EXPECT_TRUE(decodePicture(QByteArray("GIF89a-truncated")).isNull());
    EXPECT_TRUE(decodePicture(png(40, 30).left(30)).isNull()); // truncated
    const QImage ok = decodePicture(png(40, 30));
    EXPECT_EQ(ok.size(), QSize(40, 30));
    // A big picture is kept at most 2048 on its long side.
    EXPECT_EQ(decodePicture(png(4000, 1000, "JPEG")).size(), QSize(2048, 512));
}

TEST(PictureView, ShowsTheRightStateForEachSource)
{
    auto fetcher = std::make_shared<RecordingFetcher>();
    fetcher->answer = [](const QUrl &u) -> FetchAnswer {
        const QString p = u.path();
        if (p == QLatin1String("/ok.png")) return {200, png(64, 32), false};
        if (p == QLatin1String("/ok.webp")) return {200, png(64, 32, "WEBP"), false};
        if (p == QLatin1String("/drawing")) return {200, kSvg.toUtf8(), false}; // SVG without the ending
        if (p == QLatin1String("/huge.png")) return {200, lyingPng(60000, 60000), false};
        if (p == QLatin1String("/text.png")) return {200, QByteArray("hello"), false};
        if (p == QLatin1String("/gone.png")) return {404, QByteArray("<svg/>"), false};
        if (p == QLatin1String("/slow.png")) return {0, {}, true}; // the fetcher's time-out
        return {500, {}, false};
    };
    struct Case {
        QString src;
        PictureView::State state;
        bool asked;
    };
    const QString dataPng = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png(8, 8).toBase64());
    const QString dataSvg = QStringLiteral("data:image/svg+xml,") + QString::fromLatin1(QUrl::toPercentEncoding(kSvg));
    const std::vector<Case> cases = {
        {QStringLiteral("https://pics.test/ok.png"), PictureView::State::raster, true},
        {QStringLiteral("https://pics.test/ok.webp"), PictureView::State::raster, true},
        {QStringLiteral("https://pics.test/drawing"), PictureView::State::svg, true},
        {QStringLiteral("https://pics.test/huge.png"), PictureView::State::error, true},
        {QStringLiteral("https://pics.test/text.png"), PictureView::State::error, true},
        {QStringLiteral("https://pics.test/gone.png"), PictureView::State::error, true},
        {QStringLiteral("https://pics.test/slow.png"), PictureView::State::error, true},
        {QStringLiteral("file:///etc/hosts.png"), PictureView::State::error, false},
        {QStringLiteral("qrc:/icons/a.png"), PictureView::State::error, false},
        {dataPng, PictureView::State::raster, false},
        {dataSvg, PictureView::State::svg, false},
        {QStringLiteral("data:text/plain,hello"), PictureView::State::error, false},
    };
    for (const Case &c : cases) {
        fetcher->asked.clear();
        PictureView v({c.src, std::nullopt, std::nullopt}, servicesWith(fetcher), VellumPalette::light());
        EXPECT_EQ(settle(v), c.state) << c.src.left(60).toStdString();
        EXPECT_EQ(!fetcher->asked.isEmpty(), c.asked) << c.src.left(60).toStdString();
        if (c.state == PictureView::State::error) {
            EXPECT_NE(v.findChild<ImagePlaceholder *>(QStringLiteral("vellumImageError")), nullptr);
        }
    }
    // Byte caps per kind of picture.
    fetcher->caps.clear();
    PictureView raster({QStringLiteral("https://pics.test/cap.png"), std::nullopt, std::nullopt}, servicesWith(fetcher),
        VellumPalette::light());
    PictureView svg({QStringLiteral("https://pics.test/cap.svg"), std::nullopt, std::nullopt}, servicesWith(fetcher),
        VellumPalette::light());
    EXPECT_EQ(fetcher->caps, (QList<qint64>{PictureLimits::kRasterBytes, PictureLimits::kSvgBytes}));
}

TEST(PictureView, SizesFollowTheGivenBoxAndOneSvgAddressIsFetchedOnce)
{
    auto fetcher = std::make_shared<RecordingFetcher>();
    fetcher->answer = [](const QUrl &) { return FetchAnswer{200, kSvg.toUtf8(), false}; };
    PictureView a(
        {QStringLiteral("https://pics.test/shared.svg"), 120.0, 80.0}, servicesWith(fetcher), VellumPalette::light());
    PictureView b({QStringLiteral("https://pics.test/shared.svg"), 60.0, std::nullopt}, servicesWith(fetcher),
        VellumPalette::light());
    EXPECT_EQ(fetcher->asked.size(), 1);
    EXPECT_EQ(a.state(), PictureView::State::svg);
    EXPECT_EQ(a.sizeHint(), QSize(120, 80));
    EXPECT_EQ(b.sizeHint(), QSize(60, 30)); // the drawing's proportions

    // Inline <svg>: reserved while it arrives, refused past 200,000 characters.
    const HtmlAttributes attrs{{"width", "40"}, {"height", "20"}};
    PictureView arriving(attrs, QStringLiteral("<rect width=\"40\""), false, Qt::black, VellumPalette::light());
    EXPECT_EQ(arriving.sizeHint(), QSize(40, 20));
    EXPECT_EQ(arriving.state(), PictureView::State::loading);
    PictureView huge(attrs, QString(200001, QLatin1Char(' ')), true, Qt::black, VellumPalette::light());
    EXPECT_EQ(huge.state(), PictureView::State::error);
    PictureView drawn(attrs, QStringLiteral("<circle cx=\"10\" cy=\"10\" r=\"8\" fill=\"currentColor\"/>"), true,
        Qt::red, VellumPalette::light());
    EXPECT_EQ(drawn.state(), PictureView::State::svg);
    PictureView broken(attrs, QStringLiteral("<circle <<"), true, Qt::red, VellumPalette::light());
    EXPECT_EQ(broken.state(), PictureView::State::error);
}

TEST(PictureView, ARepliesPicturesAndSvgAreShownInTheView)
{
    auto fetcher = std::make_shared<RecordingFetcher>();
    fetcher->answer = [](const QUrl &) { return FetchAnswer{200, png(50, 40), false}; };
    VellumConfig c = vt::defaultConfig(servicesWith(fetcher));
    IncrementalMdView view(c);
    view.setText(QStringLiteral("A chart ![chart](https://pics.test/c.png) inline.\n\n<svg width=\"30\" "
                                "height=\"30\"><circle r=\"9\" cx=\"15\" cy=\"15\"/></svg>"),
        false);
    vt::layOut(&view, 400);
    const auto pictures = view.findChildren<PictureView *>();
    ASSERT_EQ(pictures.size(), 2);
    for (PictureView *p : pictures) settle(*p);
    EXPECT_EQ(view.findChild<PictureView *>(QStringLiteral("vellumPicture"))->state(), PictureView::State::raster);
    EXPECT_EQ(view.findChild<PictureView *>(QStringLiteral("vellumInlineSvg"))->state(), PictureView::State::svg);
}
