#pragma once
// Plane geometry of diagrams (internal): vectors, cubic curves, polylines and the operations
// on them (flatten, trim, offset, cut out, thin, intersect) and the outlines of arrow tips.
// Coordinates are in em, y downward; "left" of a direction is meant in that y-down space.
// Every operation is a pure function of its arguments.
#include "tesk_latex/ast/values.h"
#include "tesk_latex/font/path.h"

#include <cstdint>
#include <vector>

namespace tesk::latex::layout_detail {

struct Pt {
    double x = 0, y = 0;
    friend Pt operator+(Pt a, Pt b) { return {a.x + b.x, a.y + b.y}; }
    friend Pt operator-(Pt a, Pt b) { return {a.x - b.x, a.y - b.y}; }
    friend Pt operator*(Pt v, double k) { return {v.x * k, v.y * k}; }
    bool operator==(const Pt &) const = default;
};
using Polyline = std::vector<Pt>;
using Path = std::vector<PathCommand>;

struct Rect {
    double left = 0, top = 0, right = 0, bottom = 0;
    bool meets(const Rect &o) const { return left <= o.right && o.left <= right && top <= o.bottom && o.top <= bottom; }
};
struct Cut {
    Pt point;
    double radius = 0;
};
struct Crossing {
    Pt point;
    double sine = 0;
};

double len(Pt v);
// v over its length; (1, 0) for the zero vector.
Pt unit(Pt v);
// v turned a quarter turn to the left: (y, −x).
inline Pt leftOf(Pt v) { return {v.y, -v.x}; }
// Where the ray from c along d leaves r; c itself when it never does (or is behind it).
Pt border(Pt c, Pt d, const Rect &r);

struct Curve {
    Pt p0, p1, p2, p3;
    Pt at(double t) const;
    // Straight when p1 lies a third of the way from p0 to p3.
    bool straight() const;
    // Two points when straight, else 41.
    Polyline flatten() const;
    Pt tangent(double t) const;
};

Path plainPath(const Polyline &p);
// Shortened by the lengths at each end; empty when they reach the whole length.
Polyline trimPolyline(const Polyline &p, double start, double end);
// Moved by d along each point's left normal (of the chord between its neighbours).
Polyline offsetPolyline(const Polyline &p, double d);
// At most so many samples a segment when cutting; longer segments are sampled more widely.
constexpr std::int64_t maxSamplesPerSegment = 4096;
// The samples `cutPolyline` takes along p (0 when it has neither holes nor cuts).
std::int64_t cutSamples(const Polyline &p);
// The pieces of p left outside the holes and the cuts' circles.
std::vector<Polyline> cutPolyline(const Polyline &p, const std::vector<Rect> &holes, const std::vector<Cut> &cuts);
// About 40 points of a long run, both ends kept.
Polyline thin(const Polyline &p);
// Every crossing of a segment of a with one of b; `pairs` counts the segment pairs tested.
std::vector<Crossing> crossings(const Polyline &a, const Polyline &b, std::int64_t *pairs = nullptr);
Rect bounds(const Polyline &p);

// The outline of a tip at a point, pointing along the unit direction; `tail` for a tip built
// at the start of a line (direction pointing back, away from it).
std::vector<Path> tipPaths(
    DiagramTip kind, Pt point, Pt direction, bool doubleLine, double length, double halfWidth, bool tail = false);
// How far a line stops short of a tip's point.
double tipCut(DiagramTip kind, bool doubleLine, double length, double halfWidth, double lineOffset, double thickness);

} // namespace tesk::latex::layout_detail
