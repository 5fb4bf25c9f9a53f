#pragma once
// The gvar table applied to the points of TrueType glyphs at one font instance: tuple
// variations with packed point numbers and deltas, untouched points interpolated (IUP).
#include "tesk_latex/font/reader.h"

#include <vector>

namespace tesk::latex {

class GlyphVariations {
public:
    GlyphVariations(FontReader reader, FontOffset offset, std::vector<double> coordinates)
        : reader_(reader), offset_(offset), coordinates_(std::move(coordinates))
    { }

    // Moves the points (the glyph's points, or one per component, then the four phantom
    // points) by the instance's deltas, in place. `contourEnds` is empty when no
    // interpolation applies (composites, advance-only use).
    void apply(int glyph, std::vector<double> &xs, std::vector<double> &ys, const std::vector<int> &contourEnds) const;

    // Interpolates the deltas of untouched points of each contour (one axis).
    static void infer(std::vector<double> &deltas, const std::vector<double> &coords, const std::vector<bool> &touched,
        const std::vector<int> &contourEnds);

private:
    struct Header {
        int axisCount;
        FontOffset sharedTuples;
        int glyphCount;
        bool longOffsets;
        FontOffset data;
    };
    const Header &header() const;
    double scalar(
        const std::vector<double> &peak, const std::vector<double> *start, const std::vector<double> *end) const;

    FontReader reader_;
    FontOffset offset_;
    std::vector<double> coordinates_;
    mutable std::optional<Header> header_;
};

namespace font_detail {
// Packed point numbers at p (an empty list with `all` set stands for every point); the
// position after them.
FontOffset unpackPoints(const FontReader &reader, FontOffset p, std::vector<int> &points, bool &all);
// `count` packed deltas at p; the position after them.
FontOffset unpackDeltas(const FontReader &reader, FontOffset p, int count, std::vector<double> &out);
} // namespace font_detail

} // namespace tesk::latex
