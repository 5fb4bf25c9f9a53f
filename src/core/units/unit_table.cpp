/*
 * Holds the fixed table of units and finds entries in it by id, by kind or by the mark a user
 * types. The id index and the mark map are both built from UnitTable::all() on first use and then
 * stay unchanged, so references and pointers into the table remain valid while the program runs.
 * Values are converted through the base unit of their kind, using the factor and offset of each
 * entry. A UnitSystem holds only unit ids, which unitFor resolves through the table, with the base
 * unit as the last resort.
 */
#include "core/units/unit_table.h"

#include <QDebug>
#include <QHash>
#include <cmath>

namespace unitkind {

// fromName compares against these strings, so changing one also changes which saved names can be
// read back.
QString name(UnitKind kind) {
  switch (kind) {
    case UnitKind::length: return QStringLiteral("length");
    case UnitKind::size: return QStringLiteral("size");
    case UnitKind::pressure: return QStringLiteral("pressure");
    case UnitKind::mudWeight: return QStringLiteral("mudWeight");
    case UnitKind::gradient: return QStringLiteral("gradient");
    case UnitKind::volume: return QStringLiteral("volume");
    case UnitKind::capacity: return QStringLiteral("capacity");
    case UnitKind::pumpOutput: return QStringLiteral("pumpOutput");
    case UnitKind::flowRate: return QStringLiteral("flowRate");
    case UnitKind::pipeWeight: return QStringLiteral("pipeWeight");
    case UnitKind::load: return QStringLiteral("load");
    case UnitKind::torque: return QStringLiteral("torque");
    case UnitKind::temperature: return QStringLiteral("temperature");
  }
  return {};
}

// The match is case-sensitive, and an empty or unknown name gives none.
std::optional<UnitKind> fromName(const QString& n) {
  for (UnitKind k : all)
    if (name(k) == n) return k;
  return std::nullopt;
}

// Each id here must be a row of the unit table with factor 1 and offset 0, because stored() looks
// it up and stored values are taken to be in that unit.
QString baseId(UnitKind kind) {
  switch (kind) {
    case UnitKind::length: return QStringLiteral("ft");
    case UnitKind::size: return QStringLiteral("in");
    case UnitKind::pressure: return QStringLiteral("psi");
    case UnitKind::mudWeight: return QStringLiteral("ppg");
    case UnitKind::gradient: return QStringLiteral("psi_ft");
    case UnitKind::volume: return QStringLiteral("bbl");
    case UnitKind::capacity: return QStringLiteral("bbl_ft");
    case UnitKind::pumpOutput: return QStringLiteral("bbl_stk");
    case UnitKind::flowRate: return QStringLiteral("gpm");
    case UnitKind::pipeWeight: return QStringLiteral("lb_ft");
    case UnitKind::load: return QStringLiteral("lb");
    case UnitKind::torque: return QStringLiteral("ft_lbf");
    case UnitKind::temperature: return QStringLiteral("degF");
  }
  return {};
}

}  // namespace unitkind

// Gives the decimals for a unit from the count n used with the base unit. With plusOne, a mud
// weight shown to 1 decimal in ppg gets 2 in kg/l; with fixed, n is ignored. A unit without a rule
// gets n back unchanged, so callers test hasRule() first, as UnitFormat::decimalsFor does.
int AppUnit::applyRule(int n) const {
  switch (rule) {
    case Rule::same: return n;
    case Rule::plusOne: return n + 1;
    case Rule::fixed: return fixedDecimals;
    case Rule::none: break;
  }
  return n;
}

