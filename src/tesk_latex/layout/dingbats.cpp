// Dingbats the engine draws as filled outlines (check marks, crosses, an exclamation mark,
// heavy arrows and the arrows of the U+2B00 block): built once per process at size 1 and scaled per use. Contours are
// made in em with y up; solid contours run clockwise so the nonzero rule fills overlapping strokes.
#include "tesk_latex/layout/math_list.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>

namespace tesk::latex::layout_detail {

namespace {

using Point = std::pair<double, double>;
using Contour = std::vector<Point>;
using Drawing = std::vector<Contour>;

// Twice the signed area by the shoelace sum: with y up a positive value means counter-clockwise,
// and then the points are reversed. The unit square (0,0), (1,0), (1,1), (0,1) sums to 2, so it
// comes back clockwise. A contour of zero area, or an empty one, is returned in the order given.
Contour polygon(Contour c)
{
    double sum = 0;
    for (size_t i = 0; i < c.size(); ++i) {
        const Point &p = c[i], &q = c[(i + 1) % c.size()];
        sum += p.first * q.second - q.first * p.second;
    }
    if (sum > 0) std::reverse(c.begin(), c.end());
    return c;
}

Contour polyline(const std::vector<Point> &p, double w)
{
    const size_t n = p.size();
    auto normal = [&](size_t i) {
        const double dx = p[i + 1].first - p[i].first, dy = p[i + 1].second - p[i].second;
        const double len = std::hypot(dx, dy);
        // Coinciding neighbours have no direction; a fixed upward normal stands in for the
        // division by zero.
        return len > 0 ? Point{-dy / len, dx / len} : Point{0, 1};
    };
    auto side = [&](double k) {
        Contour out;
        for (size_t i = 0; i < n; ++i) {
            // An end point has one segment beside it, so it is moved straight along that segment's
            // normal. This gives flat ends that stop exactly at the point.
            if (i == 0 || i == n - 1) {
                const Point nm = normal(i == 0 ? 0 : n - 2);
                out.push_back({p[i].first + nm.first * k * w, p[i].second + nm.second * k * w});
                continue;
            }
            // Mitre join: the corner moves along the sum of both unit normals, scaled so that it
            // ends up w from both segments. For a right-angle turn with a = (0,1) and b = (-1,0),
            // m is (-1,1), dot is 1 and the corner moves by (-w, w). On a straight run m is 2a and
            // dot is 2, which gives w again. An exact reversal makes dot 0 and leaves the corner
            // in place.
            const Point a = normal(i - 1), b = normal(i);
            const Point m{a.first + b.first, a.second + b.second};
            const double dot = a.first * m.first + a.second * m.second;
            const double f = dot != 0 ? k * w / dot : 0;
            out.push_back({p[i].first + m.first * f, p[i].second + m.second * f});
        }
        return out;
    };
    Contour c = side(1);
    Contour back = side(-1);
    // One side is walked forwards and the other backwards, so the two join into a single loop
    // instead of crossing over at the ends.
    c.insert(c.end(), back.rbegin(), back.rend());
    return polygon(std::move(c));
}

Contour circle(double cx, double cy, double r)
{
    // The number of sides grows with the radius so that big circles stay smooth: r = 0.4 gives 64
    // sides, while r = 0.075 would give 12 and is raised to 24.
    const int n = std::max(24, int(std::ceil(160 * r)));
    Contour c;
    for (int i = 0; i < n; ++i) {
        const double t = 2 * std::numbers::pi * i / n;
        c.push_back({cx + r * std::cos(t), cy + r * std::sin(t)});
    }
    return polygon(std::move(c));
}

// s is the reach of the centre lines from the middle and w half the stroke's thickness; the flat
// ends of the diagonals reach about 0.7 w further. The two strokes overlap in the middle, which
// stays filled because both run clockwise.
Drawing cross(double cx, double cy, double s, double w)
{
    return {polyline({{cx - s, cy - s}, {cx + s, cy + s}}, w), polyline({{cx - s, cy + s}, {cx + s, cy - s}}, w)};
}

// A square frame made of four solid bars 0.05 thick that overlap at the corners, instead of an
// outer contour with a hole. With y0 = -0.05 it is 0.8 by 0.8 em, from 0.06 to 0.86 across and up
// to 0.75.
Drawing squareRing(double y0)
{
    auto rect = [](double x0, double y0, double x1, double y1) {
        return polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
    };
    return {rect(0.06, y0, 0.86, y0 + 0.05), rect(0.06, 0.7, 0.86, 0.75), rect(0.06, y0, 0.11, 0.75),
        rect(0.86 - 0.05, y0, 0.86, 0.75)};
}

// a is half the shaft's thickness, b half the head's width and c the head's length; the tip lies
// at x1 on the axis y. The default axis suits arrows placed directly, while those to be turned
// pass 0, because turn() rotates about the origin.
Contour arrow(double a, double b, double c, double x0, double x1, double y = 0.25)
{
    return polygon(
        {{x0, y + a}, {x1 - c, y + a}, {x1 - c, y + b}, {x1, y}, {x1 - c, y - b}, {x1 - c, y - a}, {x0, y - a}});
}

// Converts contours from y up to the y-down commands of path items. The width is the caller's and
// is not measured from the points, so side bearings come from where the drawing was placed.
DrawnSymbol shape(const Drawing &d, double width)
{
    DrawnSymbol out;
    out.width = width;
    // Starting from 0 keeps the baseline inside the extent: a drawing that lies wholly above it
    // gets depth 0, never a negative one.
    double top = 0, bottom = 0;
    for (const Contour &c : d) {
        for (size_t i = 0; i < c.size(); ++i) {
            const auto [x, y] = c[i];
            if (i == 0) out.commands.push_back(MoveTo{x, -y});
            else out.commands.push_back(LineTo{x, -y});
            top = std::max(top, y);
            bottom = std::min(bottom, y);
        }
        out.commands.push_back(ClosePath);
    }
    out.height = top;
    out.depth = -bottom;
    return out;
}

// The arrows of the U+2B00 block: one arrow built along +x, turned to its direction and
// centred (its ink 0.06 em inside each side, its middle on y 0.25); bent, curved and hooked
// arrows follow polylines with a triangular head.
namespace arrows {

// shaft and head are half widths, as polyline() and head() expect; length is how far the head
// reaches back from its tip.
struct Style {
    double shaft, head, length;
};
constexpr Style standard{0.03, 0.12, 0.22}, thick{0.07, 0.19, 0.27}, small{0.03, 0.08, 0.14};
using Builder = std::function<Drawing(double)>;

// Rounded to 1e-9, so that quarter turns are exact.
Point unit(double degrees)
{
    const double t = degrees * std::numbers::pi / 180;
    return {std::round(std::cos(t) * 1e9) / 1e9, std::round(std::sin(t) * 1e9) / 1e9};
}

// Rotates counter-clockwise about the origin. A rotation keeps the direction in which a contour
// runs, so solids and holes keep their roles without another pass through polygon(); a mirror
// image would not.
Drawing turn(Drawing d, double degrees)
{
    const auto [c, s] = unit(degrees);
    for (Contour &k : d)
        for (Point &p : k) p = {p.first * c - p.second * s, p.first * s + p.second * c};
    return d;
}

Drawing move(Drawing d, double dx, double dy)
{
    for (Contour &k : d)
        for (Point &p : k) p = {p.first + dx, p.second + dy};
    return d;
}

Drawing join(Drawing a, const Drawing &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Callers may build around any origin, since the position is measured here and replaced. Ink from
// -0.44 to 0.44 moves to 0.06..0.94 and the width becomes 1. The drawing must hold at least one
// point, or the bounds stay infinite.
DrawnSymbol centred(const Drawing &d)
{
    double minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
    for (const Contour &k : d)
        for (const auto &[x, y] : k) {
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    return shape(move(d, 0.06 - minX, 0.25 - (minY + maxY) / 2), maxX - minX + 0.12);
}

// Both end angles are included and a step is at most 10 degrees: -80 to 80 gives 16 steps and 17
// points. When to is less than from the arc runs clockwise, which decides the side the arrowhead
// ends up on.
std::vector<Point> arc(double r, double from, double to)
{
    const int n = std::max(1, int(std::ceil(std::abs(to - from) / 10)));
    std::vector<Point> out;
    for (int i = 0; i <= n; ++i) {
        const double t = (from + i * (to - from) / n) * std::numbers::pi / 180;
        out.push_back({r * std::cos(t), r * std::sin(t)});
    }
    return out;
}

Contour head(double a, double b, double x) { return polygon({{x, 0}, {x - b, a}, {x - b, -a}}); }
Contour rect(double a, double x0, double x1) { return polygon({{x0, -a}, {x1, -a}, {x1, a}, {x0, a}}); }

// A shaft along the points and a head at the last one; the shaft runs 30 % into the head.
Drawing path(const std::vector<Point> &p, Style st)
{
    const size_t n = p.size();
    const Point T = p.back();
    auto length = [&](size_t i) { return std::hypot(p[i].first - p[i - 1].first, p[i].second - p[i - 1].second); };
    // Walks back from the tip until the head's length is used up, dropping segments shorter than
    // what remains; q is where the head's base falls. With points (0,0), (0.55,0), (0.55,-0.45)
    // and length 0.22, the last segment is long enough, f is 0.22 / 0.45 and q is (0.55,-0.23). If
    // the head is longer than the line, i reaches 0 and q stays at the first point.
    double l = st.length;
    size_t i = n - 1;
    while (i >= 1 && l > length(i)) {
        l -= length(i);
        --i;
    }
    Point q = p.front();
    std::vector<Point> shaft;
    if (i >= 1) {
        const double sl = length(i);
        const double f = sl > 0 ? l / sl : 0;
        q = {p[i].first + (p[i - 1].first - p[i].first) * f, p[i].second + (p[i - 1].second - p[i].second) * f};
        shaft.assign(p.begin(), p.begin() + std::ptrdiff_t(i));
    }
    shaft.push_back(q);
    // The overlap hides any seam between shaft and head. It also guarantees polyline() its two
    // points when the head has used up the whole line.
    shaft.push_back({q.first + 0.3 * (T.first - q.first), q.second + 0.3 * (T.second - q.second)});
    // The head is aimed from q to the tip, so on a curved line it follows the chord and not the
    // last short segment.
    const double dx = T.first - q.first, dy = T.second - q.second, len = std::hypot(dx, dy);
    const Point N = len > 0 ? Point{-dy / len, dx / len} : Point{0, 1};
    return {polyline(shaft, st.shaft), polygon({T, {q.first + st.head * N.first, q.second + st.head * N.second},
                                           {q.first - st.head * N.first, q.second - st.head * N.second}})};
}

// Moves the edges inwards by 0.035 with the same mitre rule as polyline(). The contour is made
// clockwise first, because the right-hand normal points into the shape just for that direction.
Contour inset(Contour c)
{
    c = polygon(std::move(c));
    const size_t n = c.size();
    Contour out;
    auto rightNormal = [&](size_t a, size_t b) {
        const double dx = c[b].first - c[a].first, dy = c[b].second - c[a].second, len = std::hypot(dx, dy);
        return len > 0 ? Point{dy / len, -dx / len} : Point{0, 0};
    };
    for (size_t b = 0; b < n; ++b) {
        // Neighbours wrap around the closed contour; adding n before subtracting 1 keeps the
        // unsigned index from underflowing at b = 0.
        const Point n1 = rightNormal((b + n - 1) % n, b), n2 = rightNormal(b, (b + 1) % n);
        const Point m{n1.first + n2.first, n1.second + n2.second};
        const double dot = n1.first * m.first + n1.second * m.second;
        const double f = dot != 0 ? 0.035 / dot : 0;
        out.push_back({c[b].first + m.first * f, c[b].second + m.second * f});
    }
    return out;
}

// An outline 0.035 em thick: the contour and, reversed, its inset (a hole under nonzero).
Drawing white(const Contour &c)
{
    Contour hole = inset(c);
    std::reverse(hole.begin(), hole.end());
    return {polygon(c), hole};
}

// The half length handed to the builder depends on the direction: 0.42 for diagonals, 0.4 for
// vertical arrows and 0.44 for horizontal ones. The builder draws along +x about the origin, and
// turning comes before centring because the bounds change with the angle.
DrawnSymbol aimed(const Builder &b, double angle)
{
    const double r = std::fmod(angle, 90) != 0 ? 0.42 : std::fmod(angle, 180) != 0 ? 0.4 : 0.44;
    return centred(turn(b(r), angle));
}

// Two arrows side by side. The axis is judged from a1 alone, so a2 must be parallel to it. The
// shift follows the turn: in a horizontal pair the a1 arrow is the upper one, in a vertical pair
// the left one.
DrawnSymbol twin(const Builder &b, double a1, double a2)
{
    const bool vertical = std::fmod(a1, 180) != 0;
    const double ox = vertical ? -0.17 : 0, oy = vertical ? 0 : 0.17, r = vertical ? 0.4 : 0.44;
    return centred(join(move(turn(b(r), a1), ox, oy), move(turn(b(r), a2), -ox, -oy)));
}

DrawnSymbol bent(double a1, double a2, Style st, double c, double d)
{
    const Point u = unit(a1), v = unit(a2);
    return centred(
        path({{0, 0}, {c * u.first, c * u.second}, {c * u.first + d * v.first, c * u.second + d * v.second}}, st));
}

// A straight run of 0.1 along a1, a quarter circle of radius 0.32 about C in steps of 7.5 degrees,
// then 0.3 along a2. At phi = 0 the circle starts at 0.1 u, where the first run ends, and at 90
// degrees it heads along v. This holds when the two directions are perpendicular, as in every pair
// of L.
DrawnSymbol curved(double a1, double a2)
{
    const Point u = unit(a1), v = unit(a2);
    const Point C{0.1 * u.first + 0.32 * v.first, 0.1 * u.second + 0.32 * v.second};
    std::vector<Point> p{{0, 0}};
    for (int i = 0; i <= 12; ++i) {
        const double phi = i * std::numbers::pi / 24;
        p.push_back({C.first + 0.32 * (u.first * std::sin(phi) - v.first * std::cos(phi)),
            C.second + 0.32 * (u.second * std::sin(phi) - v.second * std::cos(phi))});
    }
    p.push_back({C.first + 0.32 * u.first + 0.3 * v.first, C.second + 0.32 * u.second + 0.3 * v.second});
    return centred(path(p, thick));
}

Drawing plain(double r) { return {arrow(0.03, 0.12, 0.22, -r, r, 0)}; }
// The tip stops at the near face of the bar, so the whole drawing still ends at r.
Drawing toBar(double r) { return {arrow(0.03, 0.12, 0.22, -r, r - 0.06, 0), rect(0.16, r - 0.06, r)}; }
Drawing dashedArrow(double r)
{
    Drawing d{head(0.12, 0.22, r)};
    // Three dashes and two gaps of 0.07 end at r - 0.2, which is 0.02 past the base of the head,
    // so the last dash joins it. For r = 0.44, c is 0.18 and the dashes cover -0.44..-0.26,
    // -0.19..-0.01 and 0.06..0.24.
    const double c = (2 * r - 0.34) / 3;
    for (int i = 0; i < 3; ++i) {
        const double x0 = i * (0.07 + c) - r;
        d.push_back(rect(0.03, x0, x0 + c));
    }
    return d;
}
Drawing twoWay(double r)
{
    return {polygon({{-r, 0}, {-r + 0.22, 0.12}, {-r + 0.22, 0.03}, {r - 0.22, 0.03}, {r - 0.22, 0.12}, {r, 0},
        {r - 0.22, -0.12}, {r - 0.22, -0.03}, {-r + 0.22, -0.03}, {-r + 0.22, -0.12}})};
}
Drawing doubleStroke(double r)
{
    Drawing d = plain(r);
    for (const double x : {-0.13, -0.01})
        d.push_back(polygon({{x - 0.03, -0.1}, {x + 0.03, -0.1}, {x + 0.03, 0.1}, {x - 0.03, 0.1}}));
    return d;
}
Drawing blackBlock(double r) { return {arrow(0.065, 0.2, 0.3, -r, r, 0)}; }
Drawing whiteBlock(double r) { return white(arrow(0.09, 0.24, 0.34, -r, r, 0)); }
Drawing twoHeaded(double r) { return {arrow(0.03, 0.12, 0.22, -r, r, 0), head(0.12, 0.22, r - 0.16)}; }
// Takes a length to fit Builder but ignores it, as equilateral() does, so these heads are the same
// size in every direction.
Drawing notched(double) { return {polygon({{0.3, 0}, {-0.24, 0.3}, {-0.1, 0}, {-0.24, -0.3}})}; }
Drawing equilateral(double) { return {polygon({{0.3, 0}, {-0.22, 0.3}, {-0.22, -0.3}})}; }
// The outlined arrow starts at c, the inner face of a solid bar 0.06 thick. The two ticks begin at
// 0.08, the shaft's outer edge, so they stand on the shaft without entering its hollow.
Drawing fromCrossedBar(double r)
{
    const double c = 0.06 - r;
    return join(
        white(arrow(0.08, 0.22, 0.3, c, r, 0)), {polygon({{-r, -0.22}, {c, -0.22}, {c, 0.22}, {-r, 0.22}}),
                                                    polygon({{-0.06, 0.08}, {0, 0.08}, {0, 0.2}, {-0.06, 0.2}}),
                                                    polygon({{-0.06, -0.2}, {0, -0.2}, {0, -0.08}, {-0.06, -0.08}})});
}

void build(std::map<char32_t, DrawnSymbol> &m)
{
    // Angles in code point order: entry i belongs to the base code point plus i. D4 is left, up,
    // right, down; DX and DY list the diagonals in two different orders, so they can't be swapped
    // or sorted.
    const double D4[] = {180, 90, 0, 270}, DX[] = {45, 135, 315, 225}, DY[] = {135, 45, 315, 225},
                 U[] = {0, 270, 180, 90};
    const std::pair<double, double> L[] = {
        {270, 180}, {270, 0}, {90, 180}, {90, 0}, {180, 90}, {0, 90}, {180, 270}, {0, 270}};
    for (int i = 0; i < 4; ++i) {
        m[0x2B00 + i] = aimed(whiteBlock, DX[i]);
        m[0x2B08 + i] = aimed(blackBlock, DX[i]);
        m[0x2B60 + i] = aimed(plain, D4[i]);
        m[0x2B66 + i] = aimed(plain, DY[i]);
        m[0x2B6A + i] = aimed(dashedArrow, D4[i]);
        m[0x2B70 + i] = aimed(toBar, D4[i]);
        m[0x2B76 + i] = aimed(toBar, DY[i]);
        m[0x2B7A + i] = aimed(doubleStroke, D4[i]);
        m[0x2B84 + i] = twin(plain, D4[i], D4[i]);
        Drawing circled{circle(0, 0, 0.4)};
        // The arrow is turned first and then reversed to run against the clockwise disc, which
        // makes it a hole in the disc.
        for (Contour k : turn({arrow(0.065, 0.17, 0.2, -0.27, 0.27, 0)}, D4[i])) {
            std::reverse(k.begin(), k.end());
            circled.push_back(std::move(k));
        }
        m[0x2B88 + i] = centred(circled);
        // A hairpin opening to the left: along the bottom, round a half circle and back along the
        // top. The arc stops at 80 degrees either way because the points at 90 are added by hand.
        // The last run of 0.25 is longer than the 0.22 head, so the head stays straight.
        std::vector<Point> u{{-0.25, -0.2}, {0, -0.2}};
        for (const Point &p : arc(0.2, -80, 80)) u.push_back(p);
        u.push_back({0, 0.2});
        u.push_back({-0.25, 0.2});
        m[0x2B8C + i] = centred(turn(path(u, standard), U[i]));
        m[0x2B98 + i] = aimed(notched, D4[i]);
        m[0x2B9C + i] = aimed(equilateral, D4[i]);
        m[0x2BEC + i] = aimed(twoHeaded, D4[i]);
    }
    const std::pair<double, double> bends[] = {{0, 270}, {0, 90}, {180, 270}, {180, 90}},
                                    returns[] = {{270, 180}, {270, 0}, {90, 180}, {90, 0}};
    for (int i = 0; i < 4; ++i) {
        m[0x2B0E + i] = bent(bends[i].first, bends[i].second, standard, 0.55, 0.45);
        m[0x2B90 + i] = bent(returns[i].first, returns[i].second, standard, 0.4, 0.55);
    }
    for (int i = 0; i < 8; ++i) {
        m[0x2BA0 + i] = bent(L[i].first, L[i].second, standard, 0.32, 0.6);
        m[0x2BA8 + i] = curved(L[i].first, L[i].second);
        m[0x2BB0 + i] = bent(L[i].first, L[i].second, thick, 0.4, 0.55);
    }
    m[0x2B4D] = centred(path({{0.12, 0.8}, {0.32, 0.42}, {0.1, 0.32}, {0.3, -0.12}}, standard));
    m[0x2B4E] = centred(path({{0, 0}, {0.18, 0.5}}, standard));
    m[0x2B4F] = centred(path({{0, 0.5}, {0.18, 0}}, standard));
    m[0x2B5A] = centred({polyline({{0, -0.15}, {0.26, 0.65}}, 0.03), polyline({{0.26, 0.65}, {0.08, 0.5}}, 0.03),
        polyline({{0.26, 0.65}, {0.37, 0.62}, {0.44, 0.54}, {0.45, 0.44}}, 0.03)});
    m[0x2B5B] = centred(join(path({{0.1, 0.65}, {0.36, -0.15}}, standard),
        {polyline({{0.115, 0.6}, {0.1, 0.65}, {0.05, 0.75}, {-0.04, 0.8}, {-0.14, 0.77}}, 0.03)}));
    m[0x2B5C] = centred(path({{0, -0.15}, {0.16, -0.15}, {0.4, 0.65}}, standard));
    m[0x2B5D] = centred(path({{0, 0.65}, {0.16, 0.65}, {0.4, -0.15}}, standard));
    m[0x2B5E] = centred(path({{0, 0.65}, {0.16, -0.12}, {0.62, 0.45}}, standard));
    m[0x2B5F] = centred(path({{0, 0.45}, {0.1, 0}, {0.42, 0.32}}, standard));
    m[0x2B64] = aimed(twoWay, 0);
    m[0x2B65] = aimed(twoWay, 90);
    // Both circular arrows sweep 310 degrees and leave the same gap at the top, between 65 and 115
    // degrees; the first runs clockwise and the second counter-clockwise.
    m[0x2B6E] = centred(path(arc(0.3, 65, -245), standard));
    m[0x2B6F] = centred(path(arc(0.3, 115, 425), standard));
    m[0x2B7E] = twin(toBar, 0, 180);
    m[0x2B7F] = twin(toBar, 90, 270);
    m[0x2B80] = twin(plain, 180, 0);
    m[0x2B81] = twin(plain, 90, 270);
    m[0x2B82] = twin(plain, 0, 180);
    m[0x2B83] = twin(plain, 270, 90);
    Drawing corners;
    // One corner repeated by quarter turns. The path stops 0.02 short of the axes, so neighbouring
    // corners stay 0.04 apart, and the small head fits on a leg of 0.28.
    for (const double a : {0, 90, 180, 270})
        corners = join(corners, turn(path({{0.02, -0.3}, {0.3, -0.3}, {0.3, -0.02}}, small), a));
    m[0x2B94] = centred(corners);
    m[0x2BB8] = aimed(fromCrossedBar, 90);
}

} // namespace arrows

// The symbols set here are placed by hand in their final position with explicit widths, unlike the
// ones arrows::build() adds, which pass through centred().
std::map<char32_t, DrawnSymbol> build()
{
    std::map<char32_t, DrawnSymbol> m;
    auto join = [](Drawing a, const Drawing &b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    m[0x2705] = shape(join(squareRing(-0.05), {polyline({{0.2, 0.36}, {0.39, 0.15}, {0.72, 0.58}}, 0.06)}), 0.92);
    m[0x2714] = shape({polyline({{0.08, 0.36}, {0.32, 0.07}, {0.78, 0.7}}, 0.065)}, 0.85);
    m[0x2715] = shape(cross(0.4, 0.25, 0.25, 0.032), 0.8);
    m[0x2716] = shape(cross(0.4, 0.25, 0.27, 0.07), 0.8);
    const std::vector<Point> stroke1{{0.1, 0.02}, {0.7, 0.68}}, stroke2{{0.16, 0.62}, {0.66, 0.06}};
    m[0x2717] = shape({polyline(stroke1, 0.035), polyline(stroke2, 0.035)}, 0.8);
    m[0x2718] = shape({polyline(stroke1, 0.07), polyline(stroke2, 0.07)}, 0.8);
    m[0x274C] = shape(cross(0.45, 0.25, 0.33, 0.08), 0.9);
    m[0x274E] = shape(join(squareRing(-0.05), cross(0.46, 0.35, 0.2, 0.055)), 0.92);
    m[0x2757] =
        shape({polygon({{0.15, 0.72}, {0.35, 0.72}, {0.29, 0.22}, {0.21, 0.22}}), circle(0.25, 0.07, 0.075)}, 0.5);
    m[0x2794] = shape({arrow(0.07, 0.24, 0.36, 0.06, 0.94)}, 1);
    m[0x279C] = shape({arrow(0.09, 0.2, 0.3, 0.06, 0.94)}, 1);
    m[0x2B95] = shape({arrow(0.06, 0.2, 0.3, 0.06, 0.94)}, 1);
    arrows::build(m);
    return m;
}

} // namespace

// Returns null for a character without a drawing. Otherwise the pointer refers into a constant map
// that is never changed after it is built, so it stays valid between calls and must not be freed.
const DrawnSymbol *drawnSymbol(char32_t u)
{
    // Built whole on first use (thread-safe), shared by every formula for the process.
    static const std::map<char32_t, DrawnSymbol> drawn = build();
    const auto it = drawn.find(u);
    return it == drawn.end() ? nullptr : &it->second;
}

// An empty result means that the character has no drawing. If spend() refuses, the result is still
// a box of the full size, just without ink, so the layout around it does not shift.
std::optional<Box> MathList::dingbat(char32_t u, const LayoutContext &ctx, const SymbolNode &node)
{
    const DrawnSymbol *d = drawnSymbol(u);
    if (!d) return std::nullopt;
    const double s = ctx.scale();
    // The shared drawing is constant, so the commands are copied before scaling. shape() has
    // already flipped y, and a plain multiplication is enough.
    std::vector<PathCommand> cmds = d->commands;
    for (PathCommand &c : cmds) {
        c.x *= s;
        c.y *= s;
        c.x1 *= s;
        c.y1 *= s;
        c.x2 *= s;
        c.y2 *= s;
    }
    ItemList items;
    if (spend(1 + std::int64_t(cmds.size())))
        items.push_back(std::make_shared<const PathItem>(std::move(cmds), info(&node), std::nullopt, true, ctx.color));
    return Box(d->width * s, d->height * s, d->depth * s, std::move(items));
}

} // namespace tesk::latex::layout_detail
