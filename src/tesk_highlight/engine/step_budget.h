#pragma once

#include <cstdint>
#include <vector>

namespace tesk::engine {

// Steps shared by many match calls, such as every match of one highlighting run: each
// call spends from it on top of its own budget, so however many calls a caller makes,
// their work together stays bounded. Once it is spent every call counts as no match.
//
// touchedEnd: set by a call that read at the end of the text (a character past it, or an
// assertion such as "$" or "\b" there), whose outcome a longer text could change.
// What a look-behind's walk back over a run found from one place: where the run begins and
// the places in it where the walk stopped to try a head, last first. A scan tries several
// look-behinds at the same place that walk the same run ("<script\b[^>]*>", "<style\b[^>]*>"):
// the first walk is kept, the others read it and try their own heads at those places, and
// charge the steps they would have. Valid for one text: its owner clears it when it starts
// on a text.
struct RunWalk {
  const char16_t* text = nullptr;
  int length = -1;
  int end = -1;  // where the walk began (the look-behind's body ends there)
  // The walk's shape: the ASCII units that stop it, then the run's, two 32-unit words to each
  uint64_t shape[4] = {};
  bool runInverted = false;  // the run holds every unit from 128 up (else none)
  int start = 0;             // where the run begins
  std::vector<int> tries;    // the places where a head was tried, last first
  // A walk is under way: a look-behind inside a head it tries walks without the memory, so
  // that the walk's record is not overwritten while it is made or read.
  bool busy = false;
  void clear() { end = -1; }
  bool sameShape(const uint64_t* other, bool inverted) const {
    return ((shape[0] ^ other[0]) | (shape[1] ^ other[1]) | (shape[2] ^ other[2]) | (shape[3] ^ other[3])) == 0 &&
           runInverted == inverted;
  }
};

struct StepBudget {
  int64_t remaining = 0;
  bool touchedEnd = false;
  // A scan's memory of the last look-behind walk, nullptr for none.
  RunWalk* walk = nullptr;
  // Set by a search with touchedEnd: the first place from which it tried a match that read
  // the end, or the end itself when it found nothing (a longer text gives it more places).
  int touchedFrom = 0;
  bool spent() const { return remaining <= 0; }
};

}  // namespace tesk::engine
