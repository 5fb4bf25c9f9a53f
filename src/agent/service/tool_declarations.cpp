/*
 * Builds the tool lists sent to the models from JSON texts held as program data. The registry and
 * the combined list are each parsed once, on first use, and kept in function-local statics; the
 * per-request methods filter the combined list by tool group and return copies they can change
 * freely. The Messages form is that filtered copy, with a streaming flag on some tools. The Gemini
 * form is rebuilt from it, with each schema converted node by node and, where an override exists,
 * taken from the override instead.
 */
#include "agent/service/tool_declarations.h"

#include "agent/bridge/tool_names.h"
#include "agent/service/tool_declarations_data.h"
#include "core/utils/json.h"

namespace {

// The texts are the program's own; one that does not read is a build mistake the tests catch.
Json parsedDeclarations(const char* text) { return json::parse(text).value_or(Json()); }

// A declaration as the Messages form wants it: its name first, then its text's keys in order.
Json declared(const tooldecl::Declaration& d, const char* schemaKey) {
  // A text that does not parse becomes a null value here, so the is_object test below returns a
  // declaration holding its name and nothing else. geminiDeclarations reads the description with
  // at(), so such an entry would fail there.
  const Json text = parsedDeclarations(d.text);
  Json out = Json::object();
  out["name"] = d.name.c_str();
  if (!text.is_object()) return out;
  // The key named by schemaKey is stored as "input_schema" and other keys are copied as they are.
  // Registry texts already use that name; the older texts say "parameters", so after this step
  // later code has one key to read for both kinds.
  for (auto it = text.begin(); it != text.end(); ++it)
    out[it.key() == schemaKey ? "input_schema" : it.key()] = it.value();
  return out;
}

// A string "$name" anywhere in `node` replaced by the shared schema of that name.
void expandShared(Json& node, const Json& shared) {
  // Works in place and returns right after a replacement, as assigning to `node` ends the life of
  // the string that `text` refers to. The inserted schema is not scanned again, so a "$name"
  // inside a shared schema would stay unexpanded. A lone "$" or a name not found in `shared` is
  // left as plain text.
  if (node.is_string()) {
    const std::string& text = node.get_ref<const std::string&>();
    if (text.size() > 1 && text.front() == '$')
      if (const Json* s = json::object(shared, std::string_view(text).substr(1))) node = *s;
    return;
  }
  // Looping over an object visits its values, not its keys, so a key starting with "$" is never
  // replaced. For example, "items": "$tally_row" keeps its key and gets the whole row schema as
  // its value.
  if (node.is_structured())
    for (Json& child : node) expandShared(child, shared);
}

// Maps a tool name to its complete Gemini parameter schema. Expansion runs once over the whole
// map, before anyone can see it. It has to come before schema(), which turns a node that is not an
// object into {}, so an unexpanded "pipe": "$tally_pipe" would lose its whole definition.
const Json& overrides() {
  static const Json o = [] {
    Json all = Json::object();
    for (const tooldecl::Declaration& d : tooldecl::geminiOverrides()) all[d.name.c_str()] = parsedDeclarations(d.text);
    expandShared(all, parsedDeclarations(tooldecl::kGeminiShared));
    return all;
  }();
  return o;
}

// An exact, case-sensitive match on four tool ids. A tool left out of this list still works, but
// claudeDeclarationsFor gives it no eager_input_streaming key.
bool isEagerTool(const QString& name) {
  return name == agenttools::createFile || name == agenttools::editSpreadsheet || name == agenttools::editDocument ||
         name == agenttools::convertFile;
}

}  // namespace

// The array follows the row order of the registry table. It is built on the first call, and C++
// makes that initialisation happen once even with several threads. It never changes afterwards,
// which is what lets find() hand out pointers into it.
const Json& KestroveToolRegistry::tools() {
  static const Json t = [] {
    Json out = Json::array();
    for (const tooldecl::Declaration& d : tooldecl::registry()) out.push_back(declared(d, "input_schema"));
    return out;
  }();
  return t;
}

// A linear, case-sensitive search. The result points into the static array, so the caller must not
// free it and may keep it while the program runs; it is null for an unknown name. Tools found only
// in the older table are unknown here, even though sharedDeclarations() offers them.
const Json* KestroveToolRegistry::find(const QString& name) {
  const std::string key = name.toStdString();
  for (const Json& d : tools())
    if (d.value("name", std::string()) == key) return &d;
  return nullptr;
}

