#pragma once

// Small readers shared by the file tools' sources.

#include "core/utils/json.h"

#include <QString>
#include <QStringList>

#include <string>

namespace file_tools_detail {

inline QString errorJson(const QString& message) { return json::dump(Json{{"error", message.toStdString()}}); }

// The text an argument gives: a text as it is, none or null as "", anything else as JSON.
inline QString textArg(const Json& input, const char* key) {
  const Json* v = input.is_object() ? json::find(input, key) : nullptr;
  if (!v || v->is_null()) return QString();
  if (v->is_string()) return QString::fromStdString(v->get<std::string>());
  return json::dump(*v);
}

inline Json textList(const QStringList& lines) {
  Json out = Json::array();
  for (const auto& l : lines) out.push_back(l.toStdString());
  return out;
}

// The map items of the input's "operations", each a copy.
inline Json operationMaps(const Json& input) {
  Json operations = Json::array();
  if (const Json* ops = input.is_object() ? json::list(input, "operations") : nullptr)
    for (const Json& op : *ops)
      if (op.is_object()) operations.push_back(op);
  return operations;
}

}  // namespace file_tools_detail
