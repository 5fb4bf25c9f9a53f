/*
 * Keeps the tank display settings in plain fields, filled from the Preferences store at
 * construction and written back under fixed keys. A setter assigns its field and hands over to
 * _setIndex or _setFlag, which notify before they store, so a listener already reads the new value
 * from the getters. The weight unit in force is different: weightUnit() works it out from the
 * UnitsController at the time of the call. Keys and enum numbers are the stored format, so
 * renaming or renumbering them changes what saved settings mean.
 */
#include "features/mud_tanks/widgets/mud_tank_settings_provider.h"

#include "core/platform/preferences.h"
#include "core/units/units_controller.h"

namespace {
constexpr const char* kLevelFormat = "mud_tank_level_format";
constexpr const char* kWeightUnit = "mud_tank_weight_unit";
constexpr const char* kDimensionUnit = "mud_tank_dimension_unit";
constexpr const char* kDisplayMode = "mud_tank_display_mode";

// An index kept when it lies in 0..last; an absent one counts as `absent`.
std::optional<int> storedIndex(const char* key, int absent, int last) {
  // Absent and out of range differ: with a last index of 3, no stored value gives `absent`, while
  // a stored 7 or -1 gives nullopt and the caller leaves its field alone. The range is tested on
  // the wide value, before the cast to int.
  const auto v = Preferences::instance().getInt(QString::fromLatin1(key));
  const long long i = v.value_or(absent);
  if (i < 0 || i > last) return std::nullopt;
  return static_cast<int>(i);
}
}  // namespace

MudTankSettingsProvider::MudTankSettingsProvider(QObject* parent) : ChangeNotifier(parent) {
  _loadSettings();
  UnitsController& units = UnitsController::instance();
  // weightUnit() holds no cached result, so a change of the app's units needs just this notice
  // passed on.
  connect(&units, &ChangeNotifier::changed, this, &ChangeNotifier::notifyChanged);
}

void MudTankSettingsProvider::_loadSettings() {
  // With nothing stored, the index given here replaces the field's initialiser; the initialiser
  // survives for an index out of range. The last index must grow with the enum, or a newly added
  // value is dropped at the next load.
  if (auto i = storedIndex(kLevelFormat, 0, 3)) levelFormat_ = static_cast<LevelFormat>(*i);
  if (auto i = storedIndex(kWeightUnit, 0, 4)) weightUnit_ = static_cast<WeightUnit>(*i);
  if (auto i = storedIndex(kDimensionUnit, 0, 1)) dimensionUnit_ = static_cast<DimensionUnit>(*i);
  if (auto i = storedIndex(kDisplayMode, 1, 1)) displayMode_ = static_cast<TankDisplayMode>(*i);
  const Preferences& p = Preferences::instance();
  // A flag with nothing stored keeps the initialiser of its field.
  auto flag = [&](const char* key, bool& field) {
    if (auto b = p.getBool(QString::fromLatin1(key))) field = *b;
  };
  flag("mt_show_compact_empty", compactEmpty_);
  flag("mt_show_compact_total", compactTotal_);
  flag("mt_show_compact_dead", compactDead_);
  flag("mt_show_compact_pumpable", compactPumpable_);
  flag("mt_show_expanded_empty", expandedEmpty_);
  flag("mt_show_expanded_total", expandedTotal_);
  flag("mt_show_expanded_dead", expandedDead_);
  flag("mt_show_expanded_pumpable", expandedPumpable_);
  notifyChanged();
}

WeightUnit MudTankSettingsProvider::weightUnit() const {
  // Any other stored unit is passed over: with ppg stored and the app set to pcf, the result is
  // pcf.
  if (weightUnit_ == WeightUnit::psi1000ft) return WeightUnit::psi1000ft;
  const QString id = UnitsController::instance().unitFor(UnitKind::mudWeight).id;
  if (id == QLatin1String("pcf")) return WeightUnit::pcf;
  if (id == QLatin1String("kg_m3")) return WeightUnit::kgm3;
  if (id == QLatin1String("kg_l") || id == QLatin1String("sg") || id == QLatin1String("g_cm3")) return WeightUnit::sg;
  return WeightUnit::ppg;
}

void MudTankSettingsProvider::_setIndex(const char* key, int index) {
  notifyChanged();
  // A write the store refuses is not reported: the value holds for this run.
  Preferences::instance().setInt(QString::fromLatin1(key), index);
}

void MudTankSettingsProvider::setLevelFormat(LevelFormat v) {
  levelFormat_ = v;
  _setIndex(kLevelFormat, static_cast<int>(v));
}
void MudTankSettingsProvider::setWeightUnit(WeightUnit v) {
  weightUnit_ = v;
  _setIndex(kWeightUnit, static_cast<int>(v));
}
void MudTankSettingsProvider::setDimensionUnit(DimensionUnit v) {
  dimensionUnit_ = v;
  _setIndex(kDimensionUnit, static_cast<int>(v));
}
void MudTankSettingsProvider::setDisplayMode(TankDisplayMode v) {
  displayMode_ = v;
  _setIndex(kDisplayMode, static_cast<int>(v));
}
void MudTankSettingsProvider::toggleDisplayMode() {
  setDisplayMode(displayMode_ == TankDisplayMode::grid ? TankDisplayMode::board : TankDisplayMode::grid);
}

// The key must be the one _loadSettings reads into the same field, or the choice is lost at the
// next load.
void MudTankSettingsProvider::_setFlag(bool& field, bool on, const char* key) {
  field = on;
  notifyChanged();
  Preferences::instance().setBool(QString::fromLatin1(key), on);
}
void MudTankSettingsProvider::toggleCompactEmpty(bool on) { _setFlag(compactEmpty_, on, "mt_show_compact_empty"); }
void MudTankSettingsProvider::toggleCompactTotal(bool on) { _setFlag(compactTotal_, on, "mt_show_compact_total"); }
void MudTankSettingsProvider::toggleCompactDead(bool on) { _setFlag(compactDead_, on, "mt_show_compact_dead"); }
void MudTankSettingsProvider::toggleCompactPumpable(bool on) {
  _setFlag(compactPumpable_, on, "mt_show_compact_pumpable");
}
void MudTankSettingsProvider::toggleExpandedEmpty(bool on) { _setFlag(expandedEmpty_, on, "mt_show_expanded_empty"); }
void MudTankSettingsProvider::toggleExpandedTotal(bool on) { _setFlag(expandedTotal_, on, "mt_show_expanded_total"); }
void MudTankSettingsProvider::toggleExpandedDead(bool on) { _setFlag(expandedDead_, on, "mt_show_expanded_dead"); }
void MudTankSettingsProvider::toggleExpandedPumpable(bool on) {
  _setFlag(expandedPumpable_, on, "mt_show_expanded_pumpable");
}
