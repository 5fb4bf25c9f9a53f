#pragma once

// What the trip benchmarks share: an environment that never touches the user's settings or
// fires a draft timer, and the 5,000-stand string their long trips are made of.
#include "core/platform/preferences.h"
#include "core/runtime/fake_clock.h"
#include "fakes/memory_preferences.h"
#include "features/trip_sheet/models/trip_models.h"

namespace tripbench {

inline constexpr int kRows = 5000;

// In-memory preferences and a clock that only moves by hand.
inline void environment() {
  static MemoryPreferences prefs;
  static FakeClock clock;
  static bool done = false;
  if (done) return;
  Preferences::setInstance(&prefs);
  clock.install();
  done = true;
}

// 5,000 stands of 92.5 to 93.5 ft as real pieces, and nothing else in the string.
inline TripComponentP longString() {
  TripComponent c = TripComponent::ofKind("5in DP", TripComponentKind::drillPipe, 0.0076, 93);
  c.od = 5;
  c.innerDiameter = 4.276;
  c.closedEndDisplacement = 0.0254;
  c.rowUnits = 1;
  double length = 0;
  for (int i = 0; i < kRows; ++i) {
    const double l = 92.5 + (i * 37 % 101) / 100.0;
    c.unitLengths.push_back(l);
    c.unitKinds.push_back(TripUnit::stand);
    length += l;
  }
  c.length = length;
  return TripComponent::make(std::move(c));
}

}  // namespace tripbench
