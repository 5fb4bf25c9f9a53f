#include "core/runtime/serial_queue.h"

#include <exception>

QCoro::Task<void> SerialQueue::enqueue(Step step) {
  auto previous = tail_;
  auto mine = std::make_shared<OneShot>();
  tail_ = mine;
  ++pending_;
  if (previous) co_await *previous;
  std::exception_ptr error;
  try {
    co_await step();
  } catch (...) {
    error = std::current_exception();
  }
  --pending_;
  mine->complete();
  if (error) std::rethrow_exception(error);
}

QCoro::Task<void> SerialQueue::drain() {
  if (auto tail = tail_) co_await *tail;
}
