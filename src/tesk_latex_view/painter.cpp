#include "tesk_latex_view/painter.h"

#include "tesk_latex/font/math_font.h"
#include "tesk_latex_view/engine_font.h"
#include "tesk_latex_view/licenses.h"
#include "tesk_latex_view/pixel_grid.h"

#include <cmath>
#include <unordered_map>

namespace tesk::latex::view {

QColor toQColor(const LatexColor &c) { return QColor::fromRgba(c.argb); }

QPainterPath toPainterPath(const std::vector<PathCommand> &commands, double s, QPointF o)
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (const PathCommand &c : commands) {
        switch (c.verb) {
        case PathVerb::moveTo: path.moveTo(c.x * s + o.x(), c.y * s + o.y()); break;
        case PathVerb::lineTo: path.lineTo(c.x * s + o.x(), c.y * s + o.y()); break;
        case PathVerb::quadTo: path.quadTo(c.x1 * s + o.x(), c.y1 * s + o.y(), c.x * s + o.x(), c.y * s + o.y()); break;
        case PathVerb::cubicTo:
            path.cubicTo(c.x1 * s + o.x(), c.y1 * s + o.y(), c.x2 * s + o.x(), c.y2 * s + o.y(), c.x * s + o.x(),
                c.y * s + o.y());
            break;
        case PathVerb::closePath: path.closeSubpath(); break;
        }
    }
    return path;
}

size_t qHash(const MathPainter::RunKey &k, size_t seed) { return qHashMulti(seed, k.text, k.font, k.px, k.rtl); }

MathPainter::MathPainter(std::shared_ptr<ParagraphTextShaper> shaper) : shaper_(std::move(shaper))
{
    registerTeskLatexLicenses();
}

const QPainterPath &MathPainter::glyphPath(const MathFont &font, int glyph)
{
    // The two math fonts live for the process, so their paths may too.
    static std::unordered_map<const MathFont *, std::unordered_map<int, QPainterPath>> paths;
    auto &perFont = paths[&font];
    auto it = perFont.find(glyph);
    if (it == perFont.end()) it = perFont.emplace(glyph, toPainterPath(font.outline(glyph).commands())).first;
    return it->second;
}

Affine MathPainter::placement(const GlyphItem &g, QPointF offset, double s)
{
    const double k = g.size * s / g.font->font().unitsPerEm();
    const double tx = offset.x() + g.x * s, ty = offset.y() + g.y * s;
    return g.flip ? Affine{-k, 0, 0, -k, tx + g.advance() * s, ty} : Affine{k, 0, 0, -k, tx, ty};
}

int MathPainter::fontGeneration() { return FontsLoaded::instance().generation(); }

void MathPainter::preloadFont(const MathFont &font) { EngineFont::of(font.base() ? *font.base() : font); }

std::shared_ptr<const RunParagraph> MathPainter::run(const TextItem &t, double px, double *shift)
{
    std::optional<Qt::LayoutDirection> dir;
    if (t.rtl) dir = *t.rtl ? Qt::RightToLeft : Qt::LeftToRight;
    // A run without any right-to-left letter (the parentheses and digits of a tag, a unit)
    // is drawn left to right even on a right-to-left page: its width was measured so, and
    // a lone "(" in a right-to-left run would be drawn mirrored.
    if (dir == Qt::RightToLeft && !hasRightToLeft(t.text)) dir = Qt::LeftToRight;
    QString text = t.text;
    *shift = 0;
    if (dir == Qt::RightToLeft || (!dir && firstStrongDirection(text) == Qt::RightToLeft)) {
        // Right to left, a run's spaces would move to its other end, and the word would touch
        // the math beside it: the spaces keep their place in the formula's own flow.
        int a = 0, b = int(text.size());
        while (a < b && text.at(a).isSpace()) ++a;
        while (b > a && text.at(b - 1).isSpace()) --b;
        if (a > 0 || b < text.size()) {
            *shift = shaper_->shape(text.left(a), t.font).width * px;
            text = text.mid(a, b - a);
        }
    }
    RunKey key{text, t.font, px, dir ? int(*dir == Qt::RightToLeft) : -1};
    if (auto it = runs_.constFind(key); it != runs_.constEnd()) return *it;
    auto p = shaper_->buildParagraph(text, t.font, px, dir);
    runs_.insert(key, p);
    return p;
}

