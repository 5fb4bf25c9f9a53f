/*
 * Draws a laid-out formula and answers for its size, its text selection and its accessibility
 * tree. A MathLayout in em units and a ParseResult arrive through setters, which drop what was
 * cached from them and ask the host, by callbacks, to lay out, paint or rebuild semantics.
 * performLayout fixes the size that clipping, number placement and word selection rely on. Ink is
 * painted through image tiles kept in one list shared by the render objects under a byte budget;
 * with class styles set, items are painted directly instead. Selection edges are boundaries
 * between units, which updateGeometry turns into rectangles and end points. The tile list and its
 * byte count are plain statics, so painting and disposal must stay on one thread.
 */
#include "tesk_latex_view/render_math.h"
#include "tesk_latex_view/assign_changed.h"

#include "tesk_latex/parse.h"
#include "tesk_latex_view/painter.h"
#include "tesk_latex_view/pixel_grid.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tesk::latex::view {

// Content is assumed until the first geometry update, so a registrar set before layout is joined
// at once; setGeometry leaves it again if there turn out to be no units.
RenderMath::RenderMath() { value_.hasContent = true; }

RenderMath::~RenderMath() { dispose(); }

// The three request methods do nothing when the host set no callback, and fall silent after
// dispose, so late changes cannot call back into a host that has let go.
void RenderMath::requestPaint() const
{
    if (!disposed_ && onPaintRequest) onPaintRequest();
}
void RenderMath::requestLayout() const
{
    if (!disposed_ && onLayoutRequest) onLayoutRequest();
}
void RenderMath::requestSemantics() const
{
    if (!disposed_ && onSemanticsRequest) onSemanticsRequest();
}

// The caches must be emptied before clearSelection: it may run updateGeometry, which reads units()
// and would otherwise work with those of the old layout. The tiles need no reset here, since the
// item list is part of the key that paintInk compares. The label stays, as it comes from the parse
// result alone.
void RenderMath::setMathLayout(std::shared_ptr<const MathLayout> layout)
{
    if (!assignIfChanged(layout_, std::move(layout))) return;
    spanIndex_.reset();
    inkOverflow_.reset();
    itemInk_.reset();
    units_.reset();
    topUnits_.reset();
    parts_.reset();
    clearSelection();
    requestLayout();
    requestSemantics();
}

// The span index and the ink bounds depend on the layout alone and stay. No layout or paint is
// requested: a new result changes what is selected, copied and spoken, not what is drawn.
void RenderMath::setResult(std::shared_ptr<const ParseResult> result)
{
    if (!assignIfChanged(result_, std::move(result))) return;
    label_.reset();
    units_.reset();
    topUnits_.reset();
    parts_.reset();
    clearSelection();
    requestSemantics();
}

// The cached bounds are in em and hold at any size, so they are kept; pixel values are multiplied
// out on demand.
void RenderMath::setFontSize(double size)
{
    if (assignIfChanged(fontSize_, size)) requestLayout(); // NaN never equals, so it counts as a change
}

void RenderMath::setColor(QColor color)
{
    if (assignIfChanged(color_, color)) requestPaint();
}

void RenderMath::setPainter(std::shared_ptr<MathPainter> painter)
{
    if (assignIfChanged(painter_, std::move(painter))) requestPaint();
}

void RenderMath::setClassStyles(MathClassStyles styles)
{
    if (assignIfChanged(classStyles_, std::move(styles))) requestPaint();
}

// Bold is a stroke added while painting, not another font: the metrics stay as they are and no new
// layout is needed.
void RenderMath::setBold(bool bold)
{
    if (assignIfChanged(bold_, bold)) requestPaint();
}

// The ratio affects snapping and the resolution of the tiles, not logical sizes, so a repaint is
// enough.
void RenderMath::setDevicePixelRatio(double ratio)
{
    if (assignIfChanged(ratio_, ratio)) requestPaint();
}

void RenderMath::setSelectionColor(QColor color)
{
    if (assignIfChanged(selectionColor_, color)) requestPaint();
}

void RenderMath::setFocusSpan(std::optional<SourceSpan> span)
{
    if (assignIfChanged(focusSpan_, span)) requestPaint();
}

// Leaves the old registrar before joining the new one, with registered_ keeping adds and removes
// in pairs. The registrar is not owned and is called again on dispose, so it must stay alive until
// then or be replaced by null first.
void RenderMath::setRegistrar(MathSelectionRegistrar *registrar)
{
    if (registrar == registrar_) return;
    if (registrar_ && registered_) registrar_->remove(this);
    registered_ = false;
    registrar_ = registrar;
    if (registrar_ && value_.hasContent) {
        registrar_->add(this);
        registered_ = true;
    }
}

// Geometry.

double RenderMath::baselineOf(const MathLayout &layout, double fontSize)
{
    // Y grows downwards from the baseline, so a number raised by a negative dy reaches higher.
    // With a box height of 0.8 and a number of height 0.7 at dy -0.5 the ascent is 1.2 em, or 24
    // px at size 20.
    double a = layout.box.height;
    for (const auto &n : layout.numbers) a = std::max(a, n.box.height - n.dy);
    return a * fontSize;
}

double RenderMath::ascent() const { return layout_ ? baselineOf(*layout_, fontSize_) : 0; }

// The counterpart of baselineOf: here a positive dy lowers a number and adds to its depth.
double RenderMath::descent() const
{
    if (!layout_) return 0;
    double d = layout_->box.depth;
    for (const auto &n : layout_->numbers) d = std::max(d, n.box.depth + n.dy);
    return d * fontSize_;
}

// How far ink reaches past the layout box on each side, in em and not below zero. With a box
// height of 0.7 an item whose top is at -0.9 gives 0.2 above, which inkAbove turns into 4 px at
// size 20.
const RenderMath::InkOverflow &RenderMath::inkOverflow() const
{
    if (!inkOverflow_) {
        InkOverflow o;
        // A cut layout reports no overflow at all, so its ink gets no extra room outside the box.
        if (layout_ && !layout_->cut) {
            const Box &b = layout_->box;
            for (const ItemPtr &item : *b.items) {
                const EmRect r = itemBounds(*item);
                // The two axes are checked apart, so an item with unusable bounds in one direction
                // still counts in the other.
                if (std::isfinite(r.top) && std::isfinite(r.bottom)) {
                    o.above = std::max(o.above, -r.top - b.height);
                    o.below = std::max(o.below, r.bottom - b.depth);
                }
                if (std::isfinite(r.left) && std::isfinite(r.right)) {
                    o.left = std::max(o.left, -r.left);
                    o.right = std::max(o.right, r.right - b.width);
                }
            }
        }
        // Ink that ends on an edge (a rule or an arrow as wide as the box) reaches past it by
        // rounding alone, and must not cost a pixel.
        for (double *v : {&o.above, &o.below, &o.left, &o.right})
            if (*v < 1e-6) *v = 0;
        inkOverflow_ = o;
    }
    return *inkOverflow_;
}

