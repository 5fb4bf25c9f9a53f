#pragma once

// How many in-string rows of a tally fit a target length from the bottom, how many
// joints and stands that makes, how much space is left, and which spare pups best fill
// the gap.

#include "features/tallies/models/tally_sheet.h"

#include <QList>
#include <QStringList>
#include <optional>

struct FillResult {
  double target = 0;
  int rowsUsed = 0;
  int joints = 0;
  int stands = 0;
  double reached = 0;
  std::optional<double> nextOverrun;
  QStringList pupKeys;
  double pupLength = 0;

  double spaceOut() const { return target - reached; }
  // The tally ran out of rows before the target.
  bool isShort() const { return !nextOverrun && target - reached > 0.005; }
  bool operator==(const FillResult&) const = default;
};

class FillToDepth {
 public:
  static FillResult solve(const TallySheet& sheet, double target);
  // The sheet with only its first n candidate rows (in string, not free, with a length).
  static TallySheet trimmed(const TallySheet& sheet, int n);
  // The pups (keys in answer order, summed length) that best fill a gap.
  static std::pair<QStringList, double> pupsFor(const TallySheet& sheet, double gap);
};
