/*
 * Stands between the model and the screen tools: it checks a call's input before the tool runs and
 * completes the answer afterwards. run first lets forTask narrow the user's texts to the current
 * task, then asks InputParents for a decision, and only an accepted input reaches the runner. The
 * result is then marked where nothing was calculated, compared with what the user typed, and given
 * a table and the decision's notes. If there is nothing to add, the tool's own text is returned
 * unchanged.
 */
#include "agent/tools/screen_door.h"

#include "agent/bridge/screen_tables.h"
#include "agent/bridge/tool_names.h"
#include "agent/checks/value_sources.h"
#include "agent/bridge/sheet_intent.h"
#include "core/l10n/app_strings.h"
#include "core/utils/json.h"

bool ScreenDoor::handles(const QString& tool) {
  static const QStringList tools{
      agenttools::navigateAndFill, agenttools::performAction, agenttools::manageMudTanks, agenttools::holeVolumes,
      agenttools::mudPump,         agenttools::convertUnits,  agenttools::formula,        agenttools::tripSheet,
      agenttools::showMudTanks,    agenttools::tally};
  return tools.contains(tool);
}

// Narrows the context only when the call starts a new sheet, so that figures typed for an earlier
// one do not count for it. The narrowed context holds a bare pointer to the new sources, so the
// caller's keep must live as long as the context is used.
DoorContext ScreenDoor::forTask(const QString& tool, const Json& input, const DoorContext& context, const Json& turn,
                                std::shared_ptr<ValueSources>& keep) {
  if (!turn.is_object() || turn.empty()) return context;
  if (SheetIntent::peek(tool, input, turn) != SheetPick::newSheet) return context;
  const int n = context.userTexts.size();
  int first = n - 1;
  // task_from counts from 1. With five texts and task_from 3, first is 2 and the last three texts
  // remain. Without a valid value only the latest text is kept.
  if (const std::optional<long long> from = json::whole(turn, "task_from"); from && *from > 0 && *from <= n)
    first = int(*from) - 1;
  if (first <= 0) return context;
  // If one of the remaining texts asks for the same as before, the earlier texts are needed after
  // all and the full context is returned.
  const QStringList texts = context.userTexts.mid(first);
  for (const QString& t : texts)
    if (SheetIntent::asksSameAsBefore(t)) return context;
  DoorContext narrowed = context;
  narrowed.userTexts = texts;
  if (context.sources) {
    keep = std::make_shared<ValueSources>(context.sources->withUserTexts(texts));
    narrowed.sources = keep.get();
  }
  return narrowed;
}

// Treats a calculated figure of exactly 0 as not calculated, and returns true if it changed the
// result. With some other figures left, the zeros are taken out and listed by name.
bool ScreenDoor::noResults(Json& result) {
  Json* calculated = result.contains("calculated_results") ? &result["calculated_results"] : nullptr;
  if (!calculated || !calculated->is_object() || calculated->empty()) return false;
  Json zero = Json::array();
  Json kept = Json::object();
  for (auto it = calculated->begin(); it != calculated->end(); ++it) {
    if (it.value().is_number() && it.value().get<double>() == 0) zero.push_back(it.key());
    else kept[it.key()] = it.value();
  }
  if (zero.empty()) return false;
  if (!kept.empty()) {
    *calculated = kept;
    result["not_calculated_results"] = zero;
    return true;
  }
  // Nothing but zeros was found, so the figures are removed altogether and the model is told not
  // to quote any.
  result.erase("calculated_results");
  result.erase("step_down_per_100");
  result["not_calculated"] = true;
  result["next_action"] =
      "Nothing was calculated: the sheet still needs the inputs in missing_inputs. Say what is still needed. Give no "
      "result figure "
      "from this sheet: it has none.";
  if (json::textOr(result, "status") == QLatin1String("filled_and_calculated")) result["status"] = "not_calculated";
  return true;
}

// Picks the values to compare with the user's words: the first map found among the three keys, or
// else the result's top-level numbers.
Json ScreenDoor::shown(const Json& result) {
  for (const char* key : {"inputs", "values", "filled"})
    if (const Json* m = json::object(result, key)) return *m;
  Json out = Json::object();
  for (auto it = result.begin(); it != result.end(); ++it)
    if (it.value().is_number()) out[it.key()] = it.value();
  return out;
}

QCoro::Task<QString> ScreenDoor::run(QString tool, Json input, DoorContext context, Json turn, Runner runner) {
  std::shared_ptr<ValueSources> narrowed;
  DoorContext ctx = forTask(tool, input, context, turn, narrowed);
  const DoorDecision decision = InputParents::check(tool, input, ctx);
  // A refusal is returned as the answer and the tool is never run.
  if (decision.refused()) co_return json::dump(decision.refusal());
  auto running = runner(tool, decision.input());
  const QString text = co_await running;
  std::optional<Json> parsed = json::parse(text);
  if (!parsed || !parsed->is_object()) co_return text;
  Json result = *parsed;
  // Done before the table is built, so the table is made from the result without the zero figures.
  const bool marked = tool == agenttools::navigateAndFill && noResults(result);
  QStringList differences;
  if (tool != agenttools::tally) differences = InputParents::typedDifferences(tool, shown(result), ctx.userTexts);
  std::optional<QString> table;
  if (!result.contains("table")) table = ScreenTables::of(tool, result, AppStrings::current());
  Json notes = Json::object();
  for (auto it = decision.notes().begin(); it != decision.notes().end(); ++it) {
    const Json& v = it.value();
    // Null, an empty list and false say nothing and are dropped. Other values, such as 0 or true,
    // are kept.
    if (v.is_null() || (v.is_array() && v.empty()) || (v.is_boolean() && !v.get<bool>())) continue;
    notes[it.key()] = v;
  }
  if (notes.empty() && differences.isEmpty() && !table && !marked) co_return text;
  Json out = result;
  for (auto it = notes.begin(); it != notes.end(); ++it) out[it.key()] = it.value();
  if (table) out["table"] = json::toStd(*table);
  if (!differences.isEmpty()) {
    // Differences the tool reported itself are kept, and the new ones are added after them.
    Json list = result.contains("differs_from_request") && result["differs_from_request"].is_array()
                    ? result["differs_from_request"]
                    : Json::array();
    for (const QString& d : differences) list.push_back(json::toStd(d));
    out["differs_from_request"] = list;
  }
  co_return json::dump(out);
}
