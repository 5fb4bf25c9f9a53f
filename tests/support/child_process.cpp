/*
 * Keeps a table of named functions and restarts the running program with a flag that picks one of
 * them, so parent and child share one binary.
 */
#include "support/child_process.h"

#include <QCoreApplication>
#include <map>
#include <string>

namespace childproc {
namespace {
// A local static is built on first use, so add() works from static initializers in other files,
// whatever their order.
std::map<std::string, Main>& table() {
  static std::map<std::string, Main> t;
  return t;
}
}  // namespace

bool add(const char* name, Main main) {
  table()[name] = std::move(main);
  return true;
}

int runIfChild(int argc, char** argv) {
  const std::string flag = "--kestrove-child=";
  if (argc < 2 || std::string(argv[1]).rfind(flag, 0) != 0) return -1;
  const std::string name = std::string(argv[1]).substr(flag.size());
  auto it = table().find(name);
  // Not -1, which would make a mistyped child run the tests.
  if (it == table().end()) return 2;
  QStringList args;
  for (int i = 2; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  return it->second(args);
}
}  // namespace childproc

QProcess* startChild(const QString& name, const QStringList& args) {
  auto* p = new QProcess;
  p->setProgram(QCoreApplication::applicationFilePath());
  p->setArguments(QStringList{QStringLiteral("--kestrove-child=") + name} + args);
  p->setProcessChannelMode(QProcess::SeparateChannels);
  p->start();
  return p;
}
