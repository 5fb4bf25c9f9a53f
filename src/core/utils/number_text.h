#pragma once

#include <QString>

// Numbers written the way the stored files expect them.
namespace numtext {

// Shortest text that reads back as the same double. Whole values keep ".0"
// ("300.0"); the exponent form is used from 1e21 up and below 1e-6
// ("1e+21", "1e-7"). NaN and infinities are written "NaN", "Infinity", "-Infinity".
QString shortest(double value);

// Fixed decimals, rounding half away from zero on the decimal text ("2.50" for 2.5 with 2).
QString fixed(double value, int decimals);

}  // namespace numtext
