#pragma once
// Device pixels: a point moved to the nearest device pixel at a device pixel ratio, so
// formula origins and thin rules land on whole pixels. A ratio of 0 (none known) snaps nothing.
#include <QPointF>

#include <cmath>

namespace tesk::latex::view {

struct PixelGrid {
    double ratio = 0;

    // std::round takes halves away from zero.
    double snap(double c) const { return ratio > 0 ? std::round(c * ratio) / ratio : c; }
    QPointF snap(QPointF p) const { return ratio > 0 ? QPointF(snap(p.x()), snap(p.y())) : p; }
};

// A stroke of start c and size t (logical pixels) thinner than 4 device pixels covers a whole
// number of device pixels (at least one), its centre kept to within half a device pixel.
struct SnappedStroke {
    double start, size;
};
inline SnappedStroke snapThinStroke(double c, double t, double ratio)
{
    if (ratio > 0 && t * ratio > 0 && t * ratio < 4) {
        const double n = std::max(1.0, std::round(t * ratio));
        return {std::round((c + t / 2) * ratio - n / 2) / ratio, n / ratio};
    }
    return {c, t};
}

} // namespace tesk::latex::view
