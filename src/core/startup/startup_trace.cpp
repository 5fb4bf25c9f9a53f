#include "core/startup/startup_trace.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QSet>
#include <cmath>
#include <memory>

namespace {
struct State {
  std::unique_ptr<QElapsedTimer> clock;  // started at the first mark
  QList<QPair<QString, qint64>> marks;
  QSet<QString> seen;
  std::function<void(const QString&)> printer;
};
State& state() {
  static State s;
  return s;
}
}  // namespace

void StartupTrace::mark(const QString& name) {
  State& s = state();
  if (s.seen.contains(name)) return;
  if (!s.clock) {
    s.clock = std::make_unique<QElapsedTimer>();
    s.clock->start();
  }
  const qint64 ms = std::llround(static_cast<double>(s.clock->nsecsElapsed()) / 1e6);
  s.seen.insert(name);
  s.marks.append({name, ms});
  const QString line = QStringLiteral("[Kestrove start] %1 %2 ms").arg(name).arg(ms);
  if (s.printer) s.printer(line);
  else qDebug().noquote() << line;
}

QList<QPair<QString, qint64>> StartupTrace::marks() { return state().marks; }
bool StartupTrace::has(const QString& name) { return state().seen.contains(name); }

void StartupTrace::resetForTest() {
  auto printer = state().printer;
  state() = State{};
  state().printer = printer;
}
void StartupTrace::setPrinter(std::function<void(const QString&)> printer) { state().printer = std::move(printer); }