double RenderMath::inkAbove() const { return inkOverflow().above * fontSize_; }

double RenderMath::inkBelow() const { return inkOverflow().below * fontSize_; }

// Equation numbers stand beside the box: its ink may reach into the room between them.
double RenderMath::inkLeft() const { return std::max(0.0, inkOverflow().left * fontSize_ - origin().x()); }

double RenderMath::inkRight() const
{
    // The room to the right of the box: the gap and the numbers when they stand there, otherwise
    // 0. At size 10 with numbers 2 em wide on the right it is 30 px, so an overhang of 0.5 em is
    // absorbed; with the numbers on the left the same overhang gives 5 px.
    const double after = layout_ ? naturalWidth() - origin().x() - layout_->box.width * fontSize_ : 0;
    return std::max(0.0, inkOverflow().right * fontSize_ - after);
}

double RenderMath::numbersWidth() const
{
    if (!layout_ || layout_->numbers.empty()) return 0;
    double w = 0;
    for (const auto &n : layout_->numbers) w = std::max(w, n.box.width);
    return w * fontSize_;
}

// One em separates the box from the widest number. A 10 em box with 2 em numbers at size 16 takes
// 160 + 16 + 32 = 208 px.
double RenderMath::naturalWidth() const
{
    if (!layout_) return 0;
    const double nw = numbersWidth();
    return layout_->box.width * fontSize_ + (nw != 0 ? fontSize_ + nw : 0);
}

// Right-to-left layout swaps the sides: numbers stand on the left with leqno or with rtl, but on
// the right when both or neither hold.
bool RenderMath::numbersLeft() const { return layout_ && layout_->leqno() != rtl(); }

// The point where em coordinates are zero, measured from the object's top-left corner: the left
// edge of the box, on the baseline. Numbers on the left push it right by their width and the gap.
QPointF RenderMath::origin() const
{
    const double nw = numbersWidth();
    return {numbersLeft() && nw != 0 ? nw + fontSize_ : 0, ascent()};
}

QSizeF RenderMath::sizeFor(QSizeF room) const
{
    const QSizeF n = naturalSize();
    // A size that is infinite or NaN becomes 0. The inner max keeps the upper bound from falling
    // below the lower one, which std::clamp requires, when the room is negative.
    auto fit = [](double v, double max) { return std::isfinite(v) ? std::clamp(v, 0.0, std::max(0.0, max)) : 0.0; };
    return {fit(n.width(), room.width()), fit(n.height(), room.height())};
}

// From here on hasSize_ lets clearSelection refresh the geometry; before the first layout there is
// no size to base it on. The size may be narrower than the formula, in which case paint clips.
void RenderMath::performLayout(QSizeF room)
{
    size_ = sizeFor(room);
    hasSize_ = true;
    updateGeometry();
}

QRectF RenderMath::toLocal(const EmRect &r) const
{
    const QPointF o = origin();
    return QRectF(QPointF(r.left * fontSize_ + o.x(), r.top * fontSize_ + o.y()),
        QPointF(r.right * fontSize_ + o.x(), r.bottom * fontSize_ + o.y()));
}

// Parallel arrays of span starts, span ends and bounds, sorted by start for the binary search in
// partRect. Items with an empty span stand for no source text and are left out. Callers must make
// sure that a layout is set.
const RenderMath::SpanIndex &RenderMath::spanIndex() const
{
    if (!spanIndex_) {
        SpanIndex ix;
        std::vector<int> order;
        const ItemList &items = layout_->items();
        for (int i = 0; i < int(items.size()); ++i)
            if (items[i]->info.span.start != items[i]->info.span.end) order.push_back(i);
        std::stable_sort(order.begin(), order.end(),
            [&](int a, int b) { return items[a]->info.span.start < items[b]->info.span.start; });
        for (int i : order) {
            ix.starts.push_back(items[i]->info.span.start);
            ix.ends.push_back(items[i]->info.span.end);
            ix.bounds.push_back(itemBounds(*items[i]));
        }
        spanIndex_ = std::move(ix);
    }
    return *spanIndex_;
}

// The union of the items whose spans lie wholly inside the given one, or nothing if there are
// none. For the span 2 to 6 an item at 3 to 5 counts, while one at 3 to 8 starts inside but ends
// past it and is skipped. The walk can stop at the first start beyond the span's end, because
// starts are sorted.
std::optional<QRectF> RenderMath::partRect(SourceSpan span) const
{
    if (!layout_) return std::nullopt;
    const SpanIndex &ix = spanIndex();
    std::optional<EmRect> u;
    auto it = std::lower_bound(ix.starts.begin(), ix.starts.end(), span.start);
    for (size_t k = size_t(it - ix.starts.begin()); k < ix.starts.size() && ix.starts[k] <= span.end; ++k) {
        if (ix.ends[k] > span.end) continue;
        u = u ? u->united(ix.bounds[k]) : ix.bounds[k];
    }
    if (!u) return std::nullopt;
    return toLocal(*u);
}

QPointF RenderMath::snapped(QPointF p) const { return PixelGrid{ratio_}.snap(p); }

// Painting.

std::optional<MathClassStyle> RenderMath::styleOf(const ItemInfo &info) const
{
    // The last class that has a style wins, and its style is taken whole: if it sets no colour,
    // the colour of an earlier class is not used in its place.
    for (auto it = info.classes.rbegin(); it != info.classes.rend(); ++it) {
        auto s = classStyles_.constFind(*it);
        if (s != classStyles_.constEnd()) return *s;
    }
    return std::nullopt;
}

