#include "features/kill_sheet/calculations/advanced_calculations.h"

#include "features/kill_sheet/calculations/advanced_annulus.h"
#include "features/kill_sheet/calculations/kill_math.h"

#include <algorithm>

using killinputs::Field;
using killmath::fin;
using killmath::nearest;
using killmath::read;

namespace {
quantity::Reading depthOf(const QString& t) { return quantity::positive(t, UnitKind::length); }
quantity::Reading sizeOf(const QString& t) { return quantity::positive(t, UnitKind::size); }
}  // namespace

// Every entry is read once here: what is wrong with it, what it leaves not computed, and
// the depths in force. A typed depth that is no depth gives way to the one the well
// geometry gives (a casing shoe, the deepest hole), and the sheet says so; without one the
// figures that need the depth are not computed.
AdvancedCalculations::Scan AdvancedCalculations::scan() const {
  Scan out;
  QList<KillInputIssue>& is = out.issues;
  KillGaps& g = out.gaps;

  // The casing shoes and hole depths the typed depths fall back to. A blank depth of a
  // record is not given; one that is typed and no depth leaves the fallback unknown.
  std::optional<double> casingShoe, holeTvd;
  QList<KillInputIssue> casingTvdIssues, holeTvdIssues;
  for (int i = 0; i < s_.casings.size(); ++i) {
    const auto& c = s_.casings[i];
    if (quantity::isBlank(c.shoeTvd)) continue;
    const auto r = depthOf(c.shoeTvd);
    if (r.usable()) casingShoe = std::max(casingShoe.value_or(0.0), *r.value);
    else casingTvdIssues.append({Field::casingShoeTvd, i, c.itemType, r.problem, std::nullopt});
  }
  for (int i = 0; i < s_.holes.size(); ++i) {
    const auto& h = s_.holes[i];
    if (quantity::isBlank(h.wellTvd)) continue;
    const auto r = depthOf(h.wellTvd);
    if (r.usable()) holeTvd = std::max(holeTvd.value_or(0.0), *r.value);
    else holeTvdIssues.append({Field::holeTvd, i, h.itemType, r.problem, std::nullopt});
  }
  const std::optional<double> shoeFallback = casingTvdIssues.isEmpty() ? casingShoe : std::nullopt;

  // The typed depths.
  auto typed = [&](const QString& text, Field f, std::optional<double> fallback, bool fallbackKnown) {
    const auto r = depthOf(text);
    if (r.usable()) return r.value;
    if (quantity::isBlank(text)) return fallbackKnown ? fallback : std::nullopt;
    is.append({f, -1, QString(), r.problem, fallbackKnown ? fallback : std::nullopt});
    return fallbackKnown ? fallback : std::nullopt;
  };
  const bool shoeTyped = depthOf(s_.shoeTvdInput).usable();
  out.shoeTvd = typed(s_.shoeTvdInput, Field::shoeTvd, shoeFallback, casingTvdIssues.isEmpty());
  if (!out.shoeTvd && !quantity::isBlank(s_.shoeTvdInput)) g.shoe = true;
  if (!shoeTyped && !casingTvdIssues.isEmpty()) {
    g.shoe = true;
    is.append(casingTvdIssues);
  }
  std::optional<double> wellFallback = holeTvd;
  bool wellFallbackKnown = holeTvdIssues.isEmpty();
  if (wellFallbackKnown && !wellFallback) wellFallback = out.shoeTvd, wellFallbackKnown = !g.shoe;
  const bool wellTyped = depthOf(s_.wellTvdInput).usable();
  out.wellTvd = typed(s_.wellTvdInput, Field::wellTvd, wellFallback, wellFallbackKnown);
  if (!out.wellTvd && (!quantity::isBlank(s_.wellTvdInput) || !wellFallbackKnown)) g.kill = true;
  if (!wellTyped && !holeTvdIssues.isEmpty()) is.append(holeTvdIssues);
  // The measured depths only check the string against the well: the one typed is named,
  // and the geometry's stands in for it.
  {
    double deepest = 0;
    for (const auto& h : s_.holes)
      if (auto r = depthOf(h.wellMd); r.usable()) deepest = std::max(deepest, *r.value);
    if (!(deepest > 0))
      for (const auto& c : s_.casings)
        if (auto r = depthOf(c.shoeMd); r.usable()) deepest = std::max(deepest, *r.value);
    const std::optional<double> geometry = deepest > 0 ? std::optional<double>(deepest) : std::nullopt;
    out.wellMd = typed(s_.wellMdInput, Field::wellMd, geometry, true);
    typed(s_.shoeMdInput, Field::shoeMd, std::nullopt, false);
  }

  // The conduits: a casing needs its shoe depth and its bore (ID or a capacity typed by
  // hand), an open hole its depth and its size (or a capacity).
  for (int i = 0; i < s_.casings.size(); ++i) {
    const auto& c = s_.casings[i];
    g.well |= !killinputs::check(is, depthOf(c.shoeMd), Field::casingShoeMd, i, c.itemType);
    if (!c.customCapacity())
      g.well |= !killinputs::check(is, sizeOf(c.id.value_or(QString())), Field::casingDiameter, i, c.itemType);
  }
  for (int i = 0; i < s_.holes.size(); ++i) {
    const auto& h = s_.holes[i];
    g.well |= !killinputs::check(is, depthOf(h.wellMd), Field::holeMd, i, h.itemType);
    const bool typedCap = h.fluidCap && quantity::positive(*h.fluidCap, UnitKind::capacity).usable();
    if (!typedCap) g.well |= !killinputs::check(is, sizeOf(h.holeSize), Field::holeSize, i, h.itemType);
  }
  g.annulus = g.well;
  // The string: every component needs its length and its bore; its outside diameter
  // places it in the annulus unless its displacement was typed.
  for (int i = 0; i < s_.drillStrings.size(); ++i) {
    const auto& d = s_.drillStrings[i];
    if (!killinputs::check(is, depthOf(d.length), Field::componentLength, i, d.itemType))
      g.stringLength = g.string = g.annulus = true;
    if (!d.customCapacity() && !killinputs::check(is, sizeOf(d.id.value_or(QString())), Field::componentId, i, d.itemType))
      g.string = true;
    const bool typedDisp = d.displacement && !quantity::isBlank(*d.displacement) &&
                           quantity::finite(*d.displacement, UnitKind::capacity).usable();
    if (!typedDisp && !killinputs::check(is, sizeOf(d.od), Field::componentOd, i, d.itemType)) g.annulus = true;
  }
  // The pumps in use: their output counts the strokes, their rate the minutes.
  for (int i : validSelection()) {
    const auto& p = s_.mudPumps[i];
    if (!killinputs::check(is, quantity::positive(p.output, UnitKind::pumpOutput), Field::pumpOutput, i, p.name))
      g.strokes = g.times = true;
    const bool reading = p.selectedScrIndex && *p.selectedScrIndex >= 0 && *p.selectedScrIndex < p.scrReadings.size();
    const QString& spm = reading ? p.scrReadings[*p.selectedScrIndex].spm : p.spm;
    if (!killinputs::check(is, quantity::positiveRate(spm), Field::pumpRate, i, p.name)) g.times = true;
  }
  return out;
}

