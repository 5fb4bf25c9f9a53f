#pragma once

#include <string_view>

// The one reader of decimal number text (an optional sign, digits with at most one
// point, an optional exponent), correctly rounded to the nearest double. A value below
// the range of a double reads as the nearest one, a subnormal or zero with its sign; only
// a value beyond the range reads as an infinity. Text that is not of that form gives NaN,
// so callers check the grammar first.
double decimalValue(std::string_view text);
