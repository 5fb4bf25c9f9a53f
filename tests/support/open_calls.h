#pragma once

#include "core/config/app_http.h"
#include "core/runtime/fake_clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>

#include <chrono>

// Lets the calls the app left open end, with the fake clock moving on so that their limits
// pass too, while the fakes they still use stand: a call that ended in the next test would
// reach this test's clock, stores or screens after they are gone. Stop the servers first
// (their connections dropping ends the calls at once). False when a call was still open
// after ten seconds of real time.
inline bool endOpenCalls(FakeClock& clock) {
  using namespace std::chrono_literals;
  QElapsedTimer real;
  real.start();
  while (AppHttp::openConnections() > 0 && real.elapsed() < 10000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    clock.advance(1s);
  }
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return AppHttp::openConnections() == 0;
}
