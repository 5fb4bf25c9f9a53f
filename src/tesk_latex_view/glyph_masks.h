#pragma once
// Small glyph outlines drawn as images. An outline is filled once into a coverage image at
// its device scale, colour and sub-pixel phase (the origin's position within its device
// pixel, to a quarter pixel each way) and blended from then on, which costs a fraction of
// filling the path again. Outlines larger than maxExtent device pixels (assembly pieces, tall
// delimiters, long arrows) are left to the caller to fill as paths. The images are kept least
// recently used out first, within a byte budget.
#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPoint>
#include <QTransform>

#include <list>
#include <unordered_map>

class QPainter;

namespace tesk::latex {
class MathFont;
}

namespace tesk::latex::view {

class GlyphMasks {
public:
    static constexpr int maxExtent = 128;                       // device pixels, either way
    static constexpr qsizetype byteBudget = qsizetype(8) << 20; // of image pixels
    static constexpr int phases = 4;                            // sub-pixel positions per device pixel

    // Draws the outline of a glyph (font units, placed onto the painter's world by place) in
    // colour from its image, made now if it is not kept. False when the caller must fill the
    // outline itself: masks are off, the painter does not draw into pixels (a printer, a PDF,
    // a recorded picture), the outline is too large, or the painter's device transform turns
    // or shears it.
    bool draw(QPainter &painter, const MathFont *font, int glyph, const QPainterPath &outline, const QTransform &place,
        QColor color);

    // Off: every outline is left to the caller (exact fills, for pictures compared pixel by
    // pixel against paths).
    void setEnabled(bool on) { enabled_ = on; }
    bool enabled() const { return enabled_; }
    // Kept images and their bytes (tests read them).
    int size() const { return int(entries_.size()); }
    qsizetype bytes() const { return bytes_; }

private:
    struct Key {
        const MathFont *font;
        int glyph;
        double sx, sy; // font units to device pixels
        int phaseX, phaseY;
        QRgb color;
        bool operator==(const Key &o) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key &k) const;
    };
    struct Entry {
        Key key;
        QImage image; // null: nothing to draw (an empty outline)
        QPoint at;    // the image's top left from the origin's device pixel
        bool tooLarge = false;
    };
    const Entry &entry(const Key &key, const QPainterPath &outline);

    std::list<Entry> entries_; // oldest first
    std::unordered_map<Key, std::list<Entry>::iterator, KeyHash> index_;
    qsizetype bytes_ = 0;
    bool enabled_ = true;
};

} // namespace tesk::latex::view
