#include <QApplication>
#include <QDir>
#include <QLibrary>
#include <cstdio>

#include "app_entry.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  application.setApplicationName("Kestrove");

  // Resolve the app against the program's own folder, never the working directory.
  const QString dataDir = QDir(QCoreApplication::applicationDirPath()).filePath("data");
  QLibrary library(QDir(dataDir).filePath("libapp.so"));
  auto entry = reinterpret_cast<KestroveAppMainFn>(library.resolve("kestroveAppMain"));
  if (!entry) {
    std::fprintf(stderr, "Kestrove could not load its app library: %s\n", qPrintable(library.errorString()));
    return 1;
  }
  const QByteArray dataPath = dataDir.toUtf8();
  if (const int rc = entry(argc, argv, dataPath.constData()); rc != 0) return rc;
  return application.exec();
}
