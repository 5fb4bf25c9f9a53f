#pragma once

#include "core/runtime/clock.h"

#include <QString>
#include <functional>
#include <memory>

class CloudCore;
class ConnectivityMonitor;
class PluginRegistry;
class SecureStorage;

// The cloud client is built as a module of its own (data/libcloud.so) that the program opens
// once the app's first frame is drawn: its libraries (libcurl, LevelDB, QtKeychain and what
// they use) are then no part of what the program loads before its main.

// What the program lends the client; all of it lives as long as the program.
struct CloudHost {
  Clock* clock = nullptr;  // the client's "now" and timers
  Timers* timers = nullptr;
  ConnectivityMonitor* connectivity = nullptr;  // told of every call; its return resumes sending
  PluginRegistry* registry = nullptr;           // the client's services are registered here once made
  QString cacheRoot;                            // the per-owner local databases live under it
};

// What the client gives the program: the start's cloud core and the keychain.
struct CloudServices {
  std::shared_ptr<CloudCore> core;
  std::shared_ptr<SecureStorage> secure;
};

// Makes the client and its keychain on what the host lends: the module's work, and that of
// a program that links the client itself.
CloudServices makeCloudServices(const CloudHost& host);

// Opens the client: fills `services`, or gives false with the reason in `error`.
using CloudOpener = std::function<bool(const CloudHost& host, CloudServices& services, QString& error)>;

// The one name the program looks up in the module.
using KestroveCloudOpenFn = bool (*)(const CloudHost* host, CloudServices* services, QString* error);
inline constexpr const char* kCloudOpenName = "kestroveCloudOpen";
