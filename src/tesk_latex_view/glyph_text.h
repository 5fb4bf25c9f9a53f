#pragma once
// One math glyph drawn as text: the character U+F0000 + glyph id of its font copy, laid out
// once per (font, glyph, pixel size, colour) and kept in a recency list of 2048.
#include "tesk_latex/layout/items.h"

#include <QColor>
#include <QPen>
#include <QGlyphRun>
#include <QRawFont>
#include <QPainter>

#include <functional>
#include <list>
#include <unordered_map>
#include <vector>

namespace tesk::latex::view {

class EngineFont;

// The pen QPainter::setPen(QColor) makes, made once per colour and shared by the recorded
// steps: a painter given the pen it holds sees the same pen at once, and makes none.
class SolidPens {
public:
    QPen operator()(QColor c);

private:
    std::vector<std::pair<QColor, QPen>> pens_; // the few colours of formulas
};

// The painter calls of one paint of a formula, worked out once (glyph runs with their
// positions, united outlines, snapped rules) and replayed as they are: the same calls in the
// same order, so a replay paints what the first paint did.
class PaintSteps {
public:
    // A step is given the painter and its transform when the paint began.
    using Step = std::function<void(QPainter &, const QTransform &base)>;
    void add(Step step) { steps_.push_back(std::move(step)); }
    void run(QPainter &painter, const QTransform &base) const
    {
        for (const Step &s : steps_) s(painter, base);
    }
    size_t size() const { return steps_.size(); }
    int batches = 0; // fills of outline batches among the steps

private:
    std::vector<Step> steps_;
};

class GlyphText {
public:
    static constexpr int capacity = 2048;
    // True when drawn; false when the caller must draw the outline (copy not ready or
    // failed, a glyph the copy cannot reach, a size of zero or beyond).
    // The steps that draw it are added to out.
    bool draw(PaintSteps &out, const MathFont &font, int glyph, const Affine &toCanvas, QColor color);
    // As draw, with the engine font given (tests).
    bool draw(PaintSteps &out, const MathFont &font, const EngineFont &engine, int glyph, const Affine &toCanvas,
        QColor color);
    int size() const { return int(entries_.size()); }
    // Glyphs drawn at plain translations wait to be drawn together, one glyph run per font and
    // colour: the painter flushes before it draws anything else, and at the end.
    void flush(PaintSteps &out);
    SolidPens &pens() { return pens_; }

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
        QPointF at{};
        bool single = false;
    };
    const Entry &entry(const EngineFont &engine, const Key &key);

    std::list<Entry> entries_; // oldest first
    SolidPens pens_;
    QRawFont pendingFont_;
    const MathFont *pendingFace_ = nullptr; // with pendingPx_, names pendingFont_
    double pendingPx_ = 0;
    QRgb pendingColor_ = 0;
    QList<quint32> pendingGlyphs_;
    QList<QPointF> pendingPositions_;
    std::unordered_map<Key, std::list<Entry>::iterator, KeyHash> index_;
};

} // namespace tesk::latex::view
