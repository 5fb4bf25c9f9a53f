#include "features/kill_sheet/calculations/advanced_calculations.h"

#include "features/kill_sheet/calculations/advanced_annulus.h"
#include "features/kill_sheet/calculations/kill_math.h"

#include <algorithm>

using killmath::fin;
using killmath::nearest;
using killmath::read;

double AdvancedCalculations::shoeTvd() const {
  if (auto v = read(s_.shoeTvdInput, UnitKind::length); v && *v > 0) return *v;
  double best = 0;
  bool any = false;
  for (const auto& c : s_.casings)
    if (auto v = read(c.shoeTvd, UnitKind::length)) best = any ? std::max(best, *v) : *v, any = true;
  return any ? best : 0.0;
}

double AdvancedCalculations::wellTotalTvd() const {
  if (auto v = read(s_.wellTvdInput, UnitKind::length); v && *v > 0) return *v;
  double best = 0;
  for (const auto& h : s_.holes)
    if (auto v = read(h.wellTvd, UnitKind::length)) best = std::max(best, *v);
  return best > 0 ? best : shoeTvd();
}

double AdvancedCalculations::totalWellMd() const {
  if (auto v = read(s_.wellMdInput, UnitKind::length); v && *v > 0) return *v;
  double best = 0;
  for (const auto& h : s_.holes)
    if (auto v = read(h.wellMd, UnitKind::length)) best = std::max(best, *v);
  if (best > 0) return best;
  for (const auto& c : s_.casings)
    if (auto v = read(c.shoeMd, UnitKind::length)) best = std::max(best, *v);
  return best;
}

double AdvancedCalculations::killMudWeightFor(std::optional<double> mw, std::optional<double> sidpp, double tvd,
                                              const KillUnits& units) {
  const auto weight = killmath::mudWeight(mw, units);
  if (!weight || !sidpp || !(tvd > 0) || !std::isfinite(tvd)) return 0.0;
  const double g = units.gradient();
  if (!(g > 0)) return 0.0;
  return fin(units.ceilMudWeight(*weight + *sidpp / (g * tvd)));
}

double AdvancedCalculations::killMudWeight() const {
  return killMudWeightFor(read(s_.currentMudWeight, UnitKind::mudWeight), read(s_.sidpp, UnitKind::pressure), wellTotalTvd(), u_);
}

QList<int> AdvancedCalculations::validSelection() const {
  QList<int> out;
  for (int i : s_.selectedPumpIndices)
    if (i >= 0 && i < s_.mudPumps.size()) out.append(i);
  return out;
}

const AdvancedMudPump* AdvancedCalculations::activePump() const {
  if (s_.mudPumps.isEmpty()) return nullptr;
  if (!s_.selectedPumpIndices.isEmpty()) {
    const int smallest = *std::min_element(s_.selectedPumpIndices.begin(), s_.selectedPumpIndices.end());
    if (smallest >= 0 && smallest < s_.mudPumps.size()) return &s_.mudPumps[smallest];
  }
  return &s_.mudPumps.first();
}

double AdvancedCalculations::activePumpOutput() const {
  double sum = 0;
  for (int i : validSelection()) {
    const double o = s_.mudPumps[i].outputValue();
    if (o > 0) sum += o;
  }
  return fin(sum);
}

double AdvancedCalculations::effectiveSpm() const {
  double sum = 0;
  for (int i : validSelection()) sum += s_.mudPumps[i].effectiveSpm();
  return fin(sum);
}

double AdvancedCalculations::totalFlowRate() const {
  double sum = 0;
  for (int i : validSelection()) sum += s_.mudPumps[i].outputValue() * s_.mudPumps[i].effectiveSpm();
  return fin(sum);
}

double AdvancedCalculations::initialCirculatingPressure() const {
  const auto sidpp = read(s_.sidpp, UnitKind::pressure);
  const auto* pump = activePump();
  if (!sidpp || !pump) return 0.0;
  return nearest(*sidpp + pump->effectivePressure());
}

double AdvancedCalculations::finalCirculatingPressure() const {
  const auto* pump = activePump();
  const double kmw = killMudWeight();
  const auto mw = killmath::mudWeight(s_.currentMudWeight, u_);
  if (!pump || !(kmw > 0) || !mw) return 0.0;
  return nearest(pump->effectivePressure() * kmw / *mw);
}

