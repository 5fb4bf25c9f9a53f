#pragma once

// The 26 built-in grid columns of a tally; a column's name is its grid column key.
// Numeric columns read typed text as a number; computed columns are worked out by the
// engine and hold a typed value only as an override.

#include <QString>
#include <array>
#include <optional>

enum class TallyColumn {
  // clang-format off
  item, stand, length, effectiveLength, runningTotal, depth, serial, status, od, id, weight, grade,
  bottomConnection, topConnection, fishNeckOd, fishNeckLength, gaugeOd, centralizers, vendor, remarks,
  metalDisp, metalDispTotal, fullDisp, fullDispTotal, airWeightTotal, buoyedWeightTotal,
  // clang-format on
};

inline constexpr int kTallyColumnCount = 26;
const std::array<TallyColumn, kTallyColumnCount>& allTallyColumns();

QString nameOf(TallyColumn c);
std::optional<TallyColumn> tallyColumnByName(const QString& name);
bool isNumeric(TallyColumn c);
bool isComputed(TallyColumn c);
// The five columns whose value in a row depends on every row below it.
bool isChained(TallyColumn c);
