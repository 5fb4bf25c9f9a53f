/*
 * Turns a constant table of worked cases into TaskCase values and hands them out, either as a
 * whole list or one by tool name. make() joins each table row to example arguments found by the
 * row's id, so the ids in the table and in exampleCall have to agree. The finished list is built
 * on first use and then shared through a const reference. forTool searches it in table order, so
 * the order of the rows decides which case answers for a tool that has several.
 */
#include "agent/tasks/task_case.h"

#include "agent/bridge/tool_names.h"
#include "core/utils/json.h"

#include <array>

namespace {

// Example arguments of each built-in case's call: zero for every number, an empty text
// for every free text. Only their shape is shown to the model.
Json exampleCall(const QString& id) {
  const Json app = "app";
  // The branches are tried by exact id, and the ids are those of kRows. This example shows both
  // forms a row can take: casing and dp rows carry a count, the bha row a length, so the shape of
  // one call covers a string that mixes them.
  if (id == u"tally_set")
    return Json{
        {"kind", "string"},
        {"mode", "set"},
        {"parts",
         Json::array(
             {Json{{"kind", "casing"}, {"title", ""}, {"rows", Json::array({{{"type", "casing"}, {"count", 0}}})}},
              Json{{"kind", "bha"}, {"title", ""}, {"rows", Json::array({{{"type", ""}, {"length_ft", 0}}})}},
              Json{{"kind", "dp"}, {"title", ""}, {"rows", Json::array({{{"type", "dp"}, {"count", 0}}})}}})}};
  if (id == u"tally_new")
    return Json{
        {"kind", "dp"}, {"mode", "new"}, {"title", ""}, {"rows", Json::array({{{"type", "dp"}, {"count", 0}}})}};
  // The rows here carry length_ft rather than count, in step with the "lengths" that this case
  // lists as given in kRows. There is no title, because the rows go to a tally that is already
  // open.
  if (id == u"tally_append")
    return Json{{"kind", "dp"}, {"mode", "append"}, {"rows", Json::array({{{"type", "dp"}, {"length_ft", 0}}})}};
  if (id == u"tally_save") return Json{{"kind", "dp"}, {"mode", "save"}};
  if (id == u"kill_sheet_fill")
    return Json{{"screen", "advanced_kill_sheet"},
                {"known_fields", {{"tvd", 0}, {"mud_weight_original", 0}, {"sidpp", 0}}},
                {"missing_fields", Json::array({""})}};
  // Two cases share these arguments; what tells their calls apart is the tool named in their table
  // rows.
  if (id == u"kill_sheet" || id == u"my_files") return Json{{"action", "list"}};
  if (id == u"volumes") return Json{{"hole_size_in", 0}, {"dp_od_in", 0}, {"dp_length_ft", 0}, {"display", app}};
  if (id == u"trip_sheet") return Json{{"action", "new"}, {"display", app}};
  if (id == u"formula") return Json{{"formula_name", ""}, {"inputs", {{"D", 0}, {"d", 0}}}, {"display", app}};
  if (id == u"convert") return Json{{"value", 0}, {"from_unit", ""}, {"to_unit", ""}, {"display", app}};
  if (id == u"mud_pump")
    return Json{
        {"calculation_type", "pump_output"}, {"liner_diameter_in", 0}, {"stroke_length_in", 0}, {"display", app}};
  if (id == u"mud_tanks")
    return Json{{"action", "create_system"},
                {"system_name", ""},
                {"tanks", Json::array({{{"name", ""}, {"total_capacity", 0}, {"capacity_per_ft", 0}}})}};
  if (id == u"tank_readings") return Json{{"action", ""}, {"tank_id", ""}, {"volume_bbl", 0}, {"display", app}};
  if (id == u"custom_tab") return Json{{"name", ""}, {"blocks", Json::array({{{"type", "input"}}})}};
  // An id without a branch above ends here and its case would show an empty object as its call,
  // with no error. A new row in kRows therefore needs a branch of its own.
  return Json::object();
}

using Words = std::array<const char*, 6>;  // up to six, the rest null

// One case as plain constants, so the table needs no QString before make() runs. The pointers
// refer to string literals, which live as long as the program.
struct Row {
  const char* id;
  ToolName tool;
  // An empty text, not a null pointer, stands for no mode: make() turns it into nullopt in the
  // cause.
  const char* mode;  // empty: any
  // A list shorter than six leaves null pointers behind it, which listOf skips; a seventh word
  // would not compile.
  Words given, wants, words;
  const char *why, *leaveOut, *proof;
};

// Keeps the order of the words and drops the null slots, so {"counts"} gives a list of one and {}
// an empty list.
QStringList listOf(const Words& words) {
  QStringList out;
  for (const char* w : words)
    if (w) out << QString::fromUtf8(w);
  return out;
}

// Row order matters where a tool has more than one row. The tally tool has four (set, new, append,
// save), and forTool returns the first, tally_set; the other three are reached only through all().
// Each id must be one that exampleCall knows.
constexpr Row kRows[] = {
    {"tally_set",
     agenttools::tally,
     "set",
     {"counts", "no_lengths"},
     {"saved", "combined"},
     {"tally", "tallies", "combined", "string", "casing", "pipe"},
     "one call states the whole string; the app builds each part, saves it and combines them, once",
     "every count, length, size and name; never list joints one by one (give count); never append to what Vessio "
     "itself "
     "just built",
     "the result names each part saved and the string; its table counts equal the request"},
    {"tally_new",
     agenttools::tally,
     "new",
     {"counts"},
     {"saved"},
     {"tally", "pipe", "joints"},
     "one part with a count: the app makes the rows and saves it",
     "every value; never list joints one by one (give count); unknown fields are errors, so only the fields shown",
     "the result says saved; its joints equal the request"},
    {"tally_append",
     agenttools::tally,
     "append",
     {"lengths"},
     {"saved"},
     {"add", "append", "joints", "end"},
     "append adds only the new rows to the open tally the user named",
     "every value; never append to what Vessio itself just built (set again instead); rows already in are not added "
     "twice",
     "the joint count grew by exactly the rows asked for"},
    {"tally_save",
     agenttools::tally,
     "save",
     {},
     {"saved"},
     {"save", "records"},
     "save keeps the open sheet under its name; nothing is rebuilt",
     "no rows; never fill again to save",
     "the result says saved with its name"},
    {"kill_sheet_fill",
     agenttools::navigateAndFill,
     "",
     {"lengths"},
     {},
     {"kill", "sheet", "sidpp", "sicp"},
     "one call with every value fills the sheet, presses Calculate and returns its results",
     "every value; a live reading (SIDPP, SICP) is never estimated; never split the fill into several calls",
     "calculated_results came back; missing_inputs is empty or asked once"},
    {"kill_sheet",
     agenttools::manageKillSheet,
     "",
     {},
     {},
     {"kill", "sheet", "sheets"},
     "the saved kill sheets are listed, opened or exported by name",
     "names of other wells; values are filled with navigate_and_fill",
     "the result names the sheet acted on"},
    {"volumes",
     agenttools::holeVolumes,
     "",
     {"lengths"},
     {},
     {"hole", "volume", "volumes", "annular"},
     "the screen computes every volume from the sizes and depths given",
     "every size and depth; an ID comes from lookup_tubular",
     "the screen returned its volumes"},
    {"trip_sheet",
     agenttools::tripSheet,
     "",
     {},
     {},
     {"trip", "sheet", "pooh", "rih"},
     "the trip sheet opens with the string the user gave",
     "every stand count and length; ask only what is missing",
     "the sheet is open with its rows"},
    {"formula",
     agenttools::formula,
     "",
     {},
     {},
     {"formula", "calculate"},
     "the formula screen works it out from inputs keyed by its variables",
     "every value; missing_variables are asked once",
     "the screen returned its result"},
    {"convert",
     agenttools::convertUnits,
     "",
     {},
     {},
     {"convert", "unit", "units"},
     "one value, its unit and the unit wanted",
     "the value; units as the user wrote them",
     "the converter shows the result"},
    {"mud_pump",
     agenttools::mudPump,
     "",
     {},
     {},
     {"pump", "output", "liner"},
     "liner and stroke give the output on the pump screen",
     "every size; an efficiency not given is named in the answer",
     "the screen returned output per stroke"},
    {"mud_tanks",
     agenttools::manageMudTanks,
     "",
     {},
     {},
     {"tank", "tanks", "mud"},
     "one create_system with every tank and every field",
     "every name and volume; uncertain rows go in Warnings",
     "the system opened with all its tanks"},
    {"tank_readings",
     agenttools::showMudTanks,
     "",
     {},
     {},
     {"tank", "volume", "reading"},
     "a reading goes on the tank it names, on the open system",
     "every volume and weight; only the tank the user named",
     "the tank shows the new reading"},
    {"my_files",
     agenttools::myFiles,
     "",
     {},
     {},
     {"files", "brain"},
     "Zephyl is listed or searched before anything is opened",
     "other users' or other chats' file names",
     "the result lists the files found"},
    {"custom_tab",
     agenttools::createCustomTab,
     "",
     {},
     {},
     {"custom", "tab"},
     "a tab is built from named blocks the user asked for",
     "every value; only the blocks asked for",
     "the tab was created and opened"},
};

// Makes one TaskCase for each row and keeps the table's order, which forTool relies on.
QList<TaskCase> make() {
  QList<TaskCase> out;
  for (const Row& r : kRows) {
    const QString id = QString::fromUtf8(r.id);
    const QString mode = QString::fromUtf8(r.mode);
    TaskCase c;
    c.id = id;
    // Every built-in cause has the kind "screen", unlike the "question" of a default CaseCause.
    // For tally_save the result is the mode "save", no given items, wants of "saved" and the words
    // "save" and "records"; for volumes the mode is nullopt.
    c.cause =
        CaseCause(QStringLiteral("screen"), r.tool.text(), mode.isEmpty() ? std::nullopt : std::optional<QString>(mode),
                  listOf(r.given), listOf(r.wants), listOf(r.words));
    c.why = QString::fromUtf8(r.why);
    // The placeholder zeros are digit runs, so the shape writes them as n: a count of 0 is shown
    // as n and cannot be taken for a real value.
    c.call = TaskCase::shapeOfCall(exampleCall(id));
    c.leaveOut = QString::fromUtf8(r.leaveOut);
    c.proof = QString::fromUtf8(r.proof);
    // This has to be set, since a TaskCase is marked as the user's own by default.
    c.source = CaseSource::builtIn;
    out << c;
  }
  return out;
}

}  // namespace

// The static local is filled on the first call, and C++ makes that safe when several threads
// arrive at once. The reference stays valid until the program ends, so callers need not copy the
// list.
const QList<TaskCase>& BuiltInCases::all() {
  static const QList<TaskCase> cases = make();
  return cases;
}

// Returns a copy of the first case whose cause names this tool, or nullopt when there is none. A
// cause without a tool would never match, as an empty optional is not equal to any text.
std::optional<TaskCase> BuiltInCases::forTool(const QString& tool) {
  for (const TaskCase& c : all())
    if (c.cause.tool() == tool) return c;
  return std::nullopt;
}