double AdvancedCalculations::pressureDropPer100Strokes() const {
  const double n = totalDrillStringStrokes();
  if (!(n > 0)) return 0.0;
  return fin(u_.floorPressure((initialCirculatingPressure() - finalCirculatingPressure()) * 100.0 / n));
}

double AdvancedCalculations::pressureDropPerStep() const {
  return fin(u_.floorPressure((initialCirculatingPressure() - finalCirculatingPressure()) / 10.0));
}

double AdvancedCalculations::maxAllowableMudWeight() const {
  const double shoe = shoeTvd();
  if (!(shoe > 0)) return 0.0;
  const double g = u_.gradient();
  if (!(g > 0)) return 0.0;
  if (auto fg = read(s_.formationFractureGradientInput, UnitKind::gradient); fg && *fg > 0) return fin(u_.floorMudWeight(*fg / g));
  const auto lot = read(s_.lotPressure, UnitKind::pressure);
  const auto smw = read(s_.shoeTestMw, UnitKind::mudWeight);
  if (lot && smw) return fin(u_.floorMudWeight(*lot / (g * shoe) + *smw));
  return 0.0;
}

double AdvancedCalculations::calculatedFracturePressure() const {
  const double m = maxAllowableMudWeight(), shoe = shoeTvd();
  if (!(m > 0) || !(shoe > 0)) return 0.0;
  return fin(u_.gradient() * shoe * m);
}

double AdvancedCalculations::maasp() const {
  const double m = maxAllowableMudWeight(), shoe = shoeTvd();
  const auto mw = killmath::mudWeight(s_.currentMudWeight, u_);
  if (!(m > 0) || !mw || !(shoe > 0)) return 0.0;
  return fin(u_.floorPressure((m - *mw) * u_.gradient() * shoe));
}

double AdvancedCalculations::maaspAfterKill() const {
  const double m = maxAllowableMudWeight(), shoe = shoeTvd(), kmw = killMudWeight();
  if (!(m > 0) || !(kmw > 0) || !(shoe > 0)) return 0.0;
  return fin(u_.floorPressure((m - kmw) * u_.gradient() * shoe));
}

std::optional<QString> AdvancedCalculations::formationStrengthGap() const {
  if (auto fg = read(s_.formationFractureGradientInput, UnitKind::gradient); fg && *fg > 0) return std::nullopt;
  const bool lot = read(s_.lotPressure, UnitKind::pressure).has_value(), smw = read(s_.shoeTestMw, UnitKind::mudWeight).has_value();
  if (lot && !smw) return QStringLiteral("shoe_test_mw");
  if (smw && !lot) return QStringLiteral("lot_pressure");
  return std::nullopt;
}

double AdvancedCalculations::totalDrillStringLength() const {
  double sum = 0;
  for (const auto& d : s_.drillStrings)
    if (auto v = read(d.length, UnitKind::length)) sum += *v;
  return fin(sum);
}

double AdvancedCalculations::totalDrillStringVolume() const {
  double sum = 0;
  for (const auto& d : s_.drillStrings) {
    const auto len = read(d.length, UnitKind::length);
    const auto cap = d.capacityPerFt();
    if (len && cap) sum += *len * *cap;
  }
  return fin(sum);
}

double AdvancedCalculations::totalAnnularVolume() const {
  double sum = 0;
  for (const auto& r : s_.annulars) {
    if (r.isGenerated && r.sectionVolume > 0) {
      sum += r.sectionVolume;
    } else {
      const auto len = read(r.length, UnitKind::length), cap = read(r.capacity, UnitKind::capacity);
      if (len && cap) sum += *len * *cap;
    }
  }
  return fin(sum);
}

double AdvancedCalculations::totalBitToShoeVolume() const {
  double sum = 0;
  for (const auto& r : s_.annulars) {
    if (!r.isOpenHoleRow()) continue;
    if (r.isGenerated && r.sectionVolume > 0) {
      sum += r.sectionVolume;
    } else {
      const auto len = read(r.length, UnitKind::length), cap = read(r.capacity, UnitKind::capacity);
      if (len && cap) sum += *len * *cap;
    }
  }
  return fin(sum);
}

double AdvancedCalculations::totalAnnularStringWeight() const {
  double sum = 0;
  for (const auto& r : s_.annulars) sum += r.stringWeight;
  return fin(sum);
}

double AdvancedCalculations::totalEmptyHoleVolume() const {
  double sum = 0;
  for (const auto& c : advancedannulus::wellConduits(s_)) sum += (c.bottom - c.top) * c.sec.capacityPerFt();
  return fin(sum);
}

