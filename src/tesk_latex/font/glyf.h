#pragma once
// TrueType outlines from glyf and loca: simple glyphs as lines and quadratic curves,
// composites under their components' transforms, gvar deltas first on a varied instance.
#include "tesk_latex/font/gvar.h"
#include "tesk_latex/font/path.h"
#include "tesk_latex/font/reader.h"

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tesk::latex {

class GlyfOutlines {
public:
    // glyph id -> (advance width, left side bearing), the unvaried hmtx values.
    using Metrics = std::function<std::pair<int, int>(int)>;

    GlyfOutlines(FontReader reader, FontOffset glyf, int glyphCount, FontOffset loca, bool longOffsets, Metrics metrics,
        std::unique_ptr<GlyphVariations> variations);

    // An empty path for ids outside the font and for empty glyphs.
    GlyphPath outline(int glyph) const;
    // The varied advance from the phantom points; none without variations or outside the font.
    std::optional<double> advance(int glyph) const;

    struct Transform {
        double xx = 1, yx = 0, xy = 0, yy = 1, dx = 0, dy = 0;
        // This transform applied after `c`.
        Transform after(const Transform &c) const;
    };

private:
    struct Component {
        int glyph;
        Transform transform;
        bool offsets;
    };
    struct Points {
        std::vector<int> ends;
        std::vector<double> xs, ys;
        std::vector<std::uint8_t> onCurve;
    };

    std::pair<FontOffset, FontOffset> range(int glyph) const;
    void append(int glyph, std::vector<PathCommand> &out, const Transform &t, int depth) const;
    // The points of a simple glyph, varied; `variedXs` gets the varied x list with phantoms.
    Points simplePoints(int glyph, FontOffset g, int contours, std::vector<double> *variedXs) const;
    void contour(int first, int last, const Points &pts, std::vector<PathCommand> &out, const Transform &t) const;
    std::vector<Component> components(FontOffset g) const;
    void varyComponents(int glyph, FontOffset g, std::vector<Component> &comps, std::vector<double> *xsOut) const;
    void withPhantoms(int glyph, std::optional<FontOffset> g, std::vector<double> &xs, std::vector<double> &ys) const;

    FontReader reader_;
    FontOffset glyf_;
    int glyphCount_;
    FontOffset loca_;
    bool longOffsets_;
    Metrics metrics_;
    std::unique_ptr<GlyphVariations> variations_;
    // Scratch state of one outline call.
    mutable int visits_ = 0;
    mutable std::vector<int> chain_;
};

} // namespace tesk::latex
