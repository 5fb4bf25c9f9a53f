#include "agent/tools/app_task_runner.h"

#include "agent/bridge/action_names.h"
#include "agent/bridge/agent_action_bus.h"
#include "agent/bridge/agent_nav.h"
#include "agent/tools/app_task_ports.h"
#include "agent/tools/screen_fill.h"
#include "agent/tools/sheet_intent.h"
#include "core/sheets/open_sheets.h"
#include "core/utils/json.h"
#include "core/utils/number_or_text.h"

#include <cmath>
#include <memory>

namespace {

const std::chrono::milliseconds kPushSettle{500};

Json shown(const char* label, const Json& result) {
  Json out{{"shown_in_app", true}, {"screen", label}};
  for (auto it = result.begin(); it != result.end(); ++it) out[it.key()] = it.value();
  return out;
}

Json shown(const QString& label, const Json& result) { return shown(label.toUtf8().constData(), result); }

QCoro::Task<std::optional<SheetPrep>> prepare(SheetKind kind, const Json& input, const Json& turn, bool allowNew = true,
                                              bool clear = true) {
  const std::optional<OpenSheet> open = OpenSheets::ofKind(kind);
  if (!open || !open->workspace) co_return std::nullopt;
  std::optional<Json> sheet;
  if (const Json* s = json::find(input, "sheet"); s && !s->is_null()) sheet = *s;
  auto preparing = SheetIntent::prepare(open->workspace, turn, sheet, allowNew, clear);
  co_return co_await preparing;
}

QCoro::Task<bool> openRoute(QString route) {
  auto showing = AgentNav::show(route);
  co_return co_await showing;
}

// The fill a tally or string screen is working on, until it answers.
std::weak_ptr<AgentAction>& tallyInFlight() {
  static std::weak_ptr<AgentAction> action;
  return action;
}

QCoro::Task<Json> holeVolumes(Json input, Json turn) {
  const Json data = AppTaskRunner::volumeSheetData(input);
  auto opening = openRoute(QStringLiteral("/volumes"));
  const bool open = co_await opening;
  if (!open) co_return Json{{"error", "Could not open the Hole Volumes screen."}};
  auto preparing = prepare(SheetKind::holeVolumes, input, turn);
  const std::optional<SheetPrep> prep = co_await preparing;
  if (prep && prep->error) co_return *prep->error;
  Json posted = data;
  if (prep && prep->intent && prep->intent->pick == SheetPick::continueCurrent) posted["_append"] = true;
  auto action = std::make_shared<AgentAction>(posted, agentactions::fillVolumeSheet, turn);
  auto asking = AgentActionBus::instance().request(action, AppTaskRunner::kScreenWait);
  Json answer = co_await asking;
  if (AgentActionBus::instance().pending() == action) AgentActionBus::instance().consume();
  if (json::find(answer, "error")) co_return answer;
  if (prep) answer.update(prep->note());
  if (const std::optional<OpenSheet> sheet = OpenSheets::ofKind(SheetKind::holeVolumes))
    SheetIntent::markFilled(sheet->workspace);
  co_return shown("Hole Volumes", answer);
}

QCoro::Task<Json> tally(Json input, Json turn) {
  const QString kindText = json::textOr(input, "kind");
  const std::optional<QString> route = AppTaskRunner::tallyRoute(kindText);
  if (!route) co_return Json{{"error", "kind must be bha, drill_pipe, casing or string."}};
  if (std::shared_ptr<AgentAction> running = tallyInFlight().lock(); running && !running->hasResponded())
    co_return Json{
        {"error",
         "The tally is still being filled from the last call. Do not call manage_tally again until it is done; the "
         "screen shows its progress."},
        {"nothing_was_filled", true}};
  auto opening = openRoute(*route);
  const bool open = co_await opening;
  if (!open) co_return Json{{"error", "Could not open the BHA & Tallies screen."}};
  const QString mode = json::textOr(input, "mode").trimmed().toLower();
  std::optional<SheetPrep> prep;
  if (mode != QLatin1String("save")) {
    static const std::map<QString, SheetKind::Value> kinds{{"/tallies/bha", SheetKind::bha},
                                                           {"/tallies/drill_pipe", SheetKind::pipeTally},
                                                           {"/tallies/casing", SheetKind::casingTally},
                                                           {"/tallies/string", SheetKind::stringBuild}};
    const bool adds = mode == QLatin1String("append") || mode == QLatin1String("insert_after_joint");
    auto preparing = prepare(kinds.at(*route), input, turn, !adds, false);
    prep = co_await preparing;
    if (prep && prep->error) co_return *prep->error;
  }
  const QString name =
      *route == QLatin1String("/tallies/string") ? QStringLiteral("fill_string") : QStringLiteral("fill_tally");
  auto action = std::make_shared<AgentAction>(input, name, turn);
  tallyInFlight() = action;
  auto asking = screenfill::post(
      action, AppTaskRunner::kTallyWait,
      "The tally is still filling on the screen. Do not call manage_tally again; the user sees it finish.");
  Json answer = co_await asking;
  if (prep) answer.update(prep->note());
  if (!json::find(answer, "error") && !json::find(answer, "status")) co_return shown("BHA & Tallies", answer);
  co_return answer;
}

QCoro::Task<Json> convertUnits(Json input, bool onScreen) {
  const std::optional<double> value = AppTaskRunner::num(json::find(input, "value"));
  const QString from = json::textOr(input, "from_unit"), to = json::textOr(input, "to_unit");
  if (!value) co_return Json{{"error", "value is required."}};
  const AppTaskPorts& ports = AppTaskPorts::instance();
  if (!ports.convertUnits) co_return Json{{"error", "The Unit Converter is not available."}};
  std::optional<Json> computed = ports.convertUnits(*value, from, to);
  if (!computed) {
    Json categories = Json::array();
    if (ports.unitCategories)
      for (const QString& c : ports.unitCategories()) categories.push_back(json::toStd(c));
    co_return Json{
        {"error", json::toStd(QStringLiteral("The Unit Converter has no \"%1\" → \"%2\" conversion.").arg(from, to))},
        {"categories", categories}};
  }
  Json result{{"category", (*computed)["category"]},
              {"value", *value},
              {"from_unit", (*computed)["from_unit"]},
              {"result", (*computed)["result"]},
              {"to_unit", (*computed)["to_unit"]}};
  if (!onScreen) co_return result;
  auto opening = openRoute(QStringLiteral("/unit_converter"));
  if (!co_await opening) co_return result;
  auto action = std::make_shared<AgentAction>(input, QStringLiteral("fill_unit_converter"));
  auto asking = AgentActionBus::instance().request(action, AppTaskRunner::kScreenWait);
  const Json answer = co_await asking;
  if (AgentActionBus::instance().pending() == action) AgentActionBus::instance().consume();
  if (json::find(answer, "error")) co_return result;
  co_return shown("Unit Converter", answer);
}

QCoro::Task<Json> formula(Json input, bool onScreen) {
  QString name = json::textOr(input, "formula_name");
  const Json* inputsIn = json::find(input, "inputs");
  if (inputsIn && !inputsIn->is_object() && !inputsIn->is_null())
    co_return Json{{"error", "inputs must be a map of names to numbers."}, {"field", "inputs"}};
  const Json inputs = inputsIn && inputsIn->is_object() ? *inputsIn : Json::object();
  const AppTaskPorts& ports = AppTaskPorts::instance();
  std::optional<Json> result;
  if (ports.formula) result = ports.formula(QString(name).replace(QLatin1Char('_'), QLatin1Char(' ')), inputs);
  if (!result)
    co_return Json{
        {"error", json::toStd(QStringLiteral("No formula on the Formulas screen matches \"%1\".").arg(name))},
        {"hint",
         "Retry with a title from the Formulas screen, e.g. \"Hydrostatic Pressure (psi)\" or \"Kill Mud Density "
         "(ppg)\"."}};
  if (!onScreen || !ports.showFormula) co_return *result;
  const QString title = json::textOr(*result, "formula");
  auto showing = ports.showFormula(title, (*result)["inputs_applied"]);
  const bool opened = co_await showing;
  if (!opened) co_return *result;
  co_return shown(QStringLiteral("Formulas › ") + title, *result);
}

QCoro::Task<Json> mudPump(Json input, bool onScreen) {
  const QString type = json::textOr(input, "calculation_type", QStringLiteral("pump_output"));
  if (type == QLatin1String("strokes_to_displace")) {
    const std::optional<double> volume = AppTaskRunner::num(json::find(input, "volume_to_displace_bbl"));
    const std::optional<double> output = AppTaskRunner::num(json::find(input, "pump_output_bbl_per_stroke"));
    if (!volume || !output || !(*output > 0) || *volume < 0)
      co_return Json{{"error", "volume_to_displace_bbl and pump_output_bbl_per_stroke are required."}};
    // A hair of rounding error in the division never adds a stroke: 100 ÷ 0.1 is 1000.
    const double strokes = std::ceil(*volume / *output - 1e-9);
    co_return Json{{"strokes_required", static_cast<long long>(strokes)},
                   {"shown_in_app", false},
                   {"note",
                    "The app has no stand-alone strokes screen. For strokes on a real well, use calculate_hole_volumes "
                    "with mud_pumps."}};
  }
  if (type == QLatin1String("circulating_time")) {
    Json inputs = Json::object();
    inputs["BBL to Pump"] = input.value("volume_to_displace_bbl", Json());
    inputs["Output (bbl/stk)"] = input.value("pump_output_bbl_per_stroke", Json());
    inputs["SPM"] = input.value("strokes_per_min", Json());
    Json call = Json::object();
    call["formula_name"] = "Pumping / Spotting / Displacing Time (min)";
    call["inputs"] = inputs;
    auto working = formula(std::move(call), onScreen);
    co_return co_await working;
  }
  if (type != QLatin1String("pump_output"))
    co_return Json{{"error", json::toStd(QStringLiteral("Unknown calculation_type: ") + type)}};
  const bool duplex = json::textOr(input, "pump_type").toLower() == QLatin1String("duplex");
  const double liner = AppTaskRunner::num(json::find(input, "liner_diameter_in")).value_or(6);
  const double stroke = AppTaskRunner::num(json::find(input, "stroke_length_in")).value_or(12);
  const std::optional<double> rod = AppTaskRunner::num(json::find(input, "rod_diameter_in"));
  const double efficiency = AppTaskRunner::num(json::find(input, "pump_efficiency_pct")).value_or(duplex ? 90 : 97);
  if (!(liner > 0) || !(stroke > 0)) co_return Json{{"error", "liner_diameter_in and stroke_length_in are required."}};
  const double e = efficiency / 100;
  const double bbl = duplex ? 0.000162 * stroke * (2 * liner * liner - rod.value_or(0) * rod.value_or(0)) * e
                            : liner * liner * 0.000243 * stroke * e;
  const std::string pumpType = duplex ? "duplex" : "triplex";
  Json result{{"pump_type", pumpType},
              {"pump_output_bbl_per_stroke", bbl},
              {"pump_output_gal_per_stroke", bbl * 42},
              {"efficiency_pct", efficiency}};
  if (const std::optional<double> spm = AppTaskRunner::num(json::find(input, "strokes_per_min")))
    result["pump_output_bbl_per_min"] = bbl * *spm;
  const AppTaskPorts& ports = AppTaskPorts::instance();
  if (!onScreen || !ports.showPump) co_return result;
  Json pump{{"pump_type", pumpType}, {"liner_in", liner}, {"stroke_in", stroke}, {"efficiency_pct", efficiency}};
  if (rod) pump["rod_in"] = *rod;
  auto showing = ports.showPump(pump);
  if (!co_await showing) co_return result;
  result["note"] = "The pump is open but not saved; the user can tap ✓ to save it.";
  co_return shown("New Mud Pump", result);
}

QCoro::Task<Json> tripSheet(Json input, bool onScreen, Json turn) {
  const AppTaskPorts& ports = AppTaskPorts::instance();
  if (!ports.tripTask) co_return Json{{"error", "Trip sheet is not available."}};
  if (onScreen && json::find(input, "sheet")) {
    auto opening = openRoute(QStringLiteral("/trip_sheet"));
    co_await opening;
  }
  auto preparing = prepare(SheetKind::trip, input, turn, false);
  const std::optional<SheetPrep> prep = co_await preparing;
  if (prep && prep->error) co_return *prep->error;
  std::optional<Json> result = ports.tripTask(input, json::textOr(turn, "request"));
  if (!result) co_return Json{{"error", "Trip sheet is not available."}};
  if (json::find(*result, "error")) {
    if (onScreen && json::textOr(*result, "error") == QLatin1String("There is no active trip sheet yet.")) {
      auto opening = openRoute(QStringLiteral("/trip_sheet"));
      co_await opening;
    }
    co_return *result;
  }
  if (prep) result->update(prep->note());
  if (!onScreen) co_return *result;
  if (ports.showLiveTrip) {
    auto showing = ports.showLiveTrip();
    co_await showing;
  }
  co_return shown("Live Trip Sheet", *result);
}

QCoro::Task<bool> showSystem(QString id) {
  const AppTaskPorts& ports = AppTaskPorts::instance();
  if (!ports.showTankSystem) co_return false;
  auto showing = ports.showTankSystem(id);
  co_return co_await showing;
}

QCoro::Task<Json> mudTanks(Json input, bool onScreen) {
  const AppTaskPorts& ports = AppTaskPorts::instance();
  const std::optional<Json> systems = ports.tankSystems ? ports.tankSystems() : std::nullopt;
  if (!systems) co_return Json{{"error", "Mud tanks are not available."}};
  if (json::textOr(input, "action") != QLatin1String("record_reading")) {
    Json list = Json::array();
    for (const Json& s : *systems) {
      Json tanks = Json::array();
      for (const Json& t : s["tanks"])
        tanks.push_back(Json{{"name", t["name"]},
                             {"current_volume_bbl", t["current_volume_bbl"]},
                             {"capacity_bbl", t["capacity_bbl"]},
                             {"mud_weight_ppg", t["mud_weight_ppg"]},
                             {"active", t["active"]}});
      list.push_back(Json{{"system", s["name"]}, {"tanks", tanks}});
    }
    const Json result{{"systems", list}};
    if (!onScreen) co_return result;
    auto showing =
        systems->size() == 1 ? showSystem(json::textOr((*systems)[0], "id")) : openRoute(QStringLiteral("/mud_tanks"));
    co_await showing;
    co_return shown("Mud Tanks", result);
  }
  const Json* given = json::find(input, "tank_id");
  const QString wanted = json::textOr(input, "tank_id").trimmed().toLower();
  const Json* system = nullptr;
  const Json* tank = nullptr;
  for (const Json& s : *systems) {
    for (const Json& t : s["tanks"])
      if (!wanted.isEmpty() &&
          (json::textOr(t, "id").toLower() == wanted || json::textOr(t, "name").toLower() == wanted)) {
        system = &s;
        tank = &t;
        break;
      }
    if (tank) break;
  }
  if (!tank)
    co_return Json{{"error", "No tank named \"" +
                                 (given && given->is_string() ? given->get<std::string>()
                                                              : (given ? given->dump() : std::string())) +
                                 "\"."}};
  const std::optional<double> volume = AppTaskRunner::num(json::find(input, "volume_bbl"));
  const std::optional<double> weight = AppTaskRunner::num(json::find(input, "mud_weight_ppg"));
  // A tank never holds less than nothing, nor mud of no weight.
  if (volume && *volume < 0)
    co_return Json{{"error", "volume_bbl cannot be negative; nothing was recorded."}, {"field", "volume_bbl"}};
  if (weight && !(*weight > 0))
    co_return Json{{"error", "mud_weight_ppg must be above 0; nothing was recorded."}, {"field", "mud_weight_ppg"}};
  const QString systemId = json::textOr(*system, "id"), systemName = json::textOr(*system, "name");
  const QString tankName = json::textOr(*tank, "name");
  bool recorded = false;
  if (ports.recordTank) {
    auto recording = ports.recordTank(systemId, json::textOr(*tank, "id"), volume, weight);
    recorded = co_await recording;
  }
  if (!recorded) co_return Json{{"error", "The tank reading could not be saved; nothing changed."}};
  Json result{{"system", json::toStd(systemName)},
              {"tank", json::toStd(tankName)},
              {"current_volume_bbl", volume ? Json(*volume) : (*tank)["current_volume_bbl"]},
              {"mud_weight_ppg", weight ? Json(*weight) : (*tank)["mud_weight_ppg"]}};
  if (!onScreen) co_return result;
  auto showing = showSystem(systemId);
  co_await showing;
  co_return shown(QStringLiteral("Mud Tanks › ") + systemName, result);
}

}  // namespace

