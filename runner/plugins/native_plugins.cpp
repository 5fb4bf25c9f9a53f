#include "plugins/native_plugins.h"

#include "core/platform/plugin_registry.h"
#include "plugins/cloud/cloud_client.h"
#include "plugins/cloud/connectivity_monitor.h"
#include "plugins/cloud/keychain_storage.h"
#include "plugins/cloud/runner_clock.h"
#include "plugins/url_launcher/desktop_url_launcher.h"

#include <QDir>
#include <QStandardPaths>
#include <memory>

namespace {
// Until a plugin's implementation exists, its registration reserves its name and
// place so the order the app relies on is fixed from the start.
struct PendingPlugin {
  QString name;
};
}  // namespace

const QStringList& nativePluginNames() {
  static const QStringList names = {
      "cloud_firestore", "connectivity", "file_drop",     "file_dialogs",
      "app_check",       "auth",         "firebase_core", "cloud_storage",
      "secure_storage",  "printing",     "share",         "url_launcher",
  };
  return names;
}

namespace {
// The cloud client and what it needs live as long as the program.
struct CloudPlugins {
  RunnerClock clock;
  RunnerTimers timers;
  std::shared_ptr<KeychainStorage> keychain = std::make_shared<KeychainStorage>();
  std::shared_ptr<ConnectivityMonitor> connectivity = std::make_shared<ConnectivityMonitor>();
  std::shared_ptr<CloudClient> client;
  std::shared_ptr<DesktopUrlLauncher> urlLauncher = std::make_shared<DesktopUrlLauncher>();
};
CloudPlugins& cloudPlugins() {
  static CloudPlugins* p = new CloudPlugins;  // never destroyed: the registry may outlive static teardown
  return *p;
}
}  // namespace

void registerNativePlugins(PluginRegistry* registry) {
  if (!registry) return;
  for (const QString& name : nativePluginNames()) registry->addNamed(name, std::make_shared<PendingPlugin>(PendingPlugin{name}));
  CloudPlugins& cloud = cloudPlugins();
  if (!cloud.client) {
    CloudClient::Environment env;
    env.clock = &cloud.clock;
    env.timers = &cloud.timers;
    env.transportTimers = &cloud.timers;
    env.secure = cloud.keychain.get();
    env.cacheRoot = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/cloud");
    env.connectivity = cloud.connectivity.get();
    env.registry = registry;
    cloud.client = std::make_shared<CloudClient>(env);
  }
  // The sign-in, document store and file storage fill in their reserved names once
  // the app's start has initialised the client with its options.
  registry->add<CloudCore>(QStringLiteral("firebase_core"), cloud.client);
  registry->add<SecureStorage>(QStringLiteral("secure_storage"), cloud.keychain);
  registry->add<Connectivity>(QStringLiteral("connectivity"), cloud.connectivity);
  registry->add<UrlLauncher>(QStringLiteral("url_launcher"), cloud.urlLauncher);
}
