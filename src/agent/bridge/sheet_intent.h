#pragma once

// Which worksheet a tool call writes to, and getting it ready first: continue the sheet on
// the screen, start a new one (saving what is there), or open a saved one by name. Also
// where the current task began in the chat, and the prompt's line about the open sheet.

#include "core/sheets/sheet_kind.h"
#include "core/utils/json.h"

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

class SheetWorkspace;

enum class SheetPick { newSheet, continueCurrent, openSaved };

struct SheetChoice {
  SheetPick pick = SheetPick::newSheet;
  std::optional<QString> name;  // the saved sheet to open
};

// A choice the model must correct: nothing on the screen changed.
class SheetIntentError : public std::runtime_error {
 public:
  SheetIntentError(const QString& message, QStringList saved)
      : std::runtime_error(message.toStdString()), message_(message), saved_(std::move(saved)) {}
  const QString& message() const { return message_; }
  Json toJson() const;

 private:
  QString message_;
  QStringList saved_;
};

struct SavedFirst {
  QString name;
  bool newName = false;
  Json toJson() const { return Json{{"name", json::toStd(name)}, {"new_name", newName}}; }
};

struct SheetPrep {
  std::optional<SheetChoice> intent;
  std::optional<SavedFirst> savedFirst;
  std::optional<Json> error;
  // "sheet_intent", "opened_saved", "saved_first", "say_in_one_line", as they apply.
  Json note() const;
};

// One chat message as the task start reads it.
struct TaskMessage {
  bool asks = false;  // an assistant question that offered answer choices
  QString text;
  bool user = false;
};

class SheetIntent {
 public:
  // The kind a tool call writes to and what it says about the sheet, or none.
  static std::optional<std::pair<SheetKind, std::optional<Json>>> sheetOfCall(const QString& tool, const Json& input);
  static std::optional<SheetPick> peek(const QString& tool, const Json& input, const Json& turn);
  // Throws SheetIntentError.
  static SheetChoice resolve(bool sameTask, bool hasSheet, const QString& request, const QStringList& saved,
                             const std::optional<Json>& sheet);
  static QCoro::Task<SheetPrep> prepare(std::shared_ptr<SheetWorkspace> workspace, Json turn, std::optional<Json> sheet,
                                        bool allowNew = true, bool clear = true);
  // The open sheet of a fill action's kind, prepared; none for other actions or no open sheet.
  static QCoro::Task<std::optional<SheetPrep>> forAction(QString action, std::optional<Json> sheet, Json turn);
  static Json actionData(const QString& action, const Json& data, const std::optional<SheetPrep>& prep);
  static QCoro::Task<bool> undo(std::shared_ptr<SheetWorkspace> workspace, SavedFirst saved);
  static int taskStart(const QList<TaskMessage>& messages);
  static std::optional<QString> taskOf(const Json& turn);
  static QString beforeName(SheetKind kind, const QDateTime& at);
  static std::optional<QString> screenLine();
  static bool builtByVessio(SheetKind kind);
  static bool asksSameAsBefore(const QString& text);
  // After the assistant's fill of `workspace` answered: a change from now on is the user's,
  // so a later new sheet saves it first instead of dropping it.
  static void markFilled(const std::shared_ptr<SheetWorkspace>& workspace);
  // Forgets the task keys, saved names and fill marks (the account changed: one owner's
  // sheet names never reach another's prompt). Also done on every change of AppOwner.
  static void forgetAll();
};
