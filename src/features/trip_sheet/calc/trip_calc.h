#pragma once

// The hole-fill arithmetic of a trip sheet, the planning of its next rows and the
// measures of its string. Every operation is a pure function of one document.
//
// Pulling out, the hole should take the volume of the steel that came out; running in,
// the trip tank should gain the volume of the steel that went in. Each reading closes an
// interval: its measured volume is compared with the expected volume of the rows in it,
// and the running difference (positive: mud lost to the well) is judged against the
// sheet's tolerance.

#include "features/trip_sheet/models/trip_models.h"

#include <QString>
#include <chrono>
#include <limits>
#include <optional>
#include <vector>

struct TripRowResult {
  double moved = 0;
  double displacement = 0;
  double theo = 0;
  double theoTotal = 0;
  bool theoExact = true;
  std::optional<double> meas;
  std::optional<double> measTotal;
  std::optional<double> intDiff;
  std::optional<double> cumDiff;
  TripStatus status = TripStatus::noReading;
  bool known = true;

  // The expected volume as the grid shows it: 2 decimals; " +?" behind it when the
  // displacement is not known, or an em dash when it is also under 0.005 bbl.
  QString theoText() const;
  static TripRowResult baseline();
};

struct TripSummary {
  double totalExpected = 0;
  double totalActual = 0;
  double netDiscrepancy = 0;
  double largestGain = 0;
  double largestLoss = 0;
  std::optional<std::chrono::microseconds> duration;
  TripStatus status = TripStatus::baseline;
  int rowsRecorded = 0;
  bool exact = true;
};

enum class TripTankWarningKind { belowEmpty, aboveFull, nextEmpties, nextOverflows };

struct TripTankWarning {
  TripTankWarningKind kind = TripTankWarningKind::belowEmpty;
  double level = 0;
  double limit = 0;
};

// One component's range of bit depth: while the bit is inside it, that component is at
// the rotary table. The top component runs on without end unless its pieces are real.
struct TripSpan {
  TripComponentP component;
  double top = 0;
  double bottom = 0;
};

struct TripRowPlan {
  TripDirection direction = TripDirection::pooh;
  TripMode mode = TripMode::dry;
  TripComponentP component;
  double bitDepth = 0;
  int units = 1;
  std::optional<TripUnit> unit;  // set only along real pieces
};

class TripCalc {
 public:
  static constexpr double kDepthEps = 1e-6;

  // ---- calculation ----
  static std::vector<TripRowResult> compute(const TripDocument& d);
  static TripSummary summarize(const TripDocument& d, const std::vector<TripRowResult>& results);
  static std::optional<TripTankWarning> tankWarning(const TripDocument& d, const std::vector<TripRowResult>& results);
  static TripComponentP componentAt(const TripDocument& d, TripDirection dir, double bitDepth);
  // A reading, refill, depth or tolerance that is not finite counts as absent; an
  // override counts only when its text is a finite number.
  static std::optional<double> overrideOf(const TripRow& row, const char* key);

  // ---- planning ----
  static std::optional<TripRowPlan> proposeNext(const TripDocument& d);
  // The plan after `last`, the last of `rowCount` rows of `d` (the rows themselves are
  // not read), so that a planner can grow a row list without making a document per row.
  static std::optional<TripRowPlan> proposeAfter(const TripDocument& d, const TripRow& last, int rowCount);
  static std::optional<TripRowPlan> proposeFrom(const TripDocument& d, std::optional<double> bitDepth,
                                                TripDirection dir, TripMode mode);
  static std::vector<TripSpan> spans(const TripDocument& d);
  static std::optional<TripSpan> spanAt(const TripDocument& d, TripDirection dir, double bitDepth);
  static int unitsFor(const TripDocument& d, const TripComponent& c, TripDirection dir, double bitDepth);
  static std::optional<double> depthAfter(const TripDocument& d, const TripSpan& span, TripDirection dir, int units,
                                          double bitDepth);

  // ---- string length and unit counts ----
  static std::optional<int> unitsIn(const TripComponent* c, double length);
  static std::optional<int> unitsOfRow(const TripDocument& d, int row, std::optional<double> moved = std::nullopt);
  static std::optional<TripUnit> unitOfRow(const TripDocument& d, int row);
  // The running unit number of each row after the baseline (entry 0 is none).
  static std::vector<std::optional<int>> numsOf(const TripDocument& d);
  static double stringLength(const TripDocument& d);
  static double startDepthOf(const TripDocument& d, TripDirection dir);
  static bool hasRealUnits(const TripComponent& c);

 private:
  static double _alongRealLengths(const TripSpan& span, bool pullingOut, int units, double bitDepth);
  static std::optional<TripRowPlan> _planReal(const TripDocument& d, const TripSpan& span, TripDirection dir,
                                              TripMode mode, double bitDepth);
};
