#pragma once

#include <QString>
#include <QUrl>
#include <optional>

// Addresses and client credentials that belong to the deployment, given when the
// program is built (CMake cache entries KESTROVE_WEB_ADDRESS and KESTROVE_GOOGLE_*);
// none is fixed in the code. Tests replace them.
struct AppSettings {
  // The product's web site ("https://<host>/"): the release file, the download page
  // and the continue address of account e-mails live under it.
  QUrl webAddress;
  // The desktop Google sign-in's OAuth client (the secret goes only into the token
  // exchange) and Google's two endpoints.
  QString googleClientId;
  QString googleClientSecret;
  QUrl googleAuthorizationEndpoint;  // https://<accounts host>/o/oauth2/v2/auth
  QUrl googleTokenEndpoint;          // https://<token host>/token

  static AppSettings fromBuild();
  static const AppSettings& current();
  static void setForTesting(std::optional<AppSettings> settings);  // none: back to the build's

  // `path` ("/downloads/windows.json") under the web address; empty when none is set.
  QUrl onWebSite(const QString& path) const;
};
