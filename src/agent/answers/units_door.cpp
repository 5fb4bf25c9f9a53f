#include "agent/answers/units_door.h"

#include "core/units/unit_text.h"
#include "core/units/units_controller.h"
#include "core/utils/json.h"
#include "core/utils/number_parser.h"

#include <cmath>
#include <utility>

namespace {

std::optional<double> sentValue(const Json& v) {
  if (v.is_number()) {
    const double d = v.get<double>();
    return std::isfinite(d) ? std::optional(d) : std::nullopt;
  }
  if (v.is_string()) {
    const auto d = NumberParser::parse(QString::fromStdString(v.get<std::string>()));
    return d && std::isfinite(*d) ? d : std::nullopt;
  }
  return std::nullopt;
}

// A model may send an input nested to any depth; below this depth values pass as they are,
// so the walk cannot run out of stack.
constexpr int kMaxDepth = 64;

Json walk(const Json& v, const QString& key, const QHash<QString, Fact>& facts, QStringList& notes,
          QStringList& converted, int depth) {
  if ((v.is_object() || v.is_array()) && depth >= kMaxDepth) return v;
  if (v.is_object()) {
    Json out = Json::object();
    for (auto it = v.begin(); it != v.end(); ++it)
      out[it.key()] = walk(it.value(), QString::fromStdString(it.key()), facts, notes, converted, depth + 1);
    return out;
  }
  if (v.is_array()) {
    Json out = Json::array();
    for (const Json& item : v) out.push_back(walk(item, key, facts, notes, converted, depth + 1));
    return out;
  }
  const auto fact = facts.constFind(key);
  const auto kind = UnitsDoor::kindOfField(key);
  if (fact == facts.constEnd() || !kind || !(v.is_number() || v.is_string())) return v;
  const auto stored = UnitsDoor::storedOf(*fact, *kind);
  if (!stored) return v;
  const auto typed = NumberParser::parse(fact->value);
  const auto sent = sentValue(v);
  if (!sent) return v;
  const bool own = typed && std::abs(*sent - *typed) < 1e-9;
  if (!own && !UnitsDoor::sameInUnits(*fact, *kind, v)) return v;

  const QString text = UnitFormat::storedText(*stored);
  const auto e = NumberParser::parse(text);
  if (text.isEmpty() || !e || !std::isfinite(*e)) return v;
  converted << text;
  QString line = fact->name + u' ' + fact->answer();
  if (fact->unit.trimmed().isEmpty())
    if (const auto unit = UnitsDoor::unitOf(*fact, *kind)) line += u' ' + unit->symbol;
  line +=
      QStringLiteral(" = ") + UnitFormat::trimZeros(UnitFormat::fixed(2, *e)) + u' ' + UnitTable::stored(*kind).symbol;
  notes << line;
  if (v.is_number()) return *e;
  return UnitFormat::trimZeros(text).toStdString();
}

}  // namespace

std::optional<UnitKind> UnitsDoor::kindOfField(const QString& field) {
  const QString name = field.toLower();
  static const std::pair<const char*, UnitKind> suffixes[] = {
      {"_bbl_ft", UnitKind::capacity}, {"_bbl_stk", UnitKind::pumpOutput}, {"_bbl_per_stroke", UnitKind::pumpOutput},
      {"_psi_ft", UnitKind::gradient}, {"_lb_ft", UnitKind::pipeWeight},   {"_ft", UnitKind::length},
      {"_in", UnitKind::size},         {"_psi", UnitKind::pressure},       {"_ppg", UnitKind::mudWeight},
      {"_bbl", UnitKind::volume},      {"_gpm", UnitKind::flowRate}};
  for (const auto& [suffix, kind] : suffixes)
    if (name.endsWith(QLatin1String(suffix))) return kind;
  static const QHash<QString, UnitKind> names = [] {
    QHash<QString, UnitKind> h;
    for (const char* n : {"tvd", "md", "shoe_tvd", "shoe_md", "dp_length", "dc_length", "hwdp_length"})
      h[n] = UnitKind::length;
    for (const char* n : {"mud_weight_original", "mud_weight", "shoe_test_mw", "kill_mud_weight"})
      h[n] = UnitKind::mudWeight;
    for (const char* n : {"sidpp", "sicp", "lot_pressure", "scr_pressure", "slow_circ_pressure"})
      h[n] = UnitKind::pressure;
    for (const char* n : {"pit_gain", "initial_trip_tank_volume"}) h[n] = UnitKind::volume;
    for (const char* n : {"hole_size", "casing_od", "casing_id", "dp_od", "dp_id", "dc_od", "dc_id"})
      h[n] = UnitKind::size;
    for (const char* n : {"dp_capacity", "dc_capacity"}) h[n] = UnitKind::capacity;
    h[QStringLiteral("pump_output")] = UnitKind::pumpOutput;
    return h;
  }();
  if (const auto it = names.constFind(name); it != names.constEnd()) return *it;
  return std::nullopt;
}

std::optional<AppUnit> UnitsDoor::unitOf(const Fact& fact, UnitKind kind) {
  if (!fact.unit.trimmed().isEmpty()) return UnitTable::fromMark(fact.unit.trimmed(), kind);
  return UnitsController::instance().unitFor(kind);
}

std::optional<double> UnitsDoor::storedOf(const Fact& fact, UnitKind kind) {
  const auto unit = unitOf(fact, kind);
  if (!unit || unit->isBase()) return std::nullopt;
  const auto value = NumberParser::parse(fact.value);
  if (!value || !std::isfinite(*value)) return std::nullopt;
  const double stored = unit->toBase(*value);
  return std::isfinite(stored) ? std::optional(stored) : std::nullopt;
}

bool UnitsDoor::sameInUnits(const Fact& fact, UnitKind kind, const Json& sent) {
  const auto stored = storedOf(fact, kind);
  const auto value = sentValue(sent);
  if (!stored || !value) return false;
  return std::abs(*value - *stored) <= std::abs(*stored) * 0.0005 + 1e-9;
}

Json UnitsDoor::convert(const Json& input, const QHash<QString, Fact>& facts, QStringList& notes,
                        QStringList& converted) {
  return walk(input, QString(), facts, notes, converted, 0);
}
