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

class TallyLibrary;

// One save the assistant made: what the file of that name held before (none: it was new).
struct SavedByAgent {
  TallyKind kind = TallyKind::bha;
  QString name;
  std::optional<Json> previous;
};

struct AgentSave {
  QString name;
  std::optional<QString> renamedFrom;
  SavedByAgent saved;
};

class TallyAgentWork {
 public:
  // The name the model asked for, as a file may carry it: trimmed, without control
  // characters, cut to the names' length; empty when nothing is left.
  static QString cleanName(const QString& asked);
  // Saves `data` under `name` stamped with the chat; a name that another sheet holds (not
  // one this chat saved, nor the one being replaced) takes the next free " (n)" variant.
  static QCoro::Task<AgentSave> save(const TallyLibrary& library, TallyKind kind, QString name, Json data,
                                     QString chat, std::optional<QString> replacing = std::nullopt);
  // Reverts the saves newest first: new files deleted, replaced ones written back with their date.
  static QCoro::Task<void> undo(const TallyLibrary& library, QList<SavedByAgent> saves);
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
