// Plane geometry of diagrams: curves, polylines and arrow tips.
#include "tesk_latex/layout/geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tesk::latex::layout_detail {

double len(Pt v) { return std::hypot(v.x, v.y); }

Pt unit(Pt v)
{
    const double l = len(v);
    if (l == 0 || !std::isfinite(l)) return {1, 0};
    return {v.x / l, v.y / l};
}

Pt border(Pt c, Pt d, const Rect &r)
{
    double a = std::numeric_limits<double>::infinity();
    if (d.x > 1e-9) a = std::min(a, (r.right - c.x) / d.x);
    if (d.x < -1e-9) a = std::min(a, (r.left - c.x) / d.x);
    if (d.y > 1e-9) a = std::min(a, (r.bottom - c.y) / d.y);
    if (d.y < -1e-9) a = std::min(a, (r.top - c.y) / d.y);
    if (!std::isfinite(a) || a < 0) a = 0;
    return c + d * a;
}

Pt Curve::at(double t) const
{
    const double u = 1 - t;
    return p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) + p3 * (t * t * t);
}

bool Curve::straight() const { return len(p1 - (p0 + (p3 - p0) * (1.0 / 3))) < 1e-9; }

Polyline Curve::flatten() const
{
    if (straight()) return {p0, p3};
    Polyline out;
    out.reserve(41);
    for (int i = 0; i <= 40; ++i) out.push_back(at(i / 40.0));
    return out;
}

Pt Curve::tangent(double t) const
{
    const double u = 1 - t;
    Pt d = (p1 - p0) * (3 * u * u) + (p2 - p1) * (6 * u * t) + (p3 - p2) * (3 * t * t);
    if (len(d) < 1e-9) d = p3 - p0;
    return unit(d);
}

Path plainPath(const Polyline &p)
{
    Path out;
    if (p.empty()) return out;
    out.reserve(p.size());
    out.push_back(MoveTo{p.front().x, p.front().y});
    for (size_t i = 1; i < p.size(); ++i) out.push_back(LineTo{p[i].x, p[i].y});
    return out;
}

Polyline trimPolyline(const Polyline &p, double start, double end)
{
    if (p.size() < 2) return {};
    std::vector<double> along(p.size(), 0);
    for (size_t i = 1; i < p.size(); ++i) along[i] = along[i - 1] + len(p[i] - p[i - 1]);
    const double total = along.back();
    if (!(total > start + end)) return {};
    auto at = [&](double s) {
        for (size_t i = 1; i < p.size(); ++i)
            if (along[i] >= s) {
                const double l = along[i] - along[i - 1];
                if (l == 0) return p[i - 1];
                return p[i - 1] + (p[i] - p[i - 1]) * ((s - along[i - 1]) / l);
            }
        return p.back();
    };
    Polyline out{at(start)};
    for (size_t i = 1; i + 1 < p.size(); ++i)
        if (along[i] > start && along[i] < total - end) out.push_back(p[i]);
    out.push_back(at(total - end));
    return out;
}

Polyline offsetPolyline(const Polyline &p, double d)
{
    Polyline out;
    out.reserve(p.size());
    const size_t n = p.size();
    for (size_t i = 0; i < n; ++i) {
        const Pt chord = p[std::min(i + 1, n - 1)] - p[i == 0 ? 0 : i - 1];
        out.push_back(p[i] + leftOf(unit(chord)) * d);
    }
    return out;
}

namespace {

// Steps of one segment: one every 0.01 em, at most the cap (wider apart on long segments).
std::int64_t segmentSteps(Pt a, Pt b)
{
    const double l = len(b - a);
    if (!std::isfinite(l)) return 1;
    return std::clamp<std::int64_t>(std::int64_t(std::ceil(std::min(l / 0.01, 1e12))), 1, maxSamplesPerSegment);
}

} // namespace

std::int64_t cutSamples(const Polyline &p)
{
    std::int64_t n = p.empty() ? 0 : 1;
    for (size_t i = 1; i < p.size(); ++i) n += segmentSteps(p[i - 1], p[i]);
    return n;
}

