#include "core/runtime/one_shot.h"

void OneShot::complete() {
  if (completed_) return;
  completed_ = true;
  auto waiters = std::move(waiters_);
  waiters_.clear();
  for (auto& w : waiters) w();
}

void OneShot::onComplete(std::function<void()> callback) {
  if (completed_) {
    callback();
    return;
  }
  waiters_.push_back(std::move(callback));
}
