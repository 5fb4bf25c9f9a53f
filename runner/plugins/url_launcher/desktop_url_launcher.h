#pragma once

#include "core/platform/url_launcher.h"

#include <functional>

// Opens addresses with the desktop's own handler (QDesktopServices). It refuses what
// UrlLauncher::allows refuses; plain http to loopback passes here, and the app itself
// refuses it outside emulator mode.
class DesktopUrlLauncher final : public UrlLauncher {
 public:
  bool open(const QUrl& url) override;
  // An existing folder, as a file address to the desktop's handler (its file manager).
  bool openFolder(const QString& folder) override;
  // The handler, replaceable for tests of the plugin.
  std::function<bool(const QUrl&)> handler;
};