namespace {

// Items are shared and const, so a new colour means a new item with the other fields carried over.
// A field added to an item type has to be copied here too, or it is lost in formulas with class
// styles.
ItemPtr recolor(const ItemPtr &item, const LatexColor &c)
{
    switch (item->kind) {
    case ItemKind::glyph: {
        const auto &g = static_cast<const GlyphItem &>(*item);
        return std::make_shared<const GlyphItem>(g.font, g.glyph, g.x, g.y, g.size, g.info, g.mirrorable, g.flip, c);
    }
    case ItemKind::text: {
        const auto &t = static_cast<const TextItem &>(*item);
        // The mirrored flag and the ink are not constructor arguments, so they are set on a
        // mutable copy before it is handed out as const.
        auto copy = std::make_shared<TextItem>(t.text, t.font, t.x, t.y, t.size, t.width, t.info, t.rtl, c);
        copy->mirrored = t.mirrored;
        copy->ink = t.ink;
        return copy;
    }
    case ItemKind::rect: {
        const auto &r = static_cast<const RectItem &>(*item);
        return std::make_shared<const RectItem>(r.x, r.y, r.width, r.height, r.info, c);
    }
    case ItemKind::line: {
        const auto &l = static_cast<const LineItem &>(*item);
        return std::make_shared<const LineItem>(l.x1, l.y1, l.x2, l.y2, l.thickness, l.info, l.dashed, c);
    }
    case ItemKind::path: {
        const auto &p = static_cast<const PathItem &>(*item);
        return std::make_shared<const PathItem>(*p.commands, p.info, p.strokeWidth, p.fill, c);
    }
    // A class colour leaves images as they are.
    case ItemKind::image: return item;
    }
    return item;
}

} // namespace

namespace {
// The painter draws without keeping what it drew while one of these lives.
class NotKept {
public:
    // Remembers the former setting instead of assuming it was on, so that nested uses end with the
    // outermost value restored.
    explicit NotKept(MathPainter &p) : painter_(p), was_(p.keepPaints()) { p.setKeepPaints(false); }
    ~NotKept() { painter_.setKeepPaints(was_); }
    NotKept(const NotKept &) = delete;
    NotKept &operator=(const NotKept &) = delete;

private:
    MathPainter &painter_;
    bool was_;
};
} // namespace

namespace {
qsizetype keptBytes = 0; // of every render object's tiles
qsizetype bytesOf(const QImage &image) { return image.sizeInBytes(); }
} // namespace

// Tiles of the render objects in the order they were last drawn, the oldest in front. It has to be
// a linked list: tiles_ stores iterators into it, which must survive both moving an entry and
// erasing others.
std::list<RenderMath::KeptTile> &RenderMath::keptTileList()
{
    // Never destroyed: a render object that outlives the statics (one held by another static)
    // still leaves the list.
    static auto *list = new std::list<KeptTile>;
    return *list;
}

qsizetype RenderMath::keptTileBytes() { return keptBytes; }

// The bytes are subtracted before the erase, which destroys the image they are read from. Since
// dispose calls this, no entry is left pointing to an owner that is gone.
void RenderMath::dropTiles()
{
    auto &list = keptTileList();
    for (const auto &[id, at] : tiles_) {
        keptBytes -= bytesOf(at->image);
        list.erase(at);
    }
    tiles_.clear();
}

// One rectangle per item of the box, in em and at the same index; itemsIn relies on the two lists
// matching. A path stroked 0.04 wide is grown by 0.02 on each side.
const std::vector<EmRect> &RenderMath::itemInk() const
{
    if (!itemInk_) {
        std::vector<EmRect> ink;
        const ItemList &items = *layout_->box.items;
        ink.reserve(items.size());
        for (const ItemPtr &item : items) {
            EmRect r = itemBounds(*item);
            // A path's bounds are its outline's; a stroke along it reaches half its width past.
            if (const auto *path = itemAs<PathItem>(item); path && path->strokeWidth) {
                const double h = std::abs(*path->strokeWidth) / 2;
                r = {r.left - h, r.top - h, r.right + h, r.bottom + h};
            }
            ink.push_back(r);
        }
        itemInk_ = std::move(ink);
    }
    return *itemInk_;
}

// Takes an area in pixels measured from the formula's origin and returns item indices in ascending
// order, so that painting the subset keeps the stacking of the whole list.
std::vector<size_t> RenderMath::itemsIn(const QRectF &area, double weight) const
{
    const ItemList &items = *layout_->box.items;
    const std::vector<EmRect> &ink = itemInk();
    // Antialiasing and the glyphs' hinting reach a pixel or so past an outline's bounds, and an
    // extra weight half its stroke.
    const double slack = 2 + weight * fontSize_ / 2;
    // The area is converted to em once, rather than each item to pixels. At size 20 and weight
    // 0.025 the slack is 2.25 px, so an area starting at 0 accepts items that reach -0.1125 em.
    const double l = (area.left() - slack) / fontSize_, r = (area.right() + slack) / fontSize_,
                 t = (area.top() - slack) / fontSize_, b = (area.bottom() + slack) / fontSize_;
    std::vector<char> in(items.size(), 0);
    for (size_t i = 0; i < items.size(); ++i) {
        const EmRect &e = ink[i];
        // Bounds that are not numbers (a path without points) never exclude their item.
        const bool out = e.left > r || e.right < l || e.top > b || e.bottom < t;
        if (out) continue;
        // For the first item, i - 1 below wraps around to the largest size_t, and the comparison
        // with the size discards it.
        in[i] = 1;
        // The painter tells an assembly's pieces by their neighbours and fills them as one
        // outline: a piece is painted with the neighbours it joins, as in the whole list.
        if (const auto *g = itemAs<GlyphItem>(items[i]); g && g->mirrorable)
            for (size_t j : {i - 1, i + 1})
                if (j < items.size())
                    if (const auto *o = itemAs<GlyphItem>(items[j]); o && o->mirrorable) in[j] = 1;
    }
    std::vector<size_t> out;
    for (size_t i = 0; i < items.size(); ++i)
        if (in[i]) out.push_back(i);
    return out;
}

