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
#include "engine.h"
#include "host_window.h"
#include "window_placement.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTest>
#include <QThreadPool>
#include <cstdio>
#include <functional>
#include <utility>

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

bool dashboardDrawn = false;

void watchTrace(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (text.startsWith(QLatin1String("[Kestrove start] dashboard drawn "))) dashboardDrawn = true;
  if (type != QtDebugMsg) std::fprintf(stderr, "%s\n", qPrintable(text));
}

bool runUntil(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// Events for a while: what a page starts beside its first frame settles.
void settle(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

QWidget* shown(QWidget* root, const QString& name) {
  for (QWidget* w : root->findChildren<QWidget*>(name))
    if (w->isVisible()) return w;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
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
  const auto [library, anonymous] = libraryAndAnonymousKb();
  std::fprintf(stderr, "[five sheets] start %lld sheets %lld peak %lld opened %d library %lld anonymous %lld\n", start,
               statusKb("VmRSS:"), statusKb("VmHWM:"), opened, library, anonymous);
  std::fflush(stderr);
  window.reset();
  return 0;
}
