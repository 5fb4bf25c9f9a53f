#pragma once

#include <QString>
#include <functional>

// The installed app's version and build number, as the platform's package information
// gives them. Reading can fail where the platform has none; tests replace the reader.
struct PackageInfo {
  QString version;      // "1.0.12"
  QString buildNumber;  // "15"
  bool operator==(const PackageInfo&) const = default;

  // Throws std::runtime_error when the information is not available.
  static PackageInfo read();
  static void setReaderForTesting(std::function<PackageInfo()> reader);  // empty: the build's values
};
