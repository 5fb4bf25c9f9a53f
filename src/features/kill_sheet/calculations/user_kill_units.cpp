#include "features/kill_sheet/calculations/user_kill_units.h"

#include "core/units/pressure_gradient.h"
#include "core/units/unit_text.h"
#include "core/units/units_controller.h"
#include "core/utils/json.h"

UserKillUnits::UserKillUnits() = default;

double UserKillUnits::gradient() const { return PressureGradient::current(); }
QString UserKillUnits::gradientText() const { return PressureGradient::currentText(); }
double UserKillUnits::ceilMudWeight(double ppg) const { return UnitRound::ceil(ppg); }
double UserKillUnits::floorMudWeight(double ppg) const { return UnitRound::floor(UnitKind::mudWeight, 1, ppg); }
double UserKillUnits::floorPressure(double psi) const { return UnitRound::floor(UnitKind::pressure, 0, psi); }
std::optional<Json> UserKillUnits::sheetStamp() const { return UnitsController::instance().sheetStamp(); }
ChangeNotifier& UserKillUnits::changes() { return UnitsController::instance(); }

void UserKillUnits::install() {
  static UserKillUnits units;
  KillUnits::setInstance(&units);
}
