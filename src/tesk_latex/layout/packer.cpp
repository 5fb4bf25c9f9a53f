// Packing: horizontal lists with their glue set, and lines stacked on their baselines.
#include "tesk_latex/layout/packer.h"

#include <algorithm>

namespace tesk::latex::layout_detail {

Packer::Packer(LayoutState &state, MathList &list, LineBreaker &breaker) : state_(state), list_(list), breaker_(breaker)
{ }

Box Packer::hpack(const HList &list, double spread)
{
    GlueTotals totals;
    for (const auto &entry : list)
        if (const Glue *g = std::get_if<Glue>(&entry)) totals.add(*g);
    const GlueSet set = spread != 0 ? GlueSet(totals, spread) : GlueSet();
    std::vector<Box> boxes;
    boxes.reserve(list.size());
    for (const auto &entry : list) {
        if (const Glue *g = std::get_if<Glue>(&entry)) boxes.push_back(Box::space(set.width(*g)));
        else boxes.push_back(std::get<Box>(entry));
    }
    return Box::hbox(boxes);
}

Box Packer::stackLines(
    const std::vector<Box> &lines, const std::vector<std::optional<Dimension>> &gaps, const LayoutContext &ctx)
{
    std::vector<Box::Placed> placed;
    double y = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            double b = 1.2 * ctx.scale();
            if (b - lines[i - 1].depth - lines[i].height < 0) b = lines[i - 1].depth + lines[i].height + 0.1;
            if (i - 1 < gaps.size() && gaps[i - 1]) b += ctx.length(*gaps[i - 1]);
            y += b;
        }
        placed.push_back({lines[i], y, 0});
    }
    return Box::vbox(placed);
}

std::vector<Box::Placed> Packer::placedLines(
    const std::vector<Box> &lines, const LayoutContext &ctx, QChar vpos, QChar align, double width)
{
    // Baselines from the first line down.
    std::vector<double> y(lines.size(), 0);
    for (std::size_t i = 1; i < lines.size(); ++i)
        y[i] = y[i - 1] + std::max(1.2 * ctx.scale(), lines[i - 1].depth + lines[i].height + 0.1);
    double shift = 0; // added to every baseline
    if (vpos == QLatin1Char('b')) {
        shift = -y.back();
    } else if (vpos == QLatin1Char('m')) {
        const double top = y.front() - lines.front().height, bottom = y.back() + lines.back().depth;
        shift = -ctx.c(QStringLiteral("axisHeight")) - (top + bottom) / 2;
    }
    std::vector<Box::Placed> placed;
    placed.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const double room = width - lines[i].width;
        const double dx = align == QLatin1Char('c') ? room / 2 : align == QLatin1Char('r') ? room : 0;
        placed.push_back({lines[i], y[i] + shift, dx});
    }
    return placed;
}

Box Packer::centredLines(const std::vector<Box> &lines, const LayoutContext &ctx)
{
    double wmax = 0;
    for (const Box &l : lines) wmax = std::max(wmax, l.width);
    std::vector<double> dy(lines.size(), 0);
    for (size_t i = lines.size() - 1; i > 0; --i)
        dy[i - 1] = dy[i] - std::max(1.2 * ctx.scale(), lines[i].height + lines[i - 1].depth + 0.1);
    std::vector<Box::Placed> placed;
    for (size_t i = 0; i < lines.size(); ++i) placed.push_back({lines[i], dy[i], (wmax - lines[i].width) / 2});
    return Box::vbox(placed, wmax);
}

} // namespace tesk::latex::layout_detail
