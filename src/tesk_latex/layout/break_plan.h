#pragma once
// Where a list of chunks breaks into lines no wider than a width: a dynamic programme over
// the permitted breaks (or, past a few thousand, each line as full as it goes). Shared by the
// general line breaker and the direct one for paragraphs of plain text, whose chunks are
// slimmer; a chunk type has `width()`, `penalty` (an optional int), `discardable`,
// `breakBox` (testable, with `->width`) and `refit` (testable).
#include <algorithm>
#include <limits>
#include <vector>

namespace tesk::latex::layout_detail {

struct BreakPlan {
    std::vector<int> points;    // -1, the permitted breaks, the last chunk
    std::vector<double> prefix; // widths summed up to each chunk
    std::vector<int> chosen;    // indices into points, the last one last
};

// A line's chunks from a to b without the discardable ones at its ends (the glue and
// penalties at a break belong to neither line), and their width from the prefix sums.
template <class C> struct LineEnds {
    const std::vector<C> &chunks;
    const std::vector<double> &prefix;
    int first(int a, int b) const
    {
        while (a <= b && chunks[a].discardable) ++a;
        return a;
    }
    int last(int a, int b) const
    {
        while (b >= a && chunks[b].discardable) --b;
        return b;
    }
    double width(int a, int b) const
    {
        const int f = first(a, b), l = last(a, b);
        return f > l ? 0.0 : prefix[l + 1] - prefix[f];
    }
};

template <class C> LineEnds<C> lineEnds(const std::vector<C> &chunks, const std::vector<double> &prefix)
{
    return {chunks, prefix};
}

template <class C> BreakPlan planBreaks(const std::vector<C> &chunks, double W)
{
    BreakPlan plan;
    const int n = int(chunks.size());
    std::vector<int> &bp = plan.points;
    std::vector<double> &P = plan.prefix;
    std::vector<int> &chosen = plan.chosen;
    bp.push_back(-1);
    for (int j = 0; j + 1 < n; ++j)
        if (chunks[j].penalty && *chunks[j].penalty < 10000) bp.push_back(j);
    bp.push_back(n - 1);
    P.assign(std::size_t(n) + 1, 0);
    for (int j = 0; j < n; ++j) P[j + 1] = P[j] + chunks[j].width();
    const LineEnds<C> ends{chunks, P};
    const int m = int(bp.size()) - 1; // index of the last break point
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> best(m + 1, inf);
    std::vector<int> from(m + 1, -1);
    best[0] = 0;
    // Past so many break points the cheapest lines cost too much to find (each break is
    // weighed against every earlier one that could start its line: a cell of 100,000 words
    // in a wide column is ~10^8 trials); such text takes each line as full as it goes.
    constexpr int kOptimalUpTo = 8000;
    const bool greedy = m > kOptimalUpTo;
    for (int i = 0; greedy && i < m;) {
        int j = i + 1;
        auto forced = [&](int k) {
            const auto &pen = chunks[bp[k]].penalty;
            return k < m && pen && *pen <= -10000;
        };
        auto fits = [&](int k) {
            double w = ends.width(bp[i] + 1, bp[k]);
            if (k != m && chunks[bp[k]].breakBox) w += chunks[bp[k]].breakBox->width;
            return w <= W;
        };
        while (!forced(j) && j < m && fits(j + 1)) ++j;
        from[j] = i;
        best[j] = 0;
        i = j;
    }
    for (int j = 1; !greedy && j <= m; ++j) {
        const double p = j == m ? 0 : *chunks[bp[j]].penalty;
        // The widest refittable chunk of the line being tried, kept while the line grows to
        // the left, so an overfull line is judged without rescanning its chunks (a long
        // paragraph would otherwise cost its length for every candidate).
        double refitWidest = -inf;
        int scannedFrom = bp[j] + 1;
        for (int i = j - 1; i >= 0; --i) {
            if (i < j - 1) {
                const auto &pen = chunks[bp[i + 1]].penalty;
                if (pen && *pen <= -10000) break;
            }
            if (best[i] == inf) continue;
            const int a = bp[i] + 1, b = bp[j];
            double w = ends.width(a, b);
            if (j != m && chunks[b].breakBox) w += chunks[b].breakBox->width;
            const double A = W;
            double cost;
            if (w > A) {
                for (; scannedFrom > a; --scannedFrom)
                    if (chunks[scannedFrom - 1].refit)
                        refitWidest = std::max(refitWidest, chunks[scannedFrom - 1].width());
                if (w - refitWidest < 0.8 * A) {
                    cost = 0;
                } else if (j - i > 1) {
                    if (w > 1.5 * W) break;
                    continue;
                } else {
                    cost = (w - A) * 1e4 + 1e6;
                }
            } else if (j == m) {
                if (i == 0) {
                    cost = 0;
                } else {
                    const double r = (0.4 - w / A) / 0.4;
                    cost = r > 0 ? 1000 * r * r : 0;
                }
            } else {
                const double r = (A - w) / A;
                cost = 1000 * r * r;
            }
            const double total = best[i] + cost + p + 1000;
            if (total < best[j]) {
                best[j] = total;
                from[j] = i;
            }
        }
    }
    for (int k = m; k > 0 && k != -1; k = from[k]) chosen.push_back(k);
    std::reverse(chosen.begin(), chosen.end()); // gathered from the end: one line per break, not a shift per line
    if (chosen.empty() || from[chosen.front()] != 0) chosen = {m}; // nothing reachable: one line
    return plan;
}

} // namespace tesk::latex::layout_detail
