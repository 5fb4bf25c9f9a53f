#include "tesk_latex/layout/stretchy.h"

#include "tesk_latex/font/math_font.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tesk::latex {

Box Stretcher::glyphBox(int glyph, const ItemInfo &info, double s, bool mirrorable) const
{
    const GlyphMetrics &m = font_->metrics(glyph);
    ItemList items;
    if (spend(1)) items.push_back(std::make_shared<const GlyphItem>(font_, glyph, 0, 0, s, info, mirrorable));
    return Box(m.advance * s, m.height * s, m.depth * s, std::move(items), m.italicCorrection * s,
        (m.topAccentAttachment - m.advance / 2) * s);
}

double Stretcher::inkWidth(int glyph, double s) const
{
    const GlyphMetrics &m = font_->metrics(glyph);
    return (m.inkRight - m.inkLeft) * s;
}

Box Stretcher::vertical(int glyph, const ItemInfo &info, double h, double s) const
{
    Box b = glyphBox(glyph, info, s, true);
    if (b.height + b.depth >= h) return b;
    const auto c = font_->verticalStretch(glyph);
    if (!c) return b;
    for (const auto &[g, adv] : c->variants)
        if (adv * s >= h) return glyphBox(g, info, s, true);
    if (!c->parts.empty()) return assemble(*c, info, true, h, s);
    if (!c->variants.empty()) return glyphBox(c->variants.back().first, info, s, true);
    return b;
}

Box Stretcher::horizontal(int glyph, const ItemInfo &info, double w, double s) const
{
    Box b = glyphBox(glyph, info, s, true);
    if (inkWidth(glyph, s) >= w) return b;
    const auto c = font_->horizontalStretch(glyph);
    if (!c) return b;
    for (const auto &[g, adv] : c->variants)
        if (adv * s >= w) return glyphBox(g, info, s, true);
    if (!c->parts.empty()) return assemble(*c, info, false, w, s);
    if (!c->variants.empty()) return glyphBox(c->variants.back().first, info, s, true);
    return b;
}

Box Stretcher::horizontalFit(int glyph, const ItemInfo &info, double w, double s) const
{
    const auto c = font_->horizontalStretch(glyph);
    if (!c || c->parts.empty()) return horizontal(glyph, info, w, s);
    const double m = font_->minConnectorOverlap() * s;
    double sum = 0;
    int n = 0;
    for (const StretchPart &p : c->parts)
        if (!p.extender) {
            sum += p.fullAdvance * s;
            ++n;
        }
    sum -= (n - 1) * m;
    if (w >= sum) return assemble(*c, info, false, w, s);
    int best = glyph;
    double bestDistance = 0;
    bool chosen = false;
    for (const auto &[g, adv] : c->variants) {
        const double d = std::abs(adv * s - w);
        if (!chosen || d < bestDistance) {
            best = g;
            bestDistance = d;
            chosen = true;
        }
    }
    return glyphBox(best, info, s, true);
}

Box Stretcher::horizontalScaled(int glyph, const ItemInfo &info, double w, double s) const
{
    Box b = horizontal(glyph, info, w, s);
    const auto c = font_->horizontalStretch(glyph);
    if (!c || c->variants.empty() || !c->parts.empty() || b.width >= w) return b;
    const auto [vg, a] = c->variants.back();
    if (a * s >= w || a <= 0) return b;
    const double k = w / (a * s);
    const double u = font_->font().unitsPerEm();
    const GlyphMetrics &vm = font_->metrics(vg);
    ItemList items;
    const GlyphSource src{font_, vg, Affine{k * s / u, 0, 0, -s / u, 0, 0}};
    if (spend(1 + std::int64_t(font_->outline(vg).commands().size()))) items.push_back(PathItem::glyph(src, info));
    return Box(a * k * s, vm.height * s, vm.depth * s, std::move(items));
}

