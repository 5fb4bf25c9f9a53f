#pragma once

#include "features/kill_sheet/calculations/kill_inputs.h"
#include "features/kill_sheet/calculations/kill_units.h"
#include "features/kill_sheet/calculations/step_row.h"
#include "features/kill_sheet/models/lite_records.h"

#include <QStringList>
#include <optional>

// Figures of the lite kill sheet, recomputed from the texts on every call.
class LiteCalculations {
 public:
  explicit LiteCalculations(const LiteSheetState& s, const KillUnits& units = KillUnits::instance()) : s_(s), u_(units) {}
  // The figures read the state in place: a temporary state would dangle.
  LiteCalculations(LiteSheetState&&, const KillUnits& = KillUnits::instance()) = delete;

  const LiteMudPump* activePump() const;

  double totalDrillStringVolume() const;
  double totalAnnularVolume() const;
  double totalBitToShoeVolume() const;
  double totalSurfaceToSurfaceVolume() const;
  double totalDrillStringStrokes() const;
  double totalAnnularStrokes() const;
  double totalBitToShoeStrokes() const;
  double totalSurfaceToSurfaceStrokes() const;
  double totalDrillStringTime() const;
  double totalAnnularTime() const;
  double totalBitToShoeTime() const;
  double totalSurfaceToSurfaceTime() const;

  // The TVD of the deepest hole, whatever the order in which the holes were entered.
  double wellTvd() const;
  double killMudWeight() const;
  double initialCirculatingPressure() const;
  double finalCirculatingPressure() const;
  double pressureDropPer100Strokes() const;
  double pressureDropPerStep() const;

  // The deepest casing shoe, whatever the order in which the casings were entered.
  double shoeTvd() const;
  double maxAllowableMudWeight() const;
  double calculatedFracturePressure() const;
  double maasp() const;
  double maaspAfterKill() const;

  StepSchedule getStepDownSchedule100() const;
  StepSchedule getStepDownScheduleTenth() const;
  // The labels of the missing inputs, then the English lines of the invalid entries.
  QStringList validateInputs() const;
  // The labels of the missing inputs alone.
  QStringList missingInputs() const;
  std::optional<QString> formationStrengthGap() const;

  // Entries that are no usable value, in page order: casings, holes, string items,
  // annular intervals, the active pump. Each enters no figure; gaps says which figures
  // they leave not computed.
  QList<KillInputIssue> invalidInputs() const;
  KillGaps gaps() const;

 private:
  struct Scan {
    QList<KillInputIssue> issues;
    KillGaps gaps;
  };
  Scan scan() const;
  double strokesFor(double volume) const;
  double timeFor(double strokes) const;
  const LiteSheetState& s_;
  const KillUnits& u_;
};
