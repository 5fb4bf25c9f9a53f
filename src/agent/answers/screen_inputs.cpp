#include "agent/answers/screen_inputs.h"
#include "agent/bridge/tool_names.h"

#include <QHash>

namespace {

QHash<QString, ScreenInputs> table() {
  const QSet<QString> readings{"sidpp", "sicp", "pit_gain", "slow_circ_rate", "spm", "shut_in_time"};
  QHash<QString, ScreenInputs> t;
  ScreenInputs kill;
  kill.labelFields = {"well_name", "rig_name", "remarks", "date"};
  kill.readingFields = readings;
  kill.aliases = {
      {"tvd", {"tvd", "true vertical depth"}},
      {"md", {"md", "td", "total depth", "measured depth"}},
      {"shoe_tvd", {"shoe tvd"}},
      {"shoe_md", {"shoe md", "shoe"}},
      {"mud_weight_original", {"mw", "omw", "cmw", "mud weight", "original mud weight", "current mud weight"}},
      {"lot_pressure", {"lot", "leak off", "leak-off"}},
      {"shoe_test_mw", {"shoe test mw", "test mud weight"}},
      {"sidpp", {"sidpp", "shut in drill pipe pressure"}},
      {"sicp", {"sicp", "shut in casing pressure"}},
      {"pit_gain", {"pit gain", "gain"}},
      {"slow_circ_rate", {"scr", "slow circulation rate", "slow circ rate"}},
      {"spm", {"spm"}},
      {"pump_output", {"pump output"}},
      {"hole_size", {"hole size", "hole"}},
      {"casing_od", {"casing od"}},
      {"casing_id", {"casing id"}}};
  t[agenttools::navigateAndFill] = kill;

  ScreenInputs action;
  action.settingFields = {"unit_length_ft", "per_row"};
  action.freeFields = {"sequence", "operation", "condition", "calculation_method",
                       "job_type", "string",    "unit",      "open_hole_units"};
  action.labelFields = {"country", "well_name", "rig_name", "remarks", "date", "reason", "name"};
  action.readingFields = readings;
  action.aliases = {{"initial_trip_tank_volume", {"trip tank", "trip tank volume"}},
                    {"shoe_depth_ft", {"shoe", "shoe depth", "casing shoe"}},
                    {"start_depth_ft", {"start depth", "from"}},
                    {"end_depth_ft", {"end depth", "to"}},
                    {"mud_weight_ppg", {"mw", "mud weight"}},
                    {"tolerance_bbl", {"tolerance"}},
                    {"unit_length_ft", {"ft per stand", "stand length", "joint length"}},
                    {"per_row", {"per row", "stands per row", "joints per row"}},
                    {"sidpp", {"sidpp"}},
                    {"sicp", {"sicp"}},
                    {"tvd", {"tvd"}},
                    {"mud_weight_original", {"mw", "omw", "mud weight"}}};
  t[agenttools::performAction] = action;

  ScreenInputs tanks;
  tanks.freeFields = {"mud_type_id", "is_active", "boardX", "boardY", "boardWidth", "boardHeight", "system_id"};
  t[agenttools::manageMudTanks] = tanks;

  ScreenInputs volumes;
  volumes.aliases = {{"hole_size_in", {"hole size", "hole"}},
                     {"dp_length_ft", {"dp length", "drill pipe length"}},
                     {"dc_length_ft", {"dc length", "collar length"}},
                     {"casing_id_in", {"casing id"}},
                     {"casing_length_ft", {"casing length", "casing shoe", "shoe"}}};
  t[agenttools::holeVolumes] = volumes;

  ScreenInputs pump;
  pump.aliases = {{"liner_diameter_in", {"liner", "liner size", "liner diameter"}},
                  {"stroke_length_in", {"stroke", "stroke length"}},
                  {"pump_efficiency_pct", {"efficiency", "eff"}},
                  {"strokes_per_min", {"spm", "strokes per minute"}}};
  t[agenttools::mudPump] = pump;

  ScreenInputs tally;
  tally.labelFields = {
      "grade",         "id_in",      "weight_lbft",     "connection",         "serial",         "remarks",
      "well",          "rig",        "operator",        "mud_weight_ppg",     "mud_weight_pcf", "mud_weight_sg",
      "bottom_thread", "top_thread", "fish_neck_od_in", "fish_neck_length_ft"};
  tally.aliases = {{"count", {"joints", "jts", "joint"}}, {"length_ft", {"length", "ft"}}};
  t[agenttools::tally] = tally;

  ScreenInputs trip;
  trip.aliases = {{"tank_volume_bbl", {"tank", "trip tank"}}};
  t[agenttools::tripSheet] = trip;

  ScreenInputs display;
  display.aliases = {{"volume_bbl", {"volume"}}, {"mud_weight_ppg", {"mud weight", "mw"}}};
  t[agenttools::showMudTanks] = display;

  for (ToolName empty : {agenttools::manageKillSheet, agenttools::convertUnits, agenttools::formula,
                         agenttools::myFiles, agenttools::createCustomTab})
    t[empty] = ScreenInputs();
  return t;
}

}  // namespace

const ScreenInputs* ScreenInputs::of(const QString& tool) {
  static const QHash<QString, ScreenInputs> entries = table();
  const auto it = entries.constFind(tool);
  return it == entries.constEnd() ? nullptr : &*it;
}
