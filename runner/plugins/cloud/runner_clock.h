/*
 * Gives the cloud client UTC wall time, a monotonic reading and callbacks by timer id. Each timer
 * is a heap QTimer kept in a map from _start until cancel or the destructor, so an id found in the
 * map is a live timer. Callbacks need a running Qt event loop on the thread that started them.
 */
#pragma once

#include "core/runtime/clock.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTimer>
#include <map>

// The runner's own clock and timers for the cloud client (the app's live in the app
// library, which the runner does not link). Tests give the client a fake clock instead.
class RunnerClock final : public Clock {
 public:
  // elapsed() means nothing on a timer that was not started, so monotonic() counts from
  // construction.
  RunnerClock() { elapsed_.start(); }
  QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
  std::chrono::milliseconds monotonic() const override { return std::chrono::milliseconds(elapsed_.elapsed()); }

 private:
  QElapsedTimer elapsed_;
};

class RunnerTimers final : public Timers {
 public:
  ~RunnerTimers() override {
    for (auto& [id, t] : timers_) delete t;
  }
  TimerId singleShot(std::chrono::milliseconds delay, std::function<void()> callback) override {
    return _start(delay, std::move(callback), true);
  }
  TimerId repeating(std::chrono::milliseconds interval, std::function<void()> callback) override {
    return _start(interval, std::move(callback), false);
  }
  void cancel(TimerId id) override {
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    it->second->stop();
    // Not a plain delete: a callback may cancel its own timer while the lambda held by that timer
    // is still running.
    it->second->deleteLater();
    timers_.erase(it);
  }
  bool isActive(TimerId id) const override { return timers_.count(id) != 0; }

 private:
  TimerId _start(std::chrono::milliseconds delay, std::function<void()> callback, bool once) {
    const TimerId id = ++next_;
    auto* timer = new QTimer;
    timer->setSingleShot(once);
    timer->setInterval(std::max(delay, std::chrono::milliseconds(0)));
    timers_[id] = timer;
    QObject::connect(timer, &QTimer::timeout, timer, [this, id, once, cb = std::move(callback)] {
      // Removed before cb runs, so isActive(id) is already false inside a one-shot's callback.
      if (once) cancel(id);
      cb();
    });
    timer->start();
    return id;
  }
  TimerId next_ = 0;
  std::map<TimerId, QTimer*> timers_;
};
