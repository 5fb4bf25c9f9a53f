#pragma once

#include "features/trip_sheet/models/trip_models.h"

#include <QString>
#include <optional>

// The crew's remembered habits per component kind: units moved between two readings and
// the length of a stand (or, for casing and tubing, a joint). They live in the
// preferences under "agent_pref:trip." + tag + ".per_row" / ".length_ft", where the
// assistant's preference tools can write them too; lookups read an in-memory copy, so
// they never wait, and what is written elsewhere arrives with the next load().
class TripPrefs {
 public:
  static inline const QString kPrefix = QStringLiteral("agent_pref:trip.");

  // "dp", "hwdp", "dc", "bha", "csg", "tbg", "other".
  static QString tag(TripComponentKind kind);
  // Copies every "agent_pref:trip." entry of the preferences into memory. Failures of the
  // store are swallowed; the copy keeps what it had.
  static void load();
  // Remembers the positive values: the length in the kind's own unit (a joint for casing
  // and tubing, a stand otherwise).
  static void remember(TripComponentKind kind, int unitsPerRow, double lengthFt);
  static void rememberJoint(TripComponentKind kind, int jointsPerStand, int unitsPerRow, double jointLengthFt);

  static int rowUnits(TripComponentKind kind);
  // The length of one unit of the kind: the remembered one, else 93 ft a stand and 40 ft
  // a joint or tool; stands and joints convert at three joints a stand.
  static double cachedUnitLength(TripComponentKind kind, TripUnit unit);
  static double jointLength(TripComponentKind kind, int jointsPerStand);

  // Forgets the in-memory copy (tests start clean).
  static void resetForTesting();

 private:
  static std::optional<double> _savedFeet(TripComponentKind kind);
  static std::optional<double> _num(const QString& suffix);
};
