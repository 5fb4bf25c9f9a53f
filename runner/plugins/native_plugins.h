#pragma once

#include <QStringList>

class PluginRegistry;

// The native plugins in the order they are registered with the app.
const QStringList& nativePluginNames();

// Registers every native plugin with the app's registry, in nativePluginNames() order.
// A null registry registers nothing.
void registerNativePlugins(PluginRegistry* registry);
