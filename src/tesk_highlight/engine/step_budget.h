#pragma once

#include <cstdint>

namespace tesk::engine {

// Steps shared by many match calls, such as every match of one highlighting run: each
// call spends from it on top of its own budget, so however many calls a caller makes,
// their work together stays bounded. Once it is spent every call counts as no match.
//
// touchedEnd: set by a call that read at the end of the text (a character past it, or an
// assertion such as "$" or "\b" there), whose outcome a longer text could change.
struct StepBudget {
  int64_t remaining = 0;
  bool touchedEnd = false;
  bool spent() const { return remaining <= 0; }
};

}  // namespace tesk::engine
