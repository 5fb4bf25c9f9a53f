#pragma once
// Text in formulas is measured by the caller's shaper (the math view brings one built on
// the platform's text engine); layout only needs the advance, ascent and descent per em.
// Ascent and descent are the glyphs' own extent above and below the baseline (0 for a run
// without ink), as TeX's boxes of characters: the font's line height would make every
// text box as tall as a parenthesis.
#include "tesk_latex/layout/context.h"

#include <QString>

#include <optional>

namespace tesk::latex {

struct ShapedText {
    double width = 0; // advance, em per unit of font size
    double ascent = 0;
    double descent = 0;
    bool shaped = true;
    // Where the glyphs' outlines lie; none from a shaper that does not read them, or for a
    // run without ink.
    std::optional<TextInk> ink = std::nullopt;
};

class TextShaper {
public:
    virtual ~TextShaper() = default;
    // The metrics of one text in one font; a shaper caches them per (text, font).
    virtual ShapedText shape(const QString &text, const TextFont &font) = 0;
};

} // namespace tesk::latex
