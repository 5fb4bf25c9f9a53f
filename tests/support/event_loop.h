#pragma once

// Running a task on the event loop until it ends, for tests whose work crosses real
// sockets (local servers on 127.0.0.1). Time-based rules still run on the fake clock.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <exception>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>

namespace loop {

namespace detail {
template <typename T>
struct Outcome {
  std::optional<T> value;
  std::exception_ptr error;
  bool done = false;
};
template <typename T>
QCoro::Task<void> drive(QCoro::Task<T> task, Outcome<T>* out) {
  try {
    out->value = co_await task;
  } catch (...) {
    out->error = std::current_exception();
  }
  out->done = true;
}
inline QCoro::Task<void> driveVoid(QCoro::Task<void> task, Outcome<bool>* out) {
  try {
    co_await task;
    out->value = true;
  } catch (...) {
    out->error = std::current_exception();
  }
  out->done = true;
}
}  // namespace detail

// Lets the event loop run until `ready` holds, at most `seconds` of real time.
template <typename F>
bool until(F ready, int seconds = 20) {
  QDeadlineTimer deadline(seconds * 1000);
  while (!ready() && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
  return ready();
}

// A task started and left running, whose end a test waits for or looks at.
template <typename T>
struct Running {
  detail::Outcome<T> out;
  std::optional<QCoro::Task<void>> driver;
  bool done() const { return out.done; }
  T get(int seconds = 20) {
    if (!until([&] { return out.done; }, seconds)) throw std::runtime_error("the task did not finish in time");
    if (out.error) std::rethrow_exception(out.error);
    return std::move(*out.value);
  }
};

template <typename T>
std::unique_ptr<Running<T>> start(QCoro::Task<T> task) {
  auto r = std::make_unique<Running<T>>();
  r->driver.emplace(detail::drive(std::move(task), &r->out));
  return r;
}
inline std::unique_ptr<Running<bool>> startVoid(QCoro::Task<void> task) {
  auto r = std::make_unique<Running<bool>>();
  r->driver.emplace(detail::driveVoid(std::move(task), &r->out));
  return r;
}

template <typename T>
T run(QCoro::Task<T> task, int seconds = 20) {
  return start(std::move(task))->get(seconds);
}
inline void run(QCoro::Task<void> task, int seconds = 20) { startVoid(std::move(task))->get(seconds); }

}  // namespace loop
