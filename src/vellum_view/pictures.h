#pragma once
// Pictures in replies: raster images and SVG documents named by a network address or a data
// URL, and <svg> markup written in the reply. The view never opens a connection itself: it
// asks the fetcher the app installs, only for http(s) addresses, with a byte cap. Raster
// bytes are decoded off the UI thread and refused past 40 megapixels.
#include "vellum/plusparse/ast.h"
#include "vellum_view/view_style.h"

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QSvgRenderer;

namespace vellum {

class ViewServices;

// The bounds of one picture.
struct PictureLimits {
    static constexpr qint64 kRasterBytes = 10 * 1024 * 1024;
    static constexpr qint64 kSvgBytes = 2 * 1024 * 1024;
    static constexpr qint64 kDataUrlBytes = 8 * 1024 * 1024; // decoded payload of one data URL
    static constexpr qint64 kPixels = 40'000'000;
    static constexpr int kTimeoutMs = 20000;
    static constexpr int kInlineSvgChars = 200000;
};

bool isSvgUrl(const QString &src);
bool isDataUrl(const QString &src);
// The decoded payload of an image data URL (kept in a process-wide cache of 32 entries and
// 32 MiB); empty for another media type, a malformed URL or a payload past 8 MB.
QByteArray dataUrlBytes(const QString &src);
// Whether the data URL cache holds `src` now (for tests).
bool dataUrlCached(const QString &src);
// Whether the first 2048 bytes hold "<svg" (case-insensitive).
bool looksLikeSvg(const QByteArray &bytes);
// Only these addresses are ever handed to the fetcher.
bool fetchableAddress(const QUrl &url);

// The size of an <svg> element from its width, height and viewBox attributes.
QSizeF svgSize(const HtmlAttributes &attributes);
std::optional<double> svgLength(const std::optional<QString> &text);
// The standalone document of an <svg> element.
QString svgDocument(const HtmlAttributes &attributes, const QString &inner);

// Decodes raster bytes on a worker thread; `done` runs on the UI thread with the image, or a
// null image when the bytes are no picture or claim more than 40 megapixels. `context`
// going away drops the answer.
void decodePictureAsync(QObject *context, QByteArray bytes, std::function<void(QImage)> done);
// The same, here and now (the worker's body).
QImage decodePicture(const QByteArray &bytes);

// The box shown while a picture loads (with its loaded fraction) or when it failed.
class ImagePlaceholder : public QWidget {
    Q_OBJECT
public:
    enum class Kind { loading, error };
    ImagePlaceholder(Kind kind, const VellumPalette &palette, std::optional<QSizeF> box, QWidget *parent = nullptr);
    Kind kind() const { return m_kind; }
    double progress() const { return m_progress; }
    void setProgress(double p);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    Kind m_kind;
    VellumPalette m_palette;
    std::optional<QSizeF> m_box;
    double m_progress = 1.0;
};

// One picture of a reply: loading box, then the image or SVG drawing, or the error box.
class PictureView : public QWidget {
    Q_OBJECT
public:
    enum class State { loading, raster, svg, error };
    struct Source {
        QString src;
        std::optional<double> width, height;
    };
    PictureView(
        Source source, std::shared_ptr<ViewServices> services, const VellumPalette &palette, QWidget *parent = nullptr);
    // An inline <svg>: drawn from its document text in a box of `size` (reserved while the
    // element is still arriving).
    PictureView(const HtmlAttributes &attributes, const QString &inner, bool complete, QColor color,
        const VellumPalette &palette, QWidget *parent = nullptr);
    ~PictureView() override;

    State state() const { return m_state; }
    const QImage &image() const { return m_image; }
    QSizeF box() const;
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void showLoading(double progress);
    void showError();
    void showRaster(QImage image);
    bool showSvg(const QByteArray &document);
    void fetchRaster();
    void fetchSvg();
    void place();
    QRectF pictureRect() const;

    Source m_source;
    std::shared_ptr<ViewServices> m_services;
    VellumPalette m_palette;
    State m_state = State::loading;
    ImagePlaceholder *m_placeholder = nullptr;
    QImage m_image;
    mutable QImage m_scaled;
    std::unique_ptr<QSvgRenderer> m_svg;
    std::optional<QSizeF> m_fixed; // inline <svg>: its computed size
    bool m_reserved = false;       // inline <svg> still arriving: an empty box
};

} // namespace vellum
