#include "root/app_entry.h"

#include "core/platform/plugin_registry.h"
#include "root/app_start.h"

#include <QWidget>

#include <QtGlobal>

#define KESTROVE_EXPORT Q_DECL_EXPORT

extern "C" KESTROVE_EXPORT QWidget* kestroveAppMain(const KestroveLaunch*) {
  // The arguments are not used; the root view is the bootstrap.
  QWidget* root = AppStart::main();
  root->setObjectName("appRoot");
  return root;
}

extern "C" KESTROVE_EXPORT PluginRegistry* kestrovePluginRegistry() { return &PluginRegistry::instance(); }