// Callers must tell nullopt from a list. readFile has no "required" key and so gives nullopt,
// while convertUnits gives value, from_unit and to_unit. An older tool outside the registry also
// gives nullopt, even when its own schema has a required list.
std::optional<QStringList> KestroveToolRegistry::requiredOf(const QString& name) {
  const Json* d = find(name);
  if (!d) return std::nullopt;
  const Json* schema = json::object(*d, "input_schema");
  if (!schema || !json::list(*schema, "required")) return std::nullopt;
  return json::texts(*schema, "required");
}

// Starts from a copy of the registry, so those tools come first and in the same order. With the
// present tables that is 23 entries plus 13 older ones.
const Json& GeminiToolAdapter::sharedDeclarations() {
  static const Json all = [] {
    Json out = KestroveToolRegistry::tools();
    // The registry wins when both tables hold a name. The check looks in the registry only, not in
    // `out`, so two rows with the same id in the older table would both be added.
    for (const tooldecl::Declaration& d : tooldecl::legacy())
      if (!KestroveToolRegistry::find(d.name)) out.push_back(declared(d, "parameters"));
    return out;
  }();
  return all;
}

// Keeps the order of the shared list and copies each entry that passes the group filter. Both
// request forms go through here, so they offer the same tools for the same groups.
Json GeminiToolAdapter::declarationsFor(const ToolSelection::Groups& groups) {
  Json out = Json::array();
  for (const Json& d : sharedDeclarations())
    if (ToolSelection::include(json::textOr(d, "name"), groups)) out.push_back(d);
  return out;
}

// The flag is written to this call's own copy. The shared static list stays without it, so a later
// call with eagerStreaming false, or a Gemini request, does not carry the key.
Json GeminiToolAdapter::claudeDeclarationsFor(const ToolSelection::Groups& groups, bool eagerStreaming) {
  Json out = declarationsFor(groups);
  if (eagerStreaming)
    for (Json& d : out)
      if (isEagerTool(json::textOr(d, "name"))) d["eager_input_streaming"] = true;
  return out;
}

// Builds a new node from the known keys instead of editing the old one, so anything else, such as
// "default", is dropped. {"type": "integer", "default": 5} becomes {"type": "INTEGER"}. A node
// that is not an object gives an empty object.
Json GeminiToolAdapter::schema(const Json& node) {
  Json out = Json::object();
  if (!node.is_object()) return out;
  if (const auto type = json::text(node, "type")) out["type"] = type->toUpper().toStdString();
  if (const auto d = json::text(node, "description")) out["description"] = d->toStdString();
  if (const Json* e = json::list(node, "enum")) out["enum"] = *e;
  if (const Json* r = json::list(node, "required")) out["required"] = *r;
  // Property names are copied untouched and only their values are converted. This matters where a
  // property is itself called "type", as in the tally rows: under "properties" it is a field name,
  // not the schema keyword, so its value must go through schema() and not toUpper().
  if (const Json* p = json::object(node, "properties")) {
    Json props = Json::object();
    for (auto it = p->begin(); it != p->end(); ++it) props[it.key()] = schema(it.value());
    out["properties"] = std::move(props);
  }
  // The fallback compares with "ARRAY" because it reads `out`, where the type has already been
  // upper-cased; the type line must therefore run before this one.
  if (const Json* items = json::object(node, "items")) out["items"] = schema(*items);
  else if (out.value("type", std::string()) == "ARRAY") out["items"] = Json{{"type", "OBJECT"}};
  return out;
}

// Name and description come from the shared declaration even when an override exists; only the
// schema is swapped, and it is replaced whole, not merged. The at() calls need their keys to be
// there, so each tool must have a description and, without an override, an input_schema.
Json GeminiToolAdapter::geminiDeclarations(const ToolSelection::Groups& groups) {
  Json out = Json::array();
  for (const Json& d : declarationsFor(groups)) {
    const std::string name = d.value("name", std::string());
    const Json* override = json::object(overrides(), name);
    out.push_back(Json{{"name", name},
                       {"description", d.at("description")},
                       {"parameters", schema(override ? *override : d.at("input_schema"))}});
  }
  return out;
}

// Gives one entry per declaration, in the same order and without removing duplicates. It works on
// the output of either request form, as both keep "name" at the top level; a value that is not an
// array gives an empty list.
QStringList GeminiToolAdapter::namesOf(const Json& declarations) {
  QStringList out;
  if (!declarations.is_array()) return out;
  for (const Json& d : declarations) out << json::textOr(d, "name");
  return out;
}
