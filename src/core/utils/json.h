#pragma once

// The one JSON type of the app. Key order is part of every stored file format,
// so the ordered variant is used everywhere.

#include <nlohmann/json.hpp>

#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <string_view>

using Json = nlohmann::ordered_json;

namespace json {

// QString glue.
inline std::string toStd(const QString& s) { return s.toStdString(); }
inline QString toQ(const std::string& s) { return QString::fromStdString(s); }
inline Json str(const QString& s) { return Json(s.toStdString()); }

// Parses text; a malformed document gives std::nullopt, never an exception.
std::optional<Json> parse(std::string_view text);
std::optional<Json> parse(const QString& text);
inline std::optional<Json> parse(const char* text) { return parse(std::string_view(text)); }
// Writes compact JSON, or indented with `indent` spaces.
QString dump(const Json& value, int indent = -1);

// Lenient readers: a missing key or a value of the wrong kind reads as absent.
// They never throw. `j` may be any JSON value; a non-object has no keys.
const Json* find(const Json& j, std::string_view key);
std::optional<double> real(const Json& j, std::string_view key);     // any finite number
std::optional<long long> whole(const Json& j, std::string_view key); // integer, or a finite real with no fraction
std::optional<QString> text(const Json& j, std::string_view key);
std::optional<bool> boolean(const Json& j, std::string_view key);
const Json* list(const Json& j, std::string_view key);               // an array, or nullptr
const Json* object(const Json& j, std::string_view key);             // an object, or nullptr
QStringList texts(const Json& j, std::string_view key);              // the text items of an array

// The same readers for a value itself.
std::optional<double> asReal(const Json& v);
std::optional<long long> asWhole(const Json& v);
std::optional<QString> asText(const Json& v);
std::optional<bool> asBool(const Json& v);

// Convenience with defaults.
inline double realOr(const Json& j, std::string_view key, double fallback) { return real(j, key).value_or(fallback); }
inline long long wholeOr(const Json& j, std::string_view key, long long fallback) { return whole(j, key).value_or(fallback); }
inline QString textOr(const Json& j, std::string_view key, const QString& fallback = {}) { return text(j, key).value_or(fallback); }
inline bool boolOr(const Json& j, std::string_view key, bool fallback) { return boolean(j, key).value_or(fallback); }

}  // namespace json
