#include "core/cloud/cloud_start.h"

#include "core/config/firebase_endpoints.h"
#include "core/l10n/app_strings.h"
#include "core/platform/plugin_registry.h"
#include "core/runtime/delay.h"
#include "core/runtime/shared_load.h"
#include "core/cloud/cloud_user_streams.h"
#include "core/cloud/firebase_ready.h"
#include "core/startup/startup_trace.h"

#include "core/platform/connectivity.h"
#include "core/utils/json.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <coroutine>
#include <memory>
#include <optional>
#include <stdexcept>

#ifndef KESTROVE_CLOUD_API_KEY
#define KESTROVE_CLOUD_API_KEY ""
#define KESTROVE_CLOUD_APP_ID ""
#define KESTROVE_CLOUD_SENDER_ID ""
#define KESTROVE_CLOUD_PROJECT_ID ""
#define KESTROVE_CLOUD_AUTH_DOMAIN ""
#define KESTROVE_CLOUD_STORAGE_BUCKET ""
#define KESTROVE_CLOUD_MEASUREMENT_ID ""
#endif
#ifndef KESTROVE_CLOUD_EMULATOR_HOST
#define KESTROVE_CLOUD_EMULATOR_HOST ""
#endif

namespace {

// Without a registered client there is nothing to initialise against.
class UnconfiguredCore final : public CloudCore {
 public:
  bool hasDefaultApp() const override { return false; }
  QCoro::Task<void> initializeDefaultApp(const CloudOptions& options) override {
    if (!options.isSet()) throw std::runtime_error("cloud options are not set");
    throw std::runtime_error("no cloud client is registered");
    co_return;
  }
};

CloudCore* g_core = nullptr;
std::optional<CloudOptions> g_options;
QString g_localProblem;        // why the run script's local backend is not there
bool g_localStarting = false;  // its state said it was still starting: read again at the next attempt
bool g_localCannotRun = false;
bool g_fromLocalBackend = false;  // the options are the run script's local backend's
QString g_lastError;
int g_failures = 0;
SharedLoad<bool>& pendingInit() {
  static SharedLoad<bool> s;
  return s;
}

// The pause between two attempts, which the user may end early.
struct RetryPause {
  std::coroutine_handle<> waiter;
  Timers* timers = nullptr;
  TimerId timer = 0;
  bool done = false;
  void wake() {
    if (done) return;
    done = true;
    if (timers) timers->cancel(timer);
    if (auto h = waiter) {
      waiter = {};
      h.resume();
    }
  }
};
std::shared_ptr<RetryPause>& currentPause() {
  static std::shared_ptr<RetryPause> p;
  return p;
}
struct RetryPauseAwaiter {
  std::shared_ptr<RetryPause> pause;
  std::chrono::milliseconds duration;
  bool await_ready() const noexcept { return pause->done; }
  void await_suspend(std::coroutine_handle<> h) {
    pause->waiter = h;
    std::weak_ptr<RetryPause> weak = pause;
    pause->timer = pause->timers->singleShot(duration, [weak] {
      if (auto p = weak.lock()) p->wake();
    });
  }
  void await_resume() const noexcept {}
};

CloudOptions resolveOptions() {
  CloudOptions built = CloudOptions::fromBuild();
  g_localProblem.clear();
  g_localStarting = false;
  g_localCannotRun = false;
  g_fromLocalBackend = false;
  // A build with its own options (or an emulator host) keeps them.
  if (built.isSet() || built.emulators) return built;
  CloudOptions::LocalState state;
  if (auto local = CloudOptions::fromLocalBackend(&state)) {
    g_fromLocalBackend = true;
    g_localProblem = state.unavailable;
    g_localStarting = state.starting;
    g_localCannotRun = state.cannotRun;
    return *local;
  }
  return built;
}

// A file or folder of this user's that no other user may read or change.
bool ownedAlone(const QString& path, bool folder) {
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return false;
  return (folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode)) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

// The sealed backend's key of this start, from the state's folder: 64 hex digits in a file
// that only this user can read, in a folder only this user can enter; empty otherwise.
QByteArray localKey(const QString& folder) {
  const QString path = folder + QStringLiteral("/key");
  if (!ownedAlone(folder, true) || !ownedAlone(path, false)) return {};
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray key = f.read(200).trimmed();
  if (key.size() != 64) return {};
  for (const char c : key)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return {};
  return key;
}

}  // namespace