int Stretcher::repetitions(const StretchInfo &info, double wanted, double s, double m)
{
    // L(k) = fixed sum + k × extender sum − (fixed count + k × extender count − 1) × m,
    // a straight line in k: solve it instead of rebuilding the sequence for every k.
    double fixedSum = 0, extSum = 0;
    int fixedCount = 0, extCount = 0;
    for (const StretchPart &p : info.parts) {
        if (p.extender) {
            extSum += p.fullAdvance * s;
            ++extCount;
        } else {
            fixedSum += p.fullAdvance * s;
            ++fixedCount;
        }
    }
    if (extCount == 0) return 1;
    auto length = [&](int k) { return fixedSum + k * extSum - (fixedCount + k * extCount - 1) * m; };
    if (length(1) >= wanted) return 1;
    const double slope = extSum - extCount * m;
    if (!(slope > 0)) return maxRepetitions;
    const double guess = std::ceil((wanted - length(1)) / slope) + 1;
    int k = guess >= maxRepetitions || !std::isfinite(guess) ? maxRepetitions : std::max(1, int(guess));
    // Settle rounding so the answer is the first k that reaches the length, as a search would find.
    while (k > 1 && length(k - 1) >= wanted) --k;
    while (k < maxRepetitions && length(k) < wanted) ++k;
    return k;
}

Box Stretcher::assemble(const StretchInfo &c, const ItemInfo &item, bool vertical, double wanted, double s) const
{
    const double m = font_->minConnectorOverlap() * s;
    const int k = repetitions(c, wanted, s, m);
    // The sequence is each part once, extenders k times; it is walked part by part rather
    // than spelled out, since an assembly past the item budget still needs its size.
    const size_t parts = c.parts.size();
    std::vector<const GlyphMetrics *> metrics(parts);
    size_t n = 0;
    for (size_t i = 0; i < parts; ++i) {
        metrics[i] = &font_->metrics(c.parts[i].glyph);
        n += c.parts[i].extender ? size_t(k) : 1;
    }
    auto forEach = [&](auto &&visit) {
        size_t j = 0;
        for (size_t i = 0; i < parts; ++i) {
            const StretchPart &p = c.parts[i];
            for (int r = 0, count = p.extender ? k : 1; r < count; ++r, ++j) {
                const StretchPart *next = r + 1 < count ? &p : i + 1 < parts ? &c.parts[i + 1] : nullptr;
                visit(j, i, p, next);
            }
        }
    };
    double total = 0;
    forEach([&](size_t, size_t, const StretchPart &p, const StretchPart *) { total += p.fullAdvance * s; });
    const double excess = total - wanted;
    const bool spread = n > 1 && excess > 0;
    const double g = spread ? std::max(excess / double(n - 1), m) : m;
    auto overlap = [&](const StretchPart &a, const StretchPart &b) {
        return spread ? std::max(m, std::min(g, s * std::min(a.endConnectorLength, b.startConnectorLength))) : m;
    };
    const bool draw = spend(std::int64_t(n));
    // The glyphs are made where the finished layout places them (a tall assembly holds up to
    // a thousand), not made here and copied into place by every enclosing box.
    struct Placed {
        int glyph;
        double x, y;
    };
    std::vector<Placed> placed;
    if (draw) placed.reserve(n);
    // A horizontal assembly is as tall and deep as its parts' ink, which may lie wholly above
    // the baseline (a brace over a formula): a depth held at 0 would float it by its gap.
    double p = 0, width = 0;
    double height = vertical ? 0 : -std::numeric_limits<double>::infinity(), depth = height;
    forEach([&](size_t j, size_t i, const StretchPart &part, const StretchPart *next) {
        const GlyphMetrics &gm = *metrics[i];
        if (vertical) {
            if (draw) placed.push_back({part.glyph, 0, -(p + gm.depth * s)});
            width = std::max(width, gm.advance * s);
            if (j == 0) width = std::max(width, gm.inkRight * s);
        } else {
            if (draw) placed.push_back({part.glyph, p - gm.inkLeft * s, 0});
            height = std::max(height, gm.height * s);
            depth = std::max(depth, gm.depth * s);
        }
        p += part.fullAdvance * s;
        if (next) p -= overlap(part, *next);
    });
    BoxItems items;
    if (draw) {
        const size_t count = placed.size();
        items = BoxItems::generated(
            count, [font = font_, s, info = item, placed = std::move(placed)](ItemList &out, double dx, double dy) {
                // One block for the run rather than one allocation per glyph; each item shares it.
                auto block = std::make_shared<std::vector<GlyphItem>>();
                block->reserve(placed.size());
                for (const Placed &g : placed) block->emplace_back(font, g.glyph, g.x + dx, g.y + dy, s, info, true);
                for (const GlyphItem &g : *block) out.push_back(ItemPtr(block, &g));
            });
    }
    if (vertical) return Box(width, p, 0, std::move(items), c.italicCorrection * s, 0);
    if (!std::isfinite(height)) height = depth = 0; // no parts
    return Box(p, height, depth, std::move(items));
}

} // namespace tesk::latex
