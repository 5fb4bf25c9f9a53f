/*
 * Turns a picture source (an http(s) address, an image data URL or inline SVG markup) into a
 * widget that shows a loading box, then a raster image or an SVG drawing, or an error box.
 * PictureView picks the path in its constructor: data URLs go through a process-wide byte cache,
 * addresses through one of two download caches where views of the same address share one Pending.
 * Raster bytes are decoded on the thread pool and return through a queued call, while SVG text is
 * normalised and loaded into a renderer. The caches and Pending have no locks, so fetcher
 * callbacks must arrive on the UI thread.
 */
#include "vellum_view/pictures.h"

#include "vellum_view/services.h"
#include "vellum_view/svg_normalize.h"
#include "vellum_view/vellum.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegularExpression>
#include <QRunnable>
#include <QSvgRenderer>
#include <QThreadPool>
#include <cmath>
#include <list>

namespace vellum {

namespace {

// ---- data URLs ----

struct DataUrlCache {
    std::list<std::pair<QString, QByteArray>> items; // most recent first
    // Sum of the decoded payload sizes in `items`; the URL strings used as keys are not counted.
    // It must change together with the list.
    qint64 total = 0;
};
DataUrlCache &dataCache()
{
    static DataUrlCache c;
    return c;
}

// Expects a URL that already begins with "data:", as the prefix is skipped by position and not
// tested. In "data:image/png;base64,AAAA" the comma is at 21, so the header is the 16 characters
// "image/png;base64" and the payload is "AAAA".
QByteArray decodeDataUrl(const QString &src)
{
    const qsizetype comma = src.indexOf(QLatin1Char(','));
    if (comma < 5) return {};
    const QString header = src.mid(5, comma - 5).toLower();
    const bool base64 = header.endsWith(QLatin1String(";base64"));
    const QString media = header.section(QLatin1Char(';'), 0, 0).trimmed();
    if (!media.startsWith(QLatin1String("image/"))) return {};
    const QStringView payload = QStringView(src).mid(comma + 1);
    // Refuse before decoding: the decoded size is known from the payload's length.
    if (base64) {
        // The slack of 3 keeps a payload of exactly 8 MiB: its 8388608 bytes take 2796203 groups
        // of four characters, which this estimate counts as 8388609 bytes. The exact size is
        // tested after decoding.
        if ((payload.size() / 4) * 3 > PictureLimits::kDataUrlBytes + 3) return {};
        QByteArray b64;
        b64.reserve(payload.size());
        for (QChar c : payload) {
            if (c.isSpace()) continue;
            if (c == u'%') return {}; // escaped base64 is not worth the trouble
            // A character outside ASCII becomes '!', which is not in the base64 alphabet, so the
            // strict decoder fails. Plain narrowing to char could turn it into a valid letter.
            b64.append(char(c.unicode() < 128 ? c.unicode() : '!'));
        }
        auto decoded = QByteArray::fromBase64Encoding(b64, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded || decoded.decoded.size() > PictureLimits::kDataUrlBytes) return {};
        return decoded.decoded;
    }
    const QByteArray raw = payload.toUtf8();
    // fromPercentEncoding() reports no errors, so malformed escapes are caught first: '%' needs
    // two hex digits after it. "%3Csvg" passes, while "100%" and "%4" are refused.
    for (qsizetype i = 0; i < raw.size(); ++i)
        if (raw[i] == '%' && (i + 2 >= raw.size() || !isxdigit(uchar(raw[i + 1])) || !isxdigit(uchar(raw[i + 2]))))
            return {};
    QByteArray out = QByteArray::fromPercentEncoding(raw);
    if (out.size() > PictureLimits::kDataUrlBytes) return {};
    return out;
}

// ---- shared downloads ----

struct Pending {
    // `bytes` has a meaning only once this is set; set with no bytes, it marks a failed download.
    bool done = false;
    std::optional<QByteArray> bytes;
    // The QPointer lets finish() skip a waiter whose object has been destroyed in the meantime.
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> waiters;
    std::function<void(qint64, qint64)> progress;
    qint64 received = 0, expected = -1;
};

// A least-recently-used list of downloads keyed by the exact address text. It holds running and
// finished entries alike, so a later view of the same address joins the first request or reads its
// result.
class DownloadCache {
public:
    explicit DownloadCache(size_t cap) : m_cap(cap) { }
    // The pending result for `url`, started with `start` when absent.
    std::shared_ptr<Pending> get(const QString &url, const std::function<void(std::shared_ptr<Pending>)> &start)
    {
        for (auto it = m_items.begin(); it != m_items.end(); ++it)
            if (it->first == url) {
                m_items.splice(m_items.begin(), m_items, it);
                return m_items.front().second;
            }
        auto p = std::make_shared<Pending>();
        // The entry is listed before `start` runs, because `start` may finish it before returning.
        // Trimming drops from the back, so the new entry at the front stays for any cap of at
        // least 1.
        m_items.emplace_front(url, p);
        while (m_items.size() > m_cap) m_items.pop_back();
        start(p);
        return p;
    }

private:
    size_t m_cap;
    std::list<std::pair<QString, std::shared_ptr<Pending>>> m_items;
};

DownloadCache &svgDownloads()
{
    static DownloadCache c(64);
    return c;
}
DownloadCache &rasterDownloads()
{
    static DownloadCache c(16);
    return c;
}

// Publishes the result and then wakes the waiters. `done` and `bytes` are set first because the
// callbacks read them. The list is moved out before the calls, which also releases the shared_ptr
// to this Pending that the views' callbacks hold; until then those callbacks keep an evicted entry
// alive.
void finish(const std::shared_ptr<Pending> &p, std::optional<QByteArray> bytes)
{
    p->done = true;
    p->bytes = std::move(bytes);
    auto waiters = std::move(p->waiters);
    for (auto &[who, call] : waiters)
        if (who) call();
}

PictureFetcher *fetcherOf(const std::shared_ptr<ViewServices> &services)
{
    return services ? services->fetcher.get() : nullptr;
}

// Starts one download; a refused address or a missing fetcher finishes without bytes at once.
void download(const std::shared_ptr<ViewServices> &services, const QString &src, qint64 cap, bool svg,
    const std::shared_ptr<Pending> &p)
{
    const QUrl url(src, QUrl::StrictMode);
    PictureFetcher *fetcher = fetcherOf(services);
    if (!fetchableAddress(url) || !fetcher) {
        finish(p, std::nullopt);
        return;
    }
    // The fetcher's callbacks hold the Pending weakly, so the fetch alone does not keep an entry
    // that was evicted with nobody waiting; its answer is then dropped.
    std::weak_ptr<Pending> weak = p;
    fetcher->fetch(
        url, cap, PictureLimits::kTimeoutMs,
        [weak](qint64 got, qint64 total) {
            if (auto q = weak.lock()) {
                q->received = got;
                q->expected = total;
                if (q->progress) q->progress(got, total);
            }
        },
        [weak, svg, cap](FetchAnswer a) {
            auto q = weak.lock();
            // A second answer for a finished entry is ignored, so the waiters run once.
            if (!q || q->done) return;
            // The cap was passed to the fetcher, but the size of the body it returned is tested
            // here as well.
            if (!a.ok() || a.body.size() > cap) return finish(q, std::nullopt);
            if (svg && !looksLikeSvg(a.body)) return finish(q, std::nullopt);
            // SVG text is stored normalised, and showSvg() normalises it again, so
            // normalizeSvgText() has to accept its own output.
            finish(q, svg ? normalizeSvgText(a.body) : a.body);
        });
}

// For a finished entry the callback runs inside this call, before the caller continues. Callers
// therefore set up their loading state first; doing it afterwards would overwrite the result.
void waitFor(const std::shared_ptr<Pending> &p, QObject *who, std::function<void()> call)
{
    if (p->done) call();
    else p->waiters.emplace_back(who, std::move(call));
}

// The thread pool deletes the job after run(), the QRunnable default. `m_done` is called on the
// worker thread, so the callback itself has to carry the image back to the UI thread.
class DecodeJob : public QRunnable {
public:
    DecodeJob(QByteArray bytes, std::function<void(QImage)> done) : m_bytes(std::move(bytes)), m_done(std::move(done))
    { }
    void run() override { m_done(decodePicture(m_bytes)); }

private:
    QByteArray m_bytes;
    std::function<void(QImage)> m_done;
};

void paintIcon(QPainter &p, const QRectF &r, bool error, QColor colour)
{
    // A picture frame: a mountain and a sun; the error box crosses it out.
    const double side = std::min({r.width(), r.height(), 35.0});
    if (side < 6) return;
    const QRectF f(r.center().x() - side / 2, r.center().y() - side * 0.4, side, side * 0.8);
    p.setPen(QPen(colour, std::max(1.0, side / 14)));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(f, side / 10, side / 10);
    QPainterPath m;
    m.moveTo(f.left() + side * 0.12, f.bottom() - side * 0.12);
    m.lineTo(f.left() + side * 0.4, f.top() + side * 0.35);
    m.lineTo(f.left() + side * 0.6, f.bottom() - side * 0.3);
    m.lineTo(f.left() + side * 0.72, f.top() + side * 0.5);
    m.lineTo(f.right() - side * 0.12, f.bottom() - side * 0.12);
    p.drawPath(m);
    p.setBrush(colour);
    p.drawEllipse(QPointF(f.right() - side * 0.25, f.top() + side * 0.22), side * 0.07, side * 0.07);
    if (error) {
        p.setPen(QPen(colour, std::max(1.5, side / 10)));
        p.drawLine(
            f.topLeft() + QPointF(-side * 0.05, -side * 0.05), f.bottomRight() + QPointF(side * 0.05, side * 0.05));
    }
}

} // namespace

bool isDataUrl(const QString &src) { return src.size() > 5 && src.left(5).toLower() == QLatin1String("data:"); }

// For an address, only the part before the first '?' or '#' counts: "a.svg?x=1#y" is tested as
// "a.svg", and "a.png?f=.svg" as "a.png". An SVG served under another ending is recognised later,
// from its bytes, in fetchRaster().
bool isSvgUrl(const QString &src)
{
    const QString s = src.toLower();
    if (s.startsWith(QLatin1String("data:"))) return s.startsWith(QLatin1String("data:image/svg+xml"));
    qsizetype cut = s.indexOf(QLatin1Char('?'));
    const qsizetype hash = s.indexOf(QLatin1Char('#'));
    if (hash >= 0 && (cut < 0 || hash < cut)) cut = hash;
    return (cut < 0 ? s : s.left(cut)).endsWith(QLatin1String(".svg"));
}

// A hit moves to the front of the list. A URL that fails to decode is stored too, as an empty
// array, so showing it again does not parse it again.
QByteArray dataUrlBytes(const QString &src)
{
    DataUrlCache &c = dataCache();
    for (auto it = c.items.begin(); it != c.items.end(); ++it)
        if (it->first == src) {
            c.items.splice(c.items.begin(), c.items, it);
            return c.items.front().second;
        }
    QByteArray bytes = decodeDataUrl(src);
    c.items.emplace_front(src, bytes);
    c.total += bytes.size();
    // Evicts from the back until both bounds hold, but keeps the entry just added. The size is
    // subtracted before the pop, since it is read from the entry being removed.
    while (c.items.size() > 32 || (c.total > 33554432 && c.items.size() > 1)) {
        c.total -= c.items.back().second.size();
        c.items.pop_back();
    }
    return bytes;
}

// Unlike dataUrlBytes(), this leaves the order of the entries as it is and decodes nothing.
bool dataUrlCached(const QString &src)
{
    for (const auto &item : dataCache().items)
        if (item.first == src) return true;
    return false;
}

bool looksLikeSvg(const QByteArray &bytes) { return bytes.left(2048).toLower().contains("<svg"); }

bool fetchableAddress(const QUrl &url)
{
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
}

// Takes a plain number or one with "px": "24" and "24 px" both give 24. Other units and
// percentages such as "50%" give nothing, as do zero, negative and non-finite values, so callers
// can divide by the result.
std::optional<double> svgLength(const std::optional<QString> &text)
{
    if (!text) return std::nullopt;
    QString t = text->trimmed();
    if (t.endsWith(QLatin1String("px"))) t = t.chopped(2).trimmed();
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v) || v <= 0) return std::nullopt;
    return v;
}