size_t MathPainter::RecordKeyHash::operator()(const RecordKey &k) const
{
    return qHashMulti(0, quintptr(k.items), k.count, k.x, k.y, k.color.rgba64().operator quint64(), k.ratio, k.weight,
        k.size, k.glyphText, k.generation);
}

void MathPainter::paint(
    QPainter &painter, QPointF offset, const ItemList &items, QColor color, double ratio, double weight, double s)
{
    const RecordKey key{
        items.data(), items.size(), offset.x(), offset.y(), color, ratio, weight, s, glyphTextOn_, fontGeneration()};
    const PaintSteps *steps = nullptr;
    if (auto it = recordIndex_.find(key); it != recordIndex_.end()) {
        // The held items are alive, so no new item can have the address of one of them: the
        // same pointers in the same order are the same list.
        if (it->second->items == items) {
            records_.splice(records_.end(), records_, it->second);
            steps = &it->second->steps;
        } else {
            records_.erase(it->second);
            recordIndex_.erase(it);
        }
    }
    // A paint at a place or size that is not a number cannot be named again: drawn, not kept.
    PaintSteps once;
    const bool keepable = keep_ && std::isfinite(offset.x()) && std::isfinite(offset.y()) && std::isfinite(ratio) &&
                          std::isfinite(weight) && std::isfinite(s);
    if (!steps && !keepable) {
        once = record(offset, items, color, ratio, weight, s);
        steps = &once;
    }
    if (!steps) {
        while (records_.size() >= size_t(recordCapacity)) {
            recordIndex_.erase(records_.front().key);
            records_.pop_front();
        }
        records_.push_back({key, items, record(offset, items, color, ratio, weight, s)});
        recordIndex_.emplace(key, std::prev(records_.end()));
        steps = &records_.back().steps;
    }
    batches_ = steps->batches;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // A copy: the painter's own transform changes as the steps run.
    const QTransform base = painter.transform();
    steps->run(painter, base);
    painter.restore();
}

// The steps of one list as they are recorded: the open batch of outlines, and the place,
// colour, pixel ratio, weight and size the list is drawn with.
class MathPainter::Recorder {
public:
    Recorder(MathPainter &painter, QPointF offset, QColor color, double ratio, double weight, double s)
        : mp(painter), offset(offset), color(color), ratio(ratio), weight(weight), s(s)
    {
        batch.setFillRule(Qt::WindingFill);
    }

    PaintSteps take(const ItemList &items)
    {
        for (size_t i = 0; i < items.size(); ++i) {
            const ItemPtr &item = items[i];
            const QColor c = item->color ? toQColor(*item->color) : color;
            if (const auto *g = itemAs<GlyphItem>(item)) {
                if (g->font) glyph(items, i, *g, c);
                continue;
            }
            flush();
            if (const auto *r = itemAs<RectItem>(item)) rect(*r, c);
            else if (const auto *l = itemAs<LineItem>(item)) line(*l, c);
            else if (const auto *p = itemAs<PathItem>(item)) path(*p, c);
            else if (const auto *t = itemAs<TextItem>(item)) text(*t, c);
            else if (const auto *im = itemAs<ImageItem>(item)) image(*im, c);
        }
        flush();
        return std::move(out);
    }

private:
    // Fonts outlive one paint, so the last face's engine font may be remembered through it.
    const EngineFont &engineOf(const MathFont &f)
    {
        if (engineFace != &f) {
            engineFace = &f;
            engine = &EngineFont::of(f);
        }
        return *engine;
    }

    void flush()
    {
        mp.glyphText_.flush(out);
        if (!batchOpen) return;
        const QColor c = QColor::fromRgba(batchColor);
        // Overlapping pieces (an assembly's joins) are filled and stroked as their united
        // outline: antialiased, each overlap would be covered twice along the thin edges of a
        // shaft and show as a dark dot at every join.
        const QPainterPath shape = batchParts > 1 ? batch.simplified() : batch;
        if (weight > 0) {
            QPen pen(c, weight * s);
            pen.setJoinStyle(Qt::RoundJoin);
            out.add([shape, c, pen](QPainter &painter, const QTransform &) {
                painter.fillPath(shape, c);
                painter.strokePath(shape, pen);
            });
        } else {
            out.add([shape, c](QPainter &painter, const QTransform &) { painter.fillPath(shape, c); });
        }
        batchParts = 0;
        ++out.batches;
        batch = QPainterPath();
        batch.setFillRule(Qt::WindingFill);
        batchOpen = false;
    }