Rect bounds(const Polyline &p)
{
    Rect r{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    for (const Pt &q : p) {
        r.left = std::min(r.left, q.x);
        r.right = std::max(r.right, q.x);
        r.top = std::min(r.top, q.y);
        r.bottom = std::max(r.bottom, q.y);
    }
    return r;
}

std::vector<Polyline> cutPolyline(const Polyline &p, const std::vector<Rect> &holes, const std::vector<Cut> &cuts)
{
    if (holes.empty() && cuts.empty()) return {p};
    // Only holes and cuts that reach the line's bounds can remove a sample.
    const Rect b = bounds(p);
    std::vector<Rect> nearHoles;
    for (const Rect &h : holes)
        if (h.meets(b)) nearHoles.push_back(h);
    std::vector<Cut> nearCuts;
    for (const Cut &c : cuts)
        if (Rect{c.point.x - c.radius, c.point.y - c.radius, c.point.x + c.radius, c.point.y + c.radius}.meets(b))
            nearCuts.push_back(c);
    auto removed = [&](Pt q) {
        for (const Rect &h : nearHoles)
            if (h.left < q.x && q.x < h.right && h.top < q.y && q.y < h.bottom) return true;
        for (const Cut &c : nearCuts)
            if (len(q - c.point) < c.radius) return true;
        return false;
    };
    std::vector<Polyline> out;
    Polyline run;
    auto close = [&] {
        if (run.size() > 1) out.push_back(p.size() == 2 ? Polyline{run.front(), run.back()} : thin(run));
        run.clear();
    };
    auto sample = [&](Pt q) {
        if (removed(q)) close();
        else run.push_back(q);
    };
    for (size_t i = 1; i < p.size(); ++i) {
        const std::int64_t n = segmentSteps(p[i - 1], p[i]);
        for (std::int64_t j = i == 1 ? 0 : 1; j <= n; ++j)
            sample(p[i - 1] + (p[i] - p[i - 1]) * (double(j) / double(n)));
    }
    close();
    return out;
}

Polyline thin(const Polyline &p)
{
    const size_t n = p.size();
    if (n < 4) return p;
    const size_t step = std::max<size_t>(1, n / 40);
    Polyline out;
    out.reserve(n / step + 2);
    for (size_t i = 0; i < n; i += step) out.push_back(p[i]);
    if ((n - 1) % step != 0) out.push_back(p.back());
    return out;
}

std::vector<Crossing> crossings(const Polyline &a, const Polyline &b, std::int64_t *pairs)
{
    std::vector<Crossing> out;
    for (size_t i = 1; i < a.size(); ++i) {
        const Pt p = a[i - 1], d1 = a[i] - p;
        for (size_t k = 1; k < b.size(); ++k) {
            if (pairs) ++*pairs;
            const Pt q = b[k - 1], d2 = b[k] - q;
            const double den = d1.x * d2.y - d1.y * d2.x;
            if (!(std::abs(den) >= 1e-12)) continue;
            const Pt e = q - p;
            const double s = (e.x * d2.y - e.y * d2.x) / den, u = (e.x * d1.y - e.y * d1.x) / den;
            if (!(s >= 0 && s <= 1 && u >= 0 && u <= 1)) continue;
            out.push_back({p + d1 * s, std::abs(den) / (len(d1) * len(d2))});
        }
    }
    return out;
}

std::vector<Path> tipPaths(DiagramTip kind, Pt point, Pt direction, bool doubleLine, double a, double b, bool tail)
{
    const Pt n = leftOf(direction);
    auto local = [&](double u, double v) { return point + direction * u + n * v; };
    const double sigma = tail ? -1 : 1;
    auto head = [&](double u0, bool lower = true, bool upper = true) {
        Path out;
        if (upper) {
            const Pt m = local(u0 - a, b), c = local(u0 - a / 2, 0.3 * b), e = local(u0, 0);
            out.push_back(MoveTo{m.x, m.y});
            out.push_back(QuadTo{c.x, c.y, e.x, e.y});
        } else {
            const Pt m = local(u0, 0);
            out.push_back(MoveTo{m.x, m.y});
        }
        if (lower) {
            const Pt c = local(u0 - a / 2, -0.3 * b), e = local(u0 - a, -b);
            out.push_back(QuadTo{c.x, c.y, e.x, e.y});
        }
        return out;
    };
    switch (kind) {
    case DiagramTip::none: return {};
    case DiagramTip::arrow: return {head(0)};
    case DiagramTip::twoHeads: return {head(0), head(-0.55 * a)};
    case DiagramTip::harpoon: return {head(0, sigma<0, sigma> 0)};
    case DiagramTip::harpoonOpposite: return {head(0, sigma > 0, sigma < 0)};
    case DiagramTip::bar: {
        const double h = doubleLine ? b : 0.8 * b;
        const Pt p = local(0, h), q = local(0, -h);
        return {{MoveTo{p.x, p.y}, LineTo{q.x, q.y}}};
    }
    case DiagramTip::hook:
    case DiagramTip::hookOpposite: {
        const double r = b / 2, k = 0.5523, g = kind == DiagramTip::hook ? sigma : -sigma, w = g * r;
        const Pt s = local(0, 0), c1 = local(k * r, 0), c2 = local(r, 0.4477 * w), e1 = local(r, w),
                 c3 = local(r, 1.5523 * w), c4 = local(k * r, 2 * w), e2 = local(0, 2 * w);
        return {{MoveTo{s.x, s.y}, CubicTo{c1.x, c1.y, c2.x, c2.y, e1.x, e1.y},
            CubicTo{c3.x, c3.y, c4.x, c4.y, e2.x, e2.y}}};
    }
    case DiagramTip::tail: {
        const Pt s = local(0, -b), c1 = local(-a / 2, -0.3 * b), e1 = local(-a, 0), c2 = local(-a / 2, 0.3 * b),
                 e2 = local(0, b);
        return {{MoveTo{s.x, s.y}, QuadTo{c1.x, c1.y, e1.x, e1.y}, QuadTo{c2.x, c2.y, e2.x, e2.y}}};
    }
    }
    return {};
}

double tipCut(DiagramTip kind, bool doubleLine, double length, double halfWidth, double lineOffset, double thickness)
{
    switch (kind) {
    case DiagramTip::arrow:
    case DiagramTip::harpoon:
    case DiagramTip::harpoonOpposite:
    case DiagramTip::twoHeads:
        if (!doubleLine) return thickness;
        return halfWidth > 0 ? (lineOffset + thickness) / (0.6 * halfWidth / length) : 0;
    default: return 0;
    }
}

} // namespace tesk::latex::layout_detail
