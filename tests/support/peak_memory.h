#pragma once

// How much memory some work takes at its peak, for the tests that bound the memory of
// hostile input: the growth of this process's peak resident memory over it, from the
// kernel's own count, the peak reset first. Memory freed before and taken again counts only
// where the process had to grow, so the figure never overstates the work's own need.

#include <QFile>
#include <QtGlobal>

#include <cstring>
#include <functional>
#include <optional>

namespace testsupport {

// kB of a line of /proc/self/status ("VmRSS:", "VmHWM:"); none where it cannot be read.
inline std::optional<qint64> statusKb(const char* key) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(key))
      return line.mid(static_cast<qsizetype>(std::strlen(key))).trimmed().split(' ').value(0).toLongLong();
  return std::nullopt;
}

// The growth of the peak resident memory over `work`, in bytes; none where the kernel does
// not let this process reset its peak.
inline std::optional<qint64> peakGrowth(const std::function<void()>& work) {
  QFile clear(QStringLiteral("/proc/self/clear_refs"));
  if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1) return std::nullopt;
  clear.close();
  const auto before = statusKb("VmRSS:");
  work();
  const auto peak = statusKb("VmHWM:");
  if (!before || !peak) return std::nullopt;
  return (*peak - *before) * 1024;
}

}  // namespace testsupport
