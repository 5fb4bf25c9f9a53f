#pragma once

// A screen task in the chat: its inputs being collected (a bar that is never full while
// shown), and its result as a card of rows with Save and Export.

#include "agent/model/task_progress_state.h"
#include "core/utils/json_fwd.h"

#include <QWidget>
#include <functional>

class TaskProgressIndicator : public QWidget {
  Q_OBJECT
 public:
  TaskProgressIndicator(const QString& field, int collected, int required, TaskProgressState state,
                        QWidget* parent = nullptr);
  // "collected / total inputs": the total is at least one more than what was collected.
  static std::pair<int, int> counts(int collected, int required);
  // The field's label from the catalogue (its name lower-cased), else "Task".
  static QString label(const QString& field, const QWidget* context = nullptr);
};

class TaskResultCard : public QWidget {
  Q_OBJECT
 public:
  // `result`: the task's map as it returned it; its rows keep the map's order.
  TaskResultCard(const QString& toolName, const Json& result, std::function<void()> onSave,
                 std::function<void()> onExport, QWidget* parent = nullptr);
  // "🛢 Kill Sheet" and the other titles, each led by its emoji; any other tool is its own
  // title.
  static QString title(const QString& toolName);
  // The shown rows (label, value): numbers and texts only, the set-apart keys skipped. A figure
  // the task could not work out comes as the English words of what it needs ("not known: needs
  // the shoe TVD"), never as 0; it shows as "—" and those words in the language of `context`.
  static QList<std::pair<QString, QString>> rows(const Json& result, const QWidget* context = nullptr);
};