// First settles the picture's extent, if anything it depends on has changed, then draws the tiles
// under the exposed part, recording those that are not kept yet. Both p and exposed are in the
// painter's coordinates.
void RenderMath::paintInk(QPainter &painter, QPointF p, double weight, const QRectF &exposed)
{
    // The negated comparison also turns away NaN, which would otherwise reach the divisions in
    // itemsIn.
    if (!(fontSize_ > 0) || !std::isfinite(fontSize_)) return;
    // With no usable ratio the tiles are made at one device pixel per logical pixel, while the
    // painter is still given the ratio as it was set.
    const double r = ratio_ > 0 && std::isfinite(ratio_) ? ratio_ : 1;
    // Everything a tile's pixels depend on belongs in this key; a new input that is left out would
    // leave stale tiles on screen. The position p is absent on purpose, so a formula that is
    // merely moved reuses its tiles.
    PictureKey key{
        layout_->box.items, fontSize_, color_.rgba(), weight, ratio_, painter_, MathPainter::fontGeneration()};
    if (!pictureKey_ || !(*pictureKey_ == key)) {
        // The picture covers the ink (not just the box: italic overhangs and tall accents
        // reach past it), in whole device pixels so replaying it keeps the pixel grid. It is
        // not drawn here: its tiles are, as they are shown.
        dropTiles();
        std::optional<EmRect> ink;
        for (const EmRect &e : itemInk())
            if (std::isfinite(e.left) && std::isfinite(e.top) && std::isfinite(e.right) && std::isfinite(e.bottom))
                ink = ink ? ink->united(e) : e;
        const double margin = 2 + weight * fontSize_;
        pictureWidth_ = pictureHeight_ = 0;
        if (ink) {
            // Rounded outwards to a whole device pixel: at ratio 2 an edge at -3.3 becomes
            // floor(-6.6) / 2 = -3.5. The position is in logical pixels, whereas the width and
            // height below are in device pixels.
            const double left = std::floor((ink->left * fontSize_ - margin) * r) / r;
            const double top = std::floor((ink->top * fontSize_ - margin) * r) / r;
            pictureAt_ = QPointF(left, top);
            pictureWidth_ = std::ceil((ink->right * fontSize_ + margin - left) * r);
            pictureHeight_ = std::ceil((ink->bottom * fontSize_ + margin - top) * r);
        }
        pictureKey_ = std::move(key);
    }
    // Both stay 0 when no item has finite bounds, and then there is nothing to draw. Testing the
    // product catches an infinite or NaN value in either factor.
    if (!(pictureWidth_ > 0 && pictureHeight_ > 0) || !std::isfinite(pictureWidth_ * pictureHeight_)) return;

    // The tiles under the exposed part, in device pixels of the picture.
    const QPointF at = p + pictureAt_;
    if (!std::isfinite(at.x()) || !std::isfinite(at.y())) return;
    const double T = tileSize;
    const double columns = std::ceil(pictureWidth_ / T), rows = std::ceil(pictureHeight_ / T);
    // Maps a stretch of device pixels to a half-open range of tiles, limited to those that exist.
    // With a T of 100 and 3 columns, 150 to 250 gives 1 to 3, that is tiles 1 and 2.
    auto range = [T](double from, double to, double count) {
        const double a = std::max(0.0, std::floor(from / T)), b = std::min(count, std::ceil(to / T));
        return std::pair<double, double>(a, b);
    };
    const auto [c0, c1] = range((exposed.left() - at.x()) * r, (exposed.right() - at.x()) * r, columns);
    const auto [r0, r1] = range((exposed.top() - at.y()) * r, (exposed.bottom() - at.y()) * r, rows);
    // Besides empty ranges this turns away counts that would not fit the 32 bits which the tile id
    // has for a column and for a row.
    if (!(c0 < c1 && r0 < r1) || columns > 0xFFFFFFFFu || rows > 0xFFFFFFFFu) return;
    auto &list = keptTileList();
    for (double row = r0; row < r1; ++row)
        for (double column = c0; column < c1; ++column) {
            // The column takes the upper half and the row the lower: column 2, row 3 is
            // 0x200000003.
            const quint64 id = (quint64(column) << 32) | quint64(row);
            auto found = tiles_.find(id);
            if (found == tiles_.end()) {
                // The last column and row hold what is left of the picture and may be smaller than
                // a full tile.
                const int w = int(std::min(T, pictureWidth_ - column * T)),
                          h = int(std::min(T, pictureHeight_ - row * T));
                const QPointF corner = pictureAt_ + QPointF(column * T / r, row * T / r);
                // The text engine draws a glyph that starts left of or above its image a pixel
                // off where it would stand inside it: the tile is drawn with room on those sides
                // and cut out of that, so a glyph across its edge lands where it lands in the
                // tile beside it.
                constexpr int apron = 128;
                QImage canvas(w + apron, h + apron, QImage::Format_ARGB32_Premultiplied);
                if (canvas.isNull()) continue; // no memory for it: the part stays blank
                canvas.setDevicePixelRatio(r);
                // A new QImage has undefined contents, so it must be cleared before anything is
                // blended onto it.
                canvas.fill(Qt::transparent);
                {
                    // The tile's rectangle is given in logical pixels from the formula's origin,
                    // as itemsIn expects. The block around this ends the QPainter before the
                    // canvas is copied.
                    const std::vector<size_t> chosen = itemsIn(QRectF(corner, QSizeF(w / r, h / r)), weight);
                    const ItemList &all = *layout_->box.items;
                    ItemList some;
                    if (chosen.size() != all.size()) {
                        some.reserve(chosen.size());
                        for (size_t i : chosen) some.push_back(all[i]);
                    }
                    // The tile is what is replayed: the painter need not keep the steps as well.
                    QPainter rec(&canvas);
                    const NotKept once(*painter_);
                    // Shifts the origin so that the tile's corner lands just inside the apron. At
                    // ratio 2 the apron is 64 logical pixels, so a corner at (-3, -10) puts the
                    // origin at (67, 74).
                    painter_->paint(rec, QPointF(apron / r, apron / r) - corner,
                        chosen.size() == all.size() ? all : some, color_, ratio_, weight, fontSize_);
                }
                // The rectangle is in image pixels, not logical ones, and takes the tile without
                // its apron.
                QImage image = canvas.copy(apron, apron, w, h);
                image.setDevicePixelRatio(r);
                ++recordings_;
                // The byte count, the list entry and the iterator in tiles_ change together;
                // dropTiles and the eviction below undo all three.
                keptBytes += bytesOf(image);
                list.push_back({this, id, std::move(image)});
                found = tiles_.emplace(id, std::prev(list.end())).first;
            } else {
                // Moves the tile to the recently drawn end without copying it, and the iterator in
                // tiles_ stays valid.
                list.splice(list.end(), list, found->second);
            }
            painter.drawImage(at + QPointF(column * T / r, row * T / r), found->second->image);
            // Over the budget, the tiles drawn longest ago go, this one last of all.
            while (keptBytes > tileBudget && &list.front() != &list.back()) {
                // The oldest tile may belong to another render object, so it is removed from its
                // owner's map as well. That has to come before pop_front, since old refers to the
                // entry itself. The loop stops at a single entry, so the tile just drawn survives
                // even when it alone exceeds the budget.
                KeptTile &old = list.front();
                old.owner->tiles_.erase(old.id);
                keptBytes -= bytesOf(old.image);
                list.pop_front();
            }
        }
}

