#pragma once

#include "core/runtime/change_notifier.h"
#include "features/volumes/calculations/volume_calculation.h"

#include <optional>

// Holds the hole-volume sheet being edited and its last calculation. The editing,
// draft and workspace duties come with the sheet's screen; this is the engine's home.
class VolumeController : public ChangeNotifier {
  Q_OBJECT
 public:
  using ChangeNotifier::ChangeNotifier;

  QList<WellSectionModel> wellSections;
  QList<StringComponentModel> stringComponents;
  QList<MudPumpModel> mudPumps;
  QList<ExtraVolumeModel> extraVolumes;
  QSet<int> selectedPumpIndices;

  const std::optional<CalculationResults>& results() const { return results_; }
  void clearResults() { results_.reset(); }

  QList<double> countedLengths() const { return volumecalc::countedLengths(wellSections); }
  double totalWellDepth() const { return volumecalc::totalWellDepth(wellSections); }
  double totalStringLen() const { return volumecalc::totalStringLen(stringComponents); }
  bool isStringTooLong() const { return volumecalc::isStringTooLong(wellSections, stringComponents); }
  bool canCalculate() const { return volumecalc::canCalculate(wellSections, stringComponents); }
  double totalEmptyHoleVol() const { return volumecalc::totalEmptyHoleVol(wellSections); }
  double totalStringVolume() const { return volumecalc::totalStringVolume(stringComponents); }
  // Entries the figures leave out because they cannot be read, listed with the sheet's
  // missing inputs; recomputed on every read, so the list follows edits before a calculation.
  QList<InvalidInput> invalidInputs() const { return volumecalc::invalidInputs(stringComponents); }
  static QString _formatCompName(const StringComponentModel& c) { return volumecalc::componentLabel(c); }

  // Stores a new result and notifies; does nothing at all when the sheet cannot be calculated.
  void calculate();

 private:
  std::optional<CalculationResults> results_;
};
