#pragma once

#include <QString>
#include <QList>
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
  // What the about dialog, the rules sheet and the feedback form point to: the support
  // address, the web app, the store listing, the terms and privacy pages, the maker's
  // pages on six networks (Facebook, YouTube, Instagram, TikTok, X, LinkedIn, in that
  // order) and the about dialog's credit line.
  QString supportEmail;
  QUrl webApp;
  QUrl storeListing;
  QUrl termsPage;
  QUrl privacyPage;
  QList<QUrl> socialPages;
  // The address the account e-mails (confirmation, password reset) come from.
  QString noReplySender;
  QString creditLine;

  static AppSettings fromBuild();
  static const AppSettings& current();
  static void setForTesting(std::optional<AppSettings> settings);  // none: back to the build's

  // `path` ("/downloads/windows.json") under the web address; empty when none is set.
  QUrl onWebSite(const QString& path) const;
};
