#pragma once

// The one JSON type of the app, whole: for files that build, read or write documents.
// Headers that only pass documents along include core/utils/json_fwd.h instead.

#include "core/utils/json_fwd.h"

#include <nlohmann/json.hpp>

#include <QList>

namespace json {

inline Json str(const QString& s) { return Json(s.toStdString()); }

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
// links no part of the app) parses every server answer with it too. A NUL byte is
// malformed wherever it stands: the reader underneath takes one as the end of the text and
// would accept `{"a":1}\0{"a":2}` as its first document.
inline std::optional<Json> parse(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  if (detail::nestsTooDeep(text)) return std::nullopt;
  Json out = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (out.is_discarded()) return std::nullopt;
  return out;
}
inline std::optional<Json> parse(const char* text) { return parse(std::string_view(text)); }

}  // namespace json

namespace docread {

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
