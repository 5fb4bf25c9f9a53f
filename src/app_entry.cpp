#include "app_entry.h"

#include "core/platform/plugin_registry.h"

#include <QLabel>
#include <QWidget>

#define KESTROVE_EXPORT __attribute__((visibility("default")))

extern "C" KESTROVE_EXPORT QWidget* kestroveAppMain(const KestroveLaunch*) {
  // The start-up sequence grows here; for now the app shows an empty root view.
  auto* root = new QWidget;
  root->setObjectName("appRoot");
  return root;
}

extern "C" KESTROVE_EXPORT PluginRegistry* kestrovePluginRegistry() { return &PluginRegistry::instance(); }
