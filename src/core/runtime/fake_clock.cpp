#include "core/runtime/fake_clock.h"

FakeClock::FakeClock(QDateTime start) : start_(std::move(start)) {}

FakeClock::~FakeClock() {
  if (installed_) {
    if (&Clock::instance() == this) Clock::setInstance(nullptr);
    if (&Timers::instance() == this) Timers::setInstance(nullptr);
  }
}

void FakeClock::install() {
  Clock::setInstance(this);
  Timers::setInstance(this);
  installed_ = true;
}

QDateTime FakeClock::now() const { return start_.addMSecs((elapsed_ + wallOffset_).count()); }

void FakeClock::setNow(const QDateTime& wall) {
  wallOffset_ = std::chrono::milliseconds(start_.msecsTo(wall)) - elapsed_;
}

TimerId FakeClock::singleShot(std::chrono::milliseconds delay, std::function<void()> callback) {
  const TimerId id = ++next_;
  timers_[id] = Entry{elapsed_ + std::max(delay, std::chrono::milliseconds(0)), std::chrono::milliseconds(0),
                      std::move(callback), ++order_};
  return id;
}

TimerId FakeClock::repeating(std::chrono::milliseconds interval, std::function<void()> callback) {
  const TimerId id = ++next_;
  const auto step = std::max(interval, std::chrono::milliseconds(1));
  timers_[id] = Entry{elapsed_ + step, step, std::move(callback), ++order_};
  return id;
}

void FakeClock::cancel(TimerId id) { timers_.erase(id); }
bool FakeClock::isActive(TimerId id) const { return timers_.count(id) != 0; }

void FakeClock::advance(std::chrono::milliseconds by) {
  const auto target = elapsed_ + std::max(by, std::chrono::milliseconds(0));
  for (;;) {
    auto best = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
      if (it->second.due > target) continue;
      if (best == timers_.end() || it->second.due < best->second.due ||
          (it->second.due == best->second.due && it->second.order < best->second.order))
        best = it;
    }
    if (best == timers_.end()) break;
    elapsed_ = std::max(elapsed_, best->second.due);
    std::function<void()> cb = best->second.callback;
    if (best->second.interval.count() > 0) {
      best->second.due += best->second.interval;
      best->second.order = ++order_;
    } else {
      timers_.erase(best);
    }
    cb();
  }
  elapsed_ = target;
}
