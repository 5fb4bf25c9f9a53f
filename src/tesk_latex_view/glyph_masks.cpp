/*
 * Draws glyphs by copying cached images. draw splits the glyph's device position into a whole
 * pixel and a quarter-pixel phase, and entry finds or fills the image for that scale, phase and
 * colour. The list keeps the entries in order of use and the index points into it, so the two must
 * change together. The reference from entry holds only until its next call, which may drop that
 * entry.
 */
#include "tesk_latex_view/glyph_masks.h"

#include <QHashFunctions>
#include <QPaintEngine>
#include <QPainter>

#include <cmath>

namespace tesk::latex::view {

size_t GlyphMasks::KeyHash::operator()(const Key &k) const
{
    return qHashMulti(0, quintptr(k.font), k.glyph, k.sx, k.sy, k.phaseX, k.phaseY, k.color);
}

const GlyphMasks::Entry &GlyphMasks::entry(const Key &key, const QPainterPath &outline)
{
    if (auto it = index_.find(key); it != index_.end()) {
        // Splicing moves the node without copying it, so the iterator in index_ stays valid.
        entries_.splice(entries_.end(), entries_, it->second);
        return *it->second;
    }
    Entry e{key, {}, {}, false};
    const QTransform local(key.sx, 0, 0, key.sy, double(key.phaseX) / phases, double(key.phaseY) / phases);
    const QRectF b = local.mapRect(outline.boundingRect());
    if (b.width() > maxExtent || b.height() > maxExtent) {
        // The refusal is kept as an entry without an image, so a repeated request is answered from
        // the index.
        e.tooLarge = true;
    } else if (!outline.isEmpty() && b.width() > 0 && b.height() > 0) {
        // A pixel of margin each way: antialiasing reaches into the pixels the edges cross.
        const int left = int(std::floor(b.left())) - 1, top = int(std::floor(b.top())) - 1;
        // An outline from 0.25 to 7.5 gives left -1 and right 9, an image 10 pixels wide.
        const int right = int(std::ceil(b.right())) + 1, bottom = int(std::ceil(b.bottom())) + 1;
        e.image = QImage(right - left, bottom - top, QImage::Format_ARGB32_Premultiplied);
        e.image.fill(Qt::transparent);
        QPainter p(&e.image);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setTransform(local * QTransform::fromTranslate(-left, -top));
        p.fillPath(outline, QColor::fromRgba(key.color));
        p.end();
        e.at = QPoint(left, top);
    }
    const qsizetype size = e.image.sizeInBytes();
    while (!entries_.empty() && bytes_ + size > byteBudget) {
        bytes_ -= entries_.front().image.sizeInBytes();
        // The key lives in the list node, so the index entry has to go first.
        index_.erase(entries_.front().key);
        entries_.pop_front();
    }
    bytes_ += size;
    entries_.push_back(std::move(e));
    auto last = std::prev(entries_.end());
    index_.emplace(key, last);
    return *last;
}

bool GlyphMasks::draw(QPainter &painter, const MathFont *font, int glyph, const QPainterPath &outline,
    const QTransform &place, QColor color)
{
    // Images only where the device is itself pixels: a printer, a PDF or a recorded picture
    // keeps the outlines.
    if (!enabled_ || !painter.paintEngine() || painter.paintEngine()->type() != QPaintEngine::Raster) return false;
    const QTransform world = painter.worldTransform();
    const QTransform device = painter.deviceTransform();
    const QTransform toDevice = place * device;
    if (toDevice.type() > QTransform::TxScale) return false;
    // What lies between the world and the device (the device pixel ratio, a redirection):
    // undone around the image, so that its pixels land on device pixels one to one.
    bool invertible = false;
    const QTransform below = world.inverted(&invertible) * device;
    if (!invertible || below.type() > QTransform::TxScale) return false;
    const QTransform belowInverse = below.inverted(&invertible);
    if (!invertible) return false;
    const double ox = toDevice.dx(), oy = toDevice.dy();
    if (!std::isfinite(ox) || !std::isfinite(oy) || std::abs(ox) > 1e9 || std::abs(oy) > 1e9) return false;
    double ix = std::floor(ox), iy = std::floor(oy);
    int px = int(std::lround((ox - ix) * phases)), py = int(std::lround((oy - iy) * phases));
    // 12.9 lies 3.6 quarters into pixel 12, which rounds to 4 and becomes phase 0 of pixel 13.
    // This keeps the phases within 0 to 3.
    if (px == phases) px = 0, ix += 1;
    if (py == phases) py = 0, iy += 1;
    const Entry &e = entry({font, glyph, toDevice.m11(), toDevice.m22(), px, py, color.rgba()}, outline);
    if (e.tooLarge) return false;
    // An empty outline counts as drawn; false would send the caller off to fill it.
    if (e.image.isNull()) return true;
    // The painter applies below after this transform, which cancels belowInverse and leaves a
    // shift by whole device pixels.
    painter.setWorldTransform(QTransform::fromTranslate(ix + e.at.x(), iy + e.at.y()) * belowInverse);
    painter.drawImage(QPointF(0, 0), e.image);
    painter.setWorldTransform(world);
    return true;
}

} // namespace tesk::latex::view
