#pragma once
// The chemistry package (internal to the package layers): \ce and its relatives turn
// formulas and reaction equations written in plain chemistry notation (2H2 + O2 -> 2H2O,
// SO4^2-, CuSO4*5H2O) into ordinary math TeX, and \pu writes a number with its unit. Both
// conversions are pure text functions that never report anything.
#include "tesk_latex/macros/extensions/extensions.h"

#include <QString>

namespace tesk::latex::pkg {

// The TeX of a chemical formula or equation. Nested groups, braces, fractions and arrow
// labels count as levels; past `maxDepth` levels the conversion ends in "maxNesting"
// (LimitExceeded). With an expander the levels count against its nesting limit instead.
QString ceToTex(const QString &text, int maxDepth = 128);
// A whole \ce argument: alignment tabs and row breaks outside braces and math pass through,
// every piece converted in its own braces.
QString ceeToTex(const QString &text, int maxDepth = 128);
// \cesplit: the formula cut at the replacement patterns of the split pairs.
QString cesplitToTex(const QString &pairs, const QString &formula, int maxDepth = 128);
// The TeX of a physical quantity in plain notation ("1.2e3 kJ", "30 km//h").
QString puToTex(const QString &text);

} // namespace tesk::latex::pkg
