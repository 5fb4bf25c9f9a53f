/*
 * Keeps one set of unit choices in memory and mirrors it as JSON in a single preference.
 * Construction runs load(), which decodes the stored value and passes it to read(). The methods
 * that change a choice edit the fields and end in save(), which notifies listeners and then writes
 * toJson(). Lookups go through unitFor(), where a single-kind choice wins over the system;
 * isApi(), sheetStamp() and requestText() build on its answer.
 */
#include "core/units/units_controller.h"

#include "core/platform/preferences.h"
#include "core/utils/json.h"

#include <algorithm>
#include <memory>

namespace {
// g_instance is what instance() hands out. g_owned is filled only when instance() built the
// controller itself, so one passed to setInstance() still belongs to its caller.
UnitsController* g_instance = nullptr;
std::unique_ptr<UnitsController> g_owned;

// The choice as the stored settings and a sheet's stamp both begin: the system, then the
// units changed from it (when any), in the order they were changed.
Json systemAndKinds(const UnitSystem& system, const UnitsController::KindsMap& kinds) {
  Json j = Json::object();
  j["system"] = system.id.toStdString();
  if (!kinds.empty()) {
    Json k = Json::object();
    for (const auto& [kind, id] : kinds) k[unitkind::name(kind).toStdString()] = id.toStdString();
    j["kinds"] = k;
  }
  return j;
}
}  // namespace

// system_ needs a valid target before load() runs, because load() returns without calling read()
// when nothing is stored.
UnitsController::UnitsController(QObject* parent) : ChangeNotifier(parent), system_(&UnitSystem::api()) { load(); }

UnitsController& UnitsController::instance() {
  if (!g_instance) {
    g_owned = std::make_unique<UnitsController>();
    g_instance = g_owned.get();
  }
  return *g_instance;
}

// Handing back the owned controller must not destroy it, hence the comparison before the reset.
void UnitsController::setInstance(UnitsController* controller) {
  if (controller != g_owned.get()) g_owned.reset();
  g_instance = controller;
}

AppUnit UnitsController::unitFor(UnitKind kind) const {
  for (const auto& [k, id] : kinds_)
    if (k == kind) return UnitTable::byId(id);
  // A gradient without its own choice follows a changed pressure unit. When that unit has no
  // matching gradient, the system's unit is used.
  if (kind == UnitKind::gradient) {
    for (const auto& [k, id] : kinds_)
      if (k == UnitKind::pressure)
        if (auto g = UnitSystem::gradientFor(id, kind)) return UnitTable::byId(*g);
  }
  return system_->unitFor(kind);
}

// Tests the resolved units rather than the system's id, so another system with every kind set to
// its base unit also counts. The ten-point-two flag alone rules it out.
bool UnitsController::isApi() const {
  if (tenPointTwo_) return false;
  for (UnitKind k : unitkind::all)
    if (!unitFor(k).isBase()) return false;
  return true;
}

// None stands for plain API units. Unlike toJson(), the stamp leaves out the country and the asked
// flag.
std::optional<Json> UnitsController::sheetStamp() const {
  if (isApi()) return std::nullopt;
  Json j = systemAndKinds(*system_, kinds_);
  if (tenPointTwo_) j["tenPointTwo"] = true;
  return j;
}

QString UnitsController::describe(const UnitSystem& system, bool custom) {
  return custom ? QStringLiteral("Custom (from ") + system.name + QLatin1Char(')') : system.name;
}

QString UnitsController::englishName() const { return describe(*system_, isCustom()); }

// Only looks at whether "kinds" has entries; the unit ids in it are not checked. A stamp that is
// not an object is described by the system byId() gives for no id.
QString UnitsController::describeStamp(const Json& stamp) {
  std::optional<QString> id;
  if (stamp.is_object()) id = json::text(stamp, "system");
  const Json* kinds = stamp.is_object() ? json::object(stamp, "kinds") : nullptr;
  return describe(UnitSystem::byId(id), kinds && !kinds->empty());
}

std::optional<QString> UnitsController::requestText() const {
  if (isApi()) return std::nullopt;
  QStringList symbols;
  for (UnitKind k : {UnitKind::length, UnitKind::pressure, UnitKind::mudWeight, UnitKind::volume, UnitKind::size,
                     UnitKind::capacity, UnitKind::flowRate})
    symbols << unitFor(k).symbol;
  return englishName() + QStringLiteral(": ") + symbols.join(QStringLiteral(", "));
}

