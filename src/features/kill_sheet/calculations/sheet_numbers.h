#pragma once

#include "features/kill_sheet/calculations/typed_entry.h"

#include <QList>

// The typed entries the lite and the advanced sheets both hold as numbers.
namespace killnumbers {

// The current mud weight, the SIDPP and the formation strength: the leak-off pressure and
// the shoe-test mud weight, or a fracture gradient.
struct WellEntries {
  TypedEntry mudWeight{UnitKind::mudWeight}, sidpp{UnitKind::pressure}, lotPressure{UnitKind::pressure},
      shoeTestMw{UnitKind::mudWeight}, fractureGradient{UnitKind::gradient};

  template <class State>
  void followWell(const State& s) {
    mudWeight.follow(s.currentMudWeight);
    sidpp.follow(s.sidpp);
    lotPressure.follow(s.lotPressure);
    shoeTestMw.follow(s.shoeTestMw);
    fractureGradient.follow(s.formationFractureGradientInput);
  }
};

// An annular interval as typed: its length and its capacity.
struct Interval {
  TypedEntry length{UnitKind::length}, capacity{UnitKind::capacity};
};

template <class Row>
void followIntervals(QList<Interval>& out, const QList<Row>& rows) {
  out.resize(rows.size());
  for (int i = 0; i < rows.size(); ++i) {
    out[i].length.follow(rows[i].length);
    out[i].capacity.follow(rows[i].capacity);
  }
}

// A pump's output, its rate (strokes a minute) and its SCR pressure.
struct Pump {
  TypedEntry output{UnitKind::pumpOutput}, rate{UnitKind::length, TypedEntry::As::rate},
      scrPressure{UnitKind::pressure};
};

}  // namespace killnumbers
