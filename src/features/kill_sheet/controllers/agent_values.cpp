#include "features/kill_sheet/controllers/agent_values.h"

#include "core/utils/json.h"
#include "core/utils/number_text.h"

#include <cmath>

namespace killagent {

std::optional<QString> textForm(const Json& value) {
  try {
    switch (value.type()) {
      case Json::value_t::null:
      case Json::value_t::discarded: return std::nullopt;
      case Json::value_t::string: return QString::fromStdString(value.get_ref<const std::string&>());
      case Json::value_t::boolean: return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
      case Json::value_t::number_integer: return QString::number(value.get<long long>());
      case Json::value_t::number_unsigned: return QString::number(value.get<unsigned long long>());
      case Json::value_t::number_float: {
        const double d = value.get<double>();
        if (!std::isfinite(d)) return std::nullopt;
        return numtext::shortest(d);
      }
      default:
        // Lists and maps: their JSON text; the dump never fails on invalid UTF-8.
        return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
    }
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<QString> textOf(const Json& data, const char* key) {
  const Json* v = json::find(data, key);
  if (!v) return std::nullopt;
  return textForm(*v);
}

std::optional<double> finite(std::optional<double> v) {
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

bool forLiteSheet(const Json& data) { return textOf(data, "_screen") == QStringLiteral("lite"); }

}  // namespace killagent
