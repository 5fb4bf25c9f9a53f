/*
 * Holds the logic of the tally settings: JSON in both directions, the column and entry-field lists
 * of each tally kind, and the app's units. Lists are stored per kind only once chosen; lookup
 * finds a stored list, and columnsFor and entryFieldsFor fall back to built-in defaults. Changes
 * go through the with... methods, which return an altered copy and leave the original as it was.
 * Reading is mixed: a wrong kind at a structural key throws TallyFormatError, while unknown names
 * and most wrong scalar values are skipped or defaulted.
 */
#include "features/tallies/models/tally_settings.h"

#include "core/runtime/clock.h"
#include "core/units/units_controller.h"
#include "core/utils/json.h"
#include "features/tallies/models/tally_json.h"

namespace {

using C = TallyColumn;
using F = EntryField;

// Null means that nothing is stored for the kind, which callers tell apart from a stored empty
// list. The pointer leads into m and holds only until m changes.
template <typename T>
const QList<T>* lookup(const std::vector<std::pair<TallyKind, QList<T>>>& m, TallyKind kind) {
  // The pairs are bound by reference; with a copy, the address returned would outlive its list.
  for (const auto& [k, v] : m)
    if (k == kind) return &v;
  return nullptr;
}

// Keeps one entry per kind: an existing list is overwritten in its place, a new kind goes to the
// end. It works on its own copy of m, so the caller must assign the result.
template <typename T>
std::vector<std::pair<TallyKind, QList<T>>> replaced(std::vector<std::pair<TallyKind, QList<T>>> m, TallyKind kind,
                                                     const QList<T>& list) {
  for (auto& [k, v] : m)
    if (k == kind) {
      v = list;
      return m;
    }
  m.emplace_back(kind, list);
  return m;
}

// The three kinds that keep their own column and field lists.
std::optional<TallyKind> listKind(const QString& name) {
  // Names the kinds whose lists fromJson accepts; a list under another name, "string" included, is
  // passed over.
  if (name == QLatin1String("bha")) return TallyKind::bha;
  if (name == QLatin1String("drillPipe")) return TallyKind::drillPipe;
  if (name == QLatin1String("casing")) return TallyKind::casing;
  return std::nullopt;
}

// Absent, null, 1 and "true" all count as false.
bool exactlyTrue(const Json& j, const char* key) {
  const Json* v = json::find(j, key);
  return v && v->is_boolean() && v->get<bool>();
}

}  // namespace

// ---- JointRange, CustomTool

Json JointRange::toJson() const { return Json{{"min", min}, {"max", max}}; }

// Needs both ends with max above min, so 30 to 30 gives none. An end of the wrong kind, such as
// the text "30", throws instead.
std::optional<JointRange> JointRange::fromJson(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  const auto lo = tallyjson::strictNumber(j, "min");
  const auto hi = tallyjson::strictNumber(j, "max");
  if (!lo || !hi || !(*hi > *lo)) return std::nullopt;
  return JointRange{*lo, *hi};
}

CustomTool CustomTool::make(const QString& name, ItemType base, const QString& id) {
  CustomTool t;
  t.name = name.trimmed();
  t.base = base;
  if (id.isEmpty()) {
    // Milliseconds times 1000 leave room for 1000 ids in each millisecond. With the clock at 5 ms,
    // three tools made in a row get 5000, 5001 and 5002, written in base 36.
    const qint64 micros = Clock::instance().now().toMSecsSinceEpoch() * 1000;
    // Shared by all calls in the process. If the clock steps back, counting continues from the
    // last id, so ids keep rising.
    static qint64 last = 0;
    // Two tools made in the same millisecond still get different ids.
    const qint64 stamp = micros > last ? micros : last + 1;
    last = stamp;
    t.id = QString::number(stamp, 36);
  } else {
    t.id = id;
  }
  return t;
}

Json CustomTool::toJson() const {
  return Json{{"id", json::toStd(id)}, {"name", json::toStd(name)}, {"base", json::toStd(nameOf(base))}};
}

