#pragma once

#include "core/utils/json_fwd.h"

#include <QDateTime>
#include <QString>
#include <optional>

// An action a guest was interrupted in, kept under "guest.pending_task" for
// seven days and resumed after sign-in.
struct PendingTask {
  static inline const QString kKey = QStringLiteral("guest.pending_task");
  static constexpr qint64 kMaxAgeSeconds = 7 * 24 * 60 * 60;
  static constexpr int kMaxTextLength = 8000;

  QString route;
  QString action;  // "save", "saveAs", "export", "vessio", "open"
  std::optional<QString> text;

  // The stored form, with "at" set to now.
  Json toJson() const;
  // None unless the route is resumable and the action known; an over-long text is dropped.
  static std::optional<PendingTask> parse(const Json& j);
  static bool isResumableRoute(const QString& route);

  // Stores this task, replacing any earlier one; store failures are ignored.
  void remember() const;
  // Reads and removes the stored task; none when absent, unreadable or older than seven days.
  static std::optional<PendingTask> take();
  // Empties the taken-task slot and removes the stored task.
  static void clear();

  // The slot that holds the task taken after sign-in until its screen consumes it.
  static void setTaken(std::optional<PendingTask> task);
  static const std::optional<PendingTask>& taken();
  // The action when the slot holds a task of `route` (the slot is emptied), else none.
  static std::optional<QString> actionFor(const QString& route);
  // The text ("" when none) when the slot holds a "vessio" task (the slot is emptied), else none.
  static std::optional<QString> vessioText();

  // Parses "2026-03-01T14:05:09.123456" (local time unless a zone is given); none when unreadable.
  static std::optional<QDateTime> parseTime(const QString& text);

  bool operator==(const PendingTask&) const = default;
};