namespace {
// Keeps an absent attribute (nullopt) apart from one that is present but empty.
std::optional<QString> attribute(const HtmlAttributes &a, const char *name)
{
    bool found = false;
    QString v = htmlAttribute(a, QString::fromLatin1(name), &found);
    if (!found) return std::nullopt;
    return v;
}
} // namespace

// Uses width and height when both are valid, and otherwise fills the gap from the viewBox
// proportions: height 48 with viewBox "0 0 24 12" gives 24 * 48 / 12 = 96, so 96x48. Without a
// usable viewBox a missing width becomes 300 and a missing height 150.
QSizeF svgSize(const HtmlAttributes &attributes)
{
    const auto w = svgLength(attribute(attributes, "width"));
    const auto h = svgLength(attribute(attributes, "height"));
    static const QRegularExpression sep(QStringLiteral("[\\s,]+"));
    const QStringList parts = attribute(attributes, "viewbox").value_or(QString()).trimmed().split(sep);
    std::optional<QSizeF> vb;
    // A missing or malformed viewBox does not split into four parts and leaves `vb` unset. The
    // first two numbers, the origin, do not affect the size.
    if (parts.size() == 4) {
        bool ok3 = false, ok4 = false;
        const double vw = parts[2].toDouble(&ok3), vh = parts[3].toDouble(&ok4);
        if (ok3 && ok4 && vw > 0 && vh > 0 && std::isfinite(vw) && std::isfinite(vh)) vb = QSizeF(vw, vh);
    }
    if (w && h) return {*w, *h};
    if (!vb) return {w.value_or(300), h.value_or(150)};
    if (!w && !h) return *vb;
    if (h) return {vb->width() * *h / vb->height(), *h};
    return {*w, vb->height() * *w / vb->width()};
}

