/*
 * Turns path commands into text and finds the exact bounds of a path. The bounds come from one
 * walk over the commands that tracks the current point, because a curve command stores its control
 * and end points but not its start. End points go in directly; for curves the extrema helpers give
 * the parameters where one axis turns, and the curve is evaluated there. The result stays in the
 * path, so later requests skip the walk.
 */
#include "tesk_latex/font/path.h"

#include "tesk_latex/font/reader.h"

#include <cmath>
#include <limits>

namespace tesk::latex {

using font_detail::shortestText;

namespace {

QString pt(double x, double y) { return shortestText(x) + QLatin1Char(',') + shortestText(y); }

// Starts inverted, so the first point sets all four bounds; an xMin still at infinity afterwards
// means that no point was included.
struct BoundsBuilder {
    double xMin = std::numeric_limits<double>::infinity();
    double yMin = std::numeric_limits<double>::infinity();
    double xMax = -std::numeric_limits<double>::infinity();
    double yMax = -std::numeric_limits<double>::infinity();

    // A NaN never changes a bound: every comparison with it is false.
    void include(double x, double y)
    {
        if (x < xMin) xMin = x;
        if (x > xMax) xMax = x;
        if (y < yMin) yMin = y;
        if (y > yMax) yMax = y;
    }
};

} // namespace

QString PathCommand::toString() const
{
    switch (verb) {
    case PathVerb::moveTo: return QLatin1Char('M') + pt(x, y);
    case PathVerb::lineTo: return QLatin1Char('L') + pt(x, y);
    case PathVerb::quadTo: return QLatin1Char('Q') + pt(x1, y1) + QLatin1Char(' ') + pt(x, y);
    case PathVerb::cubicTo:
        return QLatin1Char('C') + pt(x1, y1) + QLatin1Char(' ') + pt(x2, y2) + QLatin1Char(' ') + pt(x, y);
    case PathVerb::closePath: break;
    }
    return QStringLiteral("Z");
}

const GlyphBounds &GlyphBounds::zero()
{
    static const GlyphBounds z;
    return z;
}

QString GlyphBounds::toString() const
{
    return QStringLiteral("GlyphBounds(%1, %2, %3, %4)")
        .arg(shortestText(xMin), shortestText(yMin), shortestText(xMax), shortestText(yMax));
}

namespace font_detail {

// The derivative is zero at t = (p0 - p1) / d. For 0, 10, 0 that is -10 / -20 = 0.5, where the
// curve reaches 5, half the height of its control point. With d == 0 the derivative is constant,
// so there is no turning point.
int quadExtrema(double p0, double p1, double p2, double out[1])
{
    const double d = p0 - 2 * p1 + p2;
    if (d == 0) return 0;
    const double t = (p0 - p1) / d;
    if (t > 0 && t < 1) {
        out[0] = t;
        return 1;
    }
    return 0;
}

int cubicExtrema(double p0, double p1, double p2, double p3, double out[2])
{
    // A third of the derivative, written as a*t^2 + b*t + c.
    const double a = -p0 + 3 * p1 - 3 * p2 + p3;
    const double b = 2 * (p0 - 2 * p1 + p2);
    const double c = p1 - p0;
    int n = 0;
    // Without a square term the root is -c / b, and the general formula would divide by almost
    // zero. For 0, 10, 10, 0: a = 0, b = -20, c = 10, so t = 0.5.
    if (std::fabs(a) < 1e-12) {
        if (std::fabs(b) > 1e-12) {
            const double t = -c / b;
            if (t > 0 && t < 1) out[n++] = t;
        }
        return n;
    }
    const double disc = b * b - 4 * a * c;
    if (disc < 0) return 0;
    const double r = std::sqrt(disc);
    const double t1 = (-b + r) / (2 * a);
    const double t2 = (-b - r) / (2 * a);
    if (t1 > 0 && t1 < 1) out[n++] = t1;
    if (t2 > 0 && t2 < 1) out[n++] = t2;
    return n;
}

} // namespace font_detail

const GlyphBounds &GlyphPath::bounds() const
{
    if (boundsState_ == 1) return GlyphBounds::zero();
    if (boundsState_ == 2) return own_;
    BoundsBuilder b;
    double cx = 0, cy = 0;
    for (const PathCommand &c : commands_) {
        switch (c.verb) {
        case PathVerb::moveTo:
        case PathVerb::lineTo: b.include(c.x, c.y); break;
        case PathVerb::quadTo: {
            b.include(c.x, c.y);
            double ts[1];
            const auto at = [&](double t) {
                const double u = 1 - t;
                b.include(u * u * cx + 2 * u * t * c.x1 + t * t * c.x, u * u * cy + 2 * u * t * c.y1 + t * t * c.y);
            };
            if (font_detail::quadExtrema(cx, c.x1, c.x, ts)) at(ts[0]);
            if (font_detail::quadExtrema(cy, c.y1, c.y, ts)) at(ts[0]);
            break;
        }
        case PathVerb::cubicTo: {
            b.include(c.x, c.y);
            // Room for two extrema on x and two on y; the second call appends after the first.
            double ts[4];
            int n = font_detail::cubicExtrema(cx, c.x1, c.x2, c.x, ts);
            n += font_detail::cubicExtrema(cy, c.y1, c.y2, c.y, ts + n);
            for (int i = 0; i < n; ++i) {
                const double t = ts[i], u = 1 - t;
                const double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
                b.include(w0 * cx + w1 * c.x1 + w2 * c.x2 + w3 * c.x, w0 * cy + w1 * c.y1 + w2 * c.y2 + w3 * c.y);
            }
            break;
        }
        // A close command carries x = y = 0, so it must skip the update below, which would move
        // the current point to the origin.
        case PathVerb::closePath: continue;
        }
        cx = c.x;
        cy = c.y;
    }
    if (b.xMin == std::numeric_limits<double>::infinity()) {
        boundsState_ = 1;
        return GlyphBounds::zero();
    }
    own_ = GlyphBounds{b.xMin, b.yMin, b.xMax, b.yMax};
    boundsState_ = 2;
    return own_;
}

} // namespace tesk::latex
