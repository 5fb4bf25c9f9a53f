#include <gtest/gtest.h>

#include <QApplication>

#if defined(__SANITIZE_ADDRESS__)
// Under the sanitizers memory errors fail a test; leak reports are left out, since
// Qt's process-lifetime caches (fonts, plugins) would drown them.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
#endif

// One QApplication per test program, so widget tests can build real views offscreen.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