namespace {

using K = UnitKind;
using R = AppUnit::Rule;

// Leaving out the rule means the decimals are worked out from the factor when a value is shown.
AppUnit u(const char* id, const QString& symbol, K kind, double factor, R rule = R::none, int fixed = 0,
          double offset = 0) {
  AppUnit a;
  a.id = QString::fromLatin1(id);
  a.symbol = symbol;
  a.kind = kind;
  a.factor = factor;
  a.offset = offset;
  a.rule = rule;
  a.fixedDecimals = fixed;
  return a;
}

// Each factor turns one of the unit into the base unit of its kind, and the offset is added
// afterwards: 100 °C is 100 × 1.8 + 32 = 212 °F. Row order matters: byId falls back to the first
// row, and of() lists a kind's units in this order, with the base unit first. Ids must be unique,
// since the id index keeps one row per id.
std::vector<AppUnit> buildTable() {
  const auto s = [](const char* utf8) { return QString::fromUtf8(utf8); };
  return {
      u("ft", s("ft"), K::length, 1),
      u("m", s("m"), K::length, 3.280839895013123, R::same),
      u("in", s("in"), K::size, 1),
      u("mm", s("mm"), K::size, 0.03937007874015748, R::fixed, 1),
      u("psi", s("psi"), K::pressure, 1),
      u("bar", s("bar"), K::pressure, 14.503773773020923, R::fixed, 1),
      u("kpa", s("kPa"), K::pressure, 0.14503773773020923, R::fixed, 0),
      u("mpa", s("MPa"), K::pressure, 145.03773773020922, R::fixed, 2),
      u("kg_cm2", s("kg/cm²"), K::pressure, 14.223343307119563, R::fixed, 1),
      u("ppg", s("ppg"), K::mudWeight, 1),
      u("kg_l", s("kg/l"), K::mudWeight, 8.34540445201933, R::plusOne),
      u("sg", s("SG"), K::mudWeight, 8.34540445201933, R::plusOne),
      u("g_cm3", s("g/cm³"), K::mudWeight, 8.34540445201933, R::plusOne),
      u("kg_m3", s("kg/m³"), K::mudWeight, 0.00834540445201933, R::fixed, 0),
      u("pcf", s("pcf"), K::mudWeight, 0.13368055555555552, R::fixed, 1),
      u("psi_ft", s("psi/ft"), K::gradient, 1),
      u("bar_m", s("bar/m"), K::gradient, 4.420750246016778),
      u("kpa_m", s("kPa/m"), K::gradient, 0.044207502460167775),
      u("mpa_m", s("MPa/m"), K::gradient, 44.207502460167774),
      u("kg_cm2_m", s("kg/cm²/m"), K::gradient, 4.3352750400100435),
      u("bbl", s("bbl"), K::volume, 1),
      u("m3", s("m³"), K::volume, 6.289810770432106, R::plusOne),
      u("l", s("L"), K::volume, 0.006289810770432106, R::fixed, 0),
      u("bbl_ft", s("bbl/ft"), K::capacity, 1),
      u("l_m", s("L/m"), K::capacity, 0.001917134322827706, R::fixed, 2),
      u("m3_m", s("m³/m"), K::capacity, 1.917134322827706, R::fixed, 5),
      u("bbl_stk", s("bbl/stk"), K::pumpOutput, 1),
      u("l_stk", s("L/stk"), K::pumpOutput, 0.006289810770432106, R::fixed, 2),
      u("m3_stk", s("m³/stk"), K::pumpOutput, 6.289810770432106, R::fixed, 5),
      u("gal_stk", s("gal/stk"), K::pumpOutput, 0.023809523809523808),
      u("gpm", s("gpm"), K::flowRate, 1),
      u("bbl_min", s("bbl/min"), K::flowRate, 42),
      u("l_min", s("L/min"), K::flowRate, 0.26417205235814845),
      u("m3_min", s("m³/min"), K::flowRate, 264.17205235814845),
      u("l_s", s("L/s"), K::flowRate, 15.850323141488905),
      u("lb_ft", s("lb/ft"), K::pipeWeight, 1),
      u("kg_m", s("kg/m"), K::pipeWeight, 0.6719689751395068, R::same),
      u("lb", s("lb"), K::load, 1),
      u("klb", s("klb"), K::load, 1000),
      u("kg", s("kg"), K::load, 2.2046226218487757),
      u("t", s("t"), K::load, 2204.622621848776),
      u("kn", s("kN"), K::load, 224.8089430997105),
      u("dan", s("daN"), K::load, 2.248089430997105),
      u("ft_lbf", s("ft·lbf"), K::torque, 1),
      u("n_m", s("N·m"), K::torque, 0.7375621492772654),
      u("kn_m", s("kN·m"), K::torque, 737.5621492772653),
      u("dan_m", s("daN·m"), K::torque, 7.3756214927726536),
      u("degF", s("°F"), K::temperature, 1),
      u("degC", s("°C"), K::temperature, 1.8, R::same, 0, 32),
  };
}

// Stores positions in the table, which stay right because the table is not changed after it is
// built. The static local is filled on the first call.
const QHash<QString, int>& byIdMap() {
  static const QHash<QString, int> map = [] {
    QHash<QString, int> m;
    const auto& all = UnitTable::all();
    for (int i = 0; i < static_cast<int>(all.size()); ++i) m.insert(all[i].id, i);
    return m;
  }();
  return map;
}

// Normalised mark -> unit id; the empty id marks a known word that names no unit.
const QHash<QString, QString>& marks() {
  // The symbols of the table go in first and the aliases after them; a repeated key takes the
  // later unit. Every key but the last passes through norm(), as the lookups do, so a new alias
  // may be written with capitals or spaces. Two units whose marks differ only in case cannot both
  // be told apart here.
  static const QHash<QString, QString> map = [] {
    QHash<QString, QString> m;
    for (const AppUnit& a : UnitTable::all()) m.insert(UnitTable::norm(a.symbol), a.id);
    const auto alias = [&m](std::initializer_list<const char*> keys, const char* id) {
      for (const char* k : keys) m.insert(UnitTable::norm(QString::fromUtf8(k)), QString::fromLatin1(id));
    };
    alias({"feet", "foot", "'"}, "ft");
    alias({"meter", "meters", "metre", "metres"}, "m");
    // The typographic inch marks too: the number reader drops them as it drops the straight one.
    alias({"inch", "inches", "\"", "\u201d", "\u2033"}, "in");
    alias({"millimeter", "millimeters", "millimetre", "millimetres"}, "mm");
    alias({"ppg", "lb/gal", "lbs/gal"}, "ppg");
    alias({"sg"}, "sg");
    alias({"kg/l", "kg/lt"}, "kg_l");
    alias({"gr/cc", "g/cc"}, "g_cm3");
    alias({"kg/m3"}, "kg_m3");
    alias({"lb/ft3"}, "pcf");
    alias({"bars"}, "bar");
    alias({"kgf/cm2", "kg/cm2", "atm-tech"}, "kg_cm2");
    alias({"m3"}, "m3");
    alias({"l", "liter", "liters", "litre", "litres"}, "l");
    alias({"barrel", "barrels", "bbls"}, "bbl");
    alias({"lbs/ft"}, "lb_ft");
    alias({"lbf", "lbs"}, "lb");
    alias({"kips", "kip"}, "klb");
    alias({"tonne", "tonnes"}, "t");
    alias({"ft-lb", "ft-lbs", "ft.lb", "ftlb"}, "ft_lbf");
    alias({"nm", "n.m"}, "n_m");
    alias({"f"}, "degF");
    alias({"c"}, "degC");
    alias({"bpm"}, "bbl_min");
    // The empty id makes isKnownMark true for this mark while fromMark still gives none.
    m.insert(QStringLiteral("spm"), QString());
    return m;
  }();
  return map;
}

}  // namespace

