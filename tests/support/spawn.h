#pragma once

#include <qcoro/qcorotask.h>

// Starts a capturing lambda coroutine safely. A lambda called in place dies at the
// end of its statement while its coroutine may still be suspended, and the
// coroutine then reads its captures through a dangling closure. spawn keeps the
// closure in its own frame until the coroutine has finished.
template <typename F>
auto spawn(F f) -> decltype(f()) {
  co_return co_await f();
}
