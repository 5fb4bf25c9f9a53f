#pragma once

// Reading helpers shared by every reader of the tally formats (tallies, settings,
// combined strings). Readers are lenient about missing keys and numbers stored as text,
// and strict about a value of the wrong kind where a record needs a kind: that fails
// the whole record with TallyFormatError, so a damaged file is refused rather than read
// half.

#include "core/utils/json_fwd.h"

#include <QString>
#include <optional>
#include <stdexcept>

class TallyFormatError : public std::runtime_error {
 public:
  explicit TallyFormatError(const QString& message) : std::runtime_error(message.toStdString()) {}
  QString message() const { return QString::fromStdString(what()); }
};

namespace tallyjson {

// The lenient number rule: a JSON number, or a text holding a plain decimal number
// (sign, digits, point, exponent). Anything else, and any value that is not finite
// ("Infinity", "NaN", "1e999"), gives none.
std::optional<double> number(const Json& v);
std::optional<double> number(const Json& obj, const char* key);

// The text form of a value: a text as it is, numbers in their shortest decimal form
// (12 for an integer, 12.5, 300.0 for a whole real), true/false, "null" for null, and
// the JSON text of a shallow list or object (a deep one gives the empty text, so that
// no reader walks a deep tree).
QString textForm(const Json& v);
// The text form at a key; the empty text when the key is absent or null.
QString text(const Json& obj, const char* key);

// Strict readers: absent or null give none; another kind throws TallyFormatError.
std::optional<QString> strictText(const Json& obj, const char* key);
const Json* strictObject(const Json& obj, const char* key);
const Json* strictArray(const Json& obj, const char* key);
// Present numbers that are not finite read as none.
std::optional<double> strictNumber(const Json& obj, const char* key);

// A finite number cut toward zero and clamped into [lo, hi] before it becomes an integer.
long long clampedInt(double v, long long lo, long long hi);

[[noreturn]] void fail(const char* key, const char* kind);

}  // namespace tallyjson
