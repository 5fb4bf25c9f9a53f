#pragma once

#include <QString>

// The app's version and build number, set by the build (the project version and the
// KESTROVE_BUILD_NUMBER setting).
namespace appversion {
QString version();      // "1.0.12"
QString buildNumber();  // "15"
QString text();         // "1.0.12+15", as error reports carry it
}  // namespace appversion