// Built once on first use. Callers keep references and pointers into this vector, so it must not
// grow or be reordered later.
const std::vector<AppUnit>& UnitTable::all() {
  static const std::vector<AppUnit> table = buildTable();
  return table;
}

// The quiet lookup, for ids that may be missing. The pointer refers to the shared table and must
// not be deleted.
const AppUnit* UnitTable::find(const QString& id) {
  const auto& m = byIdMap();
  auto it = m.constFind(id);
  return it == m.constEnd() ? nullptr : &all()[static_cast<size_t>(*it)];
}

// The fallback is feet whatever kind the caller expected, so an id that comes from outside should
// go through find() first.
const AppUnit& UnitTable::byId(const QString& id) {
  if (const AppUnit* a = find(id)) return *a;
  qWarning() << "Unit id not in the unit table: " << id;
  return all().front();
}

const AppUnit& UnitTable::stored(UnitKind kind) { return byId(unitkind::baseId(kind)); }

// Returns copies in table order; the shared table is not affected by changes to them.
std::vector<AppUnit> UnitTable::of(UnitKind kind) {
  std::vector<AppUnit> out;
  for (const AppUnit& a : all())
    if (a.kind == kind) out.push_back(a);
  return out;
}

// Goes through the base unit in one step: 212 °F to °C is (212 × 1 + 0 − 32) ÷ 1.8 = 100. Both
// units must be of the same kind, which is not checked here. Equal ids return the value untouched,
// so no rounding error creeps in.
double UnitTable::convert(const AppUnit& from, const AppUnit& to, double value) {
  if (from.id == to.id) return value;
  return (value * from.factor + from.offset - to.offset) / to.factor;
}

// Brings the spellings of a mark to one form: lower case, superscripts as plain digits, the raised
// dot as a full stop, and degree signs and plain spaces dropped. So "N·m" becomes "n.m", "kg / m³"
// becomes "kg/m3" and "°C" becomes "c". Other characters, tabs included, are kept.
QString UnitTable::norm(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (QChar c : text.toLower()) {
    switch (c.unicode()) {
      case 0x00B3: out += QLatin1Char('3'); break;  // ³
      case 0x00B2: out += QLatin1Char('2'); break;  // ²
      case 0x00B0: break;                           // °
      case 0x00B7: out += QLatin1Char('.'); break;  // ·
      case 0x0020: break;
      default: out += c;
    }
  }
  return out;
}

bool UnitTable::isKnownMark(const QString& mark) { return marks().contains(norm(mark)); }

