#pragma once

// The app's JSON type and readers, declared only: enough for headers that pass documents
// by reference or declare functions that take or give them. A file that builds, reads or
// writes documents includes core/utils/json.h, which holds the whole of nlohmann's header.
// Key order is part of every stored file format, so the ordered variant is used everywhere.

#include <nlohmann/json_fwd.hpp>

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
inline Json str(const QString& s);

// Deepest nesting of arrays and objects a document may have.
inline constexpr int kMaxDepth = 512;

// Parses text; a malformed document, or one nested deeper than kMaxDepth, gives
// std::nullopt, never an exception. The string_view and char overloads are defined in
// core/utils/json.h.
inline std::optional<Json> parse(std::string_view text);
std::optional<Json> parse(const QString& text);
inline std::optional<Json> parse(const char* text);
// Writes compact JSON, or indented with `indent` spaces.
QString dump(const Json& value, int indent = -1);

// Lenient readers: a missing key or a value of the wrong kind reads as absent.
// They never throw. `j` may be any JSON value; a non-object has no keys.
const Json* find(const Json& j, std::string_view key);
std::optional<double> real(const Json& j, std::string_view key);      // any finite number
std::optional<long long> whole(const Json& j, std::string_view key);  // integer, or a finite real with no fraction
std::optional<QString> text(const Json& j, std::string_view key);
std::optional<bool> boolean(const Json& j, std::string_view key);
const Json* list(const Json& j, std::string_view key);    // an array, or nullptr
const Json* object(const Json& j, std::string_view key);  // an object, or nullptr
QStringList texts(const Json& j, std::string_view key);   // the text items of an array

// The same readers for a value itself.
std::optional<double> asReal(const Json& v);
std::optional<long long> asWhole(const Json& v);
std::optional<QString> asText(const Json& v);
std::optional<bool> asBool(const Json& v);

// Convenience with defaults.
inline double realOr(const Json& j, std::string_view key, double fallback) { return real(j, key).value_or(fallback); }
inline long long wholeOr(const Json& j, std::string_view key, long long fallback) {
  return whole(j, key).value_or(fallback);
}
inline QString textOr(const Json& j, std::string_view key, const QString& fallback = {}) {
  return text(j, key).value_or(fallback);
}
inline bool boolOr(const Json& j, std::string_view key, bool fallback) { return boolean(j, key).value_or(fallback); }

}  // namespace json

// Readers of the stored worksheet records, stricter than the ones above: a missing or null
// key gives the default, while a value of another JSON kind fails the record (false), so a
// damaged document is refused whole instead of read half. The list templates (records,
// recordsSkipping, recordsJson) are in core/utils/json.h.
namespace docread {
bool text(const Json& j, const char* key, QString& out, const QString& fallback = {});
bool optText(const Json& j, const char* key, std::optional<QString>& out);
bool optReal(const Json& j, const char* key, std::optional<double>& out);
// Any finite JSON number, cut toward zero and clamped into int range before the cast.
bool optIndex(const Json& j, const char* key, std::optional<int>& out);
bool flag(const Json& j, const char* key, bool& out, bool fallback = false);
Json optTextJson(const std::optional<QString>& v);
Json optRealJson(const std::optional<double>& v);
}  // namespace docread
