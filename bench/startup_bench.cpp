// Start-up as the user waits for it: from the process being started to the dashboard
// drawn, against a bare Qt window of the same size drawn by a program that does nothing
// else (bench/startup/bare_qt_window.cpp), and against the same window showing one line of
// text in the app's font (the peer with --text: any window that shows text pays for the
// font set-up). Each round starts all of them, one after the other, and takes the time from
// just before the start to the moment the program's line arrives on its stderr ("[Kestrove
// start] dashboard drawn" from the start-up trace, "[bare window] drawn" from the peers);
// then the program is stopped. The figures are the medians of the rounds; the target is
// Kestrove at most 2 times the window with text. Memory rounds follow (below): the goal
// there is against the bare window.
//
//   build-bench/bench/startup_bench [rounds] [kestrove] [bare window] [another kestrove] [five sheets]
//
// 9 rounds unless given; the programs are the ones built beside it unless given. Another
// kestrove (an older build's, copied aside with its data folder) runs in the same rounds,
// after the first one, so both are timed under the same load: a before and after.
//
// Both run on the platform QT_QPA_PLATFORM names (offscreen unless set; run it under
// xvfb-run with QT_QPA_PLATFORM=xcb for a real X server), in a home folder of their own
// (their runtime folder in memory, where /dev/shm is, as a desktop session has it),
// with no cloud backend configured: a guest's first screen. A program that never draws
// fails the benchmark. The same starts counted in instructions, the figure a loaded machine
// does not move: bench/startup/count_instructions.sh.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

struct Run {
  double wallMs = 0;          // process started -> its line arrived
  long long residentKb = -1;  // resident memory once settled (memory rounds only)
  QString line;               // the line that ended the wait
  double traceMs = -1;        // the trace's own figure for the line (Kestrove: since the runner's main)
  QStringList traceLines;     // the program's start-up trace up to the line
};

QString loadAverage() {
  QFile f(QStringLiteral("/proc/loadavg"));
  if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("?");
  return QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2);
}

long long residentKbOf(qint64 pid) {
  QFile f(QStringLiteral("/proc/%1/status").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& l : f.readAll().split('\n'))
    if (l.startsWith("VmRSS:")) return l.mid(6).trimmed().split(' ').value(0).toLongLong();
  return -1;
}

