#pragma once

#include "plugins/cloud/cloud_module.h"

#include <QStringList>

class PluginRegistry;

// The native plugins in the order they are registered with the app.
const QStringList& nativePluginNames();

// Registers every native plugin with the app's registry, in nativePluginNames() order.
// A null registry registers nothing. The cloud client comes from `cloud` once the app's
// first frame is drawn; without one, from the client linked into this program
// (setLinkedCloudOpener) or else the module beside the program (data/libcloud.so).
void registerNativePlugins(PluginRegistry* registry, CloudOpener cloud = {});

// For a program that carries the cloud client itself rather than opening the module.
void setLinkedCloudOpener(CloudOpener opener);
