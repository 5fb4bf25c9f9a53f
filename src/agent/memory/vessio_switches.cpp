/*
 * Holds the current values of three switches and fills them from a JSON map. The stored copy and
 * the cloud document go through the same apply(), which changes just the switches it can read.
 * After a fetch, values() hands the complete set back to RemoteCopy for storing.
 */
#include "agent/memory/vessio_switches.h"

#include "core/utils/json.h"

#include <QDebug>

// These words are also the spelling expected in the cloud document and in the stored copy, so
// changing one makes values already saved unreadable.
QString valueParentsModeName(ValueParentsMode m) {
  switch (m) {
    case ValueParentsMode::off: return QStringLiteral("off");
    case ValueParentsMode::shadow: return QStringLiteral("shadow");
    case ValueParentsMode::on: return QStringLiteral("on");
  }
  return {};
}

// Searches the names given above, so the two directions cannot drift apart. A new mode must also
// be added to this list.
std::optional<ValueParentsMode> valueParentsModeNamed(const QString& name) {
  for (ValueParentsMode m : {ValueParentsMode::off, ValueParentsMode::shadow, ValueParentsMode::on})
    if (valueParentsModeName(m) == name) return m;
  return std::nullopt;
}

VessioSwitches::VessioSwitches()
    : RemoteCopy(QStringLiteral("vessio_switches_v1"), QStringLiteral("app_config/vessio"),
                 QStringLiteral("Vessio switches not refreshed: ")) {}

VessioSwitches& VessioSwitches::instance() {
  static VessioSwitches switches;
  return switches;
}

void VessioSwitches::apply(const Json& map) {
  if (!map.is_object()) return;
  // Each switch is checked on its own: {"leanPrompt": false, "valueParents": "strict"} turns the
  // lean prompt off and leaves the other two as they were.
  if (map.contains("leanPrompt") && map["leanPrompt"].is_boolean()) leanPrompt_ = map["leanPrompt"].get<bool>();
  if (map.contains("directFormula") && map["directFormula"].is_boolean())
    directFormula_ = map["directFormula"].get<bool>();
  if (map.contains("valueParents") && map["valueParents"].is_string())
    if (const auto m = valueParentsModeNamed(QString::fromStdString(map["valueParents"].get<std::string>())))
      valueParents_ = *m;
}

void VessioSwitches::clear() {
  // The same defaults as the member initialisers in the header; keep them equal, or a reset
  // differs from a fresh start.
  leanPrompt_ = true;
  valueParents_ = ValueParentsMode::shadow;
  directFormula_ = true;
}

Json VessioSwitches::values() const {
  Json v = Json::object();
  v["leanPrompt"] = leanPrompt_;
  v["valueParents"] = valueParentsModeName(valueParents_).toStdString();
  v["directFormula"] = directFormula_;
  return v;
}

void VessioSwitches::applyStored(const Json& stored) { apply(stored); }

Json VessioSwitches::applyFetched(const std::optional<Json>& data) {
  // A document that does not exist counts as an empty map: the switches keep their present values,
  // not the defaults, and those are stored as freshly fetched.
  apply(data.value_or(Json::object()));
  // One document can turn the provenance check off for everyone: say so at every refresh.
  qDebug().noquote()
      << QStringLiteral("Vessio switches refreshed: value parents %1").arg(valueParentsModeName(valueParents_));
  return values();
}
