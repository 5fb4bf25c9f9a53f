#include "agent/engine/engine_screens.h"

#include "agent/bridge/tool_names.h"
#include "agent/tasks/task_case.h"
#include "core/utils/json.h"

#include <QRegularExpression>
#include <array>

namespace {

constexpr std::array<const char*, 8> kControlKeys{"screen",  "missing_fields", "user_confirmed_values",
                                                  "sheet",   "start_fresh",    "discard_current",
                                                  "context", "display"};
constexpr std::array<const char*, 4> kWrapperKeys{"known_fields", "values", "fields", "input"};

bool isControl(const std::string& key) {
  for (const char* c : kControlKeys)
    if (key == c) return true;
  return false;
}

// The kill sheet's fields, as the engine may fill them.
const std::vector<std::pair<const char*, const char*>>& killSheetFields() {
  static const std::vector<std::pair<const char*, const char*>> fields{
      {"tvd", "true vertical depth, ft"},
      {"md", "measured depth, ft"},
      {"shoe_tvd", "casing shoe true vertical depth, ft"},
      {"shoe_md", "casing shoe measured depth, ft"},
      {"hole_size", "open hole size, in"},
      {"casing_od", "casing OD, in"},
      {"casing_id", "casing ID, in"},
      {"mud_weight_original", "the mud weight in the hole now, ppg"},
      {"lot_pressure", "leak-off test surface pressure, psi"},
      {"shoe_test_mw", "mud weight of the shoe test, ppg"},
      {"formation_fracture_gradient", "psi/ft"},
      {"sidpp", "shut-in drill pipe pressure, psi"},
      {"sicp", "shut-in casing pressure, psi"},
      {"pit_gain", "bbl"},
      {"shut_in_time", "HH:MM"},
      {"dp_od", "drill pipe OD, in"},
      {"dp_id", "drill pipe ID, in"},
      {"dp_length", "ft"},
      {"dp_capacity", "bbl/ft (enough without the ID)"},
      {"hwdp_od", "in"},
      {"hwdp_id", "in"},
      {"hwdp_length", "ft"},
      {"hwdp_capacity", "bbl/ft"},
      {"dc_od", "drill collar OD, in"},
      {"dc_id", "in"},
      {"dc_length", "ft"},
      {"dc_capacity", "bbl/ft"},
      {"slow_circ_rate", "slow circulating rate pressure, psi"},
      {"spm", "strokes per minute at that rate"},
      {"strokes_per_bbl", "strokes per barrel"},
      {"pump_output", "bbl/stk"},
      {"casing_sections",
       "a liner or several casings, top to bottom: [{type: Casing|Liner, od, id, shoe_md, shoe_tvd?, top_md?}]"},
      {"string_components",
       "a mixed string, bottom to top: [{type, description, joints?, od, id|capacity_bbl_per_ft, length}]"},
  };
  return fields;
}

QString firstLine(const Json& declaration) {
  const auto d = declaration.find("description");
  QString text = d != declaration.end() && d->is_string() ? QString::fromStdString(d->get<std::string>()) : QString();
  text = text.trimmed();
  const qsizetype br = text.indexOf(QLatin1Char('\n'));
  if (br >= 0) text = text.left(br).trimmed();
  if (text.size() > EngineScreens::kDescriptionLimit)
    text = text.left(EngineScreens::kDescriptionLimit) + QStringLiteral("…");
  return text;
}

Json fieldsOf(const QString& tool, const Json& declaration) {
  Json out = Json::object();
  if (tool == agenttools::navigateAndFill) {
    for (const auto& [name, what] : killSheetFields()) out[name] = Json{{"description", what}};
    return out;
  }
  const auto schema = declaration.find("input_schema");
  if (schema == declaration.end() || !schema->is_object()) return out;
  const auto props = schema->find("properties");
  if (props == schema->end() || !props->is_object()) return out;
  for (auto it = props->begin(); it != props->end(); ++it)
    if (it.key() != "display") out[it.key()] = it.value();
  return out;
}

}  // namespace

