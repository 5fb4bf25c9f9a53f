#include "features/kill_sheet/calculations/lite_calculations.h"

#include "features/kill_sheet/calculations/kill_math.h"
#include "core/units/oilfield_number.h"

#include <algorithm>

using killinputs::Field;
using killmath::fin;
using killmath::nearest;
using killmath::read;

namespace {
quantity::Reading depthOf(const QString& t) { return quantity::positive(t, UnitKind::length); }
quantity::Reading sizeOf(const QString& t) { return quantity::positive(t, UnitKind::size); }
}  // namespace

// Every record is read once here. The shoe is the deepest casing shoe and the kill mud
// weight's depth the deepest hole, so one casing or hole whose depth is no depth leaves
// that depth unknown; a record with no usable size or depth leaves the annulus unknown.
LiteCalculations::Scan LiteCalculations::scan() const {
  Scan out;
  QList<KillInputIssue>& is = out.issues;
  KillGaps& g = out.gaps;
  for (int i = 0; i < s_.casings.size(); ++i) {
    const auto& c = s_.casings[i];
    g.shoe |= !killinputs::check(is, depthOf(c.shoeTvd), Field::casingShoeTvd, i, c.itemType);
    g.well |= !killinputs::check(is, depthOf(c.shoeMd), Field::casingShoeMd, i, c.itemType);
    // A casing without an inside diameter is taken at its outside size.
    const QString size = c.id && !quantity::isBlank(*c.id) ? *c.id : c.shoeSize;
    g.well |= !killinputs::check(is, sizeOf(size), Field::casingDiameter, i, c.itemType);
  }
  for (int i = 0; i < s_.holes.size(); ++i) {
    const auto& h = s_.holes[i];
    g.well |= !killinputs::check(is, sizeOf(h.holeSize), Field::holeSize, i, h.itemType);
    g.kill |= !killinputs::check(is, depthOf(h.wellTvd), Field::holeTvd, i, h.itemType);
    g.well |= !killinputs::check(is, depthOf(h.wellMd), Field::holeMd, i, h.itemType);
  }
  // The annulus is the sum of its intervals. Intervals made from the geometry are only as
  // good as the geometry; intervals typed by hand stand on their own.
  bool geometry = g.well;
  for (int i = 0; i < s_.drillStrings.size(); ++i) {
    const auto& d = s_.drillStrings[i];
    if (!killinputs::check(is, depthOf(d.length), Field::componentLength, i, d.itemType))
      g.stringLength = g.string = geometry = true;
    const bool typedCap = d.fluidCap && quantity::positive(*d.fluidCap, UnitKind::capacity).usable();
    if (!typedCap && !killinputs::check(is, sizeOf(d.id.value_or(QString())), Field::componentId, i, d.itemType))
      g.string = true;
    if (!killinputs::check(is, sizeOf(d.od), Field::componentOd, i, d.itemType)) geometry = true;
  }
  for (const auto& a : s_.annulars)
    if (a.isGenerated && geometry) g.annulus = true;
  // An interval's length and capacity are the crew's to type: one not typed yet adds
  // nothing (the interval waits for it); one typed that is no usable value is named.
  for (int i = 0; i < s_.annulars.size(); ++i) {
    const auto& a = s_.annulars[i];
    if (!quantity::isBlank(a.length))
      g.annulus |= !killinputs::check(is, depthOf(a.length), Field::annularLength, i, a.itemType);
    if (a.capacity && !quantity::isBlank(*a.capacity))
      g.annulus |= !killinputs::check(is, quantity::positive(*a.capacity, UnitKind::capacity), Field::annularCapacity, i,
                                      a.itemType);
  }
  if (const auto* p = activePump()) {
    const int i = static_cast<int>(p - s_.mudPumps.constData());
    if (!killinputs::check(is, quantity::positive(p->output, UnitKind::pumpOutput), Field::pumpOutput, i)) g.strokes = g.times = true;
    if (!killinputs::check(is, quantity::positiveRate(p->scrStrokes), Field::pumpRate, i)) g.times = true;
  }
  return out;
}

QList<KillInputIssue> LiteCalculations::invalidInputs() const { return scan().issues; }
KillGaps LiteCalculations::gaps() const { return scan().gaps; }

const LiteMudPump* LiteCalculations::activePump() const {
  if (s_.mudPumps.isEmpty()) return nullptr;
  const int i = s_.activeMudPumpIndex;
  return i >= 0 && i < s_.mudPumps.size() ? &s_.mudPumps[i] : &s_.mudPumps.first();
}