    // Whether glyph i is a piece of an assembly with a neighbour.
    static bool assemblyPart(const ItemList &items, size_t i, const GlyphItem &g)
    {
        bool part = false;
        if (g.mirrorable) {
            for (long j : {long(i) - 1, long(i) + 1}) {
                if (j < 0 || j >= long(items.size())) continue;
                const auto *o = itemAs<GlyphItem>(items[j]);
                if (!o || !o->mirrorable) continue;
                // Pieces of one assembly: a delimiter's share its deferred id; an arrow's or
                // a brace's (without one) come from one node at one size and font. Drawn
                // apart as text, their joins would show the pixel grid between them.
                if (g.info.deferredId ? o->info.deferredId == g.info.deferredId
                                      : !o->info.deferredId && o->font == g.font && o->size == g.size &&
                                            o->info.span == g.info.span && o->info.id == g.info.id)
                    part = true;
            }
        }
        return part;
    }

    void glyph(const ItemList &items, size_t i, const GlyphItem &g, QColor c)
    {
        const Affine place = placement(g, offset, s);
        const bool part = assemblyPart(items, i, g);
        if (weight == 0 && !part && mp.glyphTextOn_ &&
            mp.glyphText_.draw(out, *g.font, engineOf(*g.font), g.glyph, place, c))
            return;
        if (weight == 0 && !part) {
            // A lone glyph needs no seamless join: it is blended from the image of its
            // outline, or (too large for one) its cached outline is filled through the
            // placement, without copying the path into a batch.
            flush();
            out.add([at = QTransform(place.a, place.b, place.c, place.d, place.e, place.f),
                        path = glyphPath(*g.font, g.glyph), c, masks = mp.masks_, font = g.font,
                        glyph = g.glyph](QPainter &painter, const QTransform &base) {
                if (masks->draw(painter, font, glyph, path, at, c)) return;
                painter.setTransform(at * base);
                painter.fillPath(path, c);
                painter.setTransform(base);
            });
            ++out.batches;
            return;
        }
        mp.glyphText_.flush(out);
        if (!batchOpen || batchFont != g.font || batchColor != c.rgba() || batchFlip != g.flip) {
            flush();
            batchOpen = true;
            batchFont = g.font;
            batchColor = c.rgba();
            batchFlip = g.flip;
        }
        const QTransform t(place.a, place.b, place.c, place.d, place.e, place.f);
        batch.addPath(t.map(glyphPath(*g.font, g.glyph)));
        if (part) ++batchParts;
    }

    void rect(const RectItem &r, QColor c)
    {
        const auto h = snapThinStroke(r.x * s + offset.x(), r.width * s, ratio);
        const auto v = snapThinStroke(r.y * s + offset.y(), r.height * s, ratio);
        out.add([rect = QRectF(h.start, v.start, h.size, v.size), c](
                    QPainter &painter, const QTransform &) { painter.fillRect(rect, c); });
    }

    void line(const LineItem &l, QColor c)
    {
        QPointF p1(l.x1 * s + offset.x(), l.y1 * s + offset.y()), p2(l.x2 * s + offset.x(), l.y2 * s + offset.y());
        const double t = l.thickness * s;
        double width = t;
        if (p1.y() == p2.y()) {
            const auto sn = snapThinStroke(p1.y() - t / 2, t, ratio);
            p1.setY(sn.start + sn.size / 2);
            p2.setY(sn.start + sn.size / 2);
            width = sn.size;
        } else if (p1.x() == p2.x()) {
            const auto sn = snapThinStroke(p1.x() - t / 2, t, ratio);
            p1.setX(sn.start + sn.size / 2);
            p2.setX(sn.start + sn.size / 2);
            width = sn.size;
        }
        QPen pen(c, width);
        pen.setCapStyle(Qt::FlatCap);
        std::vector<QLineF> lines;
        if (!l.dashed) {
            lines.emplace_back(p1, p2);
        } else {
            const QPointF d = p2 - p1;
            const double len = std::hypot(d.x(), d.y());
            if (len > 0 && t > 0) {
                const QPointF u = d / len;
                for (double a = 0; a < len; a += 8 * t)
                    lines.emplace_back(p1 + u * a, p1 + u * std::min(a + 4 * t, len));
            }
        }
        out.add([pen, lines = std::move(lines)](QPainter &painter, const QTransform &) {
            painter.setPen(pen);
            for (const QLineF &line : lines) painter.drawLine(line);
        });
    }

