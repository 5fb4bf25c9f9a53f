#pragma once

#include "core/runtime/fake_clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <chrono>
#include <functional>

// Runs the event loop until `done` holds, moving the fake clock on by `step` for every 5 ms
// of real time, so the loopback traffic always keeps well ahead of the timers it races with.
// False once the clock has moved `rounds` times without `done` holding.
inline bool runWithClock(FakeClock& clock, const std::function<bool()>& done, std::chrono::milliseconds step,
                         int rounds) {
  QElapsedTimer real;
  real.start();
  for (int i = 0; i < rounds;) {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    if (done()) return true;
    if (real.elapsed() >= 5) {
      clock.advance(step);
      real.restart();
      ++i;
    }
  }
  return false;
}
