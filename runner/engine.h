#pragma once

#include <QByteArrayList>
#include <QLibrary>
#include <QString>
#include <functional>
#include <memory>

class QWidget;
class PluginRegistry;

// What the app is loaded from: all paths are resolved against the program's own
// folder, never the working directory.
struct EngineProject {
  QString assetDir;         // <data>/assets
  QString icuDataPath;      // ICU comes from the system; kept for the same shape on every platform
  QString appLibraryPath;   // <data>/libapp.so
  QString cloudModulePath;  // <data>/libcloud.so, opened after the app's first frame; empty: the default
  QByteArray entryPoint;    // empty: the app's default entry point
  QByteArrayList arguments;
  // When the program's main began (steady-clock nanoseconds, 0: not known): the app's
  // start-up trace counts from it.
  long long startedNs = 0;

  static EngineProject forProgramDir(const QString& programDir);
};

// Now on std::chrono::steady_clock, in nanoseconds: the clock of the app's start-up trace.
long long steadyNanoseconds();

// Loads the app library, runs its entry point and holds the root view it returns.
class EngineController {
 public:
  explicit EngineController(EngineProject project);
  ~EngineController();

  // False when the library, its entry point or its view is missing. `beforeEntry`
  // runs with the app's plugin registry before the app's entry point, so the app
  // finds its plugins from its first step.
  // `host` is the widget the app's view will be shown in; the app builds the view inside it.
  bool start(const std::function<void(PluginRegistry*)>& beforeEntry = nullptr, QWidget* host = nullptr);
  QWidget* view() const { return view_; }
  PluginRegistry* registry() const { return registry_; }
  const QString& error() const { return error_; }
  QWidget* takeView();

 private:
  EngineProject project_;
  QLibrary library_;
  QWidget* view_ = nullptr;
  PluginRegistry* registry_ = nullptr;
  QString error_;
};
