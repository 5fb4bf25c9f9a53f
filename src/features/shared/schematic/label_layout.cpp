#include "features/shared/schematic/label_layout.h"

#include <algorithm>
#include <numeric>

std::vector<double> spreadLabels(const std::vector<double>& centres, const std::vector<double>& heights,
                                 double bottomLimit, double topLimit) {
  constexpr double gap = 3;
  const std::size_t n = std::min(centres.size(), heights.size());
  std::vector<double> tops(n, topLimit);
  if (n == 0) return tops;
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return centres[a] < centres[b]; });

  double floor = topLimit;
  for (std::size_t i : order) {
    tops[i] = std::max(centres[i] - heights[i] / 2, floor);
    floor = tops[i] + heights[i] + gap;
  }
  double ceiling = bottomLimit;
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    if (tops[*it] + heights[*it] > ceiling) tops[*it] = ceiling - heights[*it];
    ceiling = tops[*it] - gap;
  }
  if (tops[order.front()] < topLimit) {
    double y = topLimit;
    for (std::size_t i : order) {
      tops[i] = y;
      y += heights[i] + gap;
    }
  }
  return tops;
}
