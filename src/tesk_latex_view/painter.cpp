#include "tesk_latex_view/painter.h"

#include "tesk_latex/font/math_font.h"
#include "tesk_latex_view/engine_font.h"
#include "tesk_latex_view/licenses.h"
#include "tesk_latex_view/pixel_grid.h"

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
            path.cubicTo(c.x1 * s + o.x(), c.y1 * s + o.y(), c.x2 * s + o.x(), c.y2 * s + o.y(), c.x * s + o.x(), c.y * s + o.y());
            break;
        case PathVerb::closePath: path.closeSubpath(); break;
        }
    }
    return path;
}

size_t qHash(const MathPainter::RunKey &k, size_t seed)
{
    return qHashMulti(seed, k.text, k.font, k.px, k.rtl);
}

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

void MathPainter::paint(QPainter &painter, QPointF offset, const ItemList &items, QColor color, double ratio, double weight, double s)
{
    batches_ = 0;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const QTransform base = painter.transform();
    // Glyphs of a batch overlap (an assembly's pieces at their joins): the nonzero rule fills
    // an overlap once, where the default even-odd rule would cut it out as a light seam.
    QPainterPath batch;
    batch.setFillRule(Qt::WindingFill);
    bool batchOpen = false;
    const MathFont *batchFont = nullptr;
    QRgb batchColor = 0;
    bool batchFlip = false;
    int batchParts = 0; // assembly pieces in the open batch
    // Fonts outlive one paint, so the last face's engine font may be remembered through it.
    const MathFont *engineFace = nullptr;
    const EngineFont *engine = nullptr;
    auto engineOf = [&](const MathFont &f) -> const EngineFont & {
        if (engineFace != &f) {
            engineFace = &f;
            engine = &EngineFont::of(f);
        }
        return *engine;
    };

    auto flush = [&] {
        glyphText_.flush(painter);
        if (!batchOpen) return;
        const QColor c = QColor::fromRgba(batchColor);
        // Overlapping pieces (an assembly's joins) are filled and stroked as their united
        // outline: antialiased, each overlap would be covered twice along the thin edges of a
        // shaft and show as a dark dot at every join.
        const QPainterPath shape = batchParts > 1 ? batch.simplified() : batch;
        painter.fillPath(shape, c);
        if (weight > 0) {
            QPen pen(c, weight * s);
            pen.setJoinStyle(Qt::RoundJoin);
            painter.strokePath(shape, pen);
        }
        batchParts = 0;
        ++batches_;
        batch = QPainterPath();
        batch.setFillRule(Qt::WindingFill);
        batchOpen = false;
    };

    for (size_t i = 0; i < items.size(); ++i) {
        const ItemPtr &item = items[i];
        const QColor c = item->color ? toQColor(*item->color) : color;
        if (const auto *g = itemAs<GlyphItem>(item)) {
            if (!g->font) continue;
            const Affine place = placement(*g, offset, s);
            bool part = false;
            if (g->mirrorable) {
                for (long j : {long(i) - 1, long(i) + 1}) {
                    if (j < 0 || j >= long(items.size())) continue;
                    const auto *o = itemAs<GlyphItem>(items[j]);
                    if (!o || !o->mirrorable) continue;
                    // Pieces of one assembly: a delimiter's share its deferred id; an arrow's or
                    // a brace's (without one) come from one node at one size and font. Drawn
                    // apart as text, their joins would show the pixel grid between them.
                    if (g->info.deferredId ? o->info.deferredId == g->info.deferredId
                                           : !o->info.deferredId && o->font == g->font && o->size == g->size && o->info.span == g->info.span && o->info.id == g->info.id)
                        part = true;
                }
            }
            if (weight == 0 && !part && glyphTextOn_ && glyphText_.draw(painter, *g->font, engineOf(*g->font), g->glyph, place, c)) continue;
            if (weight == 0 && !part) {
                // A lone glyph needs no seamless join: its cached outline is filled through the
                // placement, without copying the path into a batch.
                flush();
                painter.setTransform(QTransform(place.a, place.b, place.c, place.d, place.e, place.f) * base);
                painter.fillPath(glyphPath(*g->font, g->glyph), c);
                painter.setTransform(base);
                ++batches_;
                continue;
            }
            glyphText_.flush(painter);
            if (!batchOpen || batchFont != g->font || batchColor != c.rgba() || batchFlip != g->flip) {
                flush();
                batchOpen = true;
                batchFont = g->font;
                batchColor = c.rgba();
                batchFlip = g->flip;
            }
            const QTransform t(place.a, place.b, place.c, place.d, place.e, place.f);
            batch.addPath(t.map(glyphPath(*g->font, g->glyph)));
            if (part) ++batchParts;
            continue;
        }
        flush();
        if (const auto *r = itemAs<RectItem>(item)) {
            const auto h = snapThinStroke(r->x * s + offset.x(), r->width * s, ratio);
            const auto v = snapThinStroke(r->y * s + offset.y(), r->height * s, ratio);
            painter.fillRect(QRectF(h.start, v.start, h.size, v.size), c);
        } else if (const auto *l = itemAs<LineItem>(item)) {
            QPointF p1(l->x1 * s + offset.x(), l->y1 * s + offset.y()), p2(l->x2 * s + offset.x(), l->y2 * s + offset.y());
            const double t = l->thickness * s;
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
            painter.setPen(pen);
            if (!l->dashed) {
                painter.drawLine(p1, p2);
            } else {
                const QPointF d = p2 - p1;
                const double len = std::hypot(d.x(), d.y());
                if (len > 0 && t > 0) {
                    const QPointF u = d / len;
                    for (double a = 0; a < len; a += 8 * t) painter.drawLine(p1 + u * a, p1 + u * std::min(a + 4 * t, len));
                }
            }
        } else if (const auto *p = itemAs<PathItem>(item)) {
            if (p->source && p->source->font && glyphTextOn_) {
                const Affine m = Affine{s, 0, 0, s, offset.x(), offset.y()}.times(p->source->transform);
                if (glyphText_.draw(painter, *p->source->font, engineOf(*p->source->font), p->source->glyph, m, c)) continue;
            }
            const QPainterPath path = toPainterPath(*p->commands, s, offset);
            if (p->fill) painter.fillPath(path, c);
            if (p->strokeWidth) {
                QPen pen(c, *p->strokeWidth * s);
                pen.setJoinStyle(Qt::RoundJoin);
                painter.strokePath(path, pen);
            }
        } else if (const auto *t = itemAs<TextItem>(item)) {
            const double x = t->x * s + offset.x(), y = t->y * s + offset.y();
            // Most runs are drawn where they stand: only a mirrored or slanted one needs the
            // painter's state saved around its transform.
            const bool transformed = t->mirrored || t->font.slanted;
            if (transformed) painter.save();
            if (t->mirrored) {
                const double axis = (t->x + t->width / 2) * s + offset.x();
                painter.translate(axis, 0);
                painter.scale(-1, 1);
                painter.translate(-axis, 0);
            }
            if (t->font.slanted) {
                painter.translate(x, y);
                painter.shear(-1.0 / 6, 0);
                painter.translate(-x, -y);
            }
            double shift = 0;
            const auto para = run(*t, t->size * s, &shift);
            painter.setPen(c);
            para->draw(painter, QPointF(x + shift, y - para->ascent));
            if (transformed) painter.restore();
        } else if (const auto *im = itemAs<ImageItem>(item)) {
            // An image is never fetched or read: its box shows as a faint outline only.
            QColor faint = c;
            faint.setAlphaF(0.3f);
            QPen pen(faint, 0);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRectF(im->x * s + offset.x(), im->y * s + offset.y(), im->width * s, im->height * s));
        }
    }
    flush();
    painter.restore();
}

} // namespace tesk::latex::view
