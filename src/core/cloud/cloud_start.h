#pragma once

#include "core/platform/cloud_emulators.h"
#include "core/runtime/change_notifier.h"
#include "core/runtime/clock.h"

#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

// The app's cloud options. They belong to the deployment and are given when the
// program is built (CMake cache entries KESTROVE_CLOUD_*); none are built in.
// Emulator mode (tests set it; KESTROVE_CLOUD_EMULATOR_HOST for runs by hand) sends
// every call to the local emulators, and is refused unless they are all on loopback.
struct CloudOptions {
  QString apiKey, appId, messagingSenderId, projectId, authDomain, storageBucket, measurementId;
  std::optional<CloudEmulators> emulators;
  bool isSet() const { return !apiKey.isEmpty() && !appId.isEmpty() && !projectId.isEmpty(); }
  static CloudOptions fromBuild();
  // The local backend the run script started for this run, read from the state file that
  // KESTROVE_LOCAL_BACKEND names (its ports on 127.0.0.1); none when the variable is unset.
  // It is used only once the state says it is ready, and either sealed, with its key read
  // from the state's own folder (the user's alone), or explicitly not sealed (a machine
  // that allows no private network; a warning says so). Any other state gives options that
  // are not set, with the reason in `unavailable`; `local` says more of why (still starting,
  // or the machine lacks what the backend needs).
  struct LocalState {
    QString unavailable;
    bool starting = false;   // the start is under way: read the state again later
    bool cannotRun = false;  // the machine lacks a tool the backend needs (node, Java)
  };
  static std::optional<CloudOptions> fromLocalBackend(LocalState* local = nullptr);
};

// What the start needs of the cloud client's core: whether its default app exists,
// and making it from the options. The runner's cloud client implements it.
class CloudCore {
 public:
  virtual ~CloudCore() = default;
  virtual bool hasDefaultApp() const = 0;
  // Fails with the client's error.
  virtual QCoro::Task<void> initializeDefaultApp(const CloudOptions& options) = 0;
};

// Which backend this run speaks to: none (a build without cloud options and no local
// backend: the app works on this device only), the backend's emulators on this computer
// (the local backend the run script starts, or a build's emulator host), or a project.
struct CloudBackend {
  enum class Kind { none, local, project };
  Kind kind = Kind::none;
  QString projectId;
  // For a local backend the run script could not start: what was missing.
  QString localProblem;
  // The machine lacks what the local backend needs (the problem says what, and how to get it).
  bool localCannotRun = false;
  // The run script's local backend holds its ports and is still starting (kind local).
  bool localStarting = false;
  // Whether the assistant's AI functions can be reached here at all. The run script's local
  // backend never serves them (its functions are the app's own, without the AI gateway and
  // the chat engine), nor does a run with no backend; a project does, and so may the
  // emulators a build names. Known from the options, before any call is made.
  bool servesAi = false;
};

// Why the cloud client is not usable yet, as far as the start knows.
enum class CloudProblem {
  none,              // usable, or still on its first attempt
  notConfigured,     // no options and no local backend: it never will be
  localBackendDown,  // the local backend is not running
  offline,           // the device has no network
  failed,            // an attempt failed for another reason (lastError says which)
};

// Starts the cloud client beside the first screen and retries until it is usable.
class CloudStart {
 public:
  // The waits after each failed attempt: 2, 5, 10 seconds, then 20 seconds for ever.
  static std::chrono::milliseconds waitAfterFailure(int failures);

  // Never fails; completes once the client is usable. `afterStart` reconciles the
  // data owner with the signed-in cloud user before readiness is announced.
  static QCoro::Task<void> startFirebaseBeside(std::function<QCoro::Task<void>()> afterStart,
                                               Timers& timers = Timers::instance());
  // One attempt; fails with the client's error.
  static QCoro::Task<void> initializeFirebaseServices();

  // The core in use: the registered plugin, or one that reports missing options.
  static CloudCore& core();
  static void setCore(CloudCore* core);          // tests; nullptr restores the default
  static void setOptions(CloudOptions options);  // tests
  static const CloudOptions& options();
  // The backend of this run (from the options).
  static CloudBackend backend();

  // Why the client is not usable yet, and the last attempt's error ("" before one failed).
  static CloudProblem problem();
  static QString lastError();
  // Ends the wait before the next attempt now (the user asked to try again).
  static void retryNow();
  // Notifies after each attempt to start the client and once it is usable: what backend()
  // and problem() answer may have changed (a local backend that was starting is ready).
  static ChangeNotifier& changes();
  static void resetForTesting();
};
