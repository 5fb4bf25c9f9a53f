#include "features/kill_sheet/calculations/kill_units.h"

#include "core/utils/json.h"

#include <algorithm>
#include <cmath>

namespace killround {

namespace {
bool snap(double scaled, double& out) {
  const double r = std::round(scaled);
  if (std::fabs(scaled - r) <= 1e-9 * std::max(1.0, std::fabs(scaled))) {
    out = r;
    return true;
  }
  return false;
}
}  // namespace

double ceilToStep(double value, double step) {
  if (!std::isfinite(value) || !(step > 0)) return value;
  const double scaled = value / step;
  double r;
  if (!snap(scaled, r)) r = std::ceil(scaled);
  return r * step;
}

double floorToStep(double value, double step) {
  if (!std::isfinite(value) || !(step > 0)) return value;
  const double scaled = value / step;
  double r;
  if (!snap(scaled, r)) r = std::floor(scaled);
  return r * step;
}

}  // namespace killround

// Tenths are computed on a scale of 10 and divided back, so 11.0 comes out exactly 11.
double OilfieldKillUnits::ceilMudWeight(double ppg) const { return killround::ceilToStep(ppg * 10.0, 1.0) / 10.0; }
double OilfieldKillUnits::floorMudWeight(double ppg) const { return killround::floorToStep(ppg * 10.0, 1.0) / 10.0; }
double OilfieldKillUnits::floorPressure(double psi) const { return killround::floorToStep(psi, 1.0); }

namespace {
KillUnits* g_units = nullptr;
}

KillUnits& KillUnits::instance() {
  static OilfieldKillUnits oilfield;
  return g_units ? *g_units : oilfield;
}

void KillUnits::setInstance(KillUnits* units) { g_units = units; }

std::optional<Json> OilfieldKillUnits::sheetStamp() const { return std::nullopt; }
