#include "app_entry.h"

#include <QMainWindow>

extern "C" __attribute__((visibility("default"))) int kestroveAppMain(int, char**, const char*) {
  // The start-up sequence grows here; for now the app shows its empty main window.
  auto* window = new QMainWindow;
  window->setObjectName("mainWindow");
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setWindowTitle("Kestrove");
  window->resize(1280, 720);
  window->move(10, 10);
  window->show();
  return 0;
}
