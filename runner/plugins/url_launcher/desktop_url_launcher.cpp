#include "plugins/url_launcher/desktop_url_launcher.h"

#include <QDesktopServices>
#include <QFileInfo>

bool DesktopUrlLauncher::open(const QUrl& url) {
  if (!UrlLauncher::allows(url, /*loopbackHttp=*/true)) return false;
  return handler ? handler(url) : QDesktopServices::openUrl(url);
}

bool DesktopUrlLauncher::openFolder(const QString& folder) {
  const QFileInfo info(folder);
  if (folder.isEmpty() || !info.isDir()) return false;
  const QUrl url = QUrl::fromLocalFile(info.absoluteFilePath());
  return handler ? handler(url) : QDesktopServices::openUrl(url);
}
