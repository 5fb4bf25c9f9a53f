/*
 * Turns deployment values fixed at compile time into one settings object that the process shares.
 * Each macro falls back to a default unless the build defines it, and fromBuild() converts them to
 * strings and URLs. current() hands out that result, or the override while setForTesting() has one
 * in place. onWebSite() derives page addresses from whichever object it is called on.
 */
#include "core/config/app_settings.h"

#ifndef KESTROVE_WEB_ADDRESS
// A build's own definition must be a plain string literal too, since QStringLiteral needs one.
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

#ifndef KESTROVE_NOREPLY_SENDER
#define KESTROVE_NOREPLY_SENDER ""
#endif
#ifndef KESTROVE_SUPPORT_EMAIL
#define KESTROVE_SUPPORT_EMAIL ""
#endif
#ifndef KESTROVE_WEB_APP
#define KESTROVE_WEB_APP ""
#endif
#ifndef KESTROVE_STORE_LISTING
#define KESTROVE_STORE_LISTING ""
#endif
#ifndef KESTROVE_TERMS_PAGE
#define KESTROVE_TERMS_PAGE ""
#endif
#ifndef KESTROVE_PRIVACY_PAGE
#define KESTROVE_PRIVACY_PAGE ""
#endif
#ifndef KESTROVE_SOCIAL_PAGES
#define KESTROVE_SOCIAL_PAGES ""
#endif
#ifndef KESTROVE_CREDIT_LINE
#define KESTROVE_CREDIT_LINE ""
#endif

namespace {
// Being a function-local static, it is constructed on first use, whatever the initialisation
// order.
std::optional<AppSettings>& _override() {
  static std::optional<AppSettings> s;
  return s;
}

QUrl _endpoint(const QString& host, const QString& path) {
  // Without this check a missing host would still yield a non-empty URL holding scheme and path.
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
  s.googleAuthorizationEndpoint =
      _endpoint(QStringLiteral(KESTROVE_GOOGLE_ACCOUNTS_HOST), QStringLiteral("/o/oauth2/v2/auth"));
  s.googleTokenEndpoint = _endpoint(QStringLiteral(KESTROVE_GOOGLE_TOKEN_HOST), QStringLiteral("/token"));
  s.supportEmail = QStringLiteral(KESTROVE_SUPPORT_EMAIL);
  s.webApp = QUrl(QStringLiteral(KESTROVE_WEB_APP));
  s.storeListing = QUrl(QStringLiteral(KESTROVE_STORE_LISTING));
  s.termsPage = QUrl(QStringLiteral(KESTROVE_TERMS_PAGE));
  s.privacyPage = QUrl(QStringLiteral(KESTROVE_PRIVACY_PAGE));
  // Six addresses separated by blanks; a missing one stays empty.
  const QStringList pages = QStringLiteral(KESTROVE_SOCIAL_PAGES).split(u' ', Qt::SkipEmptyParts);
  // value() gives an empty string past the end, so with four addresses entries 4 and 5 are empty
  // URLs and the list still has six.
  for (int i = 0; i < 6; ++i) s.socialPages << QUrl(pages.value(i));
  s.creditLine = QStringLiteral(KESTROVE_CREDIT_LINE);
  s.noReplySender = QStringLiteral(KESTROVE_NOREPLY_SENDER);
  return s;
}

const AppSettings& AppSettings::current() {
  static const AppSettings built = fromBuild();
  // Don't keep this reference across setForTesting(), which can replace or destroy the override.
  return _override() ? *_override() : built;
}

void AppSettings::setForTesting(std::optional<AppSettings> settings) { _override() = std::move(settings); }

QUrl AppSettings::onWebSite(const QString& path) const {
  if (webAddress.isEmpty() || !webAddress.isValid()) return {};
  QUrl u = webAddress.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment);
  QString base = u.path();
  // Avoids a double slash: base "/app/" with "/x.json" gives "/app/x.json". `path` must therefore
  // bring its own leading slash.
  if (base.endsWith(u'/')) base.chop(1);
  u.setPath(base + path);
  return u;
}
