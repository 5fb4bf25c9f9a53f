#pragma once

#include "core/config/app_settings.h"
#include "core/platform/url_launcher.h"
#include "support/stand_in_server.h"

#include <QMap>
#include <QNetworkAccessManager>
#include <QStringList>
#include <QUrl>
#include <functional>

// Google's two endpoints on 127.0.0.1. The authorization endpoint checks the eight
// parameters of the consent request and redirects to the loopback address with a code
// and the state (or with an error, as `consent` says); the token endpoint checks the
// code, the client, the secret, the redirect address and that the SHA-256 of the
// verifier is the challenge, and answers an ID token in the form the Auth emulator's
// Google stand-in accepts (the JSON of "sub", "email", "email_verified").
class GoogleStandIn {
 public:
  enum class Consent { grant, deny, otherError, wrongState, noState };

  GoogleStandIn();
  // `base` with the client and both endpoints pointing here.
  AppSettings settings(AppSettings base = {}) const;

  QString clientId = QStringLiteral("123456789012-abcdefghijklmnopqrstuvwxyz012345.apps.googleusercontent.com");
  QString clientSecret = QStringLiteral("GOCSPX-abcdefghijklmnopqrstuvwxyz12");
  QString sub = QStringLiteral("google-user-1");
  QString email = QStringLiteral("driller@example.com");
  Consent consent = Consent::grant;
  int tokenStatus = 200;
  bool omitIdToken = false;
  bool omitAccessToken = false;

  QStringList problems;  // what a check found wrong, in order
  QMap<QString, QString> lastConsentQuery;
  QStringList consentKeys;  // the consent request's parameter names, in order
  int exchanges = 0;
  QString lastCode;  // the code last issued
  StandInServer server;

 private:
  StandInServer::Reply _authorize(const StandInServer::Request& r);
  StandInServer::Reply _token(const StandInServer::Request& r);
  struct Issued {
    QString challenge, redirect;
    bool used = false;
  };
  QMap<QString, Issued> codes_;
};

// The user's browser for tests: it asks for the icon first, as browsers do, then
// follows the consent page's redirect to the app's loopback address once.
class TestBrowser final : public UrlLauncher {
 public:
  bool open(const QUrl& url) override;

  bool opens = true;       // false: the platform reports that nothing opened
  bool askForIcon = true;  // a favicon request to the loopback address before the answer
  bool followRedirect = true;
  QList<QUrl> opened;
  int iconStatus = 0;  // what the loopback address answered to the icon request
  int pageStatus = 0;  // ... and to the answer
  QByteArray page;
  QUrl redirect;  // where the consent page sent the browser
  bool finished = false;

 private:
  QNetworkAccessManager net_;
};
