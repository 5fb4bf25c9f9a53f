/*
 * Hands addresses and folders to the registered UrlLauncher and turns a missing launcher or any
 * exception into false, so callers handle a plain bool. The address or folder is checked before
 * the launcher is looked up.
 */
#include "core/config/external_links.h"

#include "core/config/app_http.h"
#include "core/platform/plugin_registry.h"
#include "core/platform/url_launcher.h"

#include <QDebug>
#include <QFileInfo>

bool ExternalLinks::open(const QUrl& url) {
  if (!UrlLauncher::allows(url, AppHttp::emulatorMode())) {
    qWarning().noquote() << "Link not opened, address refused:" << AppHttp::loggable(url);
    return false;
  }
  auto* launcher = PluginRegistry::instance().get<UrlLauncher>();
  if (!launcher) return false;
  try {
    return launcher->open(url);
  } catch (...) {
    return false;
  }
}

bool ExternalLinks::openFolder(const QString& folder) {
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) return false;
  auto* launcher = PluginRegistry::instance().get<UrlLauncher>();
  if (!launcher) return false;
  try {
    // Made absolute here, so a relative folder resolves against this process's current directory.
    return launcher->openFolder(QFileInfo(folder).absoluteFilePath());
  } catch (...) {
    return false;
  }
}
