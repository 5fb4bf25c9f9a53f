/*
 * Creates the shared registry on first use.
 */
#include "core/platform/plugin_registry.h"

PluginRegistry& PluginRegistry::instance() {
  static PluginRegistry registry;
  return registry;
}
