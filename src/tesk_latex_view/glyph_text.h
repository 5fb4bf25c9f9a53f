#pragma once
// One math glyph drawn as text: the character U+F0000 + glyph id of its font copy, laid out
// once per (font, glyph, pixel size, colour) and kept in a recency list of 2048.
#include "tesk_latex/layout/items.h"

#include <QColor>
#include <QGlyphRun>
#include <QRawFont>
#include <QPainter>

#include <list>
#include <unordered_map>

namespace tesk::latex::view {

class EngineFont;

class GlyphText {
public:
    static constexpr int capacity = 2048;
    // True when drawn; false when the caller must draw the outline (copy not ready or
    // failed, a glyph the copy cannot reach, a size of zero or beyond).
    bool draw(QPainter &painter, const MathFont &font, int glyph, const Affine &toCanvas, QColor color);
    // As draw, with the engine font given (tests).
    bool draw(QPainter &painter, const MathFont &font, const EngineFont &engine, int glyph, const Affine &toCanvas, QColor color);
    int size() const { return int(entries_.size()); }
    // Glyphs drawn at plain translations wait to be drawn together, one glyph run per font and
    // colour: the painter flushes before it draws anything else, and at the end.
    void flush(QPainter &painter);

private:
    struct Key {
        const MathFont *font;
        int glyph;
        double px;
        bool operator==(const Key &o) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key &k) const;
    };
    struct Entry {
        Key key;
        QGlyphRun run;
        double baseline;
        // The run's one glyph, kept apart so that batching copies no lists.
        quint32 id = 0;
        QPointF at;
        bool single = false;
    };
    const Entry &entry(const EngineFont &engine, const Key &key);

    std::list<Entry> entries_; // oldest first
    QRawFont pendingFont_;
    const MathFont *pendingFace_ = nullptr; // with pendingPx_, names pendingFont_
    double pendingPx_ = 0;
    QRgb pendingColor_ = 0;
    QList<quint32> pendingGlyphs_;
    QList<QPointF> pendingPositions_;
    std::unordered_map<Key, std::list<Entry>::iterator, KeyHash> index_;
};

} // namespace tesk::latex::view
