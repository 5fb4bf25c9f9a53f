/*
 * Turns the build's version macros into strings; a blank build number leaves text() without its
 * "+", so "1.0.12" stands alone.
 */
#include "core/config/app_version.h"

#ifndef KESTROVE_VERSION
#error "KESTROVE_VERSION is set by the build"
#endif

namespace appversion {
QString version() { return QStringLiteral(KESTROVE_VERSION); }
QString buildNumber() { return QStringLiteral(KESTROVE_BUILD_NUMBER); }
QString text() {
  const QString build = buildNumber();
  return build.isEmpty() ? version() : version() + QLatin1Char('+') + build;
}
}  // namespace appversion
