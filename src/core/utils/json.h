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

// Deepest nesting of arrays and objects a document may have.
inline constexpr int kMaxDepth = 512;

namespace detail {
// Whether arrays and objects nest deeper than kMaxDepth anywhere in the text. Parsing
// itself copes with any depth, but copying, writing and freeing a value recurse once per
// level, and a few tens of thousands of levels overflow the stack.
inline bool nestsTooDeep(std::string_view text) {
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxDepth) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}
}  // namespace detail

// Parses text; a malformed document, or one nested deeper than kMaxDepth, gives
// std::nullopt, never an exception. Header-only, so the runner's cloud client (which
// links no part of the app) parses every server answer with it too.
inline std::optional<Json> parse(std::string_view text) {
  if (detail::nestsTooDeep(text)) return std::nullopt;
  Json out = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (out.is_discarded()) return std::nullopt;
  return out;
}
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

// Readers of the stored worksheet records, stricter than the ones above: a missing or null
// key gives the default, while a value of another JSON kind fails the record (false), so a
// damaged document is refused whole instead of read half.
namespace docread {
bool text(const Json& j, const char* key, QString& out, const QString& fallback = {});
bool optText(const Json& j, const char* key, std::optional<QString>& out);
bool optReal(const Json& j, const char* key, std::optional<double>& out);
// Any finite JSON number, cut toward zero and clamped into int range before the cast.
bool optIndex(const Json& j, const char* key, std::optional<int>& out);
bool flag(const Json& j, const char* key, bool& out, bool fallback = false);
Json optTextJson(const std::optional<QString>& v);
Json optRealJson(const std::optional<double>& v);

// A list of records (T::fromJson); the whole list fails when one item does not read.
template <typename T>
bool records(const Json& j, const char* key, QList<T>& out) {
  out.clear();
  const Json* v = json::find(j, key);
  if (!v || v->is_null()) return true;
  if (!v->is_array()) return false;
  for (const auto& item : *v) {
    auto r = T::fromJson(item);
    if (!r) return false;
    out.append(std::move(*r));
  }
  return true;
}

// A list of records where an item that does not read is left out; a value that is not a
// list reads as empty.
template <typename T>
QList<T> recordsSkipping(const Json& j, const char* key) {
  QList<T> out;
  const Json* v = json::find(j, key);
  if (!v || !v->is_array()) return out;
  for (const auto& item : *v) {
    if (!item.is_object()) continue;
    if (auto r = T::fromJson(item)) out.append(std::move(*r));
  }
  return out;
}

template <typename T>
Json recordsJson(const QList<T>& list) {
  Json a = Json::array();
  for (const auto& x : list) a.push_back(x.toJson());
  return a;
}
}  // namespace docread