CloudOptions CloudOptions::fromBuild() {
  CloudOptions o{KESTROVE_CLOUD_API_KEY,        KESTROVE_CLOUD_APP_ID,
                 KESTROVE_CLOUD_SENDER_ID,      KESTROVE_CLOUD_PROJECT_ID,
                 KESTROVE_CLOUD_AUTH_DOMAIN,    KESTROVE_CLOUD_STORAGE_BUCKET,
                 KESTROVE_CLOUD_MEASUREMENT_ID, std::nullopt};
  // The emulators' own default ports on the given host.
  const QString emulatorHost = QStringLiteral(KESTROVE_CLOUD_EMULATOR_HOST);
  if (!emulatorHost.isEmpty()) o.emulators = CloudEmulators::onHost(emulatorHost, 9099, 8080, 9199, 5001);
  return o;
}

std::optional<CloudOptions> CloudOptions::fromLocalBackend(LocalState* local) {
  const QByteArray path = qgetenv("KESTROVE_LOCAL_BACKEND");
  if (path.isEmpty()) return std::nullopt;
  LocalState ignored;
  LocalState& out = local ? *local : ignored;
  auto refuse = [&](const QString& why) -> std::optional<CloudOptions> {
    out.unavailable = why;
    qWarning().noquote() << "Local backend not used:" << why;
    return CloudOptions{};
  };
  QFile f(QString::fromLocal8Bit(path));
  if (!f.open(QIODevice::ReadOnly)) return refuse(QStringLiteral("its state file %1 is missing").arg(f.fileName()));
  const auto j = json::parse(std::string_view(f.readAll().constData(), static_cast<size_t>(f.size())));
  if (!j || !j->is_object()) return refuse(QStringLiteral("its state file %1 does not read").arg(f.fileName()));
  if (auto why = json::text(*j, "unavailable")) {
    const Json* skip = json::find(*j, "skip");
    out.cannotRun = skip && skip->is_boolean() && skip->get<bool>();
    return refuse(*why);
  }
  // Its ports are named from the moment the guard holds them; the emulators answer later.
  const QString status = json::textOr(*j, "status");
  if (status == QStringLiteral("starting")) {
    out.starting = true;
    return refuse(QStringLiteral("it is still starting"));
  }
  if (status != QStringLiteral("ready"))
    return refuse(QStringLiteral("its state file %1 does not say it is ready").arg(f.fileName()));
  const Json* sealed = json::find(*j, "sealed");
  if (!sealed || !sealed->is_boolean())
    return refuse(QStringLiteral("its state file %1 does not say whether it is sealed").arg(f.fileName()));
  QByteArray key;
  if (sealed->get<bool>()) {
    key = localKey(QFileInfo(f.fileName()).absolutePath());
    if (key.isEmpty())
      return refuse(QStringLiteral("its key beside %1 is missing or not this user's alone").arg(f.fileName()));
  } else {
    qWarning().noquote() << "The local backend is not sealed: every user of this computer can reach it and what it "
                            "holds (its start said why)";
  }
  const QString project = json::textOr(*j, "projectId");
  auto port = [&](const char* key) {
    return static_cast<int>(std::clamp<long long>(json::wholeOr(*j, key, 0), 0, 65535));
  };
  CloudOptions o;
  o.apiKey = QStringLiteral("local-backend");
  o.appId = QStringLiteral("local-backend");
  o.projectId = project;
  o.storageBucket = json::textOr(*j, "bucket");
  o.emulators = CloudEmulators::onHost(QStringLiteral("127.0.0.1"), port("auth"), port("firestore"), port("storage"),
                                       port("functions"));
  o.emulators->key = key;
  // Only a demo project on loopback ports: the state file can point the client nowhere else.
  if (!project.startsWith(QStringLiteral("demo-")) || !o.emulators->isValid())
    return refuse(QStringLiteral("its state file %1 names no local demo project").arg(f.fileName()));
  return o;
}

const CloudOptions& CloudStart::options() {
  if (!g_options) g_options = resolveOptions();
  return *g_options;
}
void CloudStart::setOptions(CloudOptions options) {
  g_options = std::move(options);
  g_localProblem.clear();
  g_localStarting = false;
  g_localCannotRun = false;
  g_fromLocalBackend = false;
}

CloudBackend CloudStart::backend() {
  const CloudOptions& o = options();
  CloudBackend b;
  b.projectId = o.projectId;
  if (o.emulators && o.isSet()) b.kind = CloudBackend::Kind::local;
  else if (o.isSet()) b.kind = CloudBackend::Kind::project;
  if (g_localStarting) b.kind = CloudBackend::Kind::local;
  b.localStarting = g_localStarting;
  b.localProblem = g_localStarting ? QString() : g_localProblem;
  b.localCannotRun = g_localCannotRun;
  b.servesAi = !g_fromLocalBackend && (o.isSet() || o.emulators.has_value());
  return b;
}