// Picking the system's own unit removes the entry instead of storing it, so undoing the last
// change makes isCustom() false again. Replacing an existing entry keeps its place in the order.
bool UnitsController::selectUnit(const AppUnit& unit) {
  const bool own = system_->unitFor(unit.kind).id == unit.id;
  auto it = std::find_if(kinds_.begin(), kinds_.end(), [&](const auto& e) { return e.first == unit.kind; });
  if (own) {
    if (it != kinds_.end()) kinds_.erase(it);
  } else if (it != kinds_.end()) {
    it->second = unit.id;
  } else {
    kinds_.emplace_back(unit.kind, unit.id);
  }
  asked_ = true;
  return save();
}

// Points at the object byId() returns, not at the argument, so the argument need not outlive the
// call. Single-kind choices are dropped; country and ten-point-two stay.
bool UnitsController::selectSystem(const UnitSystem& system) {
  system_ = &UnitSystem::byId(system.id);
  kinds_.clear();
  asked_ = true;
  return save();
}

bool UnitsController::selectCountry(const std::optional<QString>& code) {
  country_ = code;
  return save();
}

bool UnitsController::setTenPointTwo(bool on) {
  tenPointTwo_ = on;
  return save();
}

bool UnitsController::markAsked() {
  asked_ = true;
  return save();
}

// The result tells whether the write succeeded, not whether the snapshot was well formed.
bool UnitsController::restore(const Json& snapshot) {
  read(snapshot);
  return save();
}

Json UnitsController::toJson() const {
  Json j = systemAndKinds(*system_, kinds_);
  if (country_) j["country"] = country_->toStdString();
  j["asked"] = asked_;
  if (tenPointTwo_) j["tenPointTwo"] = true;
  return j;
}

void UnitsController::load() {
  ready_ = false;
  const auto stored = Preferences::instance().value(QString::fromLatin1(prefKey));
  if (!stored) {
    ready_ = true;
    return;
  }
  // The preference is a JSON text; a store that kept the object itself is read too.
  std::optional<Json> decoded;
  if (stored->is_string()) {
    decoded = json::parse(QString::fromStdString(stored->get<std::string>()));
  } else if (stored->is_object()) {
    decoded = *stored;
  }
  // A text that does not decode leaves the defaults; the stored text is not touched,
  // so nothing is lost until the user changes a choice.
  if (decoded && read(*decoded)) notifyChanged();
  ready_ = true;
}

bool UnitsController::read(const Json& value) {
  if (!value.is_object()) return false;
  std::optional<QString> systemId;
  if (const Json* s = json::find(value, "system")) {
    // A missing or null "system" is looked up as no id. Another type, such as a number, ends the
    // read here with every field still unchanged.
    if (s->is_string()) systemId = QString::fromStdString(s->get<std::string>());
    else if (!s->is_null()) return false;
  }
  system_ = &UnitSystem::byId(systemId);

  kinds_.clear();
  if (const Json* kinds = json::object(value, "kinds")) {
    for (auto it = kinds->begin(); it != kinds->end(); ++it) {
      const auto kind = unitkind::fromName(QString::fromStdString(it.key()));
      if (!kind) continue;
      const QString id =
          it.value().is_string() ? QString::fromStdString(it.value().get<std::string>()) : json::dump(it.value());
      const AppUnit* unit = UnitTable::find(id);
      // An entry is skipped on its own when its unit is unknown or of another kind, for example a
      // pressure unit filed under length; the remaining entries still apply.
      if (!unit || unit->kind != *kind) continue;
      auto existing = std::find_if(kinds_.begin(), kinds_.end(), [&](const auto& e) { return e.first == *kind; });
      if (existing != kinds_.end()) existing->second = id;
      else kinds_.emplace_back(*kind, id);
    }
  }

  // Only a two-character string is kept: "US" stays, "USA" or a missing member clears the country.
  const Json* country = json::find(value, "country");
  if (country && country->is_string() && QString::fromStdString(country->get<std::string>()).size() == 2)
    country_ = QString::fromStdString(country->get<std::string>());
  else country_.reset();

  const Json* asked = json::find(value, "asked");
  // Only a JSON true counts; 1 or "true" reads as false.
  asked_ = asked && asked->is_boolean() && asked->get<bool>();
  const Json* ten = json::find(value, "tenPointTwo");
  tenPointTwo_ = ten && ten->is_boolean() && ten->get<bool>();
  return true;
}

// Listeners run before the write, so they already see the new choices, whether or not the write
// then succeeds.
bool UnitsController::save() {
  notifyChanged();
  // A failed write keeps the choices in memory; callers see it in the result only.
  return Preferences::instance().setString(QString::fromLatin1(prefKey), json::dump(toJson()));
}
