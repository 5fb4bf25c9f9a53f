#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>

// Test programs that run a part of themselves as a child process, for tests that kill a
// writer at random moments (SIGKILL) and then check what a fresh reader finds.
//
//   KESTROVE_CHILD(prefsWriter) { ... return 0; }     // at namespace scope in a test file
//   QProcess* p = startChild("prefsWriter", {path});  // in the test; args reach the child
//
// The test main runs a registered child instead of the tests when the program is started
// with --kestrove-child=<name>; its arguments follow.
namespace childproc {
using Main = std::function<int(const QStringList& args)>;
bool add(const char* name, Main main);
// The exit code of the named child when argv asks for one, else -1 (run the tests).
int runIfChild(int argc, char** argv);
}  // namespace childproc

#define KESTROVE_CHILD(name)                                                                 \
  static int kestroveChild_##name(const QStringList& args);                                  \
  static const bool kestroveChildAdded_##name = childproc::add(#name, kestroveChild_##name); \
  static int kestroveChild_##name(const QStringList& args)

// Starts this program as the named child with `args`; the caller owns the process.
QProcess* startChild(const QString& name, const QStringList& args = {});
