#include "core/runtime/clock.h"

#include <QElapsedTimer>
#include <QTimer>
#include <map>
#include <memory>

namespace {

class QtTimers final : public Timers {
 public:
  TimerId singleShot(std::chrono::milliseconds delay, std::function<void()> callback) override {
    return start(delay, std::move(callback), true);
  }
  TimerId repeating(std::chrono::milliseconds interval, std::function<void()> callback) override {
    return start(interval, std::move(callback), false);
  }
  void cancel(TimerId id) override {
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    it->second->stop();
    it->second->deleteLater();
    timers_.erase(it);
  }
  bool isActive(TimerId id) const override { return timers_.count(id) != 0; }

 private:
  TimerId start(std::chrono::milliseconds delay, std::function<void()> callback, bool once) {
    const TimerId id = ++next_;
    auto* timer = new QTimer;
    timer->setSingleShot(once);
    timer->setInterval(std::max<std::chrono::milliseconds>(delay, std::chrono::milliseconds(0)));
    timers_[id] = timer;
    QObject::connect(timer, &QTimer::timeout, timer, [this, id, once, cb = std::move(callback)] {
      if (once) {
        auto it = timers_.find(id);
        if (it != timers_.end()) {
          it->second->deleteLater();
          timers_.erase(it);
        }
      }
      cb();
    });
    timer->start();
    return id;
  }
  TimerId next_ = 0;
  std::map<TimerId, QTimer*> timers_;
};

SystemClock& systemClock() {
  static SystemClock clock;
  return clock;
}
Timers& qtTimers() {
  static QtTimers timers;
  return timers;
}
Clock* g_clock = nullptr;
Timers* g_timers = nullptr;

}  // namespace

QDateTime SystemClock::now() const { return QDateTime::currentDateTimeUtc(); }

std::chrono::milliseconds SystemClock::monotonic() const {
  static QElapsedTimer timer = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return std::chrono::milliseconds(timer.elapsed());
}

Clock& Clock::instance() { return g_clock ? *g_clock : systemClock(); }
void Clock::setInstance(Clock* clock) { g_clock = clock; }
Timers& Timers::instance() { return g_timers ? *g_timers : qtTimers(); }
void Timers::setInstance(Timers* timers) { g_timers = timers; }
