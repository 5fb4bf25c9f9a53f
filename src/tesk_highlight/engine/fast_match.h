#pragma once

#include "tesk_highlight/engine/step_budget.h"

#include <QString>

#include <memory>
#include <vector>

namespace tesk::engine {

struct FastNode;

// A pattern of the plain subset of the syntax, compiled to a chain of small matcher nodes.
// It finds, at a given start, the match the full engine finds for the same pattern with
// multi-line anchors, without dot-all, in non-Unicode mode.
class FastPattern {
 public:
  ~FastPattern();
  // Steps one match may take before it counts as no match. Repeats that overlap what
  // follows them (\w*x) backtrack, so a single match can cost time in proportion to the
  // text length, and a scanner that matches at every position in proportion to its square.
  static constexpr int64_t kAttemptBudget = 1000000;

  // Anchored match at pos: the end of the match, or -1. Capture slots (2 per group) are
  // reset to -1 first and describe the successful path afterwards. The steps taken are
  // also spent from `shared` when given.
  int matchAt(const char16_t* text, int length, int pos, StepBudget* shared = nullptr) const;
  int matchAt(const QString& text, int pos, StepBudget* shared = nullptr) const {
    return matchAt(reinterpret_cast<const char16_t*>(text.utf16()), int(text.size()), pos, shared);
  }
  int groupCount() const { return _count; }
  const std::vector<int>& captureSlots() const { return _slots; }

  struct Holder;

 private:
  friend std::unique_ptr<FastPattern> compileFastPattern(const QString&, bool, bool);
  FastPattern() = default;
  std::unique_ptr<Holder> _holder;
  FastNode* _head = nullptr;
  int _count = 0;
  mutable std::vector<int> _slots;
  mutable bool _slotsSet = false;  // a match has set slots since they were last reset
};

// nullptr when the pattern is outside the subset the fast matcher accepts.
std::unique_ptr<FastPattern> compileFastPattern(const QString& source, bool ignoreCase, bool needsCaptures);

// Process-wide switch; on from start-up.
extern bool fastMatchersEnabled;

}  // namespace tesk::engine
