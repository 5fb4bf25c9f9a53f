#pragma once

#include "tesk_highlight/engine/step_budget.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace tesk::engine {

struct RegexFlags {
  bool ignoreCase = false;
  bool multiline = false;
  bool dotAll = false;
};

// A backtracking matcher of ECMAScript regular expressions (non-Unicode mode, with the
// web-compatibility syntax browsers accept). It covers what grammar patterns need and
// what the platform engine here refuses: look-behind of any length, matched backwards.
//
// Matching runs on an explicit backtrack stack, so long inputs never deepen the C++
// stack; only look-arounds recurse, and their nesting is capped when parsing. Every
// match attempt has a step budget: an attempt that runs out of it counts as no match,
// so no pattern and no input can hang the caller.
class EcmaRegex {
 public:
  // Steps one anchored attempt may take before it counts as failed.
  static constexpr int64_t kAttemptBudget = 1000000;
  // Steps a whole search may take, on top of a small allowance per position scanned.
  static constexpr int64_t kSearchBudget = 4000000;
  // Instructions a compiled pattern may hold: a larger one is refused as too large. Counted
  // repeats are written out ("(a){3}" holds its group three times), so this bounds them too.
  static constexpr int kMaxProgram = 200000;

  ~EcmaRegex();

  // nullptr with *error set when the pattern is not a valid ECMAScript pattern.
  static std::unique_ptr<EcmaRegex> compile(const QString& pattern, RegexFlags flags, QString* error);

  const QString& pattern() const { return _pattern; }
  RegexFlags flags() const { return _flags; }
  // Number of capture groups, group 0 not counted.
  int groupCount() const { return _groupCount; }
  // Group number of a named group, -1 when there is none of that name.
  int groupIndex(const QString& name) const;

  // caps receives 2 * (groupCount + 1) entries: start and end of each group, -1 when
  // the group did not take part. matchAt is anchored at pos; search looks from `from` on.
  bool matchAt(const char16_t* text, int length, int pos, std::vector<int>& caps, StepBudget* shared = nullptr) const;
  bool search(const char16_t* text, int length, int from, std::vector<int>& caps, StepBudget* shared = nullptr) const;
  bool matchAt(const QString& text, int pos, std::vector<int>& caps, StepBudget* shared = nullptr) const {
    return matchAt(reinterpret_cast<const char16_t*>(text.utf16()), int(text.size()), pos, caps, shared);
  }
  bool search(const QString& text, int from, std::vector<int>& caps, StepBudget* shared = nullptr) const {
    return search(reinterpret_cast<const char16_t*>(text.utf16()), int(text.size()), from, caps, shared);
  }
  // Whether the last call stopped because a budget ran out.
  bool lastRanOutOfBudget() const { return _outOfBudget; }

  struct Impl;

 private:
  EcmaRegex() = default;
  QString _pattern;
  RegexFlags _flags;
  int _groupCount = 0;
  mutable bool _outOfBudget = false;
  std::unique_ptr<Impl> _impl;
};

}  // namespace tesk::engine
