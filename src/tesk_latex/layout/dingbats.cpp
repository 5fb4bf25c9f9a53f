// Dingbats the engine draws as filled outlines (check marks, crosses, an exclamation mark and
// heavy arrows): built once per process at size 1 and scaled per use. Contours are made in
// em with y up; solid contours run clockwise so the nonzero rule fills overlapping strokes.
#include "tesk_latex/layout/engine_p.h"

#include <cmath>
#include <map>
#include <numbers>

namespace tesk::latex::layout_detail {

namespace {

using Point = std::pair<double, double>;
using Contour = std::vector<Point>;
using Drawing = std::vector<Contour>;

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
        return len > 0 ? Point{-dy / len, dx / len} : Point{0, 1};
    };
    auto side = [&](double k) {
        Contour out;
        for (size_t i = 0; i < n; ++i) {
            if (i == 0 || i == n - 1) {
                const Point nm = normal(i == 0 ? 0 : n - 2);
                out.push_back({p[i].first + nm.first * k * w, p[i].second + nm.second * k * w});
                continue;
            }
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
    c.insert(c.end(), back.rbegin(), back.rend());
    return polygon(std::move(c));
}

Contour circle(double cx, double cy, double r)
{
    const int n = std::max(24, int(std::ceil(160 * r)));
    Contour c;
    for (int i = 0; i < n; ++i) {
        const double t = 2 * std::numbers::pi * i / n;
        c.push_back({cx + r * std::cos(t), cy + r * std::sin(t)});
    }
    return polygon(std::move(c));
}

Drawing cross(double cx, double cy, double s, double w)
{
    return {polyline({{cx - s, cy - s}, {cx + s, cy + s}}, w), polyline({{cx - s, cy + s}, {cx + s, cy - s}}, w)};
}

Drawing squareRing(double y0)
{
    auto rect = [](double x0, double y0, double x1, double y1) { return polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}); };
    return {rect(0.06, y0, 0.86, y0 + 0.05), rect(0.06, 0.7, 0.86, 0.75), rect(0.06, y0, 0.11, 0.75), rect(0.86 - 0.05, y0, 0.86, 0.75)};
}

Contour arrow(double a, double b, double c, double x0, double x1, double y = 0.25)
{
    return polygon({{x0, y + a}, {x1 - c, y + a}, {x1 - c, y + b}, {x1, y}, {x1 - c, y - b}, {x1 - c, y - a}, {x0, y - a}});
}

DrawnSymbol shape(const Drawing &d, double width)
{
    DrawnSymbol out;
    out.width = width;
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
    m[0x2757] = shape({polygon({{0.15, 0.72}, {0.35, 0.72}, {0.29, 0.22}, {0.21, 0.22}}), circle(0.25, 0.07, 0.075)}, 0.5);
    m[0x2794] = shape({arrow(0.07, 0.24, 0.36, 0.06, 0.94)}, 1);
    m[0x279C] = shape({arrow(0.09, 0.2, 0.3, 0.06, 0.94)}, 1);
    m[0x2B95] = shape({arrow(0.06, 0.2, 0.3, 0.06, 0.94)}, 1);
    return m;
}

} // namespace

const DrawnSymbol *drawnSymbol(char32_t u)
{
    // Built whole on first use (thread-safe), shared by every formula for the process.
    static const std::map<char32_t, DrawnSymbol> drawn = build();
    const auto it = drawn.find(u);
    return it == drawn.end() ? nullptr : &it->second;
}

std::optional<Box> Engine::dingbat(char32_t u, const LayoutContext &ctx, const SymbolNode &node)
{
    const DrawnSymbol *d = drawnSymbol(u);
    if (!d) return std::nullopt;
    const double s = ctx.scale();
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
    if (spend(1 + std::int64_t(cmds.size()))) items.push_back(std::make_shared<const PathItem>(std::move(cmds), info(&node), std::nullopt, true, ctx.color));
    return Box(d->width * s, d->height * s, d->depth * s, std::move(items));
}

} // namespace tesk::latex::layout_detail
