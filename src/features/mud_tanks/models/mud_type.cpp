#include "features/mud_tanks/models/mud_type.h"

#include "core/utils/json.h"

#include <cmath>

Json MudTypeDefinition::toJson() const {
  Json j = Json::object();
  j["id"] = json::str(id);
  j["name"] = json::str(name);
  j["colorInt"] = colorInt;
  j["isSystem"] = isSystem;
  return j;
}

std::optional<MudTypeDefinition> MudTypeDefinition::fromJson(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  MudTypeDefinition d;
  const auto id = json::text(j, "id");
  const auto name = json::text(j, "name");
  const Json* c = json::find(j, "colorInt");
  const auto color = c && c->is_number_integer() ? json::asWhole(*c) : std::nullopt;
  if (!id || !name || !color) return std::nullopt;
  const Json* system = json::find(j, "isSystem");
  if (system && !system->is_null() && !system->is_boolean()) return std::nullopt;
  d.id = *id;
  d.name = *name;
  d.colorInt = *color;
  d.isSystem = system && system->is_boolean() && system->get<bool>();
  return d;
}

namespace {
// An opacity turned into the alpha byte: opacity x 255 rounded.
qint64 withAlpha(double opacity, quint32 rgb) {
  const auto alpha = static_cast<quint32>(std::lround(opacity * 255));
  return static_cast<qint64>((alpha << 24) | (rgb & 0xFFFFFF));
}
}  // namespace

const QList<MudTypeDefinition>& MudTypeDefinition::builtIns() {
  static const QList<MudTypeDefinition> list{
      {QStringLiteral("wbm"), QStringLiteral("WBM"), 0xFF64B5F6, true},
      {QStringLiteral("obm"), QStringLiteral("OBM"), 0xFF8D6E63, true},
      {QStringLiteral("brine"), QStringLiteral("BRINE"), withAlpha(0.6, 0x80DEEA), true},
      {QStringLiteral("water"), QStringLiteral("WATER"), withAlpha(0.5, 0xBBDEFB), true},
      {QStringLiteral("base_oil"), QStringLiteral("BASE OIL"), withAlpha(0.6, 0xFFE082), true},
      {QStringLiteral("other"), QStringLiteral("OTHER"), 0xFFBA68C8, true},
  };
  return list;
}

const MudTypeDefinition& MudTypeDefinition::builtInOther() { return builtIns().last(); }
