/*
 * Builds the client and its keychain on what the host lends and hands both back as shared
 * pointers; the client gets only a raw pointer to the keychain, so the two must be kept together.
 */
#include "plugins/cloud/cloud_module.h"

#include "plugins/cloud/cloud_client.h"
#include "plugins/cloud/keychain_storage.h"

CloudServices makeCloudServices(const CloudHost& host) {
  auto keychain = std::make_shared<KeychainStorage>();
  CloudClient::Environment env;
  env.clock = host.clock;
  env.timers = host.timers;
  env.transportTimers = host.timers;
  env.secure = keychain.get();  // kept beside the client in the services, as long as the program
  env.cacheRoot = host.cacheRoot;
  env.connectivity = host.connectivity;
  env.registry = host.registry;
  CloudServices services;
  services.core = std::make_shared<CloudClient>(env);
  services.secure = std::move(keychain);
  return services;
}
