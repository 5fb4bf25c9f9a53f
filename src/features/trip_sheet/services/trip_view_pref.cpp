#include "features/trip_sheet/services/trip_view_pref.h"

#include "core/auth/app_owner.h"
#include "core/platform/preferences.h"

QString TripViewPref::keyFor(const QString& owner) { return kPrefix + AppOwner::keyOf(owner); }

void TripViewPref::forget(const QString& owner) {
  try {
    Preferences::instance().remove(keyFor(owner));
  } catch (...) {
  }
}
