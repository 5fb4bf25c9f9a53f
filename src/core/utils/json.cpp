#include "core/utils/json.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace json {

std::optional<Json> parse(const QString& text) { return parse(std::string_view(text.toStdString())); }

QString dump(const Json& value, int indent) {
  return QString::fromStdString(value.dump(indent, ' ', false, Json::error_handler_t::replace));
}

const Json* find(const Json& j, std::string_view key) {
  if (!j.is_object()) return nullptr;
  auto it = j.find(std::string(key));
  if (it == j.end()) return nullptr;
  return &*it;
}

std::optional<double> asReal(const Json& v) {
  if (!v.is_number()) return std::nullopt;
  const double d = v.get<double>();
  if (!std::isfinite(d)) return std::nullopt;
  return d;
}

std::optional<long long> asWhole(const Json& v) {
  if (v.is_number_integer()) {
    if (v.is_number_unsigned()) {
      const auto u = v.get<unsigned long long>();
      if (u > static_cast<unsigned long long>(std::numeric_limits<long long>::max())) return std::nullopt;
      return static_cast<long long>(u);
    }
    return v.get<long long>();
  }
  if (v.is_number_float()) {
    const double d = v.get<double>();
    // Range-check before the cast: converting an out-of-range double is undefined.
    if (!std::isfinite(d) || d != std::trunc(d) || d < -9.2e18 || d > 9.2e18) return std::nullopt;
    return static_cast<long long>(d);
  }
  return std::nullopt;
}

std::optional<QString> asText(const Json& v) {
  if (!v.is_string()) return std::nullopt;
  return QString::fromStdString(v.get_ref<const std::string&>());
}

std::optional<bool> asBool(const Json& v) {
  if (!v.is_boolean()) return std::nullopt;
  return v.get<bool>();
}

std::optional<double> real(const Json& j, std::string_view key) {
  const Json* v = find(j, key);
  return v ? asReal(*v) : std::nullopt;
}
std::optional<long long> whole(const Json& j, std::string_view key) {
  const Json* v = find(j, key);
  return v ? asWhole(*v) : std::nullopt;
}
std::optional<QString> text(const Json& j, std::string_view key) {
  const Json* v = find(j, key);
  return v ? asText(*v) : std::nullopt;
}
std::optional<bool> boolean(const Json& j, std::string_view key) {
  const Json* v = find(j, key);
  return v ? asBool(*v) : std::nullopt;
}
const Json* list(const Json& j, std::string_view key) {
  const Json* v = find(j, key);
  return v && v->is_array() ? v : nullptr;
}
const Json* object(const Json& j, std::string_view key) {
  const Json* v = find(j, key);
  return v && v->is_object() ? v : nullptr;
}
QStringList texts(const Json& j, std::string_view key) {
  QStringList out;
  if (const Json* a = list(j, key)) {
    for (const auto& item : *a)
      if (auto t = asText(item)) out << *t;
  }
  return out;
}

}  // namespace json

namespace docread {

bool text(const Json& j, const char* key, QString& out, const QString& fallback) {
  const Json* v = json::find(j, key);
  if (!v || v->is_null()) {
    out = fallback;
    return true;
  }
  if (!v->is_string()) return false;
  out = json::toQ(v->get<std::string>());
  return true;
}

bool optText(const Json& j, const char* key, std::optional<QString>& out) {
  const Json* v = json::find(j, key);
  out.reset();
  if (!v || v->is_null()) return true;
  if (!v->is_string()) return false;
  out = json::toQ(v->get<std::string>());
  return true;
}

bool optReal(const Json& j, const char* key, std::optional<double>& out) {
  const Json* v = json::find(j, key);
  out.reset();
  if (!v || v->is_null()) return true;
  if (!v->is_number()) return false;
  const double d = v->get<double>();
  if (std::isfinite(d)) out = d;
  return true;
}

bool optIndex(const Json& j, const char* key, std::optional<int>& out) {
  const Json* v = json::find(j, key);
  out.reset();
  if (!v || v->is_null()) return true;
  if (!v->is_number()) return false;
  const double d = v->get<double>();
  if (!std::isfinite(d)) return true;  // an unusable index reads as none
  const double t = std::trunc(d);
  const double lim = static_cast<double>(std::numeric_limits<int>::max());
  out = static_cast<int>(std::clamp(t, -lim, lim));
  return true;
}

bool flag(const Json& j, const char* key, bool& out, bool fallback) {
  const Json* v = json::find(j, key);
  if (!v || v->is_null()) {
    out = fallback;
    return true;
  }
  if (!v->is_boolean()) return false;
  out = v->get<bool>();
  return true;
}

Json optTextJson(const std::optional<QString>& v) { return v ? json::str(*v) : Json(nullptr); }
Json optRealJson(const std::optional<double>& v) { return v ? Json(*v) : Json(nullptr); }

}  // namespace docread