// A blank name drops the entry before id and base are read, so such an entry never throws. A
// missing id is replaced by a new one from make().
std::optional<CustomTool> CustomTool::fromJson(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  const QString name = tallyjson::text(j, "name").trimmed();
  if (name.isEmpty()) return std::nullopt;
  const auto id = tallyjson::strictText(j, "id");
  const auto base = tallyjson::strictText(j, "base");
  return make(name, itemTypeByName(base.value_or(QString())), id.value_or(QString()));
}

// ---- TallySettings

Json TallySettings::toJson() const {
  Json j = Json::object();
  j["lengthUnit"] = json::toStd(nameOf(lengthUnit));
  j["sizeUnit"] = json::toStd(nameOf(sizeUnit));
  j["fractions"] = fractions;
  j["weightUnit"] = json::toStd(nameOf(weightUnit));
  j["mudUnit"] = json::toStd(nameOf(mudUnit));
  j["decimals"] = decimals;
  j["compactEntry"] = compactEntry;
  j["topFirst"] = topFirst;
  j["showSummary"] = showSummary;
  j["showEntryBar"] = showEntryBar;
  // Left out while unset, so that reading back keeps "not chosen" apart from an explicit false.
  if (showRibbon) j["showRibbon"] = *showRibbon;
  j["drillPipeRange"] = drillPipeRange.toJson();
  j["casingRange"] = casingRange.toJson();
  Json cols = Json::object();
  // Holds just the kinds with a list of their own; the others are absent from the file and go on
  // following the built-in defaults.
  for (const auto& [kind, list] : columns) {
    Json a = Json::array();
    for (TallyColumn c : list) a.push_back(json::toStd(nameOf(c)));
    cols[json::toStd(nameOf(kind))] = std::move(a);
  }
  j["columns"] = std::move(cols);
  Json templates = Json::array();
  for (const auto& t : columnTemplates) templates.push_back(t.toJson());
  j["columnTemplates"] = std::move(templates);
  Json tools = Json::array();
  for (const auto& t : customTools) tools.push_back(t.toJson());
  j["customTools"] = std::move(tools);
  Json fields = Json::object();
  for (const auto& [kind, set] : entryFields) {
    Json a = Json::array();
    for (EntryField f : set) a.push_back(json::toStd(nameOf(f)));
    fields[json::toStd(nameOf(kind))] = std::move(a);
  }
  j["entryFields"] = std::move(fields);
  return j;
}

