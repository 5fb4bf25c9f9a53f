#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <functional>

// Marks of the start, each recorded and printed once, with the milliseconds since
// the first mark. Printed as "[Kestrove start] <name> <ms> ms".
class StartupTrace {
 public:
  static void mark(const QString& name);
  static QList<QPair<QString, qint64>> marks();
  static bool has(const QString& name);

  // Tests: a fresh trace, and where the lines go (qDebug by default).
  static void resetForTest();
  static void setPrinter(std::function<void(const QString&)> printer);

  static constexpr const char* kEntryMark = "entry";
};
