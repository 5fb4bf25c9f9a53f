#include "core/startup/cloud_start.h"

#include "core/config/firebase_endpoints.h"
#include "core/l10n/app_strings.h"
#include "core/platform/plugin_registry.h"
#include "core/platform/secure_storage.h"
#include "core/widgets/app_feedback.h"
#include "l10n/app_localizations.h"
#include "core/runtime/delay.h"
#include "core/runtime/shared_load.h"
#include "core/startup/cloud_user_streams.h"
#include "core/startup/firebase_ready.h"
#include "core/startup/startup_trace.h"

#include <QDebug>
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
SharedLoad<bool>& pendingInit() {
  static SharedLoad<bool> s;
  return s;
}

}  // namespace

CloudOptions CloudOptions::fromBuild() {
  CloudOptions o{KESTROVE_CLOUD_API_KEY,   KESTROVE_CLOUD_APP_ID,         KESTROVE_CLOUD_SENDER_ID,
                 KESTROVE_CLOUD_PROJECT_ID, KESTROVE_CLOUD_AUTH_DOMAIN, KESTROVE_CLOUD_STORAGE_BUCKET,
                 KESTROVE_CLOUD_MEASUREMENT_ID, std::nullopt};
  // The emulators' own default ports on the given host.
  const QString emulatorHost = QStringLiteral(KESTROVE_CLOUD_EMULATOR_HOST);
  if (!emulatorHost.isEmpty()) o.emulators = CloudEmulators::onHost(emulatorHost, 9099, 8080, 9199, 5001);
  return o;
}

const CloudOptions& CloudStart::options() {
  if (!g_options) g_options = CloudOptions::fromBuild();
  return *g_options;
}
void CloudStart::setOptions(CloudOptions options) { g_options = std::move(options); }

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
  pendingInit().reset();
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
  // Without a keychain the sign-in lasts for this run only: the user hears it once.
  static bool toldNoKeychain = false;
  if (auto* secure = PluginRegistry::instance().get<SecureStorage>(); secure && !secure->isPersistent() && !toldNoKeychain) {
    toldNoKeychain = true;
    AppFeedback::showInfo(nullptr, AppStrings::current().guestKeychainSessionOnly());
  }
  // No attestation provider is activated in this build: the step is already done.
  StartupTrace::mark("app check started");
}

QCoro::Task<void> CloudStart::startFirebaseBeside(std::function<QCoro::Task<void>()> afterStart, Timers& timers) {
  int attempts = 0;
  for (;;) {
    QString error;
    try {
      co_await initializeFirebaseServices();
      break;
    } catch (const std::exception& e) {
      error = QString::fromUtf8(e.what());
    } catch (...) {
      error = QStringLiteral("unknown error");
    }
    qWarning().noquote() << QStringLiteral("Firebase did not start (attempt %1): %2").arg(attempts + 1).arg(error);
    ++attempts;
    co_await delay(waitAfterFailure(attempts), timers);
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
}
