#pragma once

#include "features/kill_sheet/calculations/formation_strength.h"
#include "features/kill_sheet/calculations/kill_inputs.h"
#include "features/kill_sheet/calculations/kill_units.h"
#include "features/kill_sheet/calculations/step_row.h"

#include <QList>
#include <QStringList>
#include <memory>
#include <optional>

// The figures the lite and the advanced engines work out the same way, each from its own
// volumes, shoe, mud weights and pump: the strokes of each volume, the surface-to-surface
// sums, the formation-strength figures, the schedule in tenths and the lists of what is
// missing or wrong. `Engine` derives from it and finds those inputs (its `strokesFor`,
// `timeOfTotal`, `scan`, `activePump`, volumes and times); `Numbers` are its typed entries as numbers,
// `State` the texts they follow.
//
// The engine reads the state in place (a temporary state would dangle). The sheet's
// controller holds the numbers and hands them to every engine it makes, so a text is read
// once per change; an engine made over a bare state keeps its own.
template <class Engine, class Numbers, class State>
class KillSheetFigures {
 public:
  explicit KillSheetFigures(const State& s, const KillUnits& units = KillUnits::instance())
      : KillSheetFigures(s, std::make_shared<Numbers>(), units) {}
  KillSheetFigures(const State& s, std::shared_ptr<Numbers> numbers, const KillUnits& units = KillUnits::instance())
      : s_(s), u_(units), n_(std::move(numbers)) {}
  KillSheetFigures(State&&, const KillUnits& = KillUnits::instance()) = delete;
  KillSheetFigures(State&&, std::shared_ptr<Numbers>, const KillUnits& = KillUnits::instance()) = delete;

  double totalDrillStringStrokes() const;
  double totalAnnularStrokes() const;
  double totalBitToShoeStrokes() const;
  double totalSurfaceToSurfaceVolume() const;
  double totalSurfaceToSurfaceStrokes() const;
  double totalSurfaceToSurfaceTime() const;

  // The drops to the whole psi and the schedule every 100 strokes on the exact line from
  // ICP to FCP, alike on both sheets.
  double pressureDropPer100Strokes() const;
  double pressureDropPerStep() const;
  StepSchedule getStepDownSchedule100() const;

  double calculatedFracturePressure() const;
  double maasp() const;
  double maaspAfterKill() const;

  StepSchedule getStepDownScheduleTenth() const;
  // The labels of the missing inputs, then the English lines of the invalid entries, each
  // item named as the sheet's cards name it.
  QStringList validateInputs() const;
  std::optional<QString> formationStrengthGap() const;
  // What the maximum allowable mud weight and the figures at the shoe still need; none for a
  // figure that can be worked out (the engine's kMaxMwNeedsShoe says whether a fracture
  // gradient gives the maximum mud weight without a shoe).
  killmath::StrengthNeeds strengthNeeds() const;
  // What each limit still needs, as the sheets show it: a shoe entry that is no depth leaves
  // the limits at the shoe needing the shoe TVD.
  killmath::LimitNeeds limitNeeds() const;
  // Entries that are no usable value, in page order; each enters no figure, and gaps says
  // which figures they leave not computed.
  QList<KillInputIssue> invalidInputs() const;
  KillGaps gaps() const;

 protected:
  // What the engine's scan of its entries finds: the entries that are no usable value, in
  // page order, and the figures they leave not computed.
  struct Scan {
    QList<KillInputIssue> issues;
    KillGaps gaps;
  };
  // The numbers, brought up to the state's texts.
  const Numbers& n() const {
    n_->follow(s_);
    return *n_;
  }
  // The numbers of the engine's active pump; none without pumps.
  const typename Numbers::Pump* activePumpNumbers() const;

  const State& s_;
  const KillUnits& u_;
  std::shared_ptr<Numbers> n_;

 private:
  const Engine& engine() const { return static_cast<const Engine&>(*this); }
};
