#include "core/config/app_settings.h"

#ifndef KESTROVE_WEB_ADDRESS
#define KESTROVE_WEB_ADDRESS ""
#endif
#ifndef KESTROVE_GOOGLE_CLIENT_ID
#define KESTROVE_GOOGLE_CLIENT_ID ""
#endif
#ifndef KESTROVE_GOOGLE_CLIENT_SECRET
#define KESTROVE_GOOGLE_CLIENT_SECRET ""
#endif
#ifndef KESTROVE_GOOGLE_ACCOUNTS_HOST
#define KESTROVE_GOOGLE_ACCOUNTS_HOST ""
#endif
#ifndef KESTROVE_GOOGLE_TOKEN_HOST
#define KESTROVE_GOOGLE_TOKEN_HOST ""
#endif

namespace {
std::optional<AppSettings>& _override() {
  static std::optional<AppSettings> s;
  return s;
}

QUrl _endpoint(const QString& host, const QString& path) {
  if (host.isEmpty()) return {};
  QUrl u;
  u.setScheme(QStringLiteral("https"));
  u.setHost(host);
  u.setPath(path);
  return u;
}
}  // namespace

AppSettings AppSettings::fromBuild() {
  AppSettings s;
  s.webAddress = QUrl(QStringLiteral(KESTROVE_WEB_ADDRESS));
  s.googleClientId = QStringLiteral(KESTROVE_GOOGLE_CLIENT_ID);
  s.googleClientSecret = QStringLiteral(KESTROVE_GOOGLE_CLIENT_SECRET);
  s.googleAuthorizationEndpoint = _endpoint(QStringLiteral(KESTROVE_GOOGLE_ACCOUNTS_HOST), QStringLiteral("/o/oauth2/v2/auth"));
  s.googleTokenEndpoint = _endpoint(QStringLiteral(KESTROVE_GOOGLE_TOKEN_HOST), QStringLiteral("/token"));
  return s;
}

const AppSettings& AppSettings::current() {
  static const AppSettings built = fromBuild();
  return _override() ? *_override() : built;
}

void AppSettings::setForTesting(std::optional<AppSettings> settings) { _override() = std::move(settings); }

QUrl AppSettings::onWebSite(const QString& path) const {
  if (webAddress.isEmpty() || !webAddress.isValid()) return {};
  QUrl u = webAddress.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment);
  QString base = u.path();
  if (base.endsWith(u'/')) base.chop(1);
  u.setPath(base + path);
  return u;
}
