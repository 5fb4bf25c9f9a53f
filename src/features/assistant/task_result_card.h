#pragma once

// A screen task in the chat: its inputs being collected (a bar that is never full while
// shown), and its result as a card of rows with Save and Export.

#include <QVariantMap>
#include <QWidget>
#include <functional>

enum class TaskProgressState { idle, collectingInputs, executing, complete, error };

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
  TaskResultCard(const QString& toolName, const QVariantMap& result, std::function<void()> onSave,
                 std::function<void()> onExport, QWidget* parent = nullptr);
  // "🛢 Kill Sheet" and the other titles; any other tool is its own title.
  static QString title(const QString& toolName);
  // The shown rows (label, value): numbers and texts only, the set-apart keys skipped.
  static QList<std::pair<QString, QString>> rows(const QVariantMap& result);
};