double LiteCalculations::totalDrillStringVolume() const {
  if (gaps().string) return 0.0;
  double sum = 0;
  for (const auto& d : s_.drillStrings) {
    const auto len = read(d.length, UnitKind::length);
    std::optional<double> cap = read(d.fluidCap, UnitKind::capacity);
    if (const auto id = read(d.id, UnitKind::size); id && *id > 0) {
      const double exact = *id * *id / kPipeConstant;
      if (!cap || (d.fluidCap && d.fluidCap->trimmed() == killmath::fixed(exact, 5))) cap = exact;
    }
    if (len && cap) sum += *len * *cap;
  }
  return fin(sum);
}

double LiteCalculations::totalAnnularVolume() const {
  if (gaps().annulus) return 0.0;
  double sum = 0;
  for (const auto& a : s_.annulars) {
    const auto len = read(a.length, UnitKind::length), cap = read(a.capacity, UnitKind::capacity);
    if (len && cap) sum += *len * *cap;
  }
  return fin(sum);
}

double LiteCalculations::totalBitToShoeVolume() const {
  if (gaps().annulus) return 0.0;
  double sum = 0;
  for (const auto& a : s_.annulars)
    if (killmath::conduitIsOpenHole(a.itemType)) sum += read(a.length, UnitKind::length).value_or(0) * read(a.capacity, UnitKind::capacity).value_or(0);
  return fin(sum);
}

double LiteCalculations::totalSurfaceToSurfaceVolume() const {
  const KillGaps g = gaps();
  if (g.string || g.annulus) return 0.0;
  return fin(totalDrillStringVolume() + totalAnnularVolume());
}

double LiteCalculations::strokesFor(double volume) const {
  if (gaps().strokes) return 0.0;
  const auto* p = activePump();
  const auto out = p ? read(p->output, UnitKind::pumpOutput) : std::nullopt;
  if (!out || !(*out > 0)) return 0.0;
  return nearest(volume / *out);
}

double LiteCalculations::timeFor(double strokes) const {
  if (gaps().times) return 0.0;
  const auto* p = activePump();
  const auto spm = p ? read(p->scrStrokes) : std::nullopt;
  if (!spm || !(*spm > 0)) return 0.0;
  return fin(strokes / *spm);
}

double LiteCalculations::totalDrillStringStrokes() const { return strokesFor(totalDrillStringVolume()); }
double LiteCalculations::totalAnnularStrokes() const { return strokesFor(totalAnnularVolume()); }
double LiteCalculations::totalBitToShoeStrokes() const { return strokesFor(totalBitToShoeVolume()); }
double LiteCalculations::totalSurfaceToSurfaceStrokes() const {
  const KillGaps g = gaps();
  if (g.string || g.annulus) return 0.0;
  return fin(totalDrillStringStrokes() + totalAnnularStrokes());
}
double LiteCalculations::totalDrillStringTime() const { return timeFor(totalDrillStringStrokes()); }
double LiteCalculations::totalAnnularTime() const { return timeFor(totalAnnularStrokes()); }
double LiteCalculations::totalBitToShoeTime() const { return timeFor(totalBitToShoeStrokes()); }
double LiteCalculations::totalSurfaceToSurfaceTime() const {
  const KillGaps g = gaps();
  if (g.string || g.annulus) return 0.0;
  return fin(totalDrillStringTime() + totalAnnularTime());
}

double LiteCalculations::wellTvd() const {
  if (gaps().kill) return 0.0;
  double best = 0;
  for (const auto& h : s_.holes)
    if (auto v = read(h.wellTvd, UnitKind::length)) best = std::max(best, *v);
  return best;
}

double LiteCalculations::killMudWeight() const {
  const auto mw = killmath::mudWeight(s_.currentMudWeight, u_);
  const auto sidpp = read(s_.sidpp, UnitKind::pressure);
  const double tvd = wellTvd(), g = u_.gradient();
  if (!mw || !sidpp || !(tvd > 0) || !(g > 0)) return 0.0;
  return fin(u_.ceilMudWeight(*mw + *sidpp / (g * tvd)));
}

double LiteCalculations::initialCirculatingPressure() const {
  const auto* p = activePump();
  const auto sidpp = read(s_.sidpp, UnitKind::pressure);
  const auto scr = p ? read(p->scrPressure, UnitKind::pressure) : std::nullopt;
  if (!sidpp || !scr) return 0.0;
  return nearest(*sidpp + *scr);
}

double LiteCalculations::finalCirculatingPressure() const {
  const auto* p = activePump();
  const auto scr = p ? read(p->scrPressure, UnitKind::pressure) : std::nullopt;
  const auto mw = killmath::mudWeight(s_.currentMudWeight, u_);
  const double kmw = killMudWeight();
  if (!scr || !(kmw > 0) || !mw) return 0.0;
  return nearest(*scr * kmw / *mw);
}

double LiteCalculations::pressureDropPer100Strokes() const {
  const double n = totalDrillStringStrokes();
  if (!(n > 0)) return 0.0;
  return fin(u_.floorPressure((initialCirculatingPressure() - finalCirculatingPressure()) * 100.0 / n));
}

