#pragma once

#include "core/diagnostics/detached_task.h"

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

// Starts `screen`'s own work (a member coroutine, e.g. what a button of the screen does)
// without waiting for it: a failure is reported under `feature`, and a screen that is gone
// by the time the work starts runs nothing.
template <class Screen>
void startScreenTask(Screen* screen, QCoro::Task<void> (Screen::*work)(), const QString& feature) {
  QPointer<Screen> self(screen);
  startDetached(
      [self, work]() -> QCoro::Task<void> {
        if (!self) co_return;
        co_await (self.data()->*work)();
      },
      feature);
}
