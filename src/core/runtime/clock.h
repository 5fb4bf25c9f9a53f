#pragma once

#include <QDateTime>
#include <chrono>
#include <cstdint>
#include <functional>

// Time and timers go through these interfaces so that tests can drive them by hand.

class Clock {
 public:
  virtual ~Clock() = default;
  virtual QDateTime now() const = 0;                        // wall time, UTC
  virtual std::chrono::milliseconds monotonic() const = 0;  // since an arbitrary start, never goes back

  // The process-wide clock; the system clock unless a test replaced it.
  static Clock& instance();
  static void setInstance(Clock* clock);  // nullptr restores the system clock
};

using TimerId = std::uint64_t;

class Timers {
 public:
  virtual ~Timers() = default;
  // Runs `callback` once after `delay` (zero or negative: on the next turn of the event loop
  // for real timers, at the next advance for the fake). Returns an id for cancel().
  virtual TimerId singleShot(std::chrono::milliseconds delay, std::function<void()> callback) = 0;
  // Runs `callback` every `interval` until cancelled.
  virtual TimerId repeating(std::chrono::milliseconds interval, std::function<void()> callback) = 0;
  // Cancelling an unknown or fired timer does nothing.
  virtual void cancel(TimerId id) = 0;
  virtual bool isActive(TimerId id) const = 0;

  static Timers& instance();
  static void setInstance(Timers* timers);  // nullptr restores the QTimer-based timers
};

class SystemClock final : public Clock {
 public:
  QDateTime now() const override;
  std::chrono::milliseconds monotonic() const override;
};