QList<KillInputIssue> AdvancedCalculations::invalidInputs() const { return scan().issues; }
KillGaps AdvancedCalculations::gaps() const { return scan().gaps; }

double AdvancedCalculations::shoeTvd() const { return scan().shoeTvd.value_or(0.0); }

double AdvancedCalculations::wellTotalTvd() const { return scan().wellTvd.value_or(0.0); }

double AdvancedCalculations::totalWellMd() const { return scan().wellMd.value_or(0.0); }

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

// The drops are shown to the whole psi: rounded, halves away from zero, not cut (a drop of
// 22.6 psi per 100 strokes is 23).
double AdvancedCalculations::pressureDropPer100Strokes() const {
  const double n = totalDrillStringStrokes();
  if (!(n > 0)) return 0.0;
  return nearest((initialCirculatingPressure() - finalCirculatingPressure()) * 100.0 / n);
}

double AdvancedCalculations::pressureDropPerStep() const {
  return nearest((initialCirculatingPressure() - finalCirculatingPressure()) / 10.0);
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
  if (gaps().stringLength) return 0.0;
  double sum = 0;
  for (const auto& d : s_.drillStrings)
    if (auto v = read(d.length, UnitKind::length)) sum += *v;
  return fin(sum);
}

double AdvancedCalculations::totalDrillStringVolume() const {
  if (gaps().string) return 0.0;
  double sum = 0;
  for (const auto& d : s_.drillStrings) {
    const auto len = read(d.length, UnitKind::length);
    const auto cap = d.capacityPerFt();
    if (len && cap) sum += *len * *cap;
  }
  return fin(sum);
}

double AdvancedCalculations::totalAnnularVolume() const {
  if (gaps().annulus) return 0.0;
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
  if (gaps().annulus) return 0.0;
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
  if (gaps().annulus) return 0.0;
  double sum = 0;
  for (const auto& r : s_.annulars) sum += r.stringWeight;
  return fin(sum);
}

double AdvancedCalculations::deepestMd(bool withCasings) const {
  double deepest = 0;
  for (const auto& h : s_.holes) deepest = std::max(deepest, killmath::readOr0(h.wellMd, UnitKind::length));
  if (withCasings)
    for (const auto& c : s_.casings) deepest = std::max(deepest, killmath::readOr0(c.shoeMd, UnitKind::length));
  return fin(deepest);
}