const std::vector<std::pair<QString, QString>>& EngineScreens::toolsByScreen() {
  static const std::vector<std::pair<QString, QString>> table = [] {
    std::vector<std::pair<QString, QString>> t{{QStringLiteral("kill_sheet"), agenttools::navigateAndFill}};
    for (ToolName tool : {agenttools::holeVolumes, agenttools::mudPump, agenttools::convertUnits, agenttools::formula,
                          agenttools::tripSheet, agenttools::showMudTanks, agenttools::tally}) {
      QString screen = tool.text();
      for (const char* prefix : {"calculate_", "display_", "manage_"})
        if (screen.startsWith(QLatin1String(prefix))) {
          screen = screen.mid(int(strlen(prefix)));
          break;
        }
      t.emplace_back(screen, tool.text());
    }
    return t;
  }();
  return table;
}

Json EngineScreens::forEngine(const Json& declarations) {
  Json out = Json::array();
  for (const auto& [screen, tool] : toolsByScreen()) {
    const Json* decl = nullptr;
    if (declarations.is_array())
      for (const Json& d : declarations)
        if (d.is_object() && d.contains("name") && d["name"] == tool.toStdString()) {
          decl = &d;
          break;
        }
    if (!decl) continue;
    Json s = Json::object();
    s["name"] = screen.toStdString();
    s["description"] = firstLine(*decl).toStdString();
    s["fields"] = fieldsOf(tool, *decl);
    if (const auto c = BuiltInCases::forTool(tool)) {
      s["case"] = Json{{"why", c->why.toStdString()},
                       {"call", engineCall(tool, c->call).toStdString()},
                       {"leave_out", c->leaveOut.toStdString()}};
    }
    out.push_back(std::move(s));
  }
  return out;
}

Json EngineScreens::valuesOf(const Json& values) {
  const Json* current = &values;
  for (int depth = 0; depth < 4 && current->is_object(); ++depth) {
    const Json* inner = nullptr;
    for (const char* w : kWrapperKeys)
      if (const auto it = current->find(w); it != current->end() && it->is_object()) {
        inner = &*it;
        break;
      }
    if (!inner) break;
    current = inner;
  }
  Json out = Json::object();
  if (!current->is_object()) return out;
  for (auto it = current->begin(); it != current->end(); ++it)
    if (!isControl(it.key())) out[it.key()] = it.value();
  return out;
}

std::optional<std::pair<QString, Json>> EngineScreens::request(const QString& screen, const Json& values) {
  for (const auto& [name, tool] : toolsByScreen()) {
    if (name != screen) continue;
    if (tool == agenttools::navigateAndFill)
      return std::pair{tool, Json{{"screen", "advanced_kill_sheet"}, {"known_fields", valuesOf(values)}}};
    bool wrapped = false;
    if (values.is_object() && values.size() == 1)
      for (const char* w : kWrapperKeys)
        if (const auto it = values.find(w); it != values.end() && it->is_object()) wrapped = true;
    Json input = wrapped ? valuesOf(values) : values.is_object() ? values : Json::object();
    input["display"] = "app";
    return std::pair{tool, std::move(input)};
  }
  return std::nullopt;
}

QString EngineScreens::engineCall(const QString& tool, const QString& call) {
  if (tool == agenttools::navigateAndFill) {
    static const QRegularExpression known(QStringLiteral("known_fields:\\{([^{}]*)\\}"));
    const auto m = known.match(call);
    return m.hasMatch() ? QLatin1Char('{') + m.captured(1) + QLatin1Char('}') : call;
  }
  static const QRegularExpression trailing(QStringLiteral(",\\s*display:[^,}]*"));
  static const QRegularExpression leading(QStringLiteral("display:[^,}]*,\\s*"));
  QString out = call;
  out.remove(trailing);
  out.remove(leading);
  return out;
}