double AdvancedCalculations::totalSurfaceToSurfaceVolume() const { return fin(totalDrillStringVolume() + totalAnnularVolume()); }

double AdvancedCalculations::totalSystemVolume() const {
  double extra = 0;
  for (const auto& e : s_.extraVolumes) extra += e.volumeValue();
  return fin(totalDrillStringVolume() + totalAnnularVolume() + extra);
}

double AdvancedCalculations::strokesFor(double volume) const {
  const double p = activePumpOutput();
  return p > 0 ? nearest(volume / p) : 0.0;
}

double AdvancedCalculations::timeFor(double volume) const {
  const double q = totalFlowRate();
  return q > 0 ? fin(volume / q) : 0.0;
}

double AdvancedCalculations::totalDrillStringStrokes() const { return strokesFor(totalDrillStringVolume()); }
double AdvancedCalculations::totalAnnularStrokes() const { return strokesFor(totalAnnularVolume()); }
double AdvancedCalculations::totalBitToShoeStrokes() const { return strokesFor(totalBitToShoeVolume()); }
double AdvancedCalculations::totalSystemStrokes() const { return strokesFor(totalSystemVolume()); }
double AdvancedCalculations::totalSurfaceToSurfaceStrokes() const {
  return fin(totalDrillStringStrokes() + totalAnnularStrokes());
}
double AdvancedCalculations::totalDrillStringTime() const { return timeFor(totalDrillStringVolume()); }
double AdvancedCalculations::totalAnnularTime() const { return timeFor(totalAnnularVolume()); }
double AdvancedCalculations::totalBitToShoeTime() const { return timeFor(totalBitToShoeVolume()); }
double AdvancedCalculations::totalSystemTime() const { return timeFor(totalSystemVolume()); }
double AdvancedCalculations::totalSurfaceToSurfaceTime() const { return fin(totalDrillStringTime() + totalAnnularTime()); }

StepSchedule AdvancedCalculations::getStepDownSchedule100() const {
  const double icp = initialCirculatingPressure();
  StepSchedule rows{{0, icp}};
  const double n = totalDrillStringStrokes(), drop = pressureDropPer100Strokes();
  if (!(n > 0) || !(drop > 0)) return rows;
  // The stroke count is a finite whole number, so the loop ends; a huge count is
  // bounded so that a typo cannot build millions of rows.
  const double last = std::min(n, 1.0e6);
  for (double s = 100; s < last; s += 100) rows.append({s, fin(icp - s / 100.0 * drop)});
  rows.append({n, finalCirculatingPressure()});
  return rows;
}

StepSchedule AdvancedCalculations::getStepDownScheduleTenth() const {
  const double icp = initialCirculatingPressure();
  const double n = totalDrillStringStrokes();
  if (!(n > 0)) return {{0, icp}};
  const double fcp = finalCirculatingPressure();
  StepSchedule rows;
  for (int i = 0; i <= 10; ++i) rows.append({fin(n / 10.0 * i), fin(icp - (icp - fcp) / 10.0 * i)});
  return rows;
}

QStringList AdvancedCalculations::validateInputs() const {
  QStringList out;
  if (s_.lotPressure.isEmpty() && s_.shoeTestMw.isEmpty() && s_.formationFractureGradientInput.isEmpty())
    out << QStringLiteral("Formation Strength Data");
  const auto gap = formationStrengthGap();
  if (gap == QLatin1String("shoe_test_mw")) out << QStringLiteral("Shoe Test MW");
  else if (gap == QLatin1String("lot_pressure")) out << QStringLiteral("LOT Pressure");
  if (s_.drillStrings.isEmpty()) out << QStringLiteral("Drill String");
  if (!killmath::mudWeight(s_.currentMudWeight, u_)) out << QStringLiteral("Current Mud Weight");
  // Without it the kill mud weight and both circulating pressures are 0.
  if (!read(s_.sidpp, UnitKind::pressure)) out << QStringLiteral("SIDPP");
  if (!(shoeTvd() > 0)) out << QStringLiteral("Limit/Shoe Depth (Shoe TVD)");
  if (!(wellTotalTvd() > 0)) out << QStringLiteral("Total Well Depth (Well TVD)");
  const auto* pump = activePump();
  if (!pump || !(pump->effectivePressure() > 0)) out << QStringLiteral("Active SCR (Pump Pressure)");
  return out;
}
