#pragma once

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

// Runs `work` on the thread pool; the awaiting coroutine resumes on its own thread once
// the work is done, so the UI thread keeps running meanwhile. A failure inside `work`
// reaches the awaiter as the same exception. `work` must not touch widgets or any other
// object that lives on the UI thread.
template <class F>
auto offThread(F work) -> QCoro::Task<std::invoke_result_t<F>> {
  using T = std::invoke_result_t<F>;
  if constexpr (std::is_void_v<T>) {
    QFuture<std::exception_ptr> future = QtConcurrent::run([work = std::move(work)]() mutable -> std::exception_ptr {
      try {
        work();
        return nullptr;
      } catch (...) {
        return std::current_exception();
      }
    });
    const std::exception_ptr error = co_await future;
    if (error) std::rethrow_exception(error);
  } else {
    struct Outcome {
      std::optional<T> value;
      std::exception_ptr error;
    };
    QFuture<Outcome> future = QtConcurrent::run([work = std::move(work)]() mutable -> Outcome {
      Outcome out;
      try {
        out.value.emplace(work());
      } catch (...) {
        out.error = std::current_exception();
      }
      return out;
    });
    Outcome out = co_await future;
    if (out.error) std::rethrow_exception(out.error);
    co_return std::move(*out.value);
  }
}
