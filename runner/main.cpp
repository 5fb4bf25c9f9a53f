#include "command_line.h"
#include "core/theme/font_rules.h"
#include "font_rules.h"
#include "host_window.h"
#include "single_instance.h"
#include "window_placement.h"

#include <QApplication>
#include <QFontDatabase>
#include <QThreadPool>
#include <chrono>
#include <cstdio>
#include <future>
#include <memory>

int main(int argc, char** argv) {
  // The start-up trace begins here: the app, loaded later, counts its marks from this moment.
  const long long startedNs = steadyNanoseconds();
  QApplication application(argc, argv);
  application.setApplicationName("Kestrove");
  application.setOrganizationName("Kestrove");
  // Work started beside the start ends before the application goes, whichever way main returns.
  struct WorkersDone {
    ~WorkersDone() { QThreadPool::globalInstance()->waitForDone(); }
  } workersDone;

  SingleInstance instance;
  if (instance.acquire() == SingleInstance::Result::AlreadyRunning) return 0;
  // The system's font configuration and list are read beside the rest of the start (tens of
  // ms): the first screen's text would otherwise wait for them on this thread. The program's
  // font rules go in first, on the same thread; the app is entered only once they are in.
  auto rules = std::make_shared<std::promise<bool>>();
  std::shared_future<bool> rulesIn = rules->get_future().share();
  QThreadPool::globalInstance()->start([rules] {
    rules->set_value(loadFontRules());
    (void)QFontDatabase::families();
  });

  EngineProject project = EngineProject::forProgramDir(QCoreApplication::applicationDirPath());
  project.startedNs = startedNs;
#ifdef Q_OS_WIN
  // The C runtime's 8-bit arguments lose what the code page cannot hold; Qt reads the
  // wide command line, and the app gets each argument as UTF-8.
  for (const QString& a : QCoreApplication::arguments().mid(1)) project.arguments << a.toUtf8();
#else
  project.arguments = commandLineArguments(argc, argv);
#endif

  auto window = std::make_unique<HostWindow>(project);
  window->setBeforeApp([rulesIn] {
    // A pool that cannot run the worker soon must not hold the start: the theme then names
    // the fallback itself.
    if (rulesIn.wait_for(std::chrono::seconds(2)) == std::future_status::ready && rulesIn.get())
      qApp->setProperty(kFontRulesInForceProperty, true);
  });
  if (!window->openWindow(kWindowTitle, kWindowOriginX, kWindowOriginY, kWindowWidth, kWindowHeight)) {
    std::fprintf(stderr, "Kestrove could not open its window: %s\n", qPrintable(window->error()));
    return 1;
  }
  QObject::connect(&instance, &SingleInstance::raiseRequested, window.get(), [w = window.get()] {
    std::fprintf(stderr, "Kestrove: raised by another copy\n");
    w->restoreAndRaise();
  });
  const int rc = application.exec();
  window.reset();
  return rc;
}