AppTaskPorts& AppTaskPorts::instance() {
  static AppTaskPorts ports;
  return ports;
}

bool AppTaskRunner::chatOnly(const Json& input) { return json::textOr(input, "display") == QLatin1String("chat_only"); }

bool AppTaskRunner::handles(const QString& tool, const Json& input) {
  static const QStringList tools{"calculate_hole_volumes", "calculate_mud_pump", "convert_units",
                                 "calculate_formula",      "display_mud_tanks",  "manage_tally",
                                 "manage_trip_sheet"};
  if (!tools.contains(tool)) return false;
  return !(tool == QLatin1String("calculate_hole_volumes") && chatOnly(input));
}

std::optional<double> AppTaskRunner::num(const Json* value) { return numberOrNumberText(value); }

std::optional<QString> AppTaskRunner::tallyRoute(const QString& kind) {
  const QString k = kind.trimmed().toLower();
  if (k == QLatin1String("bha")) return QStringLiteral("/tallies/bha");
  if (k == QLatin1String("drill_pipe") || k == QLatin1String("drillpipe") || k == QLatin1String("dp") ||
      k == QLatin1String("pipe"))
    return QStringLiteral("/tallies/drill_pipe");
  if (k == QLatin1String("casing") || k == QLatin1String("liner") || k == QLatin1String("tubing"))
    return QStringLiteral("/tallies/casing");
  if (k == QLatin1String("string") || k == QLatin1String("combined") || k == QLatin1String("build"))
    return QStringLiteral("/tallies/string");
  return std::nullopt;
}

