#include "features/kill_sheet/calculations/sheet_figures.h"

#include "features/kill_sheet/calculations/advanced_calculations.h"
#include "features/kill_sheet/calculations/formation_strength.h"
#include "features/kill_sheet/calculations/kill_math.h"
#include "features/kill_sheet/calculations/lite_calculations.h"

using killmath::fin;

template <class E, class N, class S>
double KillSheetFigures<E, N, S>::totalDrillStringStrokes() const {
  return engine().strokesFor(engine().totalDrillStringVolume());
}
template <class E, class N, class S>
double KillSheetFigures<E, N, S>::totalAnnularStrokes() const {
  return engine().strokesFor(engine().totalAnnularVolume());
}
template <class E, class N, class S>
double KillSheetFigures<E, N, S>::totalBitToShoeStrokes() const {
  return engine().strokesFor(engine().totalBitToShoeVolume());
}

// Down the string and up the annulus: not computed while either is not. The strokes and
// the time are the whole volume's, not the sums of the rounded parts.
template <class E, class N, class S>
double KillSheetFigures<E, N, S>::totalSurfaceToSurfaceVolume() const {
  const KillGaps g = gaps();
  if (g.string || g.annulus) return 0.0;
  return fin(engine().totalDrillStringVolume() + engine().totalAnnularVolume());
}
template <class E, class N, class S>
double KillSheetFigures<E, N, S>::totalSurfaceToSurfaceStrokes() const {
  const KillGaps g = gaps();
  if (g.string || g.annulus) return 0.0;
  return engine().strokesFor(totalSurfaceToSurfaceVolume());
}
template <class E, class N, class S>
double KillSheetFigures<E, N, S>::totalSurfaceToSurfaceTime() const {
  const KillGaps g = gaps();
  if (g.string || g.annulus) return 0.0;
  return engine().timeOfTotal(totalSurfaceToSurfaceVolume(), totalSurfaceToSurfaceStrokes());
}

template <class E, class N, class S>
double KillSheetFigures<E, N, S>::pressureDropPer100Strokes() const {
  return killmath::drop(engine().initialCirculatingPressure(), engine().finalCirculatingPressure(), 100.0,
                        totalDrillStringStrokes());
}
template <class E, class N, class S>
double KillSheetFigures<E, N, S>::pressureDropPerStep() const {
  return killmath::drop(engine().initialCirculatingPressure(), engine().finalCirculatingPressure(), 1.0, 10.0);
}
template <class E, class N, class S>
StepSchedule KillSheetFigures<E, N, S>::getStepDownSchedule100() const {
  return killmath::hundredSchedule(engine().initialCirculatingPressure(), engine().finalCirculatingPressure(),
                                   totalDrillStringStrokes());
}

template <class E, class N, class S>
double KillSheetFigures<E, N, S>::calculatedFracturePressure() const {
  const N& n = this->n();
  const auto& fg = n.fractureGradient.value();
  return killmath::fracturePressure(u_, engine().maxAllowableMudWeight(), engine().shoeTvd(),
                                    fg && *fg > 0 ? fg : std::nullopt, n.lotPressure.value(), n.shoeTestMw.value());
}
template <class E, class N, class S>
double KillSheetFigures<E, N, S>::maasp() const {
  return killmath::maasp(u_, engine().maxAllowableMudWeight(), killmath::mudWeight(n().mudWeight.value(), u_),
                         engine().shoeTvd());
}
template <class E, class N, class S>
double KillSheetFigures<E, N, S>::maaspAfterKill() const {
  const double kmw = engine().killMudWeight();
  return killmath::maasp(u_, engine().maxAllowableMudWeight(), kmw > 0 ? std::optional(kmw) : std::nullopt,
                         engine().shoeTvd());
}

template <class E, class N, class S>
StepSchedule KillSheetFigures<E, N, S>::getStepDownScheduleTenth() const {
  return killmath::tenthSchedule(engine().initialCirculatingPressure(), engine().finalCirculatingPressure(),
                                 totalDrillStringStrokes());
}
template <class E, class N, class S>
QStringList KillSheetFigures<E, N, S>::validateInputs() const {
  QList<KillInputIssue> issues;
  for (const KillInputIssue& i : invalidInputs()) issues << engine().numberedAsShown(i);
  return engine().missingInputs() + killinputs::english(issues);
}
template <class E, class N, class S>
std::optional<QString> KillSheetFigures<E, N, S>::formationStrengthGap() const {
  return killmath::formationStrengthGap(n());
}
template <class E, class N, class S>
killmath::StrengthNeeds KillSheetFigures<E, N, S>::strengthNeeds() const {
  const N& n = this->n();
  const auto& fg = n.fractureGradient.value();
  return killmath::strengthNeeds(fg && *fg > 0, n.lotPressure.value().has_value(), n.shoeTestMw.value().has_value(),
                                 engine().shoeTvd() > 0, E::kMaxMwNeedsShoe);
}
template <class E, class N, class S>
killmath::LimitNeeds KillSheetFigures<E, N, S>::limitNeeds() const {
  const killmath::StrengthNeeds why = strengthNeeds();
  const KillGaps g = gaps();
  killmath::LimitNeeds out;
  out.maxMw = why.maxMw;
  if (!out.maxMw && g.shoe && !(engine().maxAllowableMudWeight() > 0)) out.maxMw = killmath::kNeedsShoe;
  std::optional<QString> atShoe = why.atShoe;
  if (!atShoe && g.shoe) atShoe = killmath::kNeedsShoe;
  out.fracturePressure = atShoe;
  out.maasp = atShoe;
  if (!out.maasp && !killmath::mudWeight(n().mudWeight.value(), u_)) out.maasp = killmath::kNeedsMudWeight;
  out.maaspAfterKill = atShoe;
  if (!out.maaspAfterKill && (g.kill || !(engine().killMudWeight() > 0))) out.maaspAfterKill = killmath::kNeedsKillMw;
  return out;
}
template <class E, class N, class S>
QList<KillInputIssue> KillSheetFigures<E, N, S>::invalidInputs() const {
  return engine().scan().issues;
}
template <class E, class N, class S>
KillGaps KillSheetFigures<E, N, S>::gaps() const {
  return engine().scan().gaps;
}

template <class E, class N, class S>
const typename N::Pump* KillSheetFigures<E, N, S>::activePumpNumbers() const {
  const auto* p = engine().activePump();
  return p ? &n().pumps[static_cast<int>(p - s_.mudPumps.constData())] : nullptr;
}

template class KillSheetFigures<LiteCalculations, LiteNumbers, LiteSheetState>;
template class KillSheetFigures<AdvancedCalculations, AdvancedNumbers, AdvancedSheetState>;
