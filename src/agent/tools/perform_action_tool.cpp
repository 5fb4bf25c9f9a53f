/*
 * Checks a requested action, opens its screen, lets SheetIntent prepare the sheet and hands the
 * resulting data to the AgentActionBus as an AgentAction. Five of the six actions are posted
 * without waiting for the screen. The trip fill is requested with two time limits, and its reply
 * shapes the answer. The order matters: the refusals for an unknown action, a running trip fill or
 * a bad "current" string come before the screen is opened. One weak reference, shared by all
 * calls, remembers the last trip fill handed over.
 */
#include "agent/tools/perform_action_tool.h"

#include "agent/bridge/agent_action_bus.h"
#include "agent/bridge/action_names.h"
#include "agent/bridge/agent_lookups.h"
#include "agent/model/prompt_texts.h"
#include "agent/tools/navigate_tool.h"
#include "agent/bridge/sheet_intent.h"
#include "core/utils/json.h"

#include <memory>

namespace {

const QString& kTrip = agentactions::fillTripSheet;

// The trip fill the last call handed over, until it answers.
std::weak_ptr<AgentAction>& tripInFlight() {
  // Weak on purpose: it never keeps an action alive, so once its last owner drops it, lock() gives
  // null and a new trip fill may start.
  static std::weak_ptr<AgentAction> action;
  return action;
}

}  // namespace

const QStringList& PerformActionTool::actions() {
  static const QStringList names{agentactions::fillKillSheet,       agentactions::fillVolumeSheet,
                                 agentactions::fillTripSheet,       agentactions::createMudPump,
                                 agentactions::createMudTankSystem, agentactions::addDatasheetEntry};
  return names;
}

std::optional<QString> PerformActionTool::screenOf(const QString& action) {
  // Parallel to actions(): both lists must keep the same order and length. createMudPump is at
  // index 3 there, so its screen is the fourth entry here, "mud_pumps".
  static const QStringList screens{QStringLiteral("kill_sheet_lite"), QStringLiteral("volumes"),
                                   QStringLiteral("trip_sheet"),      QStringLiteral("mud_pumps"),
                                   QStringLiteral("mud_tanks"),       QStringLiteral("datasheets")};
  const int at = actions().indexOf(action);
  if (at < 0) return std::nullopt;
  return screens[at];
}

QCoro::Task<Json> PerformActionTool::run(Json input, Json turn) {
  try {
    // Anything but a map becomes an empty one, so a malformed call ends as the unknown-action
    // answer below.
    if (!input.is_object()) input = Json::object();
    if (!turn.is_object()) turn = Json::object();
    const QString action = json::textOr(input, "action");
    const std::optional<QString> screen = screenOf(action);
    if (!screen)
      co_return Json{
          {"error",
           json::toStd(promptText(PromptText::actionUnknown).arg(action, actions().join(QStringLiteral(", "))))},
          {"field", "action"},
          {"nothing_was_filled", true}};
    const Json* dataIn = json::object(input, "data");
    const Json data = dataIn ? *dataIn : Json::object();
    // A "sheet" beside "data" wins over one inside it. With neither, the optional stays empty.
    std::optional<Json> sheet;
    if (const Json* s = json::find(input, "sheet")) sheet = *s;
    else if (const Json* s2 = json::find(data, "sheet")) sheet = *s2;

    if (action == kTrip) {
      if (std::shared_ptr<AgentAction> running = tripInFlight().lock(); running && !running->hasResponded())
        co_return Json{{"error", json::toStd(promptText(PromptText::tripStillFilling))},
                       {"retryable", true},
                       {"nothing_was_filled", true}};
    }

    // The string the trip fill runs: "current" is checked before anything moves; a saved
    // name is picked once the sheet is prepared, as the fill will see it.
    const QString request = json::textOr(turn, "request");
    const TripStringLookup& tripString = AgentLookups::tripString();
    const bool currentString =
        action == kTrip && json::textOr(data, "string").trimmed().toLower() == QLatin1String("current");
    std::optional<Json> stringData;
    if (currentString && tripString) {
      auto picking = tripString(data, request);
      stringData = co_await picking;
      if (stringData && json::find(*stringData, "error")) co_return *stringData;
    }

    auto opening = NavigateAppTool::run(Json{{"action", "go_to_screen"}, {"target", json::toStd(*screen)}});
    co_await opening;

    auto preparing = SheetIntent::forAction(action, sheet, turn);
    const std::optional<SheetPrep> prep = co_await preparing;
    // A preparation error ends the call with the screen already open but nothing posted.
    if (prep && prep->error) co_return *prep->error;
    if (action == kTrip && !currentString && tripString) {
      auto picking = tripString(data, request);
      stringData = co_await picking;
      if (stringData && json::find(*stringData, "error")) co_return *stringData;
    }
    // The picked string data, when there is any, takes the place of the model's own data.
    const Json posted = SheetIntent::actionData(action, stringData ? *stringData : data, prep);

    auto pending = std::make_shared<AgentAction>(posted, action, turn);
    Json tripPart = Json::object();
    if (action != kTrip) {
      // Posted without a wait for the screen: the answer says what was applied.
      AgentActionBus::instance().post(pending);
    } else {
      // Set before the wait below, so a second trip call that arrives while this one is suspended
      // finds it and is refused.
      tripInFlight() = pending;
      auto asking = AgentActionBus::instance().request(pending, {kHandOver, kTripFill});
      const AgentActionBus::Reply reply = co_await asking;
      using Status = AgentActionBus::Reply::Status;
      if (reply.status == Status::notTaken)
        co_return Json{{"error", json::toStd(promptText(PromptText::tripNotOpened).arg(kTrip))},
                       {"nothing_was_filled", true}};
      // An answer with an error is passed on with the sheet's note. An answer without one is
      // merged into the success map. The remaining status means the fill was taken but has not
      // answered in time, which still counts as success.
      if (reply.status == Status::answered) {
        if (json::find(reply.result, "error")) {
          Json out = reply.result;
          if (prep) out.update(prep->note());
          co_return out;
        }
        tripPart = reply.result;
      } else {
        tripPart =
            Json{{"still_filling", true}, {"note_fill", json::toStd(promptText(PromptText::tripFillsOn).arg(kTrip))}};
      }
    }

    Json applied = Json::array();
    // Nulls and keys that start with an underscore are posted but not reported as applied fields.
    for (auto it = posted.begin(); it != posted.end(); ++it)
      if (!it.value().is_null() && !it.key().starts_with('_')) applied.push_back(it.key());
    QString spaced = action;
    spaced.replace(QLatin1Char('_'), QLatin1Char(' '));
    Json out{{"success", true},
             {"action", json::toStd(action)},
             {"fields_applied", applied},
             {"note", json::toStd(promptText(PromptText::actionApplied).arg(spaced))}};
    if (prep) out.update(prep->note());
    // Merged last, so on equal keys the trip reply wins over the sheet's note, and both win over
    // the general fields.
    out.update(tripPart);
    co_return out;
  } catch (const std::exception& e) {
    co_return Json{{"error", e.what()}};
  }
}
