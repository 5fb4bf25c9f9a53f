#include "plugins/native_plugins.h"

#include "core/platform/plugin_registry.h"
#include "plugins/cloud/connectivity_monitor.h"
#include "plugins/cloud/runner_clock.h"
#include "plugins/deferred_cloud.h"
#include "plugins/url_launcher/desktop_url_launcher.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTimer>
#include <memory>

namespace {
// Until a plugin's implementation exists, its registration reserves its name and
// place so the order the app relies on is fixed from the start.
struct PendingPlugin {
  QString name;
};

CloudOpener& linkedOpener() {
  static CloudOpener opener;
  return opener;
}
}  // namespace

void setLinkedCloudOpener(CloudOpener opener) { linkedOpener() = std::move(opener); }

const QStringList& nativePluginNames() {
  static const QStringList names = {
      "cloud_firestore", "connectivity",  "file_drop",      "file_dialogs", "app_check", "auth",
      "firebase_core",   "cloud_storage", "secure_storage", "printing",     "share",     "url_launcher",
  };
  return names;
}

namespace {
// The cloud client and what it needs live as long as the program.
struct CloudPlugins {
  RunnerClock clock;
  RunnerTimers timers;
  std::shared_ptr<ConnectivityMonitor> connectivity = std::make_shared<ConnectivityMonitor>();
  std::unique_ptr<CloudModule> module;
  std::shared_ptr<DeferredCloudCore> core;
  std::shared_ptr<DeferredSecureStorage> keychain;
  std::shared_ptr<DesktopUrlLauncher> urlLauncher = std::make_shared<DesktopUrlLauncher>();
};
CloudPlugins& cloudPlugins() {
  static CloudPlugins* p = new CloudPlugins;  // never destroyed: the registry may outlive static teardown
  return *p;
}
}  // namespace

void registerNativePlugins(PluginRegistry* registry, CloudOpener opener) {
  if (!registry) return;
  for (const QString& name : nativePluginNames())
    registry->addNamed(name, std::make_shared<PendingPlugin>(PendingPlugin{name}));
  CloudPlugins& cloud = cloudPlugins();
  if (!cloud.module) {
    if (!opener) opener = linkedOpener();
    if (!opener) opener = CloudModule::library(QDir(QCoreApplication::applicationDirPath()).filePath("data/cloud"));
    CloudHost host;
    host.clock = &cloud.clock;
    host.timers = &cloud.timers;
    host.connectivity = cloud.connectivity.get();
    host.registry = registry;
    host.cacheRoot = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/cloud");
    cloud.module = std::make_unique<CloudModule>(std::move(host), std::move(opener));
    cloud.core = std::make_shared<DeferredCloudCore>(*cloud.module);
    cloud.keychain = std::make_shared<DeferredSecureStorage>(*cloud.module);
    // The app starts watching the network right after its first frame: the client may
    // load then, on a later turn, so the watch is not held up by it.
    cloud.connectivity->onStartWatching = [module = cloud.module.get()] {
      QTimer::singleShot(0, [module] { module->allow(); });
    };
  }
  // The sign-in, document store and file storage fill in their reserved names once
  // the app's start has initialised the client with its options.
  registry->add<CloudCore>(QStringLiteral("firebase_core"), cloud.core);
  registry->add<SecureStorage>(QStringLiteral("secure_storage"), cloud.keychain);
  registry->add<Connectivity>(QStringLiteral("connectivity"), cloud.connectivity);
  registry->add<UrlLauncher>(QStringLiteral("url_launcher"), cloud.urlLauncher);
}
