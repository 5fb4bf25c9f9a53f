#pragma once

#include "core/platform/cloud_emulators.h"

#include <QString>
#include <QUrl>

// Opening an address in an external application: the default browser or mail client.
// The runner implements it on the desktop's URL handler and registers it in
// PluginRegistry under "url_launcher"; tests register their own "browser".
class UrlLauncher {
 public:
  virtual ~UrlLauncher() = default;
  // Answers whether the address was handed to an application that opened it.
  virtual bool open(const QUrl& url) = 0;
  // Shows a local folder in the system's file manager (after a file was saved there);
  // answers whether it opened. Only an existing folder is opened, never a file: a file
  // address would run whatever the system links to it. A launcher that cannot answers false.
  virtual bool openFolder(const QString& folder) {
    (void)folder;
    return false;
  }

  // What may be opened at all: https and mailto addresses, and plain http to the
  // loopback address itself (127.0.0.1 or ::1) when `loopbackHttp` allows it. Any
  // other scheme (file, javascript, a custom handler) is refused.
  static bool allows(const QUrl& url, bool loopbackHttp) {
    if (!url.isValid()) return false;
    const QString scheme = url.scheme();
    if (scheme == QStringLiteral("mailto")) return !url.path().isEmpty();
    if (!url.userInfo().isEmpty() || url.host().isEmpty()) return false;
    if (scheme == QStringLiteral("https")) return true;
    return loopbackHttp && scheme == QStringLiteral("http") && CloudEmulators::isLoopbackHost(url.host());
  }
};
