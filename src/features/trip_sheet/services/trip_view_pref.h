#pragma once

#include <QString>

// The preference under which an account's live trip-sheet view is remembered.
class TripViewPref {
 public:
  static inline const QString kPrefix = QStringLiteral("trip_view_");
  // "trip_view_" + the owner's key form.
  static QString keyFor(const QString& owner);
  // Removes the owner's entry; every failure is swallowed (an account being deleted).
  static void forget(const QString& owner);
};
