#pragma once

#include "features/kill_sheet/calculations/kill_math.h"
#include "features/kill_sheet/calculations/step_row.h"

#include <QString>
#include <algorithm>
#include <optional>

// The figures the lite and advanced sheets work out the same way from the shoe, the
// formation strength and the circulating pressures. Each sheet finds its own shoe, mud
// weight and maximum allowable mud weight (they read the well differently); what follows
// from those is here once.
namespace killmath {

// The fracture pressure at the shoe, from what was measured: the fracture gradient over the
// shoe TVD, else the leak-off pressure over the shoe test's mud column. Never from the
// maximum allowable mud weight, which is cut down to the 0.1 the sheet shows (a 4,776 psi
// test would read 4,774). 0 while the maximum mud weight is not known (no strength data,
// no shoe).
inline double fracturePressure(const KillUnits& u, double maxMw, double shoe, const std::optional<double>& gradient,
                               const std::optional<double>& lot, const std::optional<double>& testMw) {
  if (!(maxMw > 0) || !(shoe > 0)) return 0.0;
  if (gradient && *gradient > 0) return fin(*gradient * shoe);
  if (lot && testMw) return fin(*lot + *testMw * u.gradient() * shoe);
  return fin(u.gradient() * shoe * maxMw);
}

// The surface pressure the shoe allows with the hole full of `weight` (the current mud
// weight, or the kill mud weight after the kill); 0 when a figure is missing.
inline double maasp(const KillUnits& u, double maxMw, const std::optional<double>& weight, double shoe) {
  if (!(maxMw > 0) || !weight || !(shoe > 0)) return 0.0;
  return fin(u.floorPressure((maxMw - *weight) * u.gradient() * shoe));
}

// Which half of a leak-off test is missing when only the other is typed ("shoe_test_mw"
// or "lot_pressure"); none when a fracture gradient stands in for the test.
template <class Numbers>
std::optional<QString> formationStrengthGap(const Numbers& n) {
  if (const auto& fg = n.fractureGradient.value(); fg && *fg > 0) return std::nullopt;
  const bool lot = n.lotPressure.value().has_value(), smw = n.shoeTestMw.value().has_value();
  if (lot && !smw) return QStringLiteral("shoe_test_mw");
  if (smw && !lot) return QStringLiteral("lot_pressure");
  return std::nullopt;
}

// What the formation-strength figures of a sheet still need, each a key
// (kNeedsStrength, kNeedsLotPressure, kNeedsShoeTestMw, kNeedsShoe); none for a figure that
// can be worked out. A figure that cannot be worked out is not 0: a MAASP of 0 reads as a real
// and dangerous limit, so the sheets show "—" and say what it needs.
inline const QString kNeedsStrength = QStringLiteral("formation_strength");  // no leak-off test, no gradient
inline const QString kNeedsLotPressure = QStringLiteral("lot_pressure");
inline const QString kNeedsShoeTestMw = QStringLiteral("shoe_test_mw");
inline const QString kNeedsShoe = QStringLiteral("shoe_tvd");

// MAASP is taken with the current mud in the hole, MAASP after the kill with the kill mud:
// without that weight each is not known either.
inline const QString kNeedsMudWeight = QStringLiteral("current_mud_weight");
inline const QString kNeedsKillMw = QStringLiteral("kill_mud_weight");

struct StrengthNeeds {
  std::optional<QString> maxMw;   // the maximum allowable mud weight
  std::optional<QString> atShoe;  // MAASP before and after the kill and the fracture pressure at the shoe
  bool operator==(const StrengthNeeds&) const = default;
};

// What each of the four limits still needs, one reason key each; none for a limit that can be
// worked out. Beside the formation strength and the shoe (StrengthNeeds), MAASP needs the
// current mud weight and MAASP after the kill the kill mud weight.
struct LimitNeeds {
  std::optional<QString> maxMw, maasp, maaspAfterKill, fracturePressure;
  bool operator==(const LimitNeeds&) const = default;
};

// `byGradient`: a fracture gradient above 0 stands for the leak-off test; `lot` and `testMw`:
// the two halves of the test are given; `shoe`: the sheet has a shoe TVD above 0;
// `gradientNeedsShoe`: the sheet takes its maximum mud weight at the shoe even from a
// gradient. What is missing is named one at a time, in the order the crew fills it in: the
// test (or the gradient) first, then the shoe.
inline StrengthNeeds strengthNeeds(bool byGradient, bool lot, bool testMw, bool shoe, bool gradientNeedsShoe) {
  StrengthNeeds out;
  if (byGradient) {
    if (gradientNeedsShoe && !shoe) out.maxMw = kNeedsShoe;
  } else if (lot && !testMw) {
    out.maxMw = kNeedsShoeTestMw;
  } else if (testMw && !lot) {
    out.maxMw = kNeedsLotPressure;
  } else if (!lot && !testMw) {
    out.maxMw = kNeedsStrength;
  } else if (!shoe) {
    out.maxMw = kNeedsShoe;
  }
  if (out.maxMw) out.atShoe = out.maxMw;
  else if (!shoe) out.atShoe = kNeedsShoe;
  return out;
}

// The drop a schedule shows, to the whole psi: rounded, halves away from zero, not cut (a
// drop of 25.6 psi per 100 strokes is 26). Worked from the exact pressures, so every sheet
// shows the same drop for the same well.
inline double drop(double icp, double fcp, double perStrokes, double strokes) {
  if (!(strokes > 0)) return 0.0;
  return nearest((icp - fcp) * perStrokes / strokes);
}

// Every 100 strokes from ICP at 0 to FCP at the strokes to bit, each row on the straight
// line between them, rounded to the whole psi: a drop cut to whole psi and stepped row after
// row drifts above the line and falls to FCP in one jump at the end. ICP alone while the
// strokes are not known or there is no drop.
inline StepSchedule hundredSchedule(double icp, double fcp, double strokes) {
  StepSchedule rows{{0, icp}};
  if (!(strokes > 0) || !(icp > fcp)) return rows;
  const double slope = (icp - fcp) / strokes;
  // The stroke count is a finite whole number, so the loop ends; a huge count is bounded so
  // that a typo cannot build millions of rows.
  const double last = std::min(strokes, 1.0e6);
  for (double s = 100; s < last; s += 100) rows.append({s, nearest(icp - s * slope)});
  rows.append({strokes, fcp});
  return rows;
}

// The schedule in ten equal steps from ICP at 0 strokes to FCP at the strokes to bit; ICP
// alone while the strokes are not known.
inline StepSchedule tenthSchedule(double icp, double fcp, double strokes) {
  if (!(strokes > 0)) return {{0, icp}};
  StepSchedule rows;
  for (int i = 0; i <= 10; ++i) rows.append({fin(strokes / 10.0 * i), fin(icp - (icp - fcp) / 10.0 * i)});
  return rows;
}

}  // namespace killmath
