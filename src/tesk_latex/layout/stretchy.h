#pragma once
// Glyph boxes and stretched glyphs: a glyph, one of its MATH size variants, or an assembly
// of its parts overlapped and repeated until it reaches a wanted size.
#include "tesk_latex/layout/box.h"
#include "tesk_latex/layout/budget.h"

namespace tesk::latex {

class MathFont;
struct StretchInfo;

class Stretcher {
public:
    explicit Stretcher(const MathFont &font, LayoutBudget *budget = nullptr) : font_(&font), budget_(budget) { }
    const MathFont &font() const { return *font_; }

    Box glyphBox(int glyph, const ItemInfo &info, double s, bool mirrorable = false) const;
    Box vertical(int glyph, const ItemInfo &info, double h, double s) const;
    Box horizontal(int glyph, const ItemInfo &info, double w, double s) const;
    Box horizontalFit(int glyph, const ItemInfo &info, double w, double s) const;
    Box horizontalScaled(int glyph, const ItemInfo &info, double w, double s) const;
    Box assemble(const StretchInfo &info, const ItemInfo &item, bool vertical, double wanted, double s) const;
    double inkWidth(int glyph, double s) const;

    // How often each extender repeats so that the assembly reaches the wanted length
    // (1 to 500), computed directly from the parts' sums.
    static int repetitions(const StretchInfo &info, double wanted, double s, double overlap);
    static constexpr int maxRepetitions = 500;

private:
    bool spend(std::int64_t n) const { return !budget_ || budget_->take(n); }
    const MathFont *font_;
    LayoutBudget *budget_;
};

} // namespace tesk::latex
