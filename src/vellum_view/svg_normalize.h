#pragma once
// Cleans SVG pictures before Qt Svg draws them: image elements holding an SVG data URL are
// replaced by the drawing itself (Qt Svg draws no nested SVG), and groups that only scale
// text have the scale folded into the text (Qt Svg scales text fonts poorly). Everything else
// is left byte for byte; a picture that needs nothing comes back as the same array.
#include <QByteArray>
#include <QString>
#include <optional>

namespace vellum {

QByteArray normalizeSvgText(const QByteArray &bytes);
QString normalizedSvg(const QString &document);

// How much one picture may grow by inlining: past either bound the remaining image
// elements stay as they are.
struct SvgInlineBounds {
    static constexpr int kElements = 10000;
    static constexpr qsizetype kBytes = 4 * 1024 * 1024;
    static constexpr int kDepth = 4;
};

// Helpers, exposed for tests.
// A number as SVG text: rounded to 4 decimals, integers without a point, never "nan" or
// "inf" (a non-finite value writes 0), never a cast of a double past the integer range.
QString svgNumber(double v);
// The text of a data URL's payload, or none when it has no comma, bad base64 or bad UTF-8.
std::optional<QString> dataUrlText(const QString &url);
// The process-wide count of embedded drawings read so far (their ids are prefixed with it).
int svgInlineCounter();

} // namespace vellum