// settleMs >= 0: a memory round; the program runs that long after its line, then its
// resident memory is read.
std::optional<Run> startOnce(const QString& program, const QProcessEnvironment& env, const QString& line,
                             const QStringList& arguments = {}, int settleMs = -1, int waitMs = 20000) {
  QProcess p;
  p.setProcessEnvironment(env);
  p.setProgram(program);
  p.setArguments(arguments);
  p.setStandardOutputFile(QProcess::nullDevice());
  // The line comes on stderr: waiting on the default channel (stdout, thrown away) would only
  // wake at each wait's timeout and round every figure up to the next 50 ms.
  p.setReadChannel(QProcess::StandardError);
  static const QRegularExpression trace(QStringLiteral("\\[Kestrove start\\] (.*) (\\d+) ms$"));
  QElapsedTimer clock;
  clock.start();
  p.start();
  QByteArray pending;
  Run run;
  bool seen = false;
  while (!seen && clock.elapsed() < waitMs) {
    if (!p.waitForReadyRead(50) && p.state() == QProcess::NotRunning) break;
    pending += p.readAllStandardError();
    qsizetype end;
    while ((end = pending.indexOf('\n')) >= 0) {
      const QString text = QString::fromUtf8(pending.left(end));
      pending.remove(0, end + 1);
      const auto m = trace.match(text);
      if (m.hasMatch()) run.traceLines << text;
      if (text.contains(line)) {
        run.wallMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        run.line = text;
        if (m.hasMatch()) run.traceMs = m.captured(2).toDouble();
        seen = true;
        break;
      }
    }
  }
  if (seen && settleMs >= 0) {
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < settleMs) {
      p.waitForReadyRead(20);
      p.readAllStandardError();
    }
    run.residentKb = residentKbOf(p.processId());
  }
  p.kill();
  p.waitForFinished(5000);
  if (!seen) return std::nullopt;
  return run;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 9;
  QTemporaryDir home;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
    env.insert(QString::fromLatin1(name), home.path());
  // The runtime folder is in memory, as a desktop session's is (/run/user/<uid>, a tmpfs):
  // the single-instance lock written there is flushed to the disk on every start, which on
  // a disk shared with other work took from a few to over a hundred milliseconds, a wait no
  // user's start has.
  QTemporaryDir memoryRuntime(QStringLiteral("/dev/shm/kestrove-bench-XXXXXX"));
  const QString runtime = memoryRuntime.isValid() ? memoryRuntime.path() : home.path();
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
  env.remove(QStringLiteral("KESTROVE_LOCAL_BACKEND"));
  if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  for (const QString& dir : {home.path(), runtime})
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

  const QString kestrove = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(KESTROVE_PROGRAM);
  const QString bare = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral(BARE_WINDOW_PROGRAM);
  const QString appLine = QStringLiteral("[Kestrove start] dashboard drawn "),
                bareLine = QStringLiteral("[bare window] drawn");
  std::printf("platform %s, %d rounds, load average %s, runtime folder %s\n",
              qPrintable(env.value(QStringLiteral("QT_QPA_PLATFORM"))), rounds, qPrintable(loadAverage()),
              memoryRuntime.isValid() ? "in memory" : "on disk");
  // One start of each first: the libraries and fonts into the page cache, the app's
  // settings written once, as on any start but the very first.
  const QStringList withText{QStringLiteral("--text")};
  if (!startOnce(bare, env, bareLine) || !startOnce(bare, env, bareLine, withText) ||
      !startOnce(kestrove, env, appLine)) {
    std::fprintf(stderr, "a program did not draw its window\n");
    return 1;
  }
  const QString other = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString();
  if (!other.isEmpty() && !startOnce(other, env, appLine)) {
    std::fprintf(stderr, "the other kestrove did not draw its window\n");
    return 1;
  }
  std::vector<double> app_, bare_, text_, trace_, other_, otherTrace_;
  std::vector<Run> appRuns;
  for (int i = 0; i < rounds; ++i) {
    const auto b = startOnce(bare, env, bareLine);
    const auto t = startOnce(bare, env, bareLine, withText);
    const auto a = startOnce(kestrove, env, appLine);
    if (!a || !b || !t) {
      std::fprintf(stderr, "round %d: %s did not draw its window\n", i + 1,
                   !a   ? "Kestrove"
                   : !b ? "the bare window"
                        : "the window with text");
      return 1;
    }
    bare_.push_back(b->wallMs);
    text_.push_back(t->wallMs);
    app_.push_back(a->wallMs);
    trace_.push_back(a->traceMs);
    appRuns.push_back(*a);
    if (!other.isEmpty()) {
      const auto o = startOnce(other, env, appLine);
      if (!o) {
        std::fprintf(stderr, "round %d: the other kestrove did not draw its window\n", i + 1);
        return 1;
      }
      other_.push_back(o->wallMs);
      otherTrace_.push_back(o->traceMs);
    }
  }
  const double appMedian = median(app_), bareMedian = median(bare_), textMedian = median(text_);
  std::printf("bare Qt window drawn        median %7.1f ms  (min %.1f, max %.1f)\n", bareMedian,
              *std::min_element(bare_.begin(), bare_.end()), *std::max_element(bare_.begin(), bare_.end()));
  std::printf("bare window with text drawn median %7.1f ms  (min %.1f, max %.1f)\n", textMedian,
              *std::min_element(text_.begin(), text_.end()), *std::max_element(text_.begin(), text_.end()));
  std::printf("Kestrove dashboard drawn    median %7.1f ms  (min %.1f, max %.1f)\n", appMedian,
              *std::min_element(app_.begin(), app_.end()), *std::max_element(app_.begin(), app_.end()));
  std::printf("  of which after the runner's main (its trace)  median %.0f ms\n", median(trace_));
  std::printf(
      "ratio %.2f against the bare window; against the window with text %.2f (target at most 2.00); load "
      "average %s\n",
      appMedian / bareMedian, appMedian / textMedian, qPrintable(loadAverage()));
  if (!other_.empty()) {
    const double otherMedian = median(other_);
    std::printf(
        "the other kestrove drawn    median %7.1f ms  (min %.1f, max %.1f), its trace median %.0f ms, ratio %.2f"
        " (with text %.2f)\n",
        otherMedian, *std::min_element(other_.begin(), other_.end()), *std::max_element(other_.begin(), other_.end()),
        median(otherTrace_), otherMedian / bareMedian, otherMedian / textMedian);
  }
  // Memory: the bare window, the bare window with text and Kestrove, each settled for 1.5 s
  // after drawing, and Kestrove with five worksheets opened from its dashboard
  // (bench/startup/five_sheets.cpp, the runner's window and app library), three rounds of
  // each, one after the other; the figures are the medians. Target: five sheets open at most
  // 2.5 times the bare window. The window with text is printed beside it, for what any window
  // that shows text holds.
  std::vector<double> bareKb, textKb, appKb, sheetsKb, peakKb, ownStartKb, libraryKb, anonymousKb;
  const QString fivePath = argc > 5 ? QString::fromLocal8Bit(argv[5]) : QStringLiteral(FIVE_SHEETS_PROGRAM);
  static const QRegularExpression fiveLine(
      QStringLiteral("start (\\d+) sheets (\\d+) peak (\\d+) opened (\\d+) library (\\d+) anonymous (\\d+)"));
  QString missing;
  for (int i = 0; i < 3 && missing.isEmpty(); ++i) {
    const auto b = startOnce(bare, env, bareLine, {}, 1500);
    const auto t = startOnce(bare, env, bareLine, withText, 1500);
    const auto a = startOnce(kestrove, env, appLine, {}, 1500);
    const auto five = startOnce(fivePath, env, QStringLiteral("[five sheets] "), {}, -1, 120000);
    const auto fm = five ? fiveLine.match(five->line) : QRegularExpressionMatch();
    if (!b || b->residentKb <= 0) missing = QStringLiteral("the bare window's was not read");
    else if (!t || t->residentKb <= 0) missing = QStringLiteral("the window with text's was not read");
    else if (!a || a->residentKb <= 0) missing = QStringLiteral("Kestrove's was not read");
    else if (!fm.hasMatch()) missing = QStringLiteral("the five sheets did not open");
    if (!missing.isEmpty()) break;
    bareKb.push_back(double(b->residentKb));
    textKb.push_back(double(t->residentKb));
    appKb.push_back(double(a->residentKb));
    ownStartKb.push_back(fm.captured(1).toDouble());
    sheetsKb.push_back(fm.captured(2).toDouble());
    peakKb.push_back(fm.captured(3).toDouble());
    libraryKb.push_back(fm.captured(5).toDouble());
    anonymousKb.push_back(fm.captured(6).toDouble());
  }
  if (!missing.isEmpty()) {
    std::printf("memory: \u2014 (%s)\n", qPrintable(missing));
  } else {
    const double bareMb = median(bareKb) / 1024.0, textMb = median(textKb) / 1024.0, appMb = median(appKb) / 1024.0;
    const double sheetsMb = median(sheetsKb) / 1024.0, peakMb = median(peakKb) / 1024.0;
    std::printf(
        "memory resident (medians of 3): bare window %.1f MB; with text %.1f MB; Kestrove after start %.1f MB "
        "(%.2f times the bare window, %.2f times the window with text)\n",
        bareMb, textMb, appMb, appMb / bareMb, appMb / textMb);
    std::printf(
        "  with five sheets opened in turn %.1f MB: %.2f times the bare window (target at most 2.50), %.2f times "
        "the window with text; peak %.1f MB (%.2f times the bare window); its own start %.1f MB; of the sheets' "
        "figure the app library's pages %.1f MB, anonymous memory %.1f MB; load average %s\n",
        sheetsMb, sheetsMb / bareMb, sheetsMb / textMb, peakMb, peakMb / bareMb, median(ownStartKb) / 1024.0,
        median(libraryKb) / 1024.0, median(anonymousKb) / 1024.0, qPrintable(loadAverage()));
  }
  // The trace of the round nearest the median.
  const auto nearest = std::min_element(appRuns.begin(), appRuns.end(), [&](const Run& x, const Run& y) {
    return std::abs(x.wallMs - appMedian) < std::abs(y.wallMs - appMedian);
  });
  std::printf("the start-up trace of the median round (%.1f ms):\n", nearest->wallMs);
  for (const QString& l : nearest->traceLines) std::printf("  %s\n", qPrintable(l));
  return 0;
}
