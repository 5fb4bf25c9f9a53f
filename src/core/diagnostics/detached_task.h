#pragma once

// Fire and forget: the one way to start asynchronous work that nobody awaits.
//
// A QCoro::Task that is dropped keeps running, but an exception it ends with is kept in
// the task and never seen again. startDetached runs the task to its end and reports such
// a failure through the error reporter under the given feature name, so that it is heard:
//
//   startDetached(controller->saveDraftNow(), QStringLiteral("Drafts"));
//   startDetached(navigator->pushNamed(route), QStringLiteral("Navigation"));
//
// A coroutine lambda with captures dies at the end of its statement while its frame may
// still be suspended; pass the lambda itself instead, and it is kept until the work ends:
//
//   startDetached([self, id]() -> QCoro::Task<void> { co_await self->load(id); }, QStringLiteral("Files"));
//
// Never write `auto t = work(); (void)t;` for work that can fail. Work whose failure the
// caller handles itself is awaited, not detached.

#include "core/diagnostics/error_reporter.h"
#include "core/utils/error_text.h"

#include <qcoro/qcorotask.h>

#include <QString>
#include <concepts>
#include <optional>
#include <type_traits>
#include <utility>

namespace detached_detail {

template <typename T>
QCoro::Task<void> watch(QCoro::Task<T> task, QString feature) {
  try {
    co_await task;
  } catch (...) {
    ErrorReporter::report(currentErrorText(), std::nullopt, feature);
  }
}

template <typename F>
QCoro::Task<void> watchMade(F make, QString feature) {
  try {
    co_await make();  // `make` lives in this frame until its task has ended
  } catch (...) {
    ErrorReporter::report(currentErrorText(), std::nullopt, feature);
  }
}

}  // namespace detached_detail

// Runs `task` without waiting for it; a failure is reported under `feature`.
template <typename T>
void startDetached(QCoro::Task<T> task, const QString& feature) {
  // The watcher's handle may go: a task whose handle is gone frees itself when it ends.
  auto watcher = detached_detail::watch(std::move(task), feature);
  (void)watcher;
}

// Calls `make` and runs the task it returns without waiting for it, keeping `make` (and
// what it captured) alive until the task has ended; a failure, also one thrown by `make`
// itself, is reported under `feature`.
template <typename F>
requires std::invocable<F&>
void startDetached(F make, const QString& feature) {
  auto watcher = detached_detail::watchMade(std::move(make), feature);
  (void)watcher;
}
