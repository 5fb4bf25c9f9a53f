#include "features/volumes/controllers/volume_controller.h"

void VolumeController::calculate() {
  auto r = volumecalc::calculate(wellSections, stringComponents, extraVolumes, mudPumps, selectedPumpIndices);
  if (!r) return;
  results_ = std::move(r);
  notifyChanged();
}
