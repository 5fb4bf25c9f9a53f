// Linked into a program that carries the cloud client itself (the end-to-end tests, which
// have no module beside them): the native plugins then open this client instead of the
// module.
#include "plugins/cloud/cloud_module.h"
#include "plugins/native_plugins.h"

namespace {
const bool linked = [] {
  setLinkedCloudOpener([](const CloudHost& host, CloudServices& services, QString&) {
    services = makeCloudServices(host);
    return true;
  });
  return true;
}();
}  // namespace
