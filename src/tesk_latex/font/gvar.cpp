/*
 * Moves a glyph's points to one font instance by adding, for each tuple variation, its deltas
 * times a scalar computed from the instance coordinates. apply walks two streams in step: the
 * tuple headers, and the serialized data with each tuple's packed points and deltas. The unpack
 * functions return the position after what they read, so points, x deltas and y deltas are read by
 * chained calls. infer then fills in the points that no delta names.
 */
#include "tesk_latex/font/gvar.h"

#include "tesk_latex/font/variations.h"

#include <algorithm>

namespace tesk::latex {

// Read on first use and kept. The two offsets are stored with the table start already added, ready
// to use as reader positions.
const GlyphVariations::Header &GlyphVariations::header() const
{
    if (!header_) {
        const FontOffset g = offset_;
        header_ = Header{int(reader_.u16(g + 4)), g + reader_.u32(g + 8), int(reader_.u16(g + 12)),
            (reader_.u16(g + 14) & 1) != 0, g + reader_.u32(g + 16)};
    }
    return *header_;
}

double GlyphVariations::scalar(
    const std::vector<double> &peak, const std::vector<double> *start, const std::vector<double> *end) const
{
    double product = 1;
    for (size_t a = 0; a < peak.size(); ++a) {
        const double v = a < coordinates_.size() ? coordinates_[a] : 0.0;
        const double p = peak[a];
        // Without explicit bounds the region runs between zero and the peak: a peak of 0.5 gives 0
        // to 0.5, a peak of -1 gives -1 to 0.
        const double s = start ? (*start)[a] : std::min(p, 0.0);
        const double e = end ? (*end)[a] : std::max(p, 0.0);
        product *= regionAxisFactor(v, s, p, e);
        if (product == 0) return 0;
    }
    return product;
}

FontOffset font_detail::unpackPoints(const FontReader &reader_, FontOffset p, std::vector<int> &points, bool &all)
{
    points.clear();
    std::uint32_t n = reader_.u8(p++);
    if (n == 0) {
        all = true;
        return p;
    }
    all = false;
    // A set high bit makes the count two bytes long: 0x81 0x05 means 261 points.
    if (n & 0x80) n = (n & 0x7F) << 8 | reader_.u8(p++);
    int total = 0;
    while (points.size() < n) {
        const std::uint32_t control = reader_.u8(p++);
        const bool words = control & 0x80;
        const int run = int(control & 0x7F) + 1;
        for (int i = 0; i < run && points.size() < n; ++i) {
            // Each number is stored as the difference from the one before, and the sum carries
            // over from run to run: 3, 2, 4 stands for points 3, 5, 9.
            total += int(words ? reader_.u16(p) : reader_.u8(p));
            p += words ? 2 : 1;
            points.push_back(total);
        }
    }
    return p;
}

FontOffset font_detail::unpackDeltas(const FontReader &reader_, FontOffset p, int count, std::vector<double> &out)
{
    out.clear();
    while (int(out.size()) < count) {
        const std::uint32_t control = reader_.u8(p++);
        // The low six bits hold the run length less one and the top two the storage kind: 0x83 is
        // a run of four zeros that takes no further bytes.
        const int run = int(control & 0x3F) + 1;
        const std::uint32_t kind = control & 0xC0;
        for (int i = 0; i < run && int(out.size()) < count; ++i) {
            switch (kind) {
            case 0x00:
                out.push_back(reader_.i8(p));
                p += 1;
                break;
            case 0x40:
                out.push_back(reader_.i16(p));
                p += 2;
                break;
            case 0x80: out.push_back(0); break;
            default:
                out.push_back(reader_.i32(p));
                p += 4;
                break;
            }
        }
    }
    return p;
}

// Handles one axis at a time and writes only to untouched points, except that a lone touched point
// rewrites its own value. Contour ends are inclusive, so the phantom points after the last contour
// keep their deltas.
void GlyphVariations::infer(std::vector<double> &deltas, const std::vector<double> &coords,
    const std::vector<bool> &touched, const std::vector<int> &contourEnds)
{
    const int total = int(deltas.size());
    int first = 0;
    std::vector<int> marked;
    for (int last : contourEnds) {
        const int from = first, to = std::min(last, total - 1);
        first = last + 1;
        if (to < from) continue;
        marked.clear();
        for (int k = from; k <= to; ++k)
            if (touched[k]) marked.push_back(k);
        if (marked.empty()) continue;
        // A single touched point shifts its whole contour by its delta.
        if (marked.size() == 1) {
            const double d = deltas[marked[0]];
            for (int k = from; k <= to; ++k) deltas[k] = d;
            continue;
        }
        const int size = to - from + 1;
        for (size_t m = 0; m < marked.size(); ++m) {
            const int a = marked[m], b = marked[(m + 1) % marked.size()];
            const double ca = coords[a], cb = coords[b], da = deltas[a], db = deltas[b];
            // Walks the untouched points between two neighbouring touched ones, wrapping at the
            // contour's end. In a contour of points 4 to 9 with 5 and 8 touched, the second pass
            // starts from 8 and visits 9, then 4, and stops at 5.
            for (int k = from + (a - from + 1) % size; k != b; k = from + (k - from + 1) % size) {
                double d;
                if (ca == cb) {
                    d = da == db ? da : 0;
                } else {
                    const bool aLow = ca < cb;
                    const double lo = aLow ? ca : cb, dlo = aLow ? da : db, hi = aLow ? cb : ca, dhi = aLow ? db : da;
                    const double c = coords[k];
                    // Linear between the two coordinates and constant outside them: with deltas 10
                    // at 100 and 30 at 200, a point at 150 gets 20 and one at 250 gets 30.
                    d = c <= lo ? dlo : c >= hi ? dhi : dlo + (c - lo) * (dhi - dlo) / (hi - lo);
                }
                deltas[k] = d;
            }
        }
    }
}

void GlyphVariations::apply(
    int glyph, std::vector<double> &xs, std::vector<double> &ys, const std::vector<int> &contourEnds) const
{
    const Header &h = header();
    if (glyph < 0 || glyph >= h.glyphCount) return;
    FontOffset start, end;
    const FontOffset table = offset_ + 20;
    if (h.longOffsets) {
        start = reader_.u32(table + 4 * FontOffset(glyph));
        end = reader_.u32(table + 4 * FontOffset(glyph) + 4);
    } else {
        // Short offsets are stored halved.
        start = FontOffset(reader_.u16(table + 2 * FontOffset(glyph))) * 2;
        end = FontOffset(reader_.u16(table + 2 * FontOffset(glyph) + 2)) * 2;
    }
    if (start >= end) return;
    const int P = int(std::min(xs.size(), ys.size()));
    const FontOffset d = h.data + start;
    const std::uint32_t count = reader_.u16(d);
    FontOffset serialized = d + reader_.u16(d + 2);
    std::vector<int> shared;
    bool sharedAll = true, haveShared = false;
    // Shared point numbers sit ahead of the first tuple's data, so reading them also moves
    // serialized to where that data starts.
    if (count & 0x8000) {
        serialized = font_detail::unpackPoints(reader_, serialized, shared, sharedAll);
        haveShared = true;
    }
    // infer compares positions in the unvaried outline, while xs and ys move with every tuple
    // applied.
    const std::vector<double> baseX = xs, baseY = ys;
    const int axisCount = h.axisCount;
    std::vector<double> peak(axisCount), lo(axisCount), hi(axisCount), xd, yd;
    std::vector<int> privatePoints;
    FontOffset header = d + 4;
    for (std::uint32_t t = 0; t < (count & 0x0FFF); ++t) {
        const std::uint32_t dataSize = reader_.u16(header);
        const std::uint32_t tupleIndex = reader_.u16(header + 2);
        FontOffset p = header + 4;
        if (tupleIndex & 0x8000) {
            // Coordinates are fixed-point numbers with 14 fraction bits, so 8192 reads as 0.5.
            for (int a = 0; a < axisCount; ++a) peak[a] = reader_.i16(p + 2 * a) / 16384.0;
            p += 2 * axisCount;
        } else {
            const FontOffset s = h.sharedTuples + 2 * FontOffset(axisCount) * (tupleIndex & 0x0FFF);
            for (int a = 0; a < axisCount; ++a) peak[a] = reader_.i16(s + 2 * a) / 16384.0;
        }
        const bool intermediate = tupleIndex & 0x4000;
        if (intermediate) {
            for (int a = 0; a < axisCount; ++a) lo[a] = reader_.i16(p + 2 * a) / 16384.0;
            p += 2 * axisCount;
            for (int a = 0; a < axisCount; ++a) hi[a] = reader_.i16(p + 2 * a) / 16384.0;
            p += 2 * axisCount;
        }
        const double s = scalar(peak, intermediate ? &lo : nullptr, intermediate ? &hi : nullptr);
        if (s != 0) {
            FontOffset q = serialized;
            bool all = true;
            const std::vector<int> *points = nullptr;
            // A tuple's own points take precedence over the shared ones; with neither, all stays
            // true and points is never dereferenced.
            if (tupleIndex & 0x2000) {
                q = font_detail::unpackPoints(reader_, q, privatePoints, all);
                points = &privatePoints;
            } else if (haveShared) {
                all = sharedAll;
                points = &shared;
            }
            const int n = all ? P : int(points->size());
            q = font_detail::unpackDeltas(reader_, q, n, xd);
            font_detail::unpackDeltas(reader_, q, n, yd);
            if (all) {
                for (int j = 0; j < std::min(P, n); ++j) {
                    xs[j] += xd[j] * s;
                    ys[j] += yd[j] * s;
                }
            } else {
                std::vector<double> dx(P, 0.0), dy(P, 0.0);
                std::vector<bool> touched(P, false);
                for (int i = 0; i < n; ++i) {
                    const int pt = (*points)[i];
                    if (pt < 0 || pt >= P) continue;
                    // A point listed twice collects both deltas.
                    dx[pt] += xd[i];
                    dy[pt] += yd[i];
                    touched[pt] = true;
                }
                if (!contourEnds.empty()) {
                    infer(dx, baseX, touched, contourEnds);
                    infer(dy, baseY, touched, contourEnds);
                }
                for (int j = 0; j < P; ++j) {
                    xs[j] += dx[j] * s;
                    ys[j] += dy[j] * s;
                }
            }
        }
        // Runs for skipped tuples too, since the next tuple's data begins dataSize bytes on
        // whether or not this one was unpacked.
        serialized += dataSize;
        header = p;
    }
}

} // namespace tesk::latex