// The kind is checked after the lookup, so "in" asked for as a length gives none instead of a size
// unit. Without a kind, whatever unit the mark names is returned.
std::optional<AppUnit> UnitTable::fromMark(const QString& mark, std::optional<UnitKind> kind) {
  const auto& m = marks();
  auto it = m.constFind(norm(mark));
  if (it == m.constEnd() || it->isEmpty()) return std::nullopt;
  const AppUnit* a = find(*it);
  if (!a) return std::nullopt;
  if (kind && a->kind != *kind) return std::nullopt;
  return *a;
}

// Looks for the kind in the system's own list first. A gradient that is not listed follows the
// listed pressure unit, so a system in bar gets bar/m; whatever is still open gets the base unit.
AppUnit UnitSystem::unitFor(UnitKind kind) const {
  for (const auto& [k, id] : units)
    if (k == kind) return UnitTable::byId(id);
  if (kind == UnitKind::gradient) {
    std::optional<QString> pressure;
    for (const auto& [k, id] : units)
      if (k == UnitKind::pressure) pressure = id;
    if (auto g = gradientFor(pressure, kind)) return UnitTable::byId(*g);
  }
  return UnitTable::stored(kind);
}

// Gives none for a kind other than gradient, for a missing pressure and for a pressure id without
// a partner here. A new pressure unit needs a line here, or its gradients are shown in psi/ft.
std::optional<QString> UnitSystem::gradientFor(const std::optional<QString>& pressureId, UnitKind kind) {
  if (kind != UnitKind::gradient || !pressureId) return std::nullopt;
  const QString& p = *pressureId;
  if (p == QLatin1String("psi")) return QStringLiteral("psi_ft");
  if (p == QLatin1String("bar")) return QStringLiteral("bar_m");
  if (p == QLatin1String("kpa")) return QStringLiteral("kpa_m");
  if (p == QLatin1String("mpa")) return QStringLiteral("mpa_m");
  if (p == QLatin1String("kg_cm2")) return QStringLiteral("kg_cm2_m");
  return std::nullopt;
}

namespace {

// Fills in the units that the metric systems share: metres, millimetres, kg/m, N·m and °C.
// Gradient is left out on purpose of the list, so unitFor derives it from the pressure. The name
// is read as UTF-8 because it may hold a superscript; the ids are plain ASCII.
UnitSystem metric(const char* name, const char* id, const char* pressure, const char* mud, const char* volume,
                  const char* capacity, const char* pump, const char* flow, const char* load, QStringList codes) {
  const auto L = [](const char* t) { return QString::fromLatin1(t); };
  UnitSystem s;
  s.name = QString::fromUtf8(name);
  s.id = L(id);
  s.units = {{K::length, L("m")},      {K::size, L("mm")},     {K::pressure, L(pressure)},
             {K::mudWeight, L(mud)},   {K::volume, L(volume)}, {K::capacity, L(capacity)},
             {K::pumpOutput, L(pump)}, {K::flowRate, L(flow)}, {K::pipeWeight, L("kg_m")},
             {K::load, L(load)},       {K::torque, L("n_m")},  {K::temperature, L("degC")}};
  s.referenceCodes = std::move(codes);
  return s;
}

}  // namespace

// The API system must stay first: api() and the fallback of byId both take the front entry.
const std::vector<UnitSystem>& UnitSystem::all() {
  static const std::vector<UnitSystem> systems = [] {
    std::vector<UnitSystem> v;
    v.push_back({QStringLiteral("API field units"), QStringLiteral("api"), {}, {"R1", "R9"}});
    // Lists one kind only; the rest, gradient included, come out in base units through unitFor.
    v.push_back({QStringLiteral("API field units, mud in pcf"),
                 QStringLiteral("api_pcf"),
                 {{K::mudWeight, QStringLiteral("pcf")}},
                 {"R14", "R6"}});
    v.push_back(
        metric("Metric, bar", "metric_bar", "bar", "kg_l", "l", "l_m", "l_stk", "l_min", "kn", {"R2", "R3", "R7"}));
    v.push_back(
        metric("SI, kPa", "si_kpa", "kpa", "kg_m3", "m3", "m3_m", "m3_stk", "m3_min", "dan", {"R4", "R10", "R7"}));
    v.push_back(
        metric("Metric, kg/cm²", "metric_kgcm2", "kg_cm2", "kg_l", "l", "l_m", "l_stk", "l_min", "kn", {"R5", "R7"}));
    v.push_back(metric("SI, MPa", "si_mpa", "mpa", "g_cm3", "m3", "m3_m", "l_stk", "l_s", "kn", {"R13", "R7"}));
    return v;
  }();
  return systems;
}

// A missing or unknown id quietly gives the API system, so an unset choice needs no special
// handling by the caller.
const UnitSystem& UnitSystem::byId(const std::optional<QString>& id) {
  if (id)
    for (const UnitSystem& s : all())
      if (s.id == *id) return s;
  return all().front();
}
