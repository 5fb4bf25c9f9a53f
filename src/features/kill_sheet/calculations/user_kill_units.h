#pragma once

#include "features/kill_sheet/calculations/kill_units.h"

// The kill-sheet engines' view of the user's units, served by the units layer:
// the hydrostatic factor of the chosen pressure and mud-weight units, and the
// rounding of kill results to the user's display steps.
class UserKillUnits final : public KillUnits {
 public:
  UserKillUnits();
  double gradient() const override;
  QString gradientText() const override;
  double ceilMudWeight(double ppg) const override;
  double floorMudWeight(double ppg) const override;
  double floorPressure(double psi) const override;
  std::optional<Json> sheetStamp() const override;
  ChangeNotifier& changes() override;

  // Installs one for the process as KillUnits::instance().
  static void install();
};
