#pragma once

#include "core/units/unit_table.h"

#include <QString>
#include <optional>

// Whether a text the crew typed (or a sheet stored) reads as a usable quantity. A text
// that does not read, a number past the double range or past a number field's 64
// characters, a value beyond what the quantity can be, and, for a quantity that must be
// above 0 (a length, depth, diameter, rate or output), 0 or less, is not a value: it
// names its problem and gives no number.
namespace quantity {

// The longest number text a field takes; a longer one is not a number the crew meant.
inline constexpr int kMaxChars = 64;

enum class Problem {
  none,
  empty,        // nothing but blanks
  unreadable,   // not a number of this kind ("abc", "NaN", "5 psi" for a depth)
  tooLong,      // more than kMaxChars characters
  outOfRange,   // past the double range ("1e400", "1/0") or beyond what the quantity can be
  notPositive,  // 0, -0 or less where the quantity must be above 0
};

struct Reading {
  std::optional<double> value;  // in the stored unit, when usable
  Problem problem = Problem::none;
  bool usable() const { return problem == Problem::none; }
};

// The largest value a stored quantity of the kind can take (ft, in, psi, ppg ...), far
// above any well: a depth of 1,000,000 ft or a pressure of 1,000,000 psi is a slip of
// the keyboard, and a figure worked out from it would run off the sheet.
double limitOf(UnitKind kind);
// The same for a pump rate in strokes per minute, which has no unit kind.
inline constexpr double kRateLimit = 10000;

// A stored text of a kind read as a quantity that must be above 0.
Reading positive(const QString& text, UnitKind kind);
// A pump rate (strokes per minute): above 0 and at most kRateLimit.
Reading positiveRate(const QString& text);
// A stored text of a kind read as any finite number within the kind's limit (0 and
// negative values allowed).
Reading finite(const QString& text, UnitKind kind);

// True when the text holds nothing but blanks.
bool isBlank(const QString& text);

}  // namespace quantity