// A failure in a nested value, such as a range end or a tool id of the wrong kind, is not caught
// here, so it refuses the settings as a whole.
TallySettings TallySettings::fromJson(const Json& j) {
  if (!j.is_object()) throw TallyFormatError(QStringLiteral("the tally settings are not an object"));
  TallySettings s;
  if (const Json* cols = tallyjson::strictObject(j, "columns"))
    for (auto it = cols->begin(); it != cols->end(); ++it) {
      const auto kind = listKind(json::toQ(it.key()));
      if (!kind || !it.value().is_array()) continue;
      QList<TallyColumn> list;
      // Unknown column names are dropped and the rest keep their order.
      for (const Json& e : it.value())
        if (auto c = tallyColumnByName(tallyjson::textForm(e))) list.append(*c);
      // A list with no known column is not stored, so columnsFor gives the default columns rather
      // than an empty grid.
      if (!list.isEmpty()) s.columns = replaced(std::move(s.columns), *kind, list);
    }
  if (const Json* fields = tallyjson::strictObject(j, "entryFields"))
    for (auto it = fields->begin(); it != fields->end(); ++it) {
      const auto kind = listKind(json::toQ(it.key()));
      if (!kind || !it.value().is_array()) continue;
      QList<EntryField> set;
      for (const Json& e : it.value())
        if (auto f = entryFieldByName(tallyjson::textForm(e)); f && !set.contains(*f)) set.append(*f);
      // Unlike columns, an empty set is stored: it means that no entry field is chosen.
      s.entryFields = replaced(std::move(s.entryFields), *kind, set);
    }
  // Yields the empty text for a wrong kind, so a damaged unit falls back to its default below
  // instead of throwing.
  auto text = [&](const char* key) {
    const Json* v = json::find(j, key);
    return v && v->is_string() ? json::toQ(v->get<std::string>()) : QString();
  };
  s.lengthUnit = lengthUnitByName(text("lengthUnit")).value_or(LengthUnit::ft);
  s.sizeUnit = sizeUnitByName(text("sizeUnit")).value_or(SizeUnit::inch);
  s.weightUnit = pipeWeightUnitByName(text("weightUnit")).value_or(PipeWeightUnit::lbPerFt);
  s.mudUnit = mudUnitByName(text("mudUnit")).value_or(MudUnit::ppg);
  // Only an explicit false turns fractions off. An absent key keeps the default, and any other
  // value, null included, turns them on.
  if (const Json* f = json::find(j, "fractions")) s.fractions = !(f->is_boolean() && !f->get<bool>());
  // Cut and held to 0 to 4, the same range that TallyFormat::length applies: 2.9 becomes 2 and 9
  // becomes 4.
  if (auto d = tallyjson::strictNumber(j, "decimals")) s.decimals = static_cast<int>(tallyjson::clampedInt(*d, 0, 4));
  s.compactEntry = exactlyTrue(j, "compactEntry");
  s.topFirst = exactlyTrue(j, "topFirst");
  s.showSummary = exactlyTrue(j, "showSummary");
  s.showEntryBar = exactlyTrue(j, "showEntryBar");
  if (const Json* r = json::find(j, "showRibbon"); r && r->is_boolean()) s.showRibbon = r->get<bool>();
  // A range that is not an object, or whose ends are missing or out of order, leaves the default
  // range in place.
  if (const Json* r = json::find(j, "drillPipeRange"))
    if (auto range = JointRange::fromJson(*r)) s.drillPipeRange = *range;
  if (const Json* r = json::find(j, "casingRange"))
    if (auto range = JointRange::fromJson(*r)) s.casingRange = *range;
  if (const Json* tools = tallyjson::strictArray(j, "customTools"))
    for (const Json& e : *tools)
      if (auto t = CustomTool::fromJson(e)) s.customTools.append(*t);
  if (const Json* templates = tallyjson::strictArray(j, "columnTemplates"))
    for (const Json& e : *templates)
      if (auto c = CustomColumn::fromJson(e)) s.columnTemplates.append(*c);
  return s;
}

// Drill pipe and string tallies share the last list. Casing swaps the stand column for effective
// length and centralizers; a BHA has neither stand, depth nor status.
QList<TallyColumn> TallySettings::defaultColumns(TallyKind kind) {
  switch (kind) {
    case TallyKind::bha:
      return {C::item,   C::length, C::runningTotal, C::serial,         C::bottomConnection, C::topConnection,
              C::od,     C::id,     C::fishNeckOd,   C::fishNeckLength, C::airWeightTotal,   C::buoyedWeightTotal,
              C::remarks};
    case TallyKind::casing:
      return {C::item,   C::length,       C::effectiveLength, C::runningTotal,      C::depth,  C::serial,
              C::status, C::centralizers, C::airWeightTotal,  C::buoyedWeightTotal, C::remarks};
    default:
      return {C::item,   C::stand,  C::length,         C::runningTotal,      C::depth,
              C::serial, C::status, C::airWeightTotal, C::buoyedWeightTotal, C::remarks};
  }
}

// Sets both which fields a kind can have and the order in which entryFieldsFor returns them. A
// field added to defaultFields but not here would never appear.
QList<EntryField> TallySettings::offeredFields(TallyKind kind) {
  switch (kind) {
    case TallyKind::bha:
      // clang-format off
      return {F::type, F::name, F::number, F::length, F::serial, F::od, F::id, F::bottomConnection,
              F::topConnection, F::fishNeckOd, F::fishNeckLength, F::gaugeOd, F::sensorOffset, F::weight,
              F::grade, F::vendor, F::status, F::custom, F::remarks};
      // clang-format on
    case TallyKind::casing:
      return {F::number,           F::type,          F::name,   F::length, F::serial, F::centralizers,
              F::makeUpLoss,       F::status,        F::od,     F::id,     F::weight, F::grade,
              F::bottomConnection, F::topConnection, F::custom, F::remarks};
    default:
      return {F::number, F::type,   F::name,  F::length,           F::serial,        F::status, F::od,
              F::id,     F::weight, F::grade, F::bottomConnection, F::topConnection, F::custom, F::remarks};
  }
}

