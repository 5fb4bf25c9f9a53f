#pragma once

// What the program resolves in data/libapp.so. Nothing else crosses between the
// program and the app: the program owns the window, the app builds its content.

class QWidget;
class PluginRegistry;

struct KestroveLaunch {
  int argc;  // arguments after the program's own path, UTF-8
  const char* const* argv;
  const char* dataDir;  // absolute path of the program's data folder
  // When the program's main began and when it had loaded the app, in nanoseconds of the
  // steady clock (std::chrono::steady_clock); 0 when not known. The start-up trace counts
  // from the first, so it shows what the program did before the app ran.
  long long startedNs;
  long long loadedNs;
  // The widget the root view will be shown in (the program's window), or nullptr; the root
  // is made inside it.
  QWidget* host;
};

extern "C" {
// Runs the app's entry point and returns its root view, or nullptr when the app
// cannot start. The returned widget is handed to the caller.
QWidget* kestroveAppMain(const KestroveLaunch* launch);
// The registry the program fills with its native plugins.
PluginRegistry* kestrovePluginRegistry();
}

using KestroveAppMainFn = QWidget* (*)(const KestroveLaunch*);
using KestrovePluginRegistryFn = PluginRegistry* (*)();
