#pragma once

// One limit over a whole user turn, across its tries and follow-up passes: a wall-clock
// time and a number of model requests. Each loop keeps its own smaller limits; this one
// stops a turn whose tries and passes would add up to far more.

#include "core/runtime/clock.h"

#include <chrono>

class TurnBounds {
 public:
  static constexpr std::chrono::minutes kWallClock{12};
  static constexpr int kMaxRequests = 60;

  void start() {
    startedAt_ = Clock::instance().monotonic();
    requests_ = 0;
    reached_ = false;
  }
  // Checked before each model request and each tool; once reached it stays reached for
  // the turn.
  bool reached() {
    if (!reached_ && (requests_ >= kMaxRequests || Clock::instance().monotonic() - startedAt_ >= kWallClock))
      reached_ = true;
    return reached_;
  }
  bool wasReached() const { return reached_; }
  void countRequest() { ++requests_; }
  int requests() const { return requests_; }

 private:
  std::chrono::milliseconds startedAt_{0};
  int requests_ = 0;
  bool reached_ = false;
};
