#pragma once

// Running the assistant's tally call on the open screen: which open tally screen answers
// (the one opened last) and the run itself.

#include "features/tallies/assistant/tally_agent_fill.h"
#include "features/tallies/models/tally_kind.h"

#include <QList>
#include <optional>

// The open tally editors and string builders, in the order they opened; the last is on top.
class TallyAgentScreens {
 public:
  static void opened(const void* screen);
  static void closed(const void* screen);
  static bool isTop(const void* screen);
};

class TallyAgentWork {
 public:
  static const QStringList& modes();
  // The call's mode, trimmed and lower-cased; empty means "new".
  static QString modeOf(const Json& call);
  static Json modeError(const QString& mode);
  static Json askFirst(const QString& words);
  // Reads the call and fills the open tally editor. A mode outside the set, an unreadable
  // call and a sheet holding the user's own unsaved work (for a mode other than "replace"
  // or an adding one) are answered without changing anything.
  static QCoro::Task<Json> runSheet(TallyEditorController& controller, Json call, TallyTaskContext context,
                                    TallyAgentFill::Step step);
};
