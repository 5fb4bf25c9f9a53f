/*
 * Gives the build's own values unless a reader is installed, whose result is returned as it comes,
 * even with an empty version.
 */
#include "core/config/package_info.h"

#include "core/config/app_version.h"

#include <stdexcept>

namespace {
std::function<PackageInfo()>& _reader() {
  static std::function<PackageInfo()> r;
  return r;
}
}  // namespace

PackageInfo PackageInfo::read() {
  if (_reader()) return _reader()();
  PackageInfo info{appversion::version(), appversion::buildNumber()};
  // A blank build number passes; a blank version throws.
  if (info.version.isEmpty()) throw std::runtime_error("the build carries no version");
  return info;
}

void PackageInfo::setReaderForTesting(std::function<PackageInfo()> reader) { _reader() = std::move(reader); }