CloudProblem CloudStart::problem() {
  if (FirebaseReady::isReady()) return CloudProblem::none;
  const CloudBackend b = backend();
  if (b.kind == CloudBackend::Kind::none)
    return b.localProblem.isEmpty() ? CloudProblem::notConfigured : CloudProblem::localBackendDown;
  if (g_failures == 0) return CloudProblem::none;
  if (b.kind == CloudBackend::Kind::local) return CloudProblem::localBackendDown;
  if (auto* c = PluginRegistry::instance().get<Connectivity>(); c && !c->isOnline()) return CloudProblem::offline;
  return CloudProblem::failed;
}

QString CloudStart::lastError() { return g_lastError; }

ChangeNotifier& CloudStart::changes() {
  static ChangeNotifier* n = new ChangeNotifier;  // lives as long as the program
  return *n;
}

void CloudStart::retryNow() {
  if (auto p = currentPause()) p->wake();
}

CloudCore& CloudStart::core() {
  if (g_core) return *g_core;
  if (auto* registered = PluginRegistry::instance().get<CloudCore>()) return *registered;
  static UnconfiguredCore fallback;
  return fallback;
}
void CloudStart::setCore(CloudCore* core) { g_core = core; }

void CloudStart::resetForTesting() {
  g_core = nullptr;
  g_options.reset();
  g_localProblem.clear();
  g_localStarting = false;
  g_localCannotRun = false;
  g_fromLocalBackend = false;
  g_lastError.clear();
  g_failures = 0;
  pendingInit().reset();
  // A pause of an earlier start stays where it is: its timers may be gone with their test.
  currentPause().reset();
}

std::chrono::milliseconds CloudStart::waitAfterFailure(int failures) {
  using namespace std::chrono_literals;
  if (failures <= 1) return 2s;
  if (failures == 2) return 5s;
  if (failures == 3) return 10s;
  return 20s;
}

QCoro::Task<void> CloudStart::initializeFirebaseServices() {
  // Overlapping attempts share one initialisation; a failed one is forgotten.
  if (!core().hasDefaultApp()) {
    co_await pendingInit().get([]() -> QCoro::Task<bool> {
      co_await core().initializeDefaultApp(options());
      co_return true;
    });
    pendingInit().reset();
  }
  // Cloud functions are addressed on the project the client was started with.
  FirebaseEndpoints::Config endpoints{options().projectId};
  if (options().emulators) endpoints.emulatorOrigin = options().emulators->functions;
  FirebaseEndpoints::setConfig(endpoints);
  // The client's user events reach the app's streams.
  if (auto* session = PluginRegistry::instance().get<CloudSession>()) {
    session->setUserListener([](CloudUserEvent kind, const std::optional<CloudUser>& user) {
      auto& e = CloudUserEvents::events();
      switch (kind) {
        case CloudUserEvent::authState: emit e.authStateChanged(user); break;
        case CloudUserEvent::user: emit e.userChanged(user); break;
        case CloudUserEvent::idToken: emit e.idTokenChanged(user); break;
      }
    });
  }
  StartupTrace::mark("firebase ready");
  // No attestation provider is activated in this build: the step is already done.
  StartupTrace::mark("app check started");
}

QCoro::Task<void> CloudStart::startFirebaseBeside(std::function<QCoro::Task<void>()> afterStart, Timers& timers) {
  int attempts = 0;
  for (;;) {
    QString error;
    // A local backend that was still starting is looked at again: its state says when it
    // is ready.
    if (g_localStarting && !core().hasDefaultApp()) g_options.reset();
    try {
      (void)options();  // reads the state again when it was let go above
      if (g_localStarting) throw std::runtime_error("the local backend is still starting");
      co_await initializeFirebaseServices();
      break;
    } catch (const std::exception& e) {
      error = QString::fromUtf8(e.what());
    } catch (...) {
      error = QStringLiteral("unknown error");
    }
    qWarning().noquote() << QStringLiteral("Firebase did not start (attempt %1): %2").arg(attempts + 1).arg(error);
    ++attempts;
    g_lastError = error;
    g_failures = attempts;
    changes().notifyChanged();
    auto pause = std::make_shared<RetryPause>();
    pause->timers = &timers;
    currentPause() = pause;
    // A backend that is starting is looked at again soon: it answers about half a minute in.
    RetryPauseAwaiter wait{pause, g_localStarting ? waitAfterFailure(1) : waitAfterFailure(attempts)};  // named: GCC 12
    co_await wait;
    if (currentPause() == pause) currentPause().reset();
  }
  try {
    if (afterStart) co_await afterStart();
  } catch (const std::exception& e) {
    qWarning().noquote() << "After Firebase started:" << e.what();
  } catch (...) {
    qWarning().noquote() << "After Firebase started: unknown error";
  }
  FirebaseReady::markReady();
  StartupTrace::mark("firebase usable");
  changes().notifyChanged();
}
