#pragma once

// How long a piece of work takes, for the tests that bound the time of hostile input: the
// processor time of this process, so a loaded machine does not skew the figures much.

#include <QtGlobal>
#include <ctime>
#include <functional>

namespace testsupport {

inline qint64 cpuMs(const std::function<void()>& work) {
  const std::clock_t start = std::clock();
  work();
  return qint64((std::clock() - start) * 1000.0 / CLOCKS_PER_SEC);
}

}  // namespace testsupport
