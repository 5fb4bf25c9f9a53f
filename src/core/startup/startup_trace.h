#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <functional>

// Marks of the start, each recorded and printed once, with the milliseconds since the
// trace began: the program's main when the program says when that was (beginAt), else the
// first mark. Printed as "[Kestrove start] <name> <ms> ms".
class StartupTrace {
 public:
  static void mark(const QString& name);
  // A mark of a moment already past, in nanoseconds of std::chrono::steady_clock.
  static void markAt(const QString& name, qint64 steadyNs);
  // Counts from this moment (steady-clock nanoseconds) rather than from the first mark;
  // only before the first mark.
  static void beginAt(qint64 steadyNs);
  static QList<QPair<QString, qint64>> marks();
  static bool has(const QString& name);

  // Tests: a fresh trace, and where the lines go (qDebug by default).
  static void resetForTest();
  static void setPrinter(std::function<void(const QString&)> printer);

  static constexpr const char* kEntryMark = "entry";
};
