#include "tesk_latex_view/glyph_text.h"

#include "tesk_latex/font/math_font.h"
#include "tesk_latex_view/engine_font.h"
#include "tesk_latex_view/font_copy.h"

#include <QFont>
#include <QTextLayout>

#include <cmath>

namespace tesk::latex::view {

QPen SolidPens::operator()(QColor c)
{
    if (!c.isValid()) c = Qt::black;
    for (const auto &[colour, pen] : pens_)
        if (colour == c) return pen;
    if (pens_.size() >= 64) pens_.clear();
    pens_.emplace_back(c, QPen(c));
    return pens_.back().second;
}

size_t GlyphText::KeyHash::operator()(const Key &k) const { return qHashMulti(0, quintptr(k.font), k.glyph, k.px); }

// The colour is the painter's pen at drawing time, so it takes no part in the key: one laid
// out glyph serves every colour.
const GlyphText::Entry &GlyphText::entry(const EngineFont &engine, const Key &key)
{
    if (auto it = index_.find(key); it != index_.end()) {
        entries_.splice(entries_.end(), entries_, it->second);
        return *it->second;
    }
    while (int(entries_.size()) >= capacity) {
        index_.erase(entries_.front().key);
        entries_.pop_front();
    }
    QFont f(engine.family());
    f.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferAntialias));
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setPixelSize(std::max(1, int(std::round(key.px))));
    const char32_t cp = fontCopyBase + char32_t(key.glyph);
    QTextLayout layout(QString::fromUcs4(&cp, 1), f);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) line.setLineWidth(1e6);
    layout.endLayout();
    Entry e{key, {}, 0};
    if (line.isValid()) {
        const auto runs = line.glyphRuns();
        if (!runs.isEmpty()) e.run = runs.front();
        e.baseline = line.ascent();
        const QList<quint32> ids = e.run.glyphIndexes();
        const QList<QPointF> pos = e.run.positions();
        if (ids.size() == 1 && pos.size() == 1) {
            e.single = true;
            e.id = ids.front();
            e.at = pos.front();
        }
    }
    entries_.push_back(std::move(e));
    auto last = std::prev(entries_.end());
    index_.emplace(key, last);
    return *last;
}

void GlyphText::flush(PaintSteps &out)
{
    if (pendingGlyphs_.isEmpty()) return;
    QGlyphRun run;
    run.setRawFont(pendingFont_);
    run.setGlyphIndexes(pendingGlyphs_);
    run.setPositions(pendingPositions_);
    out.add([run, pen = pens_(QColor::fromRgba(pendingColor_))](QPainter &painter, const QTransform &) {
        painter.setPen(pen);
        painter.drawGlyphRun(QPointF(0, 0), run);
    });
    // The run keeps the lists it was given: the next batch starts lists of its own.
    pendingGlyphs_ = {};
    pendingPositions_ = {};
}

bool GlyphText::draw(PaintSteps &out, const MathFont &font, int glyph, const Affine &toCanvas, QColor color)
{
    return draw(out, font, EngineFont::of(font), glyph, toCanvas, color);
}

bool GlyphText::draw(
    PaintSteps &out, const MathFont &font, const EngineFont &engine, int glyph, const Affine &m, QColor color)
{
    if (!engine.ready()) return false;
    if (glyph < 1 || glyph >= engine.glyphCount() || fontCopyBase + char32_t(glyph) > 0x10FFFD) return false;
    const double upem = font.font().unitsPerEm();
    const double p = std::sqrt(std::abs(m.a * m.d - m.b * m.c)) * upem;
    if (!(p > 0) || !std::isfinite(p)) return false;
    // Whole pixel sizes are laid out as they are; others at the nearest whole size and scaled.
    const double built = std::max(1.0, std::round(p));
    const Entry &e = entry(engine, {&font, glyph, built});
    if (e.run.glyphIndexes().isEmpty()) return false;
    // Font units to the run's pixels: 1 em = built px, y down, baseline at the line's ascent.
    const Affine local{upem / built, 0, 0, -upem / built, 0, e.baseline * upem / built};
    const Affine t = m.times(local);
    if (std::abs(t.a - 1) < 1e-9 && std::abs(t.d - 1) < 1e-9 && std::abs(t.b) < 1e-9 && std::abs(t.c) < 1e-9) {
        // Every entry of one face and pixel size was laid out in the same font, so the pair
        // names the pending run's font without comparing raw fonts glyph by glyph.
        const bool sameRun =
            !pendingGlyphs_.isEmpty() && pendingColor_ == color.rgba() && pendingFace_ == &font && pendingPx_ == built;
        if (!sameRun) {
            flush(out);
            pendingFont_ = e.run.rawFont();
            pendingFace_ = &font;
            pendingPx_ = built;
            pendingColor_ = color.rgba();
        }
        if (e.single) {
            pendingGlyphs_.append(e.id);
            pendingPositions_.append(e.at + QPointF(t.e, t.f));
            return true;
        }
        const QList<quint32> ids = e.run.glyphIndexes();
        const QList<QPointF> pos = e.run.positions();
        for (qsizetype k = 0; k < ids.size() && k < pos.size(); ++k) {
            pendingGlyphs_.append(ids[k]);
            pendingPositions_.append(pos[k] + QPointF(t.e, t.f));
        }
        return true;
    }
    flush(out);
    out.add([pen = pens_(color), run = e.run, at = QTransform(t.a, t.b, t.c, t.d, t.e, t.f)](
                QPainter &painter, const QTransform &) {
        painter.setPen(pen);
        painter.save();
        painter.setTransform(at, true);
        painter.drawGlyphRun(QPointF(0, 0), run);
        painter.restore();
    });
    return true;
}

} // namespace tesk::latex::view
