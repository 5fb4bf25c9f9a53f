#pragma once
// The vector vocabulary of the TeX library: path commands, glyph paths with their exact
// bounds. Outline readers emit them in font units with y up; the layout's drawings build
// them in em with y down.
#include <QString>

#include <cstdint>
#include <vector>

namespace tesk::latex {

enum class PathVerb : std::uint8_t { moveTo, lineTo, quadTo, cubicTo, closePath };

// One command. MoveTo and LineTo use (x, y); QuadTo (x1, y1) and (x, y); CubicTo all six.
struct PathCommand {
    PathVerb verb = PathVerb::closePath;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0, x = 0, y = 0;

    // "M1.0,2.5", "L..", "Q x1,y1 x,y", "C x1,y1 x2,y2 x,y", "Z".
    QString toString() const;
};

struct MoveTo {
    double x, y;
    constexpr operator PathCommand() const { return {PathVerb::moveTo, 0, 0, 0, 0, x, y}; }
};
struct LineTo {
    double x, y;
    constexpr operator PathCommand() const { return {PathVerb::lineTo, 0, 0, 0, 0, x, y}; }
};
struct QuadTo {
    double x1, y1, x, y;
    constexpr operator PathCommand() const { return {PathVerb::quadTo, x1, y1, 0, 0, x, y}; }
};
struct CubicTo {
    double x1, y1, x2, y2, x, y;
    constexpr operator PathCommand() const { return {PathVerb::cubicTo, x1, y1, x2, y2, x, y}; }
};
// The one close command every producer appends.
inline constexpr PathCommand ClosePath{PathVerb::closePath};

struct GlyphBounds {
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;

    // The shared bounds of a path without any point.
    static const GlyphBounds &zero();
    // "GlyphBounds(0.0, -10.5, 500.0, 700.0)"
    QString toString() const;
};

// A glyph outline or drawing: its commands in drawing order and, once asked for, its exact
// bounds (every point the outline passes through, not the control polygon).
class GlyphPath {
public:
    GlyphPath() = default;
    explicit GlyphPath(std::vector<PathCommand> commands) : commands_(std::move(commands)) { }

    const std::vector<PathCommand> &commands() const { return commands_; }
    bool isEmpty() const { return commands_.empty(); }
    // Computed on the first request and kept; later requests return the same object.
    const GlyphBounds &bounds() const;

private:
    std::vector<PathCommand> commands_;
    mutable GlyphBounds own_;
    mutable std::uint8_t boundsState_ = 0; // 0 not yet, 1 the shared zero, 2 own_
};

namespace font_detail {
// Parameters in (0, 1) where the quadratic or cubic Bezier has an extremum on one axis.
int quadExtrema(double p0, double p1, double p2, double out[1]);
int cubicExtrema(double p0, double p1, double p2, double p3, double out[2]);
} // namespace font_detail

} // namespace tesk::latex
