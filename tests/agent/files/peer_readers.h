#pragma once

// Programs other than the app that read the files the tools make: Debian's own python3 with
// openpyxl and python-docx, and poppler's PDF tools. A missing program skips its test with
// the reason, and fails it under CI=true.

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

namespace peer {

inline const char* const kPython = "/usr/bin/python3";

inline bool inCi() { return qgetenv("CI") == "true"; }

// The program's standard output, or none when it does not start, fails or runs over a minute.
inline std::optional<QString> run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForStarted(10000)) return std::nullopt;
  if (!p.waitForFinished(60000)) {
    p.kill();
    p.waitForFinished(5000);
    return std::nullopt;
  }
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return std::nullopt;
  return QString::fromUtf8(p.readAllStandardOutput());
}

inline bool hasModule(const QString& module) {
  return QFileInfo::exists(kPython) && run(kPython, {"-c", "import " + module}).has_value();
}

// The script run with the bytes written to a file of the given suffix as its first argument.
inline std::optional<QString> python(const QString& script, const QByteArray& bytes, const QString& suffix) {
  QTemporaryDir dir;
  const QString path = dir.filePath("file." + suffix);
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return std::nullopt;
  f.write(bytes);
  f.close();
  return run(kPython, {"-c", script, path});
}

}  // namespace peer

#define PEER_REQUIRE(present, why)                            \
  do {                                                        \
    if (!(present)) {                                         \
      if (peer::inCi()) FAIL() << "missing in CI: " << (why); \
      GTEST_SKIP() << (why);                                  \
    }                                                         \
  } while (0)
