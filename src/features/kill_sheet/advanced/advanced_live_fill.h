#pragma once

#include "agent/bridge/action_names.h"
#include "agent/bridge/agent_action_bus.h"
#include "core/utils/json_fwd.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class AdvancedSurfaceSheetController;

// The assistant's live fill of the advanced kill sheet: the casings, open hole, string,
// pump and the twelve well and kick fields go into the app-wide controller one step at a
// time, with short pauses so that the crew sees the sheet build up, then the sheet is
// calculated and the sender hears the result summary. The screen on top takes the action
// and lends its view of the fill (scrolling, the status line, Calculate); when the screen
// closes the fill goes on in the controller and answers that the screen was closed.
namespace advancedfill {

inline const QString& kAction = agentactions::killSheetLiveFill;
// The screen key whose field list the fill states start from.
inline constexpr const char* kScreenKey = "advanced_kill_sheet";
// The longest field text the fill writes, as long as a field takes typed.
inline constexpr int kMaxFieldLength = 64;

struct Field {
  const char* key;
  const char* stateLabel;  // the label of the field's fill state
  const char* fallback;    // the status line's name when the catalogue has none
  void (AdvancedSurfaceSheetController::*setter)(const QString&);
};
// The twelve fields in fill order.
const QList<Field>& fields();
// [{"key", "label"}, ...] of the twelve fields.
Json fillFieldList();

// A number as a double, or a text read as a decimal number (blanks around ignored); none
// for anything else and for a number that is not finite.
std::optional<double> decimal(const Json& value);
// The display text of a value: whole numbers without decimals ("5", not "5.0"), others in
// their shortest form; a text that reads as a number likewise; anything else as its text.
QString fmt(const Json& value);
// The drill-string type the assistant means ("dc", "collar" → "Drill Collar", ...).
QString stringType(const Json& value);
// Why the data cannot be filled (a list that is not a list, a field holding a list or map
// or a text longer than a field takes), or none.
std::optional<QString> wrongKind(const Json& data);

// What the screen lends a running fill. Every hook is called only while `screen` lives.
struct View {
  QPointer<QWidget> screen;
  std::function<QCoro::Task<void>(const QString& anchor, bool section)> reveal;
  std::function<void(const std::optional<QString>& status)> say;
  std::function<void()> clearResults;  // a fresh start hides the results
  std::function<void()> calculate;     // the screen's Calculate
};

// The fill; completes once the action has its answer.
QCoro::Task<void> run(AgentActionPtr action, QPointer<AdvancedSurfaceSheetController> controller, View view);

}  // namespace advancedfill
