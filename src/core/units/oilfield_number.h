#pragma once

#include "core/units/unit_table.h"

#include <QString>
#include <optional>

// The number reader of the hole-volume and kill-sheet code: the lenient typed-number
// grammar, 0 for an empty, unreadable or non-finite text. Never fails.
double parseOilfieldNum(const QString& text);
inline double parseOilfieldNum(const std::optional<QString>& text) { return text ? parseOilfieldNum(*text) : 0.0; }
// The same for a stored value of a known kind: a text kept as typed with a mark of its
// own kind ("1524 m" for a depth) is converted to the stored unit, and one with a mark
// of another kind ("5 in" for a depth, "3000 ft" for a diameter) is no number (0).
double parseOilfieldNum(const QString& text, UnitKind kind);

// Pipe constant: diameter in inches squared over this gives bbl/ft.
inline constexpr double kPipeConstant = 1029.4;
