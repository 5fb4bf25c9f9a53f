/*
 * Answers the assistant's trip sheet call and supplies trip data to other assistant features. A
 * call goes from run through Request::of into answer, which gets the sheet ready, adds a row if
 * asked, builds the result from the controller's document and, unless the call is chat only,
 * brings up the live screen. Failures it detects come back as a JSON object with an "error" key.
 * The two static coroutines stand apart from that path: one resolves a named string into component
 * JSON, the other flattens saved sheets into records.
 */
#include "features/trip_sheet/assistant/trip_sheet_tools.h"

#include "agent/bridge/agent_nav.h"
#include "agent/bridge/agent_tool_host.h"
#include "agent/bridge/sheet_intent.h"
#include "agent/bridge/tool_names.h"
#include "core/sheets/open_sheets.h"
#include "features/tallies/string_builder/string_build_controller.h"
#include "features/trip_sheet/controllers/trip_controller.h"
#include "features/trip_sheet/screens/live_trip_sheet_screen.h"
#include "features/trip_sheet/services/trip_agent_result.h"
#include "features/trip_sheet/services/trip_agent_rows.h"
#include "features/trip_sheet/services/trip_storage_service.h"
#include "features/trip_sheet/services/trip_string_import.h"

#include <algorithm>

namespace {

const char* const kNoSheet = "There is no active trip sheet yet.";

Json componentsJson(const StringBuild& build, const QString& name) {
  Json list = Json::array();
  for (const TripComponentP& c : TripStringImport::components(build, name))
    if (c) list.push_back(c->toJson());
  return list;
}

}  // namespace

// A missing "action" reads as "display" and a missing "display" counts as on screen, so an empty
// object asks to show the sheet. A null "sheet" leaves r.sheet empty, while raw still holds the
// key.
TripSheetTools::Request TripSheetTools::Request::of(const Json& input) {
  Request r;
  r.addRow = json::textOr(input, "action", QStringLiteral("display")) == QLatin1String("add_row");
  if (const Json* s = json::find(input, "sheet"); s && !s->is_null()) r.sheet = *s;
  r.onScreen = json::textOr(input, "display") != QLatin1String("chat_only");
  r.raw = input;
  return r;
}

bool TripSheetTools::handles(const QString& tool) const { return tool == agenttools::tripSheet; }

QCoro::Task<QString> TripSheetTools::run(QString, Json input, AgentToolCall call) {
  if (!input.is_object()) input = Json::object();
  // Without a host the turn holds just the request text, which is the one field answer itself
  // reads, for addRow.
  const Json turn = host_ ? host_->turnOf(call) : Json{{"request", json::toStd(call.request)}};
  auto answering = answer(Request::of(input), turn);
  co_return json::dump(co_await answering);
}

QCoro::Task<Json> TripSheetTools::answer(Request r, Json turn) {
  if (!trip_ || !trip_()) co_return Json{{"error", "Trip sheet is not available."}};
  // A call that names a sheet opens the trip sheet first, so the sheet it picks is the one shown.
  if (r.onScreen && json::find(r.raw, "sheet")) {
    auto opening = AgentNav::show(QStringLiteral("/trip_sheet"));
    co_await opening;
  }
  std::optional<SheetPrep> prep;
  if (const std::optional<OpenSheet> open = OpenSheets::ofKind(SheetKind::trip); open && open->workspace) {
    auto preparing = SheetIntent::prepare(open->workspace, turn, r.sheet, false, true);
    prep = co_await preparing;
  }
  // A preparation error ends the call here, before addRow can change a sheet.
  if (prep && prep->error) co_return *prep->error;
  // Fetched again because the open sheet can change while the awaits above are suspended; a
  // pointer kept from the first check could be stale.
  TripController* trip = trip_();
  if (!trip) co_return Json{{"error", "Trip sheet is not available."}};
  Json result;
  if (trip->trip()->rows.empty()) {
    if (r.onScreen) {
      auto opening = AgentNav::show(QStringLiteral("/trip_sheet"));
      co_await opening;
    }
    co_return Json{{"error", kNoSheet}, {"hint", "Set one up first with perform_action fill_trip_sheet."}};
  }
  // The row goes in before the result is built, so the totals and status already include it. An
  // error from addRow becomes the whole answer and the live screen is not opened.
  if (r.addRow)
    if (std::optional<Json> error = TripAgentRows::addRow(*trip, r.raw, json::textOr(turn, "request")))
      co_return *error;
  result = TripAgentResult::of(*trip->trip());
  if (json::find(result, "error")) co_return result;
  if (prep) result.update(prep->note());
  if (!r.onScreen) co_return result;
  auto showing = AgentNav::show(
      QStringLiteral("/trip_sheet/live"), [trip] { return new LiveTripSheetScreen(*trip); }, false,
      std::chrono::milliseconds(500));
  co_await showing;
  Json out{{"shown_in_app", true}, {"screen", "Live Trip Sheet"}};
  // Copied last, so a key in the result replaces one of the two set above if the names meet.
  for (auto it = result.begin(); it != result.end(); ++it) out[it.key()] = it.value();
  co_return out;
}