    void path(const PathItem &p, QColor c)
    {
        if (p.source && p.source->font && mp.glyphTextOn_) {
            const Affine m = Affine{s, 0, 0, s, offset.x(), offset.y()}.times(p.source->transform);
            if (mp.glyphText_.draw(out, *p.source->font, engineOf(*p.source->font), p.source->glyph, m, c)) return;
        }
        std::optional<QPen> stroke;
        if (p.strokeWidth) {
            stroke.emplace(c, *p.strokeWidth * s);
            stroke->setJoinStyle(Qt::RoundJoin);
        }
        out.add([path = toPainterPath(*p.commands, s, offset), fill = p.fill, c, stroke](
                    QPainter &painter, const QTransform &) {
            if (fill) painter.fillPath(path, c);
            if (stroke) painter.strokePath(path, *stroke);
        });
    }

    void text(const TextItem &t, QColor c)
    {
        const double x = t.x * s + offset.x(), y = t.y * s + offset.y();
        double shift = 0;
        auto para = mp.run(t, t.size * s, &shift);
        const QPointF at(x + shift, y - para->ascent);
        // Most runs are drawn where they stand: only a mirrored or slanted one needs the
        // painter's state saved around its transform.
        if (!t.mirrored && !t.font.slanted) {
            out.add([para = std::move(para), at, pen = mp.glyphText_.pens()(c)](QPainter &painter, const QTransform &) {
                painter.setPen(pen);
                para->draw(painter, at);
            });
            return;
        }
        const std::optional<double> axis =
            t.mirrored ? std::optional((t.x + t.width / 2) * s + offset.x()) : std::nullopt;
        out.add([para = std::move(para), at, pen = mp.glyphText_.pens()(c), axis, x, y, slanted = t.font.slanted](
                    QPainter &painter, const QTransform &) {
            painter.save();
            if (axis) {
                painter.translate(*axis, 0);
                painter.scale(-1, 1);
                painter.translate(-*axis, 0);
            }
            if (slanted) {
                painter.translate(x, y);
                painter.shear(-1.0 / 6, 0);
                painter.translate(-x, -y);
            }
            painter.setPen(pen);
            para->draw(painter, at);
            painter.restore();
        });
    }

    // An image is never fetched or read: its box shows as a faint outline only.
    void image(const ImageItem &im, QColor c)
    {
        QColor faint = c;
        faint.setAlphaF(0.3f);
        out.add([pen = QPen(faint, 0), rect = QRectF(im.x * s + offset.x(), im.y * s + offset.y(), im.width * s,
                                           im.height * s)](QPainter &painter, const QTransform &) {
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(rect);
        });
    }

    MathPainter &mp;
    const QPointF offset;
    const QColor color;
    const double ratio, weight, s;
    PaintSteps out;
    // Glyphs of a batch overlap (an assembly's pieces at their joins): the nonzero rule fills
    // an overlap once, where the default even-odd rule would cut it out as a light seam.
    QPainterPath batch;
    bool batchOpen = false;
    const MathFont *batchFont = nullptr;
    QRgb batchColor = 0;
    bool batchFlip = false;
    int batchParts = 0; // assembly pieces in the open batch
    const MathFont *engineFace = nullptr;
    const EngineFont *engine = nullptr;
};

PaintSteps MathPainter::record(
    QPointF offset, const ItemList &items, QColor color, double ratio, double weight, double s)
{
    return Recorder(*this, offset, color, ratio, weight, s).take(items);
}

} // namespace tesk::latex::view
