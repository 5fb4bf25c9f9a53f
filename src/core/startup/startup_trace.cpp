#include "core/startup/startup_trace.h"

#include <QDebug>
#include <QSet>
#include <chrono>
#include <cmath>
#include <optional>

namespace {
struct State {
  std::optional<qint64> begin;  // steady-clock nanoseconds: the program's main, or the first mark
  QList<QPair<QString, qint64>> marks;
  QSet<QString> seen;
  std::function<void(const QString&)> printer;
};
State& state() {
  static State s;
  return s;
}
qint64 steadyNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

void StartupTrace::beginAt(qint64 steadyNs) {
  State& s = state();
  if (s.marks.isEmpty()) s.begin = steadyNs;
}

void StartupTrace::mark(const QString& name) { markAt(name, steadyNow()); }

void StartupTrace::markAt(const QString& name, qint64 steadyNs) {
  State& s = state();
  if (s.seen.contains(name)) return;
  if (!s.begin) s.begin = steadyNs;
  const qint64 ms = std::llround(static_cast<double>(steadyNs - *s.begin) / 1e6);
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
