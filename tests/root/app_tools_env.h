#pragma once

// Running the assistant's app tools in the whole app on the fake clock, and what their
// tests put back when they end.

#include "agent/bridge/agent_action_bus.h"
#include "core/auth/app_owner.h"
#include "core/runtime/fake_clock.h"
#include "core/sheets/open_sheets.h"
#include "core/utils/json.h"
#include "features/files/services/zephyl_service.h"

#include <qcoro/qcorotask.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThreadPool>

#include <chrono>
#include <memory>
#include <optional>

// Runs a tool's task until it answers, none after a minute of real time (a hang). The fake
// clock moves on by `step` only while the file store has no work on the thread pool, so a
// save is never overtaken by a time limit.
inline std::optional<Json> answerOnClock(FakeClock& clock, QCoro::Task<Json> task, std::chrono::milliseconds step) {
  auto state = std::make_shared<std::optional<Json>>();
  auto run = [](QCoro::Task<Json> t, std::shared_ptr<std::optional<Json>> s) -> QCoro::Task<void> {
    s->emplace(co_await t);
  };
  auto running = run(std::move(task), state);
  QElapsedTimer guard;
  guard.start();
  while (!*state && guard.elapsed() < 60000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (QThreadPool::globalInstance()->activeThreadCount() == 0) clock.advance(step);
  }
  return *state;
}

// Once the app is gone: the device store's last writes, the actions left on the bus, the
// open sheets, the file store and the owner put back.
inline void releaseAppTools() {
  QThreadPool::globalInstance()->waitForDone(10000);
  QCoreApplication::processEvents();
  AgentActionBus::instance().consume();
  OpenSheets::clearForTesting();
  ZephylService::setInstance(nullptr);
  AppOwner::set(AppOwner::kGuest);
}