QString svgDocument(const HtmlAttributes &attributes, const QString &inner)
{
    QString out = QStringLiteral("<svg");
    // Added only when absent, because an attribute given twice makes the XML malformed.
    if (!attribute(attributes, "xmlns")) out += QStringLiteral(" xmlns=\"http://www.w3.org/2000/svg\"");
    for (const auto &[name, value] : attributes) {
        // XML names are case-sensitive, so these lower-case names get back the spelling SVG
        // defines; a renderer would not recognise "viewbox".
        QString n = name;
        if (n == QLatin1String("viewbox")) n = QStringLiteral("viewBox");
        else if (n == QLatin1String("preserveaspectratio")) n = QStringLiteral("preserveAspectRatio");
        else if (n == QLatin1String("baseprofile")) n = QStringLiteral("baseProfile");
        QString v = value;
        // The ampersand has to go first: replaced last, it would turn the "&quot;" made for a
        // quote into "&amp;quot;".
        v.replace(QLatin1Char('&'), QLatin1String("&amp;"))
            .replace(QLatin1Char('"'), QLatin1String("&quot;"))
            .replace(QLatin1Char('<'), QLatin1String("&lt;"));
        out += QLatin1Char(' ') + n + QStringLiteral("=\"") + v + QLatin1Char('"');
    }
    return out + QLatin1Char('>') + inner + QStringLiteral("</svg>");
}

