#include "plugins/url_launcher/desktop_url_launcher.h"

#include <QDesktopServices>

bool DesktopUrlLauncher::open(const QUrl& url) {
  if (!UrlLauncher::allows(url, /*loopbackHttp=*/true)) return false;
  return handler ? handler(url) : QDesktopServices::openUrl(url);
}
