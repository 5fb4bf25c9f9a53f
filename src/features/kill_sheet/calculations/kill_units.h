#pragma once

#include "core/runtime/change_notifier.h"
#include "core/utils/json_fwd.h"

#include <QString>
#include <optional>

// What the kill-sheet engines need of the user's units: the hydrostatic factor and the
// rounding of kill results in the user's display units. Values go in and come out in
// stored oilfield units (ppg, psi). The default is the plain oilfield set; the units
// layer installs its own implementation through setInstance.
class KillUnits {
 public:
  virtual ~KillUnits() = default;
  virtual double gradient() const = 0;                  // psi/ft per ppg in stored units (0.052 oilfield)
  virtual QString gradientText() const = 0;             // 7 decimals, trailing zeros cut ("0.052")
  virtual double ceilMudWeight(double ppg) const = 0;   // up to 0.1 of the user's mud-weight unit
  virtual double floorMudWeight(double ppg) const = 0;  // down to 0.1 of the user's mud-weight unit
  virtual double floorPressure(double psi) const = 0;   // down to a whole user pressure unit
  virtual std::optional<Json> sheetStamp() const = 0;   // null for the plain API set
  // Notifies whenever the user's units change.
  virtual ChangeNotifier& changes() = 0;

  static KillUnits& instance();
  static void setInstance(KillUnits* units);  // nullptr restores the oilfield default
};

class OilfieldKillUnits : public KillUnits {
 public:
  double gradient() const override { return 0.052; }
  QString gradientText() const override { return QStringLiteral("0.052"); }
  double ceilMudWeight(double ppg) const override;
  double floorMudWeight(double ppg) const override;
  double floorPressure(double psi) const override;
  std::optional<Json> sheetStamp() const override;
  ChangeNotifier& changes() override { return changes_; }

 private:
  ChangeNotifier changes_;
};

// Rounding to a step with values within a billionth (relative) of a step boundary snapped
// onto it, so 10.5 stays 10.5 when floating-point noise puts it a hair above.
namespace killround {
double ceilToStep(double value, double step);
double floorToStep(double value, double step);
}  // namespace killround
