#pragma once
// Unicode canonical normalisation (Form C) with its own Unicode 16.0 tables, and the
// offset map that lets spans of the normalised text be mapped back to the input.
#include <QString>
#include <utility>
#include <vector>

namespace tesk::latex {

// (normalised offset, input offset) pairs in UTF-16 code units, recorded wherever the
// difference between the two changes; empty when the text did not change.
using OffsetMap = std::vector<std::pair<int, int>>;

struct NfcResult {
    QString text;
    OffsetMap map;
};

// Canonical decomposition, canonical ordering and canonical composition. Text without a
// code unit at or above U+0300 is returned as it is (shared, not copied). Unpaired
// surrogates pass through. Never fails.
NfcResult toNfc(const QString &text);

// The full canonical decomposition of one code point (recursive, Hangul by rule, not
// reordered); a code point without one gives itself.
std::vector<char32_t> canonicalDecomposition(char32_t cp);

// Canonical combining class (0 for starters and unknown code points).
int combiningClass(char32_t cp);

// Maps an offset through a map: adds the (input - normalised) difference of the last pair
// whose normalised offset is not greater than the offset (0 before the first pair).
// Binary search, so mapping many offsets stays cheap.
int mapOffset(const OffsetMap &map, int offset);

} // namespace tesk::latex