double AdvancedCalculations::typedStringLength() const {
  double sum = 0;
  for (const auto& d : s_.drillStrings) sum += killmath::readOr0(d.length, UnitKind::length);
  return fin(sum);
}

double AdvancedCalculations::totalDrillStringWeight() const {
  double sum = 0;
  for (const auto& d : s_.drillStrings)
    sum += killmath::readOr0(d.length, UnitKind::length) * killmath::readOr0(d.adjustedWeight.value_or(QString()));
  return fin(sum);
}

AdvancedCalculations::ComponentFigures AdvancedCalculations::figuresOf(const AdvancedDrillStringSection& d) {
  ComponentFigures f;
  f.length = killmath::readOr0(d.length, UnitKind::length);
  f.volume = fin(d.capacityPerFt().value_or(0.0) * f.length);
  const double weight = killmath::readOr0(d.adjustedWeight.value_or(QString()));
  if (weight > 0) f.weight = fin(weight * f.length);
  return f;
}

double AdvancedCalculations::gallonsPerStroke(const AdvancedMudPump& p) {
  return fin(NumberParser::parse(p.output).value_or(0) * 42);
}

double AdvancedCalculations::totalEmptyHoleVolume() const {
  if (gaps().well) return 0.0;
  double sum = 0;
  for (const auto& c : advancedannulus::wellConduits(s_)) sum += (c.bottom - c.top) * c.sec.capacityPerFt();
  return fin(sum);
}

double AdvancedCalculations::totalSurfaceToSurfaceVolume() const {
  const KillGaps g = gaps();
  if (g.string || g.annulus) return 0.0;
  return fin(totalDrillStringVolume() + totalAnnularVolume());
}

double AdvancedCalculations::totalSystemVolume() const {
  const KillGaps g = gaps();
  if (g.string || g.annulus) return 0.0;
  double extra = 0;
  for (const auto& e : s_.extraVolumes) extra += e.volumeValue();
  return fin(totalDrillStringVolume() + totalAnnularVolume() + extra);
}

double AdvancedCalculations::strokesFor(double volume) const {
  if (gaps().strokes) return 0.0;
  const double p = activePumpOutput();
  return p > 0 ? nearest(volume / p) : 0.0;
}

double AdvancedCalculations::timeFor(double volume) const {
  if (gaps().times) return 0.0;
  const double q = totalFlowRate();
  return q > 0 ? fin(volume / q) : 0.0;
}

double AdvancedCalculations::totalDrillStringStrokes() const { return strokesFor(totalDrillStringVolume()); }
double AdvancedCalculations::totalAnnularStrokes() const { return strokesFor(totalAnnularVolume()); }
double AdvancedCalculations::totalBitToShoeStrokes() const { return strokesFor(totalBitToShoeVolume()); }
double AdvancedCalculations::totalSystemStrokes() const { return strokesFor(totalSystemVolume()); }
double AdvancedCalculations::totalSurfaceToSurfaceStrokes() const {
  const KillGaps g = gaps();
  if (g.string || g.annulus) return 0.0;
  return fin(totalDrillStringStrokes() + totalAnnularStrokes());
}
double AdvancedCalculations::totalDrillStringTime() const { return timeFor(totalDrillStringVolume()); }
double AdvancedCalculations::totalAnnularTime() const { return timeFor(totalAnnularVolume()); }
double AdvancedCalculations::totalBitToShoeTime() const { return timeFor(totalBitToShoeVolume()); }
double AdvancedCalculations::totalSystemTime() const { return timeFor(totalSystemVolume()); }
double AdvancedCalculations::totalSurfaceToSurfaceTime() const {
  const KillGaps g = gaps();
  if (g.string || g.annulus) return 0.0;
  return fin(totalDrillStringTime() + totalAnnularTime());
}

// Every row lies on the straight line from ICP at 0 strokes to FCP at the strokes to bit,
// rounded to the whole psi: a drop per 100 strokes cut to whole psi and stepped row after
// row drifts above the line and falls to FCP in one jump at the end.
StepSchedule AdvancedCalculations::getStepDownSchedule100() const {
  const double icp = initialCirculatingPressure();
  StepSchedule rows{{0, icp}};
  const double n = totalDrillStringStrokes(), fcp = finalCirculatingPressure();
  if (!(n > 0) || !(icp > fcp)) return rows;
  const double slope = (icp - fcp) / n;
  // The stroke count is a finite whole number, so the loop ends; a huge count is
  // bounded so that a typo cannot build millions of rows.
  const double last = std::min(n, 1.0e6);
  for (double s = 100; s < last; s += 100) rows.append({s, nearest(icp - s * slope)});
  rows.append({n, fcp});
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
  return missingInputs() + killinputs::english(invalidInputs());
}

QStringList AdvancedCalculations::missingInputs() const {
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
