#include "support/child_process.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#if defined(__SANITIZE_ADDRESS__)
// Under the sanitizers memory errors fail a test; leak reports are left out, since
// Qt's process-lifetime caches (fonts, plugins) would drown them.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
#endif

// One QApplication per test program, so widget tests can build real views offscreen.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Whatever a test stores by way of the real preferences goes to a folder of its own,
  // never the user's configuration.
  QTemporaryDir home;
  for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
    qputenv(var, QDir(home.path()).filePath(QString::fromLatin1(var)).toUtf8());
  QApplication app(argc, argv);
  // Started as a child of one of its own tests: run that part only.
  if (const int code = childproc::runIfChild(argc, argv); code >= 0) return code;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
