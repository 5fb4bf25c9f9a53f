#pragma once

#include "core/runtime/clock.h"

#include <map>

// A clock and timers that move only when a test calls advance(). Timers fire in
// due order, each with the clock set to its due time; timers scheduled by a
// firing callback fire in the same advance when they fall due within it.
class FakeClock final : public Clock, public Timers {
 public:
  explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC));

  QDateTime now() const override;
  std::chrono::milliseconds monotonic() const override { return elapsed_; }

  TimerId singleShot(std::chrono::milliseconds delay, std::function<void()> callback) override;
  TimerId repeating(std::chrono::milliseconds interval, std::function<void()> callback) override;
  void cancel(TimerId id) override;
  bool isActive(TimerId id) const override;

  void advance(std::chrono::milliseconds by);
  void setNow(const QDateTime& wall);  // moves the wall clock only; timers are not fired
  int pendingTimers() const { return static_cast<int>(timers_.size()); }

  // Installs this fake as Clock::instance() and Timers::instance() until destroyed.
  void install();
  ~FakeClock() override;

 private:
  struct Entry {
    std::chrono::milliseconds due;
    std::chrono::milliseconds interval;  // zero for a single shot
    std::function<void()> callback;
    std::uint64_t order;
  };
  QDateTime start_;
  std::chrono::milliseconds wallOffset_{0};
  std::chrono::milliseconds elapsed_{0};
  std::map<TimerId, Entry> timers_;
  TimerId next_ = 0;
  std::uint64_t order_ = 0;
  bool installed_ = false;
};
