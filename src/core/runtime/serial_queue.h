#pragma once

#include "core/runtime/one_shot.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

// One write chain: steps run one after another in the order they were enqueued.
// A step that throws passes its error to its own caller only; the next step runs.
class SerialQueue {
 public:
  using Step = std::function<QCoro::Task<void>()>;

  QCoro::Task<void> enqueue(Step step);
  // Completes when every step enqueued so far has finished.
  QCoro::Task<void> drain();
  int pending() const { return pending_; }

 private:
  std::shared_ptr<OneShot> tail_;
  int pending_ = 0;
};
