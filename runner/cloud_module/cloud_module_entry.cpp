// The cloud client as the module the program opens after the app's first frame
// (runner/plugins/cloud/cloud_module.h).
#include "plugins/cloud/cloud_module.h"

#include <exception>
#include <stdexcept>
#include <type_traits>

extern "C" bool kestroveCloudOpen(const CloudHost* host, CloudServices* services, QString* error) {
  // Nothing may leave the module as an exception: the program gets the reason instead.
  try {
    if (!host || !services) throw std::invalid_argument("no host to open the cloud client on");
    *services = makeCloudServices(*host);
    return true;
  } catch (const std::exception& e) {
    if (error) *error = QString::fromUtf8(e.what());
  } catch (...) {
    if (error) *error = QStringLiteral("unknown error");
  }
  return false;
}

// The entry point keeps its C name and the type the program casts it to.
static_assert(std::is_same_v<decltype(&kestroveCloudOpen), KestroveCloudOpenFn>);
