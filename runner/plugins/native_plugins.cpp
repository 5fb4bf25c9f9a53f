#include "plugins/native_plugins.h"

#include "core/platform/plugin_registry.h"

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

void registerNativePlugins(PluginRegistry* registry) {
  if (!registry) return;
  for (const QString& name : nativePluginNames()) registry->addNamed(name, std::make_shared<PendingPlugin>(PendingPlugin{name}));
}