// Returns a null image for every refusal. A result longer than 2048 on either side is shrunk with
// its proportions, so 4000x3000 becomes 2048x1536.
QImage decodePicture(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    // SVG goes through its own path (the normaliser, a drawing at any size), never rasterised here.
    const QByteArray format = reader.format().toLower();
    if (format.startsWith("svg")) return {};
    // The header's claim is checked before a single pixel is allocated.
    const QSize claimed = reader.size();
    // The factors are widened before multiplying, since 50000 x 50000 does not fit in a 32-bit
    // int. 8000x5000 is exactly the limit and passes. Some formats give no size up front, so the
    // decoded image is measured again below.
    if (claimed.isValid() && qint64(claimed.width()) * qint64(claimed.height()) > PictureLimits::kPixels) return {};
    QImage image;
    if (!reader.read(&image)) return {};
    if (qint64(image.width()) * image.height() > PictureLimits::kPixels) return {};
    // What is drawn is at most 2048 pixels on its long side: scaling that on every paint
    // stays cheap on the UI thread.
    if (image.width() > 2048 || image.height() > 2048)
        image = image.scaled(2048, 2048, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

void decodePictureAsync(QObject *context, QByteArray bytes, std::function<void(QImage)> done)
{
    // The worker only carries this pointer along and tests it in the queued call, on the thread
    // where widgets are destroyed. Called from the UI thread, `done` therefore runs after this
    // function has returned, never within it.
    QPointer<QObject> who(context);
    auto *job = new DecodeJob(std::move(bytes), [who, done = std::move(done)](QImage image) {
        // Back to the UI thread; the context is looked at only there.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [who, done, image = std::move(image)]() mutable {
                if (who) done(std::move(image));
            },
            Qt::QueuedConnection);
    });
    QThreadPool::globalInstance()->start(job);
}

