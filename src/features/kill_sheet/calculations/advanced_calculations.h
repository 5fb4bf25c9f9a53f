#pragma once

#include "features/kill_sheet/calculations/kill_inputs.h"
#include "features/kill_sheet/calculations/kill_units.h"
#include "features/kill_sheet/calculations/step_row.h"
#include "features/kill_sheet/models/advanced_sheet_state.h"

#include <QStringList>
#include <optional>

// Well-control figures of the advanced sheet, recomputed from the stored texts on every
// call. Every result is finite; one that cannot be computed is 0 and its missing input
// is listed by validateInputs. An entry that is no usable value (invalidInputs) enters no
// figure: the figures that depend on it are not computed (gaps), the others are.
class AdvancedCalculations {
 public:
  explicit AdvancedCalculations(const AdvancedSheetState& s, const KillUnits& units = KillUnits::instance())
      : s_(s), u_(units) {}
  // The figures read the state in place: a temporary state would dangle.
  AdvancedCalculations(AdvancedSheetState&&, const KillUnits& = KillUnits::instance()) = delete;

  double wellTotalTvd() const;
  double totalWellMd() const;
  double shoeTvd() const;

  static double killMudWeightFor(std::optional<double> mw, std::optional<double> sidpp, double tvd,
                                 const KillUnits& units = KillUnits::instance());
  double killMudWeight() const;
  double initialCirculatingPressure() const;
  double finalCirculatingPressure() const;

  const AdvancedMudPump* activePump() const;
  double activePumpOutput() const;
  double effectiveSpm() const;
  double totalFlowRate() const;

  double totalDrillStringLength() const;
  double totalDrillStringVolume() const;
  double totalDrillStringStrokes() const;
  double totalDrillStringTime() const;
  double totalAnnularVolume() const;
  double totalAnnularStrokes() const;
  double totalAnnularTime() const;
  double totalBitToShoeVolume() const;
  double totalBitToShoeStrokes() const;
  double totalBitToShoeTime() const;
  double totalSurfaceToSurfaceVolume() const;
  double totalSurfaceToSurfaceStrokes() const;
  double totalSurfaceToSurfaceTime() const;
  double totalSystemVolume() const;
  double totalSystemStrokes() const;
  double totalSystemTime() const;
  double totalAnnularStringWeight() const;
  // The deepest typed MD of the holes and, with the casings, of their shoes too (ft); 0
  // without any. An entry that does not read counts 0.
  double deepestMd(bool withCasings = true) const;
  // The string's typed lengths summed (ft), a length that does not read counting 0.
  double typedStringLength() const;
  // The string's weight from its components' adjusted weights (lb); 0 without any.
  double totalDrillStringWeight() const;
  // One string component as the breakdown lists it: its length (ft), volume (bbl) and, with
  // an adjusted weight above 0, its weight (lb). An entry that does not read counts 0.
  struct ComponentFigures {
    double length = 0, volume = 0;
    std::optional<double> weight;
  };
  static ComponentFigures figuresOf(const AdvancedDrillStringSection& d);
  double totalEmptyHoleVolume() const;
  // A pump's typed output in US gallons a stroke, as its row in the pump list shows it; 0
  // when the output does not read.
  static double gallonsPerStroke(const AdvancedMudPump& p);

  double maxAllowableMudWeight() const;
  double calculatedFracturePressure() const;
  double maasp() const;
  double maaspAfterKill() const;
  double pressureDropPer100Strokes() const;
  double pressureDropPerStep() const;

  StepSchedule getStepDownSchedule100() const;
  StepSchedule getStepDownScheduleTenth() const;
  // The labels of the missing inputs, then the English lines of the invalid entries.
  QStringList validateInputs() const;
  // The labels of the missing inputs alone.
  QStringList missingInputs() const;
  std::optional<QString> formationStrengthGap() const;

  // Entries that are no usable value, in page order: the sheet's depths, then the casings,
  // holes, string components and pumps in use.
  QList<KillInputIssue> invalidInputs() const;
  KillGaps gaps() const;

 private:
  struct Scan {
    QList<KillInputIssue> issues;
    KillGaps gaps;
    std::optional<double> shoeTvd, wellTvd, wellMd;  // the depths in force, when usable
  };
  Scan scan() const;
  QList<int> validSelection() const;
  double strokesFor(double volume) const;
  double timeFor(double volume) const;

  const AdvancedSheetState& s_;
  const KillUnits& u_;
};