Json AppTaskRunner::volumeSheetData(const Json& input) {
  if (json::list(input, "well_sections") || json::list(input, "string_components")) return input;
  const double dp = num(json::find(input, "dp_length_ft")).value_or(0);
  const double dc = num(json::find(input, "dc_length_ft")).value_or(0);
  auto raw = [&](const char* key) { return input.value(key, Json()); };
  Json sections = Json::array();
  const std::optional<double> casingLength = num(json::find(input, "casing_length_ft"));
  const std::optional<double> casingId = num(json::find(input, "casing_id_in"));
  if (casingLength && casingId)
    sections.push_back(Json{{"type", "Casing"}, {"id", *casingId}, {"od", raw("casing_od_in")}, {"md", *casingLength}});
  sections.push_back(Json{{"type", "Open Hole"}, {"od", raw("hole_size_in")}, {"md", dp + dc}});
  Json string = Json::array();
  if (dc > 0)
    string.push_back(Json{{"type", "Drill Collar"}, {"od", raw("dc_od_in")}, {"id", raw("dc_id_in")}, {"length", dc}});
  if (dp > 0)
    string.push_back(Json{{"type", "Drill Pipe"}, {"od", raw("dp_od_in")}, {"id", raw("dp_id_in")}, {"length", dp}});
  Json data{{"well_sections", sections}, {"string_components", string}};
  if (const Json* pumps = json::list(input, "mud_pumps")) data["mud_pumps"] = *pumps;
  return data;
}