// ---- ImagePlaceholder ----

ImagePlaceholder::ImagePlaceholder(Kind kind, const VellumPalette &palette, std::optional<QSizeF> box, QWidget *parent)
    : QWidget(parent), m_kind(kind), m_palette(palette), m_box(box)
{
    setObjectName(kind == Kind::loading ? QStringLiteral("vellumImageLoading") : QStringLiteral("vellumImageError"));
}

void ImagePlaceholder::setProgress(double p)
{
    // A fraction that is not finite shows as a full bar, the same look as an unknown total.
    p = std::isfinite(p) ? std::clamp(p, 0.0, 1.0) : 1.0;
    if (p == m_progress) return;
    m_progress = p;
    update();
}

QSize ImagePlaceholder::sizeHint() const
{
    // At least 1x1, so a tiny box does not round down to nothing.
    if (m_box) return m_box->toSize().expandedTo({1, 1});
    return {80, 80};
}

void ImagePlaceholder::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    p.fillRect(r, m_palette.surfaceContainerHighest);
    p.setPen(QPen(m_palette.outline, 0));
    // The rectangle is drawn one pixel short because the outline would otherwise fall outside the
    // widget on the right and bottom.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    if (m_kind == Kind::loading)
        p.fillRect(QRectF(0, r.height() - 5.0, r.width() * m_progress, 5.0), m_palette.onSurfaceVariant);
    paintIcon(p, r, m_kind == Kind::error, m_palette.onSurfaceVariant);
}

// ---- PictureView ----

PictureView::PictureView(
    Source source, std::shared_ptr<ViewServices> services, const VellumPalette &palette, QWidget *parent)
    : QWidget(parent), m_source(std::move(source)), m_services(std::move(services)), m_palette(palette)
{
    setObjectName(QStringLiteral("vellumPicture"));
    const QString &src = m_source.src;
    // This test comes before the general data URL test, since an SVG data URL satisfies both and
    // must not reach the raster decoder.
    if (isSvgUrl(src)) {
        if (isDataUrl(src)) {
            if (!showSvg(dataUrlBytes(src))) showError();
        } else {
            fetchSvg();
        }
        return;
    }
    if (isDataUrl(src)) {
        const QByteArray bytes = dataUrlBytes(src);
        if (bytes.isEmpty()) {
            showError();
            return;
        }
        showLoading(1.0);
        // The lambda can hold a bare `this` because the same object is the context: the callback
        // is skipped once the view is gone.
        decodePictureAsync(this, bytes, [this](QImage image) {
            if (image.isNull()) showError();
            else showRaster(std::move(image));
        });
        return;
    }
    fetchRaster();
}

PictureView::PictureView(const HtmlAttributes &attributes, const QString &inner, bool complete, QColor color,
    const VellumPalette &palette, QWidget *parent)
    : QWidget(parent), m_palette(palette), m_fixed(svgSize(attributes))
{
    setObjectName(QStringLiteral("vellumInlineSvg"));
    // While the element is still arriving the view has no placeholder and paints nothing;
    // `m_fixed` alone keeps its room in the layout.
    if (!complete) {
        m_reserved = true;
        m_state = State::loading;
        return;
    }
    if (inner.size() > PictureLimits::kInlineSvgChars) {
        showError();
        return;
    }
    QString doc = normalizedSvg(svgDocument(attributes, inner));
    // currentColor follows the reply's text colour.
    const QString colour = (color.isValid() ? color : QColor(Qt::black)).name();
    doc.replace(QLatin1String("currentColor"), colour);
    if (!showSvg(doc.toUtf8())) showError();
    const auto label = attribute(attributes, "aria-label");
    if (label) setAccessibleName(*label);
}

