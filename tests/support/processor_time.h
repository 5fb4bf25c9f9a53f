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

// A stop-watch of this process's processor time, read like QElapsedTimer: the hang and
// quadratic-path guards use it, since a machine loaded past its cores stretches wall time
// many times over while the work itself takes the processor time it always takes.
class CpuTimer {
 public:
  CpuTimer() { start(); }
  void start() { start_ = std::clock(); }
  qint64 elapsed() const { return qint64((std::clock() - start_) * 1000.0 / CLOCKS_PER_SEC); }

 private:
  std::clock_t start_ = 0;
};

}  // namespace testsupport