QCoro::Task<Json> AppTaskRunner::run(QString tool, Json input, Json turn) {
  const bool onScreen = !chatOnly(input);
  std::optional<QCoro::Task<Json>> task;
  if (tool == QLatin1String("calculate_hole_volumes")) task.emplace(holeVolumes(std::move(input), std::move(turn)));
  else if (tool == QLatin1String("calculate_mud_pump")) task.emplace(mudPump(std::move(input), onScreen));
  else if (tool == QLatin1String("convert_units")) task.emplace(convertUnits(std::move(input), onScreen));
  else if (tool == QLatin1String("calculate_formula")) task.emplace(formula(std::move(input), onScreen));
  else if (tool == QLatin1String("display_mud_tanks")) task.emplace(mudTanks(std::move(input), onScreen));
  else if (tool == QLatin1String("manage_tally")) task.emplace(tally(std::move(input), std::move(turn)));
  else if (tool == QLatin1String("manage_trip_sheet"))
    task.emplace(tripSheet(std::move(input), onScreen, std::move(turn)));
  if (task) co_return co_await *task;
  co_return Json{{"error", json::toStd(QStringLiteral("Unknown tool: ") + tool)}};
}

Json TaskExecutorService::execute(const QString& tool, const Json& input) {
  if (tool != QLatin1String("calculate_hole_volumes"))
    return Json{{"error", json::toStd(QStringLiteral("Unknown tool: ") + tool)}};
  const char* keys[] = {"dp_id_in", "dc_id_in", "hole_size_in", "dp_od_in", "dc_od_in", "dp_length_ft", "dc_length_ft"};
  double v[7];
  for (int i = 0; i < 7; ++i) {
    const Json* x = json::find(input, keys[i]);
    if (!x || !x->is_number() || !std::isfinite(x->get<double>()))
      return Json{{"error", std::string(keys[i]) + " must be a number."}, {"field", keys[i]}};
    v[i] = x->get<double>();
  }
  const double dpId = v[0], dcId = v[1], hole = v[2], dpOd = v[3], dcOd = v[4], dpLen = v[5], dcLen = v[6];
  const double dpIn = dpId * dpId / 1029.4 * dpLen, dcIn = dcId * dcId / 1029.4 * dcLen;
  const double dpAnn = (hole * hole - dpOd * dpOd) / 1029.4 * dpLen,
               dcAnn = (hole * hole - dcOd * dcOd) / 1029.4 * dcLen;
  return Json{{"dp_internal_volume_bbl", dpIn},
              {"dc_internal_volume_bbl", dcIn},
              {"dp_annulus_volume_bbl", dpAnn},
              {"dc_annulus_volume_bbl", dcAnn},
              {"total_string_volume_bbl", dpIn + dcIn},
              {"total_annulus_volume_bbl", dpAnn + dcAnn},
              {"total_well_volume_bbl", dpIn + dcIn + dpAnn + dcAnn},
              {"capacity_formula", "Cap (bbl/ft) = (OD² - ID²) / 1029.4"},
              {"inputs_used", input}};
}
