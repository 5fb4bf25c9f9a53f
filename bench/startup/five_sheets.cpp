// The start-up benchmark's memory figure with sheets open: the program's own window and app
// library (the runner's HostWindow, loading data/libapp.so beside the kestrove program, as
// its main does), the dashboard drawn, then five worksheets opened from their dashboard tiles
// one after the other as a user opens them, each left with the back key once drawn. It
// prints, on stderr, the resident memory after the start and after the five sheets, and the
// peak:
//
//   [five sheets] start <kB> sheets <kB> peak <kB> opened <n> library <kB> anonymous <kB>
//
// (the last two: of the resident memory with the sheets opened, the app library's pages and
// the anonymous memory, heap and the rest)
//
// The benchmark runs it beside the bare window and compares. A tile that does not open its
// page, or a page that does not go back to the dashboard, ends it with status 1.
//
// With --smaps it then writes where the resident memory lies, on stderr: each mapped file's
// (and the heap's, the stacks', the anonymous mappings') resident kB once the sheets have
// been opened, after the start for comparison, and the anonymous kB of it, the largest
// first: the memory figure's profile by mapping (a heap profile of the same run: heaptrack
// build-bench/bench/five_sheets).
//
// --heap adds the allocator's own figures after the line: the heap in use, what is free
// inside it and what is mapped apart (large blocks), telling live data from memory the
// allocator keeps. --end-at start or --end-at sheets ends the program at once after that
// point's figures, so that what a heap profiler reports as not freed is what was live there;
// the difference of the two is what the sheets added:
//
//   heaptrack -o at-start five_sheets --end-at start; heaptrack -o at-sheets five_sheets --end-at sheets
//   heaptrack_print -f at-sheets.zst -d at-start.zst
#include "engine.h"
#include "host_window.h"
#include "window_placement.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QMap>
#include <QTest>
#include <QThreadPool>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

long long statusKb(const char* field) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(field)) return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
  return -1;
}

// Resident kB of the mappings of the app library, and of anonymous memory (heap and the rest).
std::pair<long long, long long> libraryAndAnonymousKb() {
  QFile f(QStringLiteral("/proc/self/smaps"));
  if (!f.open(QIODevice::ReadOnly)) return {-1, -1};
  long long library = 0, anonymous = 0;
  bool inLibrary = false;
  for (const QByteArray& line : f.readAll().split('\n')) {
    if (!line.isEmpty() && line.contains('-') && !line.endsWith(" kB")) {
      inLibrary = line.endsWith("/libapp.so");
    } else if (line.startsWith("Rss:") && inLibrary) {
      library += line.mid(4).trimmed().split(' ').value(0).toLongLong();
    } else if (line.startsWith("Anonymous:")) {
      anonymous += line.mid(10).trimmed().split(' ').value(0).toLongLong();
    }
  }
  return {library, anonymous};
}

// Each mapping's file (or "[anonymous]", "[heap]", "[stack]") and rights with its resident
// and anonymous kB, summed over its mappings.
using Mappings = QMap<QByteArray, std::pair<long long, long long>>;
Mappings mappings() {
  QFile f(QStringLiteral("/proc/self/smaps"));
  Mappings by;
  if (!f.open(QIODevice::ReadOnly)) return by;
  QByteArray name;
  for (const QByteArray& line : f.readAll().split('\n')) {
    if (!line.isEmpty() && line.contains('-') && !line.endsWith(" kB")) {
      const QList<QByteArray> parts = line.simplified().split(' ');
      // The file and the mapping's rights (r-xp code, r--p read-only data, rw-p data).
      name = (parts.size() > 5 ? parts.mid(5).join(' ') : QByteArray("[anonymous]")) + ' ' + parts.value(1);
    } else if (line.startsWith("Rss:")) {
      by[name].first += line.mid(4).trimmed().split(' ').value(0).toLongLong();
    } else if (line.startsWith("Anonymous:")) {
      by[name].second += line.mid(10).trimmed().split(' ').value(0).toLongLong();
    }
  }
  return by;
}

// The mappings with the sheets opened beside the same after the start, the largest first.
void writeMappings(const Mappings& atStart, const Mappings& now) {
  std::vector<std::pair<QByteArray, std::pair<long long, long long>>> rows(now.keyValueBegin(), now.keyValueEnd());
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.second.first > b.second.first; });
  std::fprintf(stderr, "[five sheets] resident kB with the sheets opened, after the start, of it anonymous, mapping\n");
  for (const auto& [file, kb] : rows)
    if (kb.first > 0)
      std::fprintf(stderr, "%9lld %9lld %9lld  %s\n", kb.first, atStart.value(file).first, kb.second, file.constData());
}

