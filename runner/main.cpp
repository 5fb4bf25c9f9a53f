#include "command_line.h"
#include "host_window.h"
#include "single_instance.h"
#include "window_placement.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  application.setApplicationName("Kestrove");
  application.setOrganizationName("Kestrove");

  SingleInstance instance;
  if (instance.acquire() == SingleInstance::Result::AlreadyRunning) return 0;

  EngineProject project = EngineProject::forProgramDir(QCoreApplication::applicationDirPath());
  project.arguments = commandLineArguments(argc, argv);

  auto window = std::make_unique<HostWindow>(project);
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