// An equal list changes nothing, and an animation passed with it is ignored. Otherwise the old
// animation is let go first, so its ticks cause no more repaints, and the list shown until now
// becomes the one that fades out.
void RenderMath::setHighlights(std::vector<MathHighlight> highlights, QVariantAnimation *animation)
{
    if (highlights == highlights_) return;
    dropAnimation();
    previousHighlights_ = std::move(highlights_);
    highlights_ = std::move(highlights);
    if (animation) {
        animation_ = animation;
        // The lambda holds a bare this, so the connection must be cut before the object goes;
        // dispose does so through dropAnimation.
        animationTick_ = QObject::connect(animation, &QVariantAnimation::valueChanged, [this] { requestPaint(); });
    }
    requestPaint();
}

void RenderMath::dropAnimation()
{
    if (animationTick_) QObject::disconnect(animationTick_);
    animationTick_ = {};
    animation_.clear();
}

void RenderMath::paintHighlights(QPainter &painter, QPointF offset)
{
    // The change from the previous list: those fade out as these fade in, as far as the
    // animation stands (not yet started: the previous list; finished: this one). Without
    // an animation, or one that gives no number, the current list shows alone.
    double t = 1;
    // At a value of 0.25 the previous list is drawn at 0.75 of its opacity and the current one at
    // 0.25. Curves that overshoot are clamped to the range 0 to 1.
    if (animation_) {
        bool ok = false;
        const double v = animation_->currentValue().toDouble(&ok);
        if (ok && std::isfinite(v)) t = std::clamp(v, 0.0, 1.0);
    }
    const double grow = 0.08 * fontSize_, radius = 0.15 * fontSize_;
    auto fill = [&](const std::vector<MathHighlight> &list, double opacity) {
        if (opacity <= 0) return;
        for (const MathHighlight &h : list) {
            const auto r = partRect(h.span);
            // A span that covers no item has no place to highlight and is passed over, as is an
            // invalid colour.
            if (!r || !h.color.isValid()) continue;
            QPainterPath field;
            field.addRoundedRect(r->adjusted(-grow, -grow, grow, grow).translated(offset), radius, radius);
            QColor c = h.color;
            c.setAlphaF(float(c.alphaF() * opacity));
            painter.fillPath(field, c);
        }
    };
    if (highlights_.empty() && previousHighlights_.empty()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    fill(previousHighlights_, 1 - t);
    fill(highlights_, t);
    painter.restore();
}

// Later layers cover earlier ones: selection, highlights, ink, focus ring, equation numbers.
// Offset is the object's top-left corner in the painter's coordinates; without an exposed
// rectangle, everything within the clip and the device is drawn.
void RenderMath::paint(QPainter &painter, QPointF offset, std::optional<QRectF> exposed)
{
    if (!layout_ || !painter_ || disposed_) return;
    const QPointF p = snapped(offset + origin());
    // Half a pixel of tolerance keeps rounding in the host's layout from turning on the clip.
    const bool clip = size_.width() < naturalWidth() - 0.5;
    if (clip) {
        // Cut at the edges of the room, with the ink that stands past the box (above, below
        // and to the left, where it keeps its place) still drawn.
        painter.save();
        painter.setClipRect(
            QRectF(offset, size_).adjusted(-inkLeft(), -inkAbove(), inkRight(), inkBelow()), Qt::IntersectClip);
    }
    // What can be seen: the part asked for, within the clip and the device.
    QRectF shown = exposed.value_or(QRectF(-1e300, -1e300, 2e300, 2e300));
    if (const QPaintDevice *device = painter.device()) {
        bool invertible = false;
        // The device rectangle is brought into the painter's coordinates, where the exposed part
        // is given. If the transform has no inverse, this limit is left out.
        const QTransform back = painter.worldTransform().inverted(&invertible);
        if (invertible) shown &= back.mapRect(QRectF(0, 0, device->width(), device->height()));
    }
    if (painter.hasClipping()) shown &= painter.clipBoundingRect();

    // Both edges must be set and differ; a collapsed selection paints nothing.
    if (start_ && end_ && *start_ != *end_)
        for (const QRectF &r : value_.rects) painter.fillRect(r.translated(offset), selectionColor_);
    paintHighlights(painter, offset);

    // Extra stroke weight in em: at size 20 bold adds 0.5 px.
    const double e = bold_ ? 0.025 : 0;
    if (classStyles_.isEmpty()) {
        paintInk(painter, p, e, shown);
    } else if (fontSize_ > 0 && std::isfinite(fontSize_)) {
        // Recoloured items are made anew at every paint, for what is shown only: their lists
        // could never be found again.
        const ItemList &own = *layout_->box.items;
        // The painter takes one weight per call, so bold items are gathered apart and painted
        // after, and thus over, the others.
        ItemList items, boldItems;
        // The exposed part is moved to the formula's origin. The weight passed is the heavier of
        // the two used below, so that bold items at the edge are not missed.
        for (size_t i : itemsIn(shown.translated(-p), 0.03 + e)) {
            const ItemPtr &item = own[i];
            const auto style = styleOf(item->info);
            ItemPtr it = item;
            if (style && style->color) it = recolor(item, LatexColor(style->color->rgba()));
            (style && style->bold ? boldItems : items).push_back(std::move(it));
        }
        const NotKept fresh(*painter_);
        painter_->paint(painter, p, items, color_, ratio_, e, fontSize_);
        if (!boldItems.empty()) painter_->paint(painter, p, boldItems, color_, ratio_, 0.03 + e, fontSize_);
    }

    if (focusSpan_) {
        if (auto r = partRect(*focusSpan_)) {
            // The ring stands 0.1 em outside the part and scales with the font, but its line stays
            // 2 logical pixels wide.
            const double g = 0.1 * fontSize_;
            QPainterPath ring;
            ring.addRoundedRect(r->adjusted(-g, -g, g, g).translated(offset), 0.15 * fontSize_, 0.15 * fontSize_);
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            painter.strokePath(ring, QPen(QColor::fromRgba(0xFF1E88E5u), 2.0));
            painter.restore();
        }
    }
    // The opposite of numbersLeft. Numbers on the right are aligned to the edge of the laid-out
    // size, not to the box: with a width of 200, a 2 em number at size 16 starts at 168. Their dy
    // counts from the formula's snapped baseline.
    const bool right = layout_->leqno() == rtl();
    for (const auto &n : layout_->numbers) {
        const double x = right ? size_.width() - n.box.width * fontSize_ : 0;
        const QPointF at = snapped(QPointF(x + offset.x(), n.dy * fontSize_ + p.y()));
        painter_->paint(painter, at, *n.box.items, color_, ratio_, e, fontSize_);
    }
    if (clip) painter.restore();
}

// Selection.

const std::vector<SelectionUnit> &RenderMath::units()
{
    // Made on first use and empty until both the result and the layout are set; either setter
    // discards them.
    if (!units_) units_ = result_ && layout_ ? deepSelectionUnits(*result_, *layout_) : std::vector<SelectionUnit>{};
    return *units_;
}

const std::vector<SelectionUnit> &RenderMath::topUnits()
{
    if (!topUnits_) topUnits_ = result_ && layout_ ? selectionUnits(*result_, *layout_) : std::vector<SelectionUnit>{};
    return *topUnits_;
}

// Before the first layout only the edges are reset and the initial geometry value stays in place.
void RenderMath::clearSelection()
{
    start_.reset();
    end_.reset();
    if (hasSize_) updateGeometry();
}

// Finds the boundary nearest to a point, and whether the selection should stay here or pass to the
// previous or next selectable. Boundary i lies before unit i, so n units have the boundaries 0 to
// n, and n is past the last one.
std::pair<int, SelectionResult> RenderMath::boundaryAt(QPointF local)
{
    const auto &u = units();
    const int n = int(u.size());
    // A formula without units cannot hold an edge, so the selection passes on to what follows.
    if (n == 0) return {0, SelectionResult::next};
    std::vector<QRectF> R;
    R.reserve(n);
    double T = std::numeric_limits<double>::infinity(), B = -T;
    for (const auto &unit : u) {
        R.push_back(toLocal(unit.bounds));
        T = std::min(T, R.back().top());
        B = std::max(B, R.back().bottom());
    }
    const double x = local.x(), y = local.y();
    if (y < T) return {0, SelectionResult::previous};
    if (y > B) return {n, SelectionResult::next};
    std::vector<int> cand;
    for (int i = 0; i < n; ++i)
        if (R[i].top() <= y && y <= R[i].bottom()) cand.push_back(i);
    // The point lies in a vertical gap between units, so the unit whose middle height is nearest
    // stands in.
    if (cand.empty()) {
        int best = 0;
        double bestD = std::numeric_limits<double>::infinity();
        for (int i = 0; i < n; ++i) {
            const double d = std::abs(R[i].top() + (R[i].bottom() - R[i].top()) / 2 - y);
            if (d < bestD) bestD = d, best = i;
        }
        cand.push_back(best);
    }
    const bool r2l = rtl();
    for (int i : cand) {
        // The middle of a unit decides which side of it a point belongs to. With units at 0 to 10
        // and 10 to 20, x = 12 is past the first middle and short of the second, giving boundary
        // 1; x = 16 gives 2, and x = 25 gives 2 with next, as it is beyond the last unit.
        const double m = (R[i].right() - R[i].left()) / 2 + R[i].left();
        const bool before = r2l ? x > m : x < m;
        if (!before) continue;
        const bool beyond = r2l ? x > R[i].right() : x < R[i].left();
        if (i == 0 && beyond) return {0, SelectionResult::previous};
        return {i, SelectionResult::end};
    }
    // The point is past the middle of every candidate, so the boundary after the last one applies.
    const int k = cand.back();
    const bool beyond = r2l ? x < R[k].left() : x > R[k].right();
    return {k + 1, k + 1 == n && beyond ? SelectionResult::next : SelectionResult::end};
}

// Moves the edges and tells the caller where the selection goes on. Start may come after end when
// the user drags backwards; the edges are put in order where they are read, not here.
SelectionResult RenderMath::dispatchSelectionEvent(const SelectionEvent &ev)
{
    using K = SelectionEvent::Kind;
    const int n = int(units().size());
    // Without a converter the point is taken to be in local coordinates already.
    const QPointF local = globalToLocal ? globalToLocal(ev.globalPoint) : ev.globalPoint;
    SelectionResult out = SelectionResult::none;
    switch (ev.kind) {
    case K::startEdge:
    case K::endEdge: {
        const auto [b, r] = boundaryAt(local);
        if (ev.kind == K::startEdge) {
            // The first edge to arrive sets both, giving a collapsed selection for the other edge
            // to open.
            start_ = b;
            if (!end_) end_ = b;
        } else {
            end_ = b;
            if (!start_) start_ = b;
        }
        out = r;
        break;
    }
    // Returns at once, because clearSelection refreshes the geometry itself.
    case K::clear: clearSelection(); return SelectionResult::none;
    case K::selectAll:
        start_ = 0;
        end_ = n;
        break;
    case K::selectWord:
    case K::selectParagraph:
        // A formula counts as one word and as one paragraph: a point inside selects all of it, and
        // one outside tells the caller on which side to look.
        if (local.x() >= 0 && local.y() >= 0 && local.x() < size_.width() && local.y() < size_.height()) {
            start_ = 0;
            end_ = n;
            out = SelectionResult::end;
            break;
        }
        return local.y() < 0 || local.x() < 0 ? SelectionResult::previous : SelectionResult::next;
    case K::granularExtend: {
        std::optional<int> &moving = ev.atEnd ? end_ : start_;
        std::optional<int> &other = ev.atEnd ? start_ : end_;
        // An edge not yet set starts at the near end: 0 going forward, n going back. The unclamped
        // value decides the result: with n = 3, a step forward from 3 gives 4, so the edge stays
        // at 3 and next is reported.
        int c = moving.value_or(ev.forward ? 0 : n);
        c += ev.forward ? 1 : -1;
        moving = std::clamp(c, 0, n);
        if (!other) other = moving;
        out = c > n ? SelectionResult::next : c < 0 ? SelectionResult::previous : SelectionResult::end;
        break;
    }
    case K::directionalExtend: {
        using D = SelectionEvent::Direction;
        // A directional move runs the edge right to the end of the formula and hands the selection
        // to the neighbour, with lines treated like characters.
        const bool ahead = ev.direction == D::forward || ev.direction == D::nextLine;
        std::optional<int> &moving = ev.atEnd ? end_ : start_;
        std::optional<int> &other = ev.atEnd ? start_ : end_;
        moving = ahead ? n : 0;
        if (!other) other = moving;
        out = ahead ? SelectionResult::next : SelectionResult::previous;
        break;
    }
    case K::other: return SelectionResult::none;
    }
    updateGeometry();
    return out;
}

std::vector<int> RenderMath::unitLines()
{
    const auto &u = units();
    std::vector<int> lines(u.size(), 0);
    // Runs of units under one top-level node; a run that starts back to the left, below the
    // run before it, starts a new line.
    auto keyOf = [&](size_t i) { return u[i].path.empty() ? u[i].node.get() : u[i].path.front(); };
    int line = 0;
    EmRect previous;
    for (size_t i = 0; i < u.size();) {
        EmRect r = u[i].bounds;
        size_t end = i + 1;
        for (; end < u.size() && keyOf(end) == keyOf(i); ++end) r = r.united(u[end].bounds);
        if (i > 0) {
            const bool back = rtl() ? r.right > previous.right + 0.01 : r.left < previous.left - 0.01;
            if (back && r.top >= previous.bottom - 0.01) ++line;
        }
        std::fill(lines.begin() + long(i), lines.begin() + long(end), line);
        previous = r;
        i = end;
    }
    return lines;
}

// One rectangle per line touched by units lo to hi - 1, with hi at most the number of units. Its
// height is that of the line's top-level nodes, so it does not jump with small scripts; its sides
// come from the selected units and the items their span covers.
std::vector<QRectF> RenderMath::selectionRects(int lo, int hi)
{
    if (lo >= hi) return {};
    const auto &u = units();
    const SourceSpan S = selectedSpan(u, lo, hi);
    // The items the selected span covers, by the height of their centres.
    std::vector<std::pair<double, QRectF>> covered;
    for (const auto &item : layout_->items()) {
        const SourceSpan s = item->info.span;
        // An item counts when its span is not empty and lies wholly within the selection.
        if (s.start == s.end || s.start < S.start || s.end > S.end) continue;
        const QRectF r = toLocal(itemBounds(*item));
        covered.emplace_back(r.center().y(), r);
    }
    std::sort(covered.begin(), covered.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<std::pair<const MathNode *, QRectF>> top;
    for (const auto &t : topUnits()) top.emplace_back(t.node.get(), toLocal(t.bounds));
    // Sorted by node address merely so that the binary search below can find a node; the order has
    // no other meaning.
    std::sort(top.begin(), top.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    const std::vector<int> lines = unitLines();
    std::vector<QRectF> out;
    // Lines only grow along the units, so each line is one run of them.
    size_t i = size_t(std::lower_bound(lines.begin(), lines.end(), lines[lo]) - lines.begin());
    for (int j = lines[lo]; j <= lines[hi - 1]; ++j) {
        std::optional<QRectF> band, selected;
        for (; i < u.size() && lines[i] == j; ++i) {
            const MathNode *key = u[i].path.empty() ? u[i].node.get() : u[i].path.front();
            auto t = std::lower_bound(
                top.begin(), top.end(), key, [](const auto &e, const MathNode *k) { return e.first < k; });
            // A unit whose top-level node has no entry adds its own bounds to the band instead.
            const QRectF r = t != top.end() && t->first == key ? t->second : toLocal(u[i].bounds);
            band = band ? band->united(r) : r;
            if (int(i) >= lo && int(i) < hi) {
                const QRectF own = toLocal(u[i].bounds);
                selected = selected ? selected->united(own) : own;
            }
        }
        if (!selected || !band) continue;
        auto c = std::lower_bound(
            covered.begin(), covered.end(), band->top(), [](const auto &e, double y) { return e.first < y; });
        // Takes in covered items whose centres lie in this line's band, so that items on other
        // lines do not widen it. The vertical growth has no effect, as the result takes its top
        // and bottom from the band.
        for (; c != covered.end() && c->first <= band->bottom(); ++c) selected = selected->united(c->second);
        out.push_back(QRectF(QPointF(selected->left(), band->top()), QPointF(selected->right(), band->bottom())));
    }
    return out;
}

// Rebuilds the published selection state from the two edges. It has to run after a change of
// edges, units or size, which is why performLayout, clearSelection and the event handler all end
// in it.
void RenderMath::updateGeometry()
{
    SelectionGeometry g;
    const int n = int(units().size());
    g.hasContent = n > 0;
    if (!start_ || !end_) {
        setGeometry(std::move(g));
        return;
    }
    // The edges are put in order for the rectangles: start 5 and end 2 select units 2 to 4. The
    // upper limit keeps selectionRects within the units.
    const int lo = std::min(*start_, *end_), hi = std::min(std::max(*start_, *end_), n);
    g.rects = selectionRects(lo, hi);
    const double lineHeight = (ascent() + descent()) * 0.9;
    // A boundary sits at the bottom of the leading side of the unit after it, and the last one at
    // the trailing side of the last unit. Leading means left, or right in right-to-left formulas.
    // Without units the bottom-left corner of the object is used.
    auto pointOf = [&](int b) -> QPointF {
        if (n == 0) return {0, size_.height()};
        if (b < n) {
            const QRectF R = toLocal(units()[b].bounds);
            return rtl() ? R.bottomRight() : R.bottomLeft();
        }
        const QRectF R = toLocal(units()[n - 1].bounds);
        return rtl() ? R.bottomLeft() : R.bottomRight();
    };
    // The last field is true for whichever edge comes first in the formula, so it changes sides in
    // a backward selection; a collapsed one counts as forward.
    const bool forward = *start_ <= *end_;
    g.start = SelectionPoint{pointOf(*start_), lineHeight, forward};
    g.end = SelectionPoint{pointOf(*end_), lineHeight, !forward};
    g.status = *start_ == *end_ ? SelectionGeometry::Status::collapsed : SelectionGeometry::Status::uncollapsed;
    setGeometry(std::move(g));
    requestPaint();
}

// Membership in the registrar follows hasContent and is settled before the listeners hear of the
// change.
void RenderMath::setGeometry(SelectionGeometry g)
{
    if (!assignIfChanged(value_, std::move(g))) return;
    if (registrar_) {
        if (value_.hasContent && !registered_) {
            registrar_->add(this);
            registered_ = true;
        } else if (!value_.hasContent && registered_) {
            registrar_->remove(this);
            registered_ = false;
        }
    }
    // The listeners run from a copy, so one of them may add or remove listeners without upsetting
    // the loop. One removed during the round may still be called once more.
    const auto copy = listeners_;
    for (const auto &l : copy) l.second();
}

// Returns an id for removeListener. Ids count upwards and are not given out again after a removal.
int RenderMath::addListener(std::function<void()> listener)
{
    listeners_.emplace_back(nextListener_, std::move(listener));
    return nextListener_++;
}

void RenderMath::removeListener(int id)
{
    listeners_.erase(
        std::remove_if(listeners_.begin(), listeners_.end(), [id](const auto &l) { return l.first == id; }),
        listeners_.end());
}

// The source text of the selection in the chosen copy format, or nothing when no units are
// selected.
std::optional<QString> RenderMath::selectedContent()
{
    const int n = int(units().size());
    if (!start_ || !end_ || *start_ == *end_ || n == 0 || !result_) return std::nullopt;
    const int lo = std::min(*start_, *end_), hi = std::min(std::max(*start_, *end_), n);
    const QString &input = result_->source().input();
    QString text;
    if (lo == 0 && hi == n) {
        // A full selection copies the whole input, including anything around the units that their
        // spans would not cover.
        text = input;
    } else {
        // Unit spans refer to the parsed text, which may differ from the input, so they are mapped
        // back before the input is cut.
        const SourceSpan s = result_->originalSpan(selectedSpan(units(), lo, hi));
        text = input.mid(s.start, s.length());
    }
    // The second argument tells the converter whether the text is the complete input or a piece of
    // it.
    return copyFormat_.convert(text, text == input);
}

// Accessibility.

QString RenderMath::label()
{
    if (!label_) label_ = result_ ? toSpeech(*result_, language_, verbosity_) : QString();
    return *label_;
}

// Depends on the layout as well as on the result, because parts without a visible place are
// filtered out; both setters therefore reset it.
const std::vector<MathPart> &RenderMath::parts()
{
    if (!parts_) parts_ = result_ ? painted(mathParts(*result_)) : std::vector<MathPart>{};
    return *parts_;
}

// Keeps the parts that have a rectangle with a width and a height. A part that is dropped takes
// its children with it.
std::vector<MathPart> RenderMath::painted(const std::vector<MathPart> &list) const
{
    std::vector<MathPart> out;
    for (const auto &p : list) {
        const auto r = partRect(p.node->span);
        if (!r || r->left() >= r->right() || r->top() >= r->bottom()) continue;
        out.push_back({p.node, painted(p.children)});
    }
    return out;
}

// Speaks a part by parsing its piece of the source on its own. Results are stored by text, so a
// symbol that occurs twice is parsed and spoken once. A result must be set.
QString RenderMath::speak(SourceSpan span)
{
    const QString text = result_->source().text().mid(span.start, span.length());
    if (auto it = speech_.constFind(text); it != speech_.constEnd()) return *it;
    const QString s = toSpeech(parseLatex(text), language_, verbosity_);
    speech_.insert(text, s);
    return s;
}

// Hands out the same node object for the same part from one assembly to the next, updating it in
// place, so that holders of a node keep a valid identity.
std::vector<std::shared_ptr<SemanticsNode>> RenderMath::semanticsFor(const std::vector<MathPart> &list, int depth)
{
    std::vector<std::shared_ptr<SemanticsNode>> out;
    for (const auto &p : list) {
        const SourceSpan s = p.node->span;
        int &count = occurrences_[{s.start, s.end, depth}];
        // Two parts may share span and depth; the running number tells them apart, the first
        // getting 0 and the second 1.
        const int o = count++;
        // This reference is still used after the recursive call, which may insert into the same
        // cache, so the container has to keep references valid across insertions.
        auto &node = nodeCache_[{s.start, s.end, depth, o}];
        if (!node) node = std::make_shared<SemanticsNode>();
        node->rect = partRect(s).value_or(QRectF());
        node->label = speak(s);
        // A single child would repeat its parent and is left out. Nodes at depth 5 still get
        // children, those at depth 6 do not, which bounds the recursion.
        node->children = p.children.size() >= 2 && depth <= 5 ? semanticsFor(p.children, depth + 1)
                                                              : std::vector<std::shared_ptr<SemanticsNode>>{};
        out.push_back(node);
    }
    return out;
}

std::vector<std::shared_ptr<SemanticsNode>> RenderMath::assembleSemantics()
{
    if (!result_ || !layout_) return {};
    const auto &P = parts();
    // A formula with nothing to step through yields no nodes and is left to label(). A single part
    // with two or more children is skipped in favour of those children.
    if (P.empty() || (P.size() == 1 && P.front().children.size() < 2)) return {};
    // The running numbers must start afresh for each assembly, or no cached node would be found
    // again.
    occurrences_.clear();
    return semanticsFor(P.size() == 1 ? P.front().children : P, 0);
}

// May be called more than once; the destructor calls it too. It leaves the registrar and drops the
// tiles, both of which refer to this object by plain pointer.
void RenderMath::dispose()
{
    if (disposed_) return;
    dropAnimation();
    if (registrar_ && registered_) registrar_->remove(this);
    registrar_ = nullptr;
    registered_ = false;
    disposed_ = true;
    listeners_.clear();
    dropTiles();
    // The key shares ownership of the item list and the painter, so resetting it lets them go.
    pictureKey_.reset();
}

} // namespace tesk::latex::view