// The order here has no effect, since entryFieldsFor arranges the result by offeredFields.
QList<EntryField> TallySettings::defaultFields(TallyKind kind) {
  switch (kind) {
    case TallyKind::bha:
      return {
          F::type,          F::name,       F::number,        F::length, F::serial, F::od, F::id, F::bottomConnection,
          F::topConnection, F::fishNeckOd, F::fishNeckLength};
    case TallyKind::casing: return {F::number, F::length, F::serial, F::centralizers};
    default: return {F::number, F::length, F::serial};
  }
}

QList<TallyColumn> TallySettings::columnsFor(TallyKind kind) const {
  // A stored list is returned as it is, even when empty.
  if (const auto* list = lookup(columns, kind)) return *list;
  return defaultColumns(kind);
}

// Keeps the offered fields that are also chosen. For drill pipe, a stored set of remarks, gaugeOd
// and number comes out as number, remarks: gaugeOd is not offered there, and number is offered
// first.
QList<EntryField> TallySettings::entryFieldsFor(TallyKind kind) const {
  const auto* stored = lookup(entryFields, kind);
  const QList<EntryField> chosen = stored ? *stored : defaultFields(kind);
  QList<EntryField> out;
  for (EntryField f : offeredFields(kind))
    if (chosen.contains(f)) out.append(f);
  return out;
}

// BHA and string tallies have no joint range, so callers must handle none.
std::optional<JointRange> TallySettings::rangeFor(TallyKind kind) const {
  if (kind == TallyKind::drillPipe) return drillPipeRange;
  if (kind == TallyKind::casing) return casingRange;
  return std::nullopt;
}

TallySettings TallySettings::withColumns(TallyKind kind, const QList<TallyColumn>& list) const {
  TallySettings s = *this;
  s.columns = replaced(columns, kind, list);
  return s;
}

TallySettings TallySettings::withEntryFields(TallyKind kind, const QList<EntryField>& set) const {
  TallySettings s = *this;
  // Repeats are removed as in fromJson, the first one staying: length, serial, length becomes
  // length, serial.
  QList<EntryField> unique;
  for (EntryField f : set)
    if (!unique.contains(f)) unique.append(f);
  s.entryFields = replaced(entryFields, kind, unique);
  return s;
}

// Overwrites the four unit choices with the app's current ones and leaves the rest of the copy
// alone. TallyFormat takes its mud unit from here, so a change to this mapping also changes how
// mud weights are shown and parsed.
TallySettings TallySettings::withAppUnits() const {
  const UnitsController& units = UnitsController::instance();
  TallySettings s = *this;
  s.lengthUnit = units.unitFor(UnitKind::length).id == QLatin1String("m") ? LengthUnit::m : LengthUnit::ft;
  s.sizeUnit = units.unitFor(UnitKind::size).id == QLatin1String("mm") ? SizeUnit::mm : SizeUnit::inch;
  s.weightUnit = units.unitFor(UnitKind::pipeWeight).id == QLatin1String("kg_m") ? PipeWeightUnit::kgPerM
                                                                                 : PipeWeightUnit::lbPerFt;
  // Three of the app's mud units fall together into sg, and an id not named below becomes ppg. A
  // new app unit therefore needs its own branch, or its values would be treated as ppg.
  const QString mud = units.unitFor(UnitKind::mudWeight).id;
  if (mud == QLatin1String("pcf")) s.mudUnit = MudUnit::pcf;
  else if (mud == QLatin1String("kg_m3")) s.mudUnit = MudUnit::kgPerM3;
  else if (mud == QLatin1String("kg_l") || mud == QLatin1String("sg") || mud == QLatin1String("g_cm3"))
    s.mudUnit = MudUnit::sg;
  else s.mudUnit = MudUnit::ppg;
  return s;
}
