#pragma once

// "perform_action": fills a worksheet or adds a record on the screen where the user watches.
// It opens the action's screen, prepares the sheet, and posts the action for the screen's
// controller. Only the six actions below are taken: any other name would reach a screen's
// listener past the checks of the tool that owns it ("fill_tally", the live kill-sheet fill).

#include "core/utils/json_fwd.h"

#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

class PerformActionTool {
 public:
  static const QStringList& actions();
  // The screen id opened first, or none for a name outside the six.
  static std::optional<QString> screenOf(const QString& action);

  // The trip sheet's hand-over and fill together stay inside the turn's 45 s deadline: the
  // screen's controller takes the action within the hand-over time (else it is withdrawn and
  // nothing was filled), and the fill answers within the fill time from then; past that the
  // answer says the fill runs on, and a second call while it runs is refused rather than
  // started again.
  static constexpr std::chrono::milliseconds kHandOver{8000};
  static constexpr std::chrono::seconds kTripFill{30};

  // Never fails: every problem is an "error" map.
  static QCoro::Task<Json> run(Json input, Json turn);
};