// The open builder for "current", else the saved source the request names (the open builder
// counts as one under its own name).
QCoro::Task<std::optional<Json>> TripSheetTools::tripString(Json data, QString request) {
  // "string" wins over "tally", and the word "current" is tested on "string" alone; a "tally" of
  // "current" is looked up as an ordinary name.
  const std::optional<QString> string = json::text(data, "string");
  const std::optional<QString> named = string ? string : json::text(data, "tally");
  if (!named) co_return std::nullopt;
  StringBuildController* open = StringBuildController::open();
  const bool openHasParts = open && !open->build().segments.isEmpty();
  if (string && string->trimmed().toLower() == QLatin1String("current")) {
    if (!openHasParts)
      co_return Json{{"error",
                      "No combined string is open in BHA & Tallies, so there is no \"current\" string. Open one, or "
                      "name a saved string."},
                     {"field", "string"}};
    const QString name =
        open->name() && !open->name()->trimmed().isEmpty() ? *open->name() : QStringLiteral("the string on the screen");
    data["_string_components"] = componentsJson(open->build(), name);
    co_return data;
  }
  auto listing = TripStringImport::sources();
  QList<TripSource> sources = co_await listing;
  // The builder may have closed while the saved sources were read.
  open = StringBuildController::open();
  // A builder without parts or a name is not offered. Names that differ only in case count as the
  // same, so with "Surface BHA" saved and "surface bha" open, the saved build is the one that can
  // be picked.
  if (open && !open->build().segments.isEmpty() && open->name() && !open->name()->trimmed().isEmpty()) {
    const QString name = open->name()->trimmed();
    const bool saved = std::any_of(sources.begin(), sources.end(), [&name](const TripSource& s) {
      return s.name.compare(name, Qt::CaseInsensitive) == 0;
    });
    if (!saved) sources.prepend(TripSource{name, TallyKind::string, open->build()});
  }
  const auto [error, picked] = TripSourcePick::resolve(*named, request, sources);
  if (error) co_return *error;
  // Writes back the matched name, so data that came with "tally" or a loosely typed name ends up
  // with the exact one under "string".
  data["string"] = json::toStd(picked->name);
  data["_string_components"] = componentsJson(picked->build, picked->name);
  co_return data;
}

QCoro::Task<std::vector<Json>> TripSheetTools::tripRecords() {
  auto loading = TripStorageService::loadAllSheets();
  const std::vector<TripDocumentP> sheets = co_await loading;
  std::vector<Json> out;
  for (const TripDocumentP& d : sheets) {
    if (!d) continue;
    // The first row's mode decides the condition. A sheet without rows falls back on its job type:
    // wet for casing, liner and stripping, dry for the rest.
    QString condition;
    if (!d->rows.empty()) condition = tripName(d->rows[0]->mode);
    else
      condition =
          d->jobType == TripJobType::casing || d->jobType == TripJobType::liner || d->jobType == TripJobType::stripping
              ? QStringLiteral("wet")
              : QStringLiteral("dry");
    // trip_rows leaves out the baseline row: 5 rows give 4, and the max keeps an empty sheet at 0
    // instead of -1.
    out.push_back(Json{{"id", json::toStd(d->id)},
                       {"sheet_name", d->sheetName ? Json(json::toStd(*d->sheetName)) : Json(nullptr)},
                       {"well_name", json::toStd(d->wellName)},
                       {"rig_name", json::toStd(d->rigName)},
                       {"date", json::toStd(d->date)},
                       {"job_type", json::toStd(tripName(d->jobType))},
                       {"operation", json::toStd(tripName(d->startDirection()))},
                       {"condition", json::toStd(condition)},
                       {"modified_at", json::toStd(d->modifiedAt.at.toString(Qt::ISODateWithMs))},
                       {"components", d->components.size()},
                       {"trip_rows", std::max<int>(0, int(d->rows.size()) - 1)}});
  }
  co_return out;
}
