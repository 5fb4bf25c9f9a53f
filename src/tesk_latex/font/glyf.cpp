/*
 * Turns glyf table records into paths and, when variations are present, into varied advance
 * widths. An outline starts at append, which finds the glyph's bytes through range, then either
 * decodes points and emits contours or recurses into the components of a composite. Decoding
 * happens in font units, variation deltas are applied next, and the accumulated transform is
 * applied last, as points are emitted. The recursion shares visits_ and chain_, which outline
 * resets, so two outline calls on one object must not overlap.
 */
#include "tesk_latex/font/glyf.h"

#include <algorithm>

namespace tesk::latex {

namespace {
// Depths 0 to 8 are drawn. Passing this limit or visitLimit silently drops the component, while
// passing commandLimit throws.
constexpr int depthLimit = 9;
constexpr int visitLimit = 4096;
// A composite may place one large glyph thousands of times; its outline stays below this
// many commands.
constexpr size_t commandLimit = size_t(1) << 21;
} // namespace

// Applies c first, then this transform. With this scaling by 2 and shifting x by 10, a c that
// shifts x by 5 gives dx = 2 * 5 + 10 = 20.
GlyfOutlines::Transform GlyfOutlines::Transform::after(const Transform &c) const
{
    return {xx * c.xx + xy * c.yx, yx * c.xx + yy * c.yx, xx * c.xy + xy * c.yy, yx * c.xy + yy * c.yy,
        xx * c.dx + xy * c.dy + dx, yx * c.dx + yy * c.dy + dy};
}

GlyfOutlines::GlyfOutlines(FontReader reader, FontOffset glyf, int glyphCount, FontOffset loca, bool longOffsets,
    Metrics metrics, std::unique_ptr<GlyphVariations> variations)
    : reader_(reader), glyf_(glyf), glyphCount_(glyphCount), loca_(loca), longOffsets_(longOffsets),
      metrics_(std::move(metrics)), variations_(std::move(variations))
{ }

// Positions are relative to the glyf table. Entry glyph + 1 supplies the end, so the location
// table needs one entry more than there are glyphs.
std::pair<FontOffset, FontOffset> GlyfOutlines::range(int glyph) const
{
    if (longOffsets_)
        return {reader_.u32(loca_ + 4 * FontOffset(glyph)), reader_.u32(loca_ + 4 * FontOffset(glyph) + 4)};
    // The short format stores half the offset: a stored 150 means byte 300.
    return {FontOffset(reader_.u16(loca_ + 2 * FontOffset(glyph))) * 2,
        FontOffset(reader_.u16(loca_ + 2 * FontOffset(glyph) + 2)) * 2};
}

GlyphPath GlyfOutlines::outline(int glyph) const
{
    visits_ = 0;
    chain_.clear();
    std::vector<PathCommand> out;
    append(glyph, out, Transform{}, 0);
    return GlyphPath(std::move(out));
}

void GlyfOutlines::append(int glyph, std::vector<PathCommand> &out, const Transform &t, int depth) const
{
    if (glyph < 0 || glyph >= glyphCount_ || depth >= depthLimit) return;
    // The chain holds only the composites now being expanded, so a glyph that contains itself is
    // cut off, while the same component used twice side by side is still drawn twice.
    if (std::find(chain_.begin(), chain_.end(), glyph) != chain_.end()) return;
    // Counts over the whole outline, not per level, because nested composites can multiply their
    // visits even at a small depth.
    if (++visits_ > visitLimit) return;
    const auto [start, end] = range(glyph);
    // An empty range is a glyph without an outline, such as a space; it has no header to read.
    if (start >= end) return;
    const FontOffset g = glyf_ + start;
    const int contours = reader_.i16(g);
    if (contours < 0) {
        std::vector<Component> comps = components(g);
        if (variations_) varyComponents(glyph, g, comps, nullptr);
        chain_.push_back(glyph);
        try {
            // The child's own transform runs first and the parent's after it, so nested placements
            // accumulate from the inside out.
            for (const Component &c : comps) append(c.glyph, out, t.after(c.transform), depth + 1);
        } catch (...) {
            chain_.pop_back();
            throw;
        }
        chain_.pop_back();
        return;
    }
    const Points pts = simplePoints(glyph, g, contours, nullptr);
    int first = 0;
    for (int last : pts.ends) {
        contour(first, last, pts, out, t);
        first = last + 1;
    }
    // Checked after each simple glyph, so the output passes the limit by at most one glyph's
    // commands before this throws.
    if (out.size() > commandLimit)
        throw FontFormatException(QStringLiteral("TrueType outline of glyph %1 is too large").arg(glyph));
}

GlyfOutlines::Points GlyfOutlines::simplePoints(
    int glyph, FontOffset g, int contours, std::vector<double> *variedXs) const
{
    Points pts;
    reader_.check(g + 10, 2 * FontOffset(contours));
    pts.ends.reserve(contours);
    for (int i = 0; i < contours; ++i) pts.ends.push_back(int(reader_.u16(g + 10 + 2 * i)));
    // The last contour end fixes the point count: ends 3 and 7 mean 8 points.
    const int n = contours > 0 ? pts.ends.back() + 1 : 0;
    // An end point past the last one reaches beyond the glyph's points.
    for (int e : pts.ends)
        if (e >= n)
            throw FontFormatException(
                QStringLiteral("Contour end %1 of glyph %2 is past its %3 points").arg(e).arg(glyph).arg(n));
    FontOffset p = g + 10 + 2 * FontOffset(contours);
    // Skips the instructions: a two-byte length and then that many bytes.
    p += 2 + reader_.u16(p);
    std::vector<std::uint8_t> flags;
    flags.reserve(std::min<FontOffset>(n, reader_.length()));
    while (int(flags.size()) < n) {
        const std::uint8_t f = std::uint8_t(reader_.u8(p++));
        flags.push_back(f);
        // The repeat byte counts extra copies, so a repeat of 3 gives four equal flags. A run may
        // overshoot n; the loops below read just the first n flags.
        if (f & 0x08) {
            const int repeat = int(reader_.u8(p++));
            for (int r = 0; r < repeat; ++r) flags.push_back(f);
        }
    }
    pts.xs.resize(size_t(n));
    pts.ys.resize(size_t(n));
    pts.onCurve.resize(size_t(n));
    int v = 0;
    for (int i = 0; i < n; ++i) {
        const std::uint8_t f = flags[size_t(i)];
        pts.onCurve[size_t(i)] = f & 0x01;
        // Bit 0x02 means a one-byte delta with its sign in 0x10: byte 5 adds 5 when 0x10 is set
        // and subtracts 5 when it is clear. Without 0x02, a set 0x10 repeats the previous x and
        // consumes no bytes, and a clear one reads a signed 16-bit delta.
        if (f & 0x02) {
            const int d = int(reader_.u8(p++));
            v += (f & 0x10) ? d : -d;
        } else if (!(f & 0x10)) {
            v += reader_.i16(p);
            p += 2;
        }
        pts.xs[size_t(i)] = v;
    }
    // The y deltas follow the last x delta, so p carries on while the running value restarts at
    // zero.
    v = 0;
    for (int i = 0; i < n; ++i) {
        const std::uint8_t f = flags[size_t(i)];
        if (f & 0x04) {
            const int d = int(reader_.u8(p++));
            v += (f & 0x20) ? d : -d;
        } else if (!(f & 0x20)) {
            v += reader_.i16(p);
            p += 2;
        }
        pts.ys[size_t(i)] = v;
    }
    if (variations_) {
        std::vector<double> xs = pts.xs, ys = pts.ys;
        withPhantoms(glyph, g, xs, ys);
        variations_->apply(glyph, xs, ys, pts.ends);
        // Copied before the resize below cuts off the four phantom points, since advance needs
        // them.
        if (variedXs) *variedXs = xs;
        xs.resize(size_t(n));
        ys.resize(size_t(n));
        pts.xs = std::move(xs);
        pts.ys = std::move(ys);
    }
    return pts;
}

// Emits one closed contour of quadratic curves, with an implied on-curve point midway between two
// neighbouring off-curve points. On (0,0), off (10,0), off (10,10) gives a curve to (10,5) and
// then one back to (0,0).
void GlyfOutlines::contour(
    int first, int last, const Points &pts, std::vector<PathCommand> &out, const Transform &t) const
{
    const int count = last - first + 1;
    if (count <= 0) return;
    const auto point = [&](int k, double &x, double &y) {
        const double px = pts.xs[size_t(first + k)], py = pts.ys[size_t(first + k)];
        x = t.xx * px + t.xy * py + t.dx;
        y = t.yx * px + t.yy * py + t.dy;
    };
    const auto on = [&](int k) { return pts.onCurve[size_t(first + k)] != 0; };
    int i = 0;
    while (i < count && !on(i)) ++i;
    double sx, sy;
    if (i < count) {
        point(i, sx, sy);
    } else {
        // With no on-curve point, the contour starts midway between points 0 and 1; the loop then
        // begins at point 1 and ends at point 0.
        i = 0;
        double ax, ay;
        point(0, ax, ay);
        if (count == 1) {
            sx = ax;
            sy = ay;
        } else {
            double bx, by;
            point(1, bx, by);
            sx = (ax + bx) / 2;
            sy = (ay + by) / 2;
        }
    }
    out.push_back(MoveTo{sx, sy});
    bool pending = false;
    double cx = 0, cy = 0;
    for (int j = 1; j <= count; ++j) {
        const int k = (i + j) % count;
        double x, y;
        point(k, x, y);
        if (on(k)) {
            if (pending) out.push_back(QuadTo{cx, cy, x, y});
            else out.push_back(LineTo{x, y});
            pending = false;
        } else {
            if (pending) out.push_back(QuadTo{cx, cy, (cx + x) / 2, (cy + y) / 2});
            cx = x;
            cy = y;
            pending = true;
        }
    }
    // Reached with a pending control point only when every point is off the curve; otherwise the
    // loop's last step has already returned to the start.
    if (pending) out.push_back(QuadTo{cx, cy, sx, sy});
    out.push_back(ClosePath);
}

std::vector<GlyfOutlines::Component> GlyfOutlines::components(FontOffset g) const
{
    std::vector<Component> comps;
    FontOffset p = g + 10;
    for (;;) {
        const std::uint32_t flags = reader_.u16(p);
        Component c{int(reader_.u16(p + 2)), Transform{}, (flags & 0x0002) != 0};
        p += 4;
        double a1, a2;
        if (flags & 0x0001) {
            a1 = reader_.i16(p);
            a2 = reader_.i16(p + 2);
            p += 4;
        } else {
            a1 = reader_.i8(p);
            a2 = reader_.i8(p + 1);
            p += 2;
        }
        // Without this flag the arguments are not offsets: they are read past and the shift stays
        // zero.
        if (c.offsets) {
            c.transform.dx = a1;
            c.transform.dy = a2;
        }
        // Signed fixed point with 14 fraction bits: 24576 is 1.5 and -8192 is -0.5.
        const auto f2 = [&](FontOffset at) { return reader_.i16(at) / 16384.0; };
        if (flags & 0x0008) {
            c.transform.xx = c.transform.yy = f2(p);
            p += 2;
        } else if (flags & 0x0040) {
            c.transform.xx = f2(p);
            c.transform.yy = f2(p + 2);
            p += 4;
        } else if (flags & 0x0080) {
            c.transform.xx = f2(p);
            c.transform.yx = f2(p + 2);
            c.transform.xy = f2(p + 4);
            c.transform.yy = f2(p + 6);
            p += 8;
        }
        comps.push_back(c);
        if (!(flags & 0x0020)) break;
    }
    return comps;
}

// Appends four extra points whose variation moves the metrics. With xMin 60, lsb 50 and advance
// 500, the first two lie at x 10 and 510, so their distance is the advance.
void GlyfOutlines::withPhantoms(
    int glyph, std::optional<FontOffset> g, std::vector<double> &xs, std::vector<double> &ys) const
{
    const auto [advance, lsb] = metrics_(glyph);
    const double xMin = g ? reader_.i16(*g + 2) : 0;
    xs.insert(xs.end(), {xMin - lsb, xMin - lsb + advance, 0, 0});
    ys.insert(ys.end(), {0, 0, 0, 0});
}

// Each component counts as one point located at its offset. Those without offsets still take a
// slot, which keeps index i aligned with the deltas, but their result is discarded.
void GlyfOutlines::varyComponents(
    int glyph, FontOffset g, std::vector<Component> &comps, std::vector<double> *xsOut) const
{
    std::vector<double> xs, ys;
    for (const Component &c : comps) {
        xs.push_back(c.transform.dx);
        ys.push_back(c.transform.dy);
    }
    withPhantoms(glyph, g, xs, ys);
    variations_->apply(glyph, xs, ys, {});
    for (size_t i = 0; i < comps.size(); ++i)
        if (comps[i].offsets) {
            comps[i].transform.dx = xs[i];
            comps[i].transform.dy = ys[i];
        }
    if (xsOut) *xsOut = std::move(xs);
}

std::optional<double> GlyfOutlines::advance(int glyph) const
{
    if (!variations_ || glyph < 0 || glyph >= glyphCount_) return std::nullopt;
    const auto [start, end] = range(glyph);
    std::vector<double> xs, ys;
    if (start >= end) {
        // A glyph without an outline can still have a varying advance, so its phantom points are
        // varied alone.
        withPhantoms(glyph, std::nullopt, xs, ys);
        variations_->apply(glyph, xs, ys, {});
    } else {
        const FontOffset g = glyf_ + start;
        const int contours = reader_.i16(g);
        if (contours < 0) {
            std::vector<Component> comps = components(g);
            varyComponents(glyph, g, comps, &xs);
        } else {
            simplePoints(glyph, g, contours, &xs);
        }
    }
    // The phantom points are the last four entries in every branch; the first two of them are the
    // origin and the advance point.
    return xs[xs.size() - 3] - xs[xs.size() - 4];
}

} // namespace tesk::latex
