#pragma once
// Glue (internal): the space between boxes of a horizontal list, with its natural width and
// how far it may stretch or shrink, and the setting that makes a list a given width. Only the
// glue of the highest order present in a list stretches (or shrinks), as in TeX: a fil beats
// any finite amount.
#include <array>

namespace tesk::latex::layout_detail {

struct Glue {
    double natural = 0, stretch = 0, shrink = 0;
    // The order of infinity of the stretch and the shrink: 0 finite, 1 fil, 2 fill, 3 filll.
    int order = 0;

    static Glue fixed(double width) { return {width}; }
    // A space that takes its part of a justified line's slack (the spaces between words).
    static Glue stretchable(double width) { return {width, 1}; }
};

// The stretch and shrink of a list's glue, summed by order.
struct GlueTotals {
    std::array<double, 4> stretch{}, shrink{};
    void add(const Glue &g)
    {
        stretch[std::size_t(g.order)] += g.stretch;
        shrink[std::size_t(g.order)] += g.shrink;
    }
};

// How the glue of a list is set so that the list is `spread` wider than its natural width
// (narrower when negative). Glue never shrinks beyond its shrink; a list without stretch (or
// shrink) keeps its natural width.
class GlueSet {
public:
    GlueSet() = default; // every glue at its natural width
    GlueSet(const GlueTotals &totals, double spread)
    {
        const auto &amounts = spread > 0 ? totals.stretch : totals.shrink;
        if (!(spread > 0 || spread < 0)) return;
        for (int o = 3; o >= 0; --o)
            if (amounts[std::size_t(o)] > 0) {
                order_ = o;
                stretching_ = spread > 0;
                ratio_ = (stretching_ ? spread : -spread) / amounts[std::size_t(o)];
                if (!stretching_ && o == 0 && ratio_ > 1) ratio_ = 1;
                set_ = true;
                return;
            }
    }
    double width(const Glue &g) const
    {
        if (!set_ || g.order != order_) return g.natural;
        const double amount = stretching_ ? g.stretch : g.shrink;
        if (amount == 0) return g.natural;
        return stretching_ ? g.natural + amount * ratio_ : g.natural - amount * ratio_;
    }

private:
    bool set_ = false, stretching_ = false;
    int order_ = 0;
    double ratio_ = 0;
};

} // namespace tesk::latex::layout_detail