// Defined here because the header only forward-declares QSvgRenderer, and unique_ptr needs the
// complete type to delete it.
PictureView::~PictureView() = default;

// Shows the loading box, joins or starts the download, then decodes on a worker. The view may be
// destroyed during either wait, so both callbacks test `self` first.
void PictureView::fetchRaster()
{
    showLoading(1.0);
    auto services = m_services;
    const QString src = m_source.src;
    auto pending = rasterDownloads().get(src, [services, src](std::shared_ptr<Pending> p) {
        download(services, src, PictureLimits::kRasterBytes, false, p);
    });
    QPointer<PictureView> self(this);
    // An entry from the cache, or one refused at once, may already be finished and has no progress
    // to report.
    if (!pending->done) {
        pending->progress = [self](qint64 got, qint64 total) {
            // 512 of 2048 bytes gives 0.25; an unknown total fills the bar. The placeholder is
            // tested because it is gone once a picture is shown.
            if (self && self->m_placeholder)
                self->m_placeholder->setProgress(total > 0 ? double(got) / double(total) : 1.0);
        };
    }
    waitFor(pending, this, [self, pending] {
        if (!self) return;
        if (!pending->bytes) return self->showError();
        const QByteArray bytes = *pending->bytes;
        decodePictureAsync(self, bytes, [self, bytes](QImage image) {
            if (!self) return;
            if (!image.isNull()) return self->showRaster(std::move(image));
            // Not a raster picture: perhaps an SVG served without the .svg ending.
            if (looksLikeSvg(bytes) && bytes.size() <= PictureLimits::kSvgBytes &&
                self->showSvg(normalizeSvgText(bytes)))
                return;
            self->showError();
        });
    });
}

// Differs from fetchRaster() in that no progress is reported, and bytes that are not SVG end in
// the error box without a try at raster decoding.
void PictureView::fetchSvg()
{
    showLoading(1.0);
    auto services = m_services;
    const QString src = m_source.src;
    auto pending = svgDownloads().get(src,
        [services, src](std::shared_ptr<Pending> p) { download(services, src, PictureLimits::kSvgBytes, true, p); });
    QPointer<PictureView> self(this);
    waitFor(pending, this, [self, pending] {
        if (!self) return;
        if (!pending->bytes || !self->showSvg(*pending->bytes)) self->showError();
    });
}

void PictureView::showLoading(double progress)
{
    m_state = State::loading;
    // An existing loading box is kept and only updated; an error box is replaced.
    if (!m_placeholder || m_placeholder->kind() != ImagePlaceholder::Kind::loading) {
        delete m_placeholder;
        m_placeholder = new ImagePlaceholder(ImagePlaceholder::Kind::loading, m_palette, std::nullopt, this);
        // A child created after its parent became visible stays hidden until it is shown
        // explicitly.
        m_placeholder->show();
    }
    m_placeholder->setProgress(progress);
    place();
}

void PictureView::showError()
{
    m_state = State::error;
    m_svg.reset();
    m_image = {};
    delete m_placeholder;
    m_placeholder = new ImagePlaceholder(ImagePlaceholder::Kind::error, m_palette, std::nullopt, this);
    m_placeholder->show();
    place();
    updateGeometry();
    update();
}

void PictureView::showRaster(QImage image)
{
    m_state = State::raster;
    m_image = std::move(image);
    // paintEvent() compares only sizes, so a scaled copy of an earlier image would be drawn again
    // if it were kept.
    m_scaled = {};
    delete m_placeholder;
    m_placeholder = nullptr;
    updateGeometry();
    update();
}

// The document is loaded into a new renderer that replaces `m_svg` only on success. On false the
// view is unchanged, and the caller decides whether to show the error box.
bool PictureView::showSvg(const QByteArray &document)
{
    if (document.isEmpty() || !looksLikeSvg(document)) return false;
    auto r = std::make_unique<QSvgRenderer>();
    if (!r->load(normalizeSvgText(document)) || !r->isValid()) return false;
    m_svg = std::move(r);
    m_state = State::svg;
    delete m_placeholder;
    m_placeholder = nullptr;
    updateGeometry();
    update();
    return true;
}

