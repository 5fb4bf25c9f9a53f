#pragma once

#include <optional>
#include <string_view>

class QString;

// The one reader of decimal number text (an optional sign, digits with at most one
// point, an optional exponent), correctly rounded to the nearest double. A value below
// the range of a double reads as the nearest one, a subnormal or zero with its sign; only
// a value beyond the range reads as an infinity. Text that is not of that form gives NaN,
// so callers check the grammar first.
double decimalValue(std::string_view text);

// Whether `text` is exactly such a literal, with ASCII digits: [+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?
bool isDecimalLiteral(const QString& text);

// A value stored as a plain decimal literal: finite, blanks around it allowed and nothing
// else (no decimal comma, fraction or unit, which only a crew's typing may hold); "1e400"
// is none rather than an infinity.
std::optional<double> decimalLiteral(const QString& text);
