#pragma once

#include <vector>

// Places labels along one axis without overlap, 3 px apart: each wants to be centred on
// its entry of `centres`. Gives each label's top, in input order. When the labels cannot
// all fit between the limits they are stacked from the top limit down and the last run past
// the bottom limit. The bottom limit is the larger y.
std::vector<double> spreadLabels(const std::vector<double>& centres, const std::vector<double>& heights,
                                 double bottomLimit, double topLimit);
