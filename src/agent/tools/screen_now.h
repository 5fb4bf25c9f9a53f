#pragma once

// What the open tally or string screen shows now, asked just before a user's turn goes to
// the model, so that the model never works from a table an earlier tool call left behind.

#include "core/utils/json_fwd.h"

#include <qcoro/qcorotask.h>

#include <QSet>
#include <QString>
#include <chrono>
#include <optional>

class ScreenNow {
 public:
  static constexpr std::chrono::milliseconds kWait{1500};
  // The table of the open screen, a note when it is empty, or none.
  static QCoro::Task<std::optional<QString>> ask(QSet<QString> tools);
  // The tool of the screen on top, or none.
  static std::optional<QString> openTool();
  static std::optional<QString> fromAnswer(const Json& result);
};
