#include "features/trip_sheet/services/trip_view_pref.h"

#include "core/auth/app_owner.h"
#include "core/platform/preferences.h"

QString TripViewPref::keyFor(const QString& owner) { return QStringLiteral("trip_view_") + AppOwner::keyOf(owner); }

QCoro::Task<void> TripViewPref::forget(QString owner) {
  try {
    Preferences::instance().remove(keyFor(owner));
  } catch (...) {
  }
  co_return;
}