bool dashboardDrawn = false;

void watchTrace(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (text.startsWith(QLatin1String("[Kestrove start] dashboard drawn "))) dashboardDrawn = true;
  if (type != QtDebugMsg) std::fprintf(stderr, "%s\n", qPrintable(text));
}

// One pass of the event loop as the program's own runs it. processEvents() called from
// main, outside any running loop, leaves the objects given to deleteLater() alone (a
// closed page among them); the program's loop deletes them once control returns to it.
void eventPass() {
  QApplication::processEvents(QEventLoop::AllEvents, 20);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool runUntil(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    eventPass();
  }
  return true;
}

// Events for a while: what a page starts beside its first frame settles.
void settle(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) eventPass();
}

QWidget* shown(QWidget* root, const QString& name) {
  for (QWidget* w : root->findChildren<QWidget*>(name))
    if (w->isVisible()) return w;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  bool smaps = false, heap = false;
  std::string endAt;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--smaps") == 0) smaps = true;
    else if (std::strcmp(argv[i], "--heap") == 0) heap = true;
    else if (std::strcmp(argv[i], "--end-at") == 0 && i + 1 < argc) endAt = argv[++i];
  }
  qInstallMessageHandler(watchTrace);
  QApplication application(argc, argv);
  application.setApplicationName("Kestrove");
  application.setOrganizationName("Kestrove");
  struct WorkersDone {
    ~WorkersDone() { QThreadPool::globalInstance()->waitForDone(); }
  } workersDone;
  EngineProject project = EngineProject::forProgramDir(QStringLiteral(KESTROVE_PROGRAM_DIR));
  project.startedNs = steadyNanoseconds();
  auto window = std::make_unique<HostWindow>(project);
  if (!window->openWindow(kWindowTitle, kWindowOriginX, kWindowOriginY, kWindowWidth, kWindowHeight)) {
    std::fprintf(stderr, "the app did not open: %s\n", qPrintable(window->error()));
    return 1;
  }
  if (!runUntil([] { return dashboardDrawn; }, 30000)) {
    std::fprintf(stderr, "the dashboard was not drawn\n");
    return 1;
  }
  settle(1500);
  const long long start = statusKb("VmRSS:");
  const Mappings atStart = smaps ? mappings() : Mappings();
  if (endAt == "start") {
    std::fprintf(stderr, "[five sheets] start %lld\n", start);
    _exit(0);
  }
  const QStringList sheets{"/kill_sheet", "/volumes", "/trip_sheet", "/tallies", "/mud_tanks"};
  int opened = 0;
  for (const QString& route : sheets) {
    QWidget* tile = shown(window.get(), QStringLiteral("tile:") + route);
    if (!tile) {
      std::fprintf(stderr, "no tile for %s\n", qPrintable(route));
      return 1;
    }
    QTest::mouseClick(tile, Qt::LeftButton);
    if (!runUntil([&] { return !shown(window.get(), QStringLiteral("dashboardScreen")); }, 10000)) {
      std::fprintf(stderr, "%s did not open\n", qPrintable(route));
      return 1;
    }
    settle(800);
    ++opened;
    QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : window->centralWidget();
    QKeyEvent back(QEvent::KeyPress, Qt::Key_Back, Qt::NoModifier);
    QApplication::sendEvent(focus, &back);
    if (!runUntil([&] { return shown(window.get(), QStringLiteral("dashboardScreen")) != nullptr; }, 10000)) {
      std::fprintf(stderr, "%s did not go back to the dashboard\n", qPrintable(route));
      return 1;
    }
    settle(300);
  }
  settle(2000);  // what the program holds once it has been idle a moment
  // The resident figures first: reading the mappings takes heap of its own.
  const long long sheetsKb = statusKb("VmRSS:"), peakKb = statusKb("VmHWM:");
  const auto [library, anonymous] = libraryAndAnonymousKb();
  std::fprintf(stderr, "[five sheets] start %lld sheets %lld peak %lld opened %d library %lld anonymous %lld\n", start,
               sheetsKb, peakKb, opened, library, anonymous);
  if (heap) {
    const struct mallinfo2 m = mallinfo2();
    std::fprintf(stderr, "[five sheets] heap kB: in use %zu, free in the heap %zu, mapped apart %zu\n",
                 m.uordblks / 1024, m.fordblks / 1024, m.hblkhd / 1024);
  }
  std::fflush(stderr);
  if (smaps) writeMappings(atStart, mappings());
  if (endAt == "sheets") _exit(0);
  window.reset();
  return 0;
}