double LiteCalculations::pressureDropPerStep() const {
  return fin(u_.floorPressure((initialCirculatingPressure() - finalCirculatingPressure()) / 10.0));
}

double LiteCalculations::shoeTvd() const {
  if (gaps().shoe) return 0.0;
  double best = 0;
  for (const auto& c : s_.casings)
    if (auto v = read(c.shoeTvd, UnitKind::length)) best = std::max(best, *v);
  return best;
}

double LiteCalculations::maxAllowableMudWeight() const {
  const double g = u_.gradient();
  if (!(g > 0)) return 0.0;
  if (auto fg = read(s_.formationFractureGradientInput, UnitKind::gradient); fg && *fg > 0) return fin(u_.floorMudWeight(*fg / g));
  const double shoe = shoeTvd();
  const auto lot = read(s_.lotPressure, UnitKind::pressure), smw = read(s_.shoeTestMw, UnitKind::mudWeight);
  if (!(shoe > 0) || !lot || !smw) return 0.0;
  return fin(u_.floorMudWeight(*lot / (g * shoe) + *smw));
}

double LiteCalculations::calculatedFracturePressure() const {
  const double m = maxAllowableMudWeight(), shoe = shoeTvd();
  if (!(m > 0) || !(shoe > 0)) return 0.0;
  return fin(u_.gradient() * shoe * m);
}

double LiteCalculations::maasp() const {
  const double m = maxAllowableMudWeight(), shoe = shoeTvd();
  const auto mw = killmath::mudWeight(s_.currentMudWeight, u_);
  if (!(m > 0) || !mw || !(shoe > 0)) return 0.0;
  return fin(u_.floorPressure((m - *mw) * u_.gradient() * shoe));
}

double LiteCalculations::maaspAfterKill() const {
  const double m = maxAllowableMudWeight(), shoe = shoeTvd(), kmw = killMudWeight();
  if (!(m > 0) || !(kmw > 0) || !(shoe > 0)) return 0.0;
  return fin(u_.floorPressure((m - kmw) * u_.gradient() * shoe));
}

StepSchedule LiteCalculations::getStepDownSchedule100() const {
  const double icp = initialCirculatingPressure();
  StepSchedule rows{{0, icp}};
  const double n = totalDrillStringStrokes(), drop = pressureDropPer100Strokes();
  if (!(n > 0) || !(drop > 0)) return rows;
  const double last = std::min(n, 1.0e6);  // bounded: a typo cannot build millions of rows
  for (double s = 100; s < last; s += 100) rows.append({s, fin(icp - s / 100.0 * drop)});
  rows.append({n, finalCirculatingPressure()});
  return rows;
}

StepSchedule LiteCalculations::getStepDownScheduleTenth() const {
  const double icp = initialCirculatingPressure(), n = totalDrillStringStrokes();
  if (!(n > 0)) return {{0, icp}};
  const double fcp = finalCirculatingPressure();
  StepSchedule rows;
  for (int i = 0; i <= 10; ++i) rows.append({fin(n / 10.0 * i), fin(icp - (icp - fcp) / 10.0 * i)});
  return rows;
}

QStringList LiteCalculations::validateInputs() const {
  return missingInputs() + killinputs::english(invalidInputs());
}

QStringList LiteCalculations::missingInputs() const {
  QStringList out;
  if (!killmath::mudWeight(s_.currentMudWeight, u_)) out << QStringLiteral("Current Mud Weight");
  if (!read(s_.sidpp, UnitKind::pressure)) out << QStringLiteral("SIDPP");
  if (!read(s_.sicp, UnitKind::pressure)) out << QStringLiteral("SICP");
  if (s_.mudPumps.isEmpty()) out << QStringLiteral("Active Mud Pump");
  if (s_.drillStrings.isEmpty()) out << QStringLiteral("Drill String Sections");
  if (s_.annulars.isEmpty()) out << QStringLiteral("Annular Sections");
  if (!read(s_.formationFractureGradientInput, UnitKind::gradient) && (!read(s_.lotPressure, UnitKind::pressure) || !read(s_.shoeTestMw, UnitKind::mudWeight)))
    out << QStringLiteral("Formation Strength Data (LOT/Shoe MW or Frac Gradient)");
  return out;
}

std::optional<QString> LiteCalculations::formationStrengthGap() const {
  if (auto fg = read(s_.formationFractureGradientInput, UnitKind::gradient); fg && *fg > 0) return std::nullopt;
  const bool lot = read(s_.lotPressure, UnitKind::pressure).has_value(), smw = read(s_.shoeTestMw, UnitKind::mudWeight).has_value();
  if (lot && !smw) return QStringLiteral("shoe_test_mw");
  if (smw && !lot) return QStringLiteral("lot_pressure");
  return std::nullopt;
}
