/*
 * Keeps remembered lengths and row counts as text in a process-wide map under the same keys as the
 * preferences. load() fills the map, remember() writes to both map and store, and lookups parse
 * the map's text on each call, falling back to defaults when an entry is missing or unusable.
 * Until load() has run, stored values are not seen.
 */
#include "features/trip_sheet/services/trip_prefs.h"

#include "core/platform/preferences.h"
#include "core/utils/json.h"
#include "core/utils/number_text.h"

#include <QDebug>
#include <QHash>
#include <cmath>
#include <limits>

namespace {

// Built on first use, so it doesn't depend on the order in which static objects are set up.
// Nothing here locks it.
QHash<QString, QString>& cache() {
  static QHash<QString, QString> c;
  return c;
}

bool jointCounted(TripComponentKind kind) {
  return kind == TripComponentKind::casing || kind == TripComponentKind::tubing;
}

}  // namespace

// The tag is part of the stored key, so changing one cuts off the values already saved under it.
QString TripPrefs::tag(TripComponentKind kind) {
  switch (kind) {
    case TripComponentKind::drillPipe: return QStringLiteral("dp");
    case TripComponentKind::hwdp: return QStringLiteral("hwdp");
    case TripComponentKind::collar: return QStringLiteral("dc");
    case TripComponentKind::bha: return QStringLiteral("bha");
    case TripComponentKind::casing: return QStringLiteral("csg");
    case TripComponentKind::tubing: return QStringLiteral("tbg");
    case TripComponentKind::other: return QStringLiteral("other");
  }
  return QStringLiteral("other");
}

void TripPrefs::load() {
  try {
    Preferences& prefs = Preferences::instance();
    for (const QString& key : prefs.keys()) {
      if (!key.startsWith(kPrefix)) continue;
      const auto v = prefs.value(key);
      if (!v || v->is_null()) continue;
      // Values that aren't strings are kept as their JSON text, so a number 93 becomes "93" and
      // still parses in _num(). Entries are added or replaced here; one deleted from the store
      // stays in the map.
      cache().insert(key, v->is_string() ? json::toQ(v->get<std::string>()) : json::toQ(v->dump()));
    }
  } catch (const std::exception& e) {
    qDebug().noquote() << "Trip preferences could not be read:" << e.what();
  }
}

void TripPrefs::remember(TripComponentKind kind, int unitsPerRow, double lengthFt) {
  Preferences& prefs = Preferences::instance();
  if (lengthFt > 0 && std::isfinite(lengthFt)) {
    const QString key = kPrefix + tag(kind) + QStringLiteral(".length_ft");
    const QString value = numtext::shortest(lengthFt);
    // The map is updated before the store, so lookups see the new length at once.
    cache().insert(key, value);
    if (!prefs.setString(key, value)) return;  // a refused write skips the rest
  }
  if (unitsPerRow > 0) {
    const QString key = kPrefix + tag(kind) + QStringLiteral(".per_row");
    const QString value = QString::number(unitsPerRow);
    cache().insert(key, value);
    prefs.setString(key, value);
  }
}

void TripPrefs::rememberJoint(TripComponentKind kind, int jointsPerStand, int unitsPerRow, double jointLengthFt) {
  // Converts to the kind's own unit: 31 ft joints, three to a stand, are saved as 93 for drill
  // pipe but as 31 for casing.
  remember(kind, unitsPerRow, jointCounted(kind) ? jointLengthFt : jointLengthFt * jointsPerStand);
}

std::optional<double> TripPrefs::_num(const QString& suffix) {
  const auto it = cache().constFind(kPrefix + suffix);
  if (it == cache().constEnd()) return std::nullopt;
  bool ok = false;
  const double v = it->toDouble(&ok);
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

int TripPrefs::rowUnits(TripComponentKind kind) {
  const auto v = _num(tag(kind) + QStringLiteral(".per_row"));
  if (v && *v >= 1)
    return static_cast<int>(std::min(std::round(*v), static_cast<double>(std::numeric_limits<int>::max())));
  return TripComponentKindDefaults::rowUnits(kind);
}

std::optional<double> TripPrefs::_savedFeet(TripComponentKind kind) {
  const auto v = _num(tag(kind) + QStringLiteral(".length_ft"));
  if (!v || !(*v > 0)) return std::nullopt;
  if (jointCounted(kind)) return v;
  // Under 50 ft it was a joint of a three-joint stand.
  return *v >= 50 ? *v : *v * 3;
}

double TripPrefs::cachedUnitLength(TripComponentKind kind, TripUnit unit) {
  const auto s = _savedFeet(kind);
  if (!s) return unit == TripUnit::stand ? 93 : 40;
  const TripUnit own = jointCounted(kind) ? TripUnit::joint : TripUnit::stand;
  if (unit == own || unit == TripUnit::tool) return *s;
  // Drill pipe saved at 93 gives a 31 ft joint; casing saved at 40 gives a 120 ft stand.
  return unit == TripUnit::stand ? *s * 3 : *s / 3;
}

double TripPrefs::jointLength(TripComponentKind kind, int jointsPerStand) {
  if (jointCounted(kind)) return cachedUnitLength(kind, TripUnit::joint);
  // The max() avoids dividing by zero. A 93 ft stand of two joints gives 46.5 ft each.
  return cachedUnitLength(kind, TripUnit::stand) / std::max(jointsPerStand, 1);
}

void TripPrefs::resetForTesting() { cache().clear(); }
