#include "root/app_entry.h"

#include "core/platform/plugin_registry.h"
#include "core/startup/startup_trace.h"
#include "root/app_start.h"

#include <QWidget>

#include <QtGlobal>

#define KESTROVE_EXPORT Q_DECL_EXPORT

extern "C" KESTROVE_EXPORT QWidget* kestroveAppMain(const KestroveLaunch* launch) {
  // The arguments are not used; the root view is the bootstrap.
  if (launch && launch->startedNs > 0) {
    StartupTrace::beginAt(launch->startedNs);
    if (launch->loadedNs > 0) StartupTrace::markAt("app library loaded", launch->loadedNs);
  }
  QWidget* root = AppStart::main(launch ? launch->host : nullptr);
  root->setObjectName("appRoot");
  return root;
}

extern "C" KESTROVE_EXPORT PluginRegistry* kestrovePluginRegistry() { return &PluginRegistry::instance(); }
