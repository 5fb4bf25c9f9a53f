#pragma once

// The gate of the screen tools while value checking is on: every number the app fills in has
// a known source (the check may refuse the call, or drop, convert or replace values), the
// tool runs, and its result is reworked for the model: zero kill-sheet results marked as not
// calculated, values that differ from the user's listed, the app's table and the notes added.

#include "agent/answers/input_parents.h"
#include "core/utils/json_fwd.h"

#include <qcoro/qcorotask.h>

#include <QString>
#include <functional>
#include <memory>

class ScreenDoor {
 public:
  using Runner = std::function<QCoro::Task<QString>(QString tool, Json input)>;
  static bool handles(const QString& tool);
  // `turn` is the turn map ("chat", "request", "user_texts", "task_from").
  static QCoro::Task<QString> run(QString tool, Json input, DoorContext context, Json turn, Runner runner);
  // For a call that starts a new sheet in a later task, only this task's user texts count
  // as the user's values (unless one asks for the same values as before). The narrowed
  // sources live in `keep`.
  static DoorContext forTask(const QString& tool, const Json& input, const DoorContext& context, const Json& turn,
                             std::shared_ptr<ValueSources>& keep);
  // Marks a kill sheet's zero results as not calculated; true when it changed the result.
  static bool noResults(Json& result);
  static Json shown(const Json& result);
};