// The size the picture asks for before it is fitted to the widget. One given dimension is
// completed from the natural proportions: a 400x200 image with width 100 gives 100x50. Until the
// content is known the natural size is 80x80, so width 200 alone reserves 200x200.
QSizeF PictureView::box() const
{
    if (m_fixed) return *m_fixed;
    const auto w = m_source.width, h = m_source.height;
    QSizeF natural(80, 80);
    if (m_state == State::raster && !m_image.isNull()) natural = m_image.size();
    else if (m_state == State::svg && m_svg) {
        // The viewBox is preferred to the document's default size; if both are empty, 300x150 is
        // used.
        const QSizeF d = m_svg->viewBoxF().size().isValid() && !m_svg->viewBoxF().isEmpty()
                             ? m_svg->viewBoxF().size()
                             : QSizeF(m_svg->defaultSize());
        natural = d.isEmpty() ? QSizeF(300, 150) : d;
    }
    if (w && h && *w > 0 && *h > 0) return {*w, *h};
    if (w && *w > 0) return {*w, natural.height() * *w / std::max(1.0, natural.width())};
    if (h && *h > 0) return {natural.width() * *h / std::max(1.0, natural.height()), *h};
    return natural;
}

QSize PictureView::sizeHint() const
{
    const QSizeF b = box();
    // An inline picture never asks for more than its paragraph can give.
    const QWidget *host = parentWidget();
    // A parent that is missing or at most 1 wide sets no limit. Otherwise both sides shrink by the
    // same factor: a 1000x500 box in a parent 400 wide gives 400x200.
    const double room = host && host->width() > 1 ? host->width() : 1e9;
    const double k = b.width() > room ? room / b.width() : 1.0;
    return QSizeF(std::max(1.0, b.width() * k), std::max(1.0, b.height() * k)).toSize();
}

int PictureView::heightForWidth(int w) const
{
    const QSizeF b = box();
    if (b.width() <= 0) return 0;
    // Never enlarges: a 400x300 box gives 150 at width 200, but stays 300 at width 800. Rounding
    // up avoids cutting off the last row.
    return int(std::ceil(std::min<double>(w, b.width()) * b.height() / b.width()));
}

void PictureView::resizeEvent(QResizeEvent *) { place(); }

// Positions the placeholder by hand, as no layout manages it. It runs on each resize and whenever
// a placeholder is created.
void PictureView::place()
{
    if (!m_placeholder) return;
    // The boxes keep the picture's room but never stretch across a column.
    const QSizeF b = box();
    const double w = std::min<double>(width(), b.width());
    const double x = layoutDirection() == Qt::RightToLeft ? width() - w : 0;
    m_placeholder->setGeometry(QRectF(x, 0, w, std::min<double>(height(), b.height())).toRect());
}

QRectF PictureView::pictureRect() const
{
    // At its own size when there is room, shrunk with its proportions when there is less,
    // at the start edge when the box is wider (a block picture in a column).
    const QSizeF b = box();
    const double w = std::min<double>(width(), b.width());
    const double h = b.width() > 0 ? w * b.height() / b.width() : height();
    // In a widget 1000 wide, a picture 400 wide starts at 0, or at 600 when the layout runs right
    // to left.
    const double x = layoutDirection() == Qt::RightToLeft ? width() - w : 0;
    return QRectF(x, 0, w, std::min<double>(h, height()));
}

void PictureView::paintEvent(QPaintEvent *)
{
    const QRectF r = pictureRect();
    if (m_state == State::raster && !m_image.isNull()) {
        QPainter p(this);
        // The smooth scaling is redone only when the target size changes, so plain repaints reuse
        // the copy.
        if (m_scaled.size() != r.size().toSize())
            m_scaled = m_image.scaled(r.size().toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        p.drawImage(r.topLeft(), m_scaled);
    } else if (m_state == State::svg && m_svg) {
        QPainter p(this);
        // The SVG is drawn from its document at the current size on each paint, so it stays sharp
        // without a scaled copy. In the other states nothing is painted here; the placeholder
        // child draws itself.
        m_svg->render(&p, r);
    }
}

} // namespace vellum
