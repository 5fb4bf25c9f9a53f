/*
 * Plays both ends of an OAuth sign-in with PKCE for tests: the provider that issues and redeems
 * codes, and the browser that carries the redirect back to the app. A consent request that passes
 * its checks stores a code with its challenge and redirect address, and the token request must
 * later match that entry. Failed checks from either endpoint collect in `problems`. The browser
 * half works through chained network replies, so a test has to run the event loop until `finished`
 * is true.
 */
#include "support/google_stand_in.h"

#include <QCryptographicHash>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>
#include <QUuid>

namespace {
// Splitting comes before decoding, so an encoded `&` or `=` stays inside its value. Plus signs
// become spaces before percent-decoding for the same reason: `a=1%2B2+3` gives `1+2 3`. A pair
// without `=` is skipped, and the last of duplicate keys wins.
QMap<QString, QString> formFields(const QByteArray& body) {
  QMap<QString, QString> out;
  for (const QByteArray& pair : body.split('&')) {
    const int eq = pair.indexOf('=');
    if (eq < 0) continue;
    QByteArray k = pair.left(eq), v = pair.mid(eq + 1);
    k.replace('+', ' ');
    v.replace('+', ' ');
    out.insert(QString::fromUtf8(QByteArray::fromPercentEncoding(k)),
               QString::fromUtf8(QByteArray::fromPercentEncoding(v)));
  }
  return out;
}

StandInServer::Reply json(int status, const QByteArray& body) { return {status, "application/json", body, {}}; }
}  // namespace

GoogleStandIn::GoogleStandIn() {
  // The handler keeps this object's address, so the object must stay in place while the server can
  // call it.
  server.handler = [this](const StandInServer::Request& r) -> StandInServer::Reply {
    if (r.method == "GET" && r.path == "/o/oauth2/v2/auth") return _authorize(r);
    if (r.method == "POST" && r.path == "/token") return _token(r);
    return {404, "text/plain", "not here", {}};
  };
}

AppSettings GoogleStandIn::settings(AppSettings base) const {
  base.googleClientId = clientId;
  base.googleClientSecret = clientSecret;
  base.googleAuthorizationEndpoint = QUrl(server.origin() + "/o/oauth2/v2/auth");
  base.googleTokenEndpoint = QUrl(server.origin() + "/token");
  return base;
}

StandInServer::Reply GoogleStandIn::_authorize(const StandInServer::Request& r) {
  consentKeys = r.queryKeys;
  lastConsentQuery = r.query;
  const QMap<QString, QString>& q = r.query;
  auto need = [&](const QString& key, const QString& value) {
    if (q.value(key) != value) problems << QStringLiteral("%1 is %2").arg(key, q.value(key));
  };
  need("client_id", clientId);
  need("response_type", "code");
  need("scope", "openid email profile");
  need("code_challenge_method", "S256");
  need("prompt", "select_account");
  const QString challenge = q.value("code_challenge");
  // A SHA-256 digest is 32 bytes, which is 43 base64url characters once the one padding sign is
  // dropped.
  if (challenge.size() != 43) problems << QStringLiteral("challenge of %1 characters").arg(challenge.size());
  const QUrl redirect(q.value("redirect_uri"));
  if (redirect.scheme() != "http" || redirect.host() != "127.0.0.1" || redirect.port() <= 0 ||
      !redirect.path().isEmpty())
    problems << QStringLiteral("redirect_uri %1").arg(q.value("redirect_uri"));
  if (q.value("state").isEmpty()) problems << "no state";
  // Eight is the five values compared by `need` plus code_challenge, redirect_uri and state, so an
  // extra parameter is noticed too.
  if (r.queryKeys.size() != 8) problems << QStringLiteral("%1 parameters").arg(r.queryKeys.size());
  // `problems` is not cleared between requests, so an earlier entry, even one from a token
  // exchange, also turns this request into a 400.
  if (!problems.isEmpty()) return {400, "text/plain", "bad consent request", {}};

  QUrlQuery answer;
  const QString state = q.value("state");
  switch (consent) {
    case Consent::grant:
    case Consent::wrongState:
    case Consent::noState: {
      const QString code = "4/" + QUuid::createUuid().toString(QUuid::Id128);
      // The wrongState and noState cases store a redeemable code as well, so the state is all that
      // sets their answer apart from a granted one.
      codes_.insert(code, Issued{challenge, q.value("redirect_uri")});
      lastCode = code;
      answer.addQueryItem("code", code);
      if (consent == Consent::grant) answer.addQueryItem("state", state);
      if (consent == Consent::wrongState) answer.addQueryItem("state", state + "x");
      break;
    }
    case Consent::deny:
      answer.addQueryItem("error", "access_denied");
      answer.addQueryItem("state", state);
      break;
    case Consent::otherError:
      answer.addQueryItem("error", "invalid_scope\r\nSet-Cookie: x");
      answer.addQueryItem("state", state);
      break;
  }
  QUrl to(q.value("redirect_uri"));
  to.setPath("/");
  to.setQuery(answer);
  return {302, "text/plain", "", {{"Location", to.toEncoded()}}};
}

StandInServer::Reply GoogleStandIn::_token(const StandInServer::Request& r) {
  ++exchanges;
  const QMap<QString, QString> f = formFields(r.body);
  const QString code = f.value("code");
  QString wrong;
  // The code is looked up before any `codes_[code]` comparison, because `operator[]` on a QMap
  // would insert an empty entry for an unknown code. The first mismatch ends the chain and is the
  // one reported.
  if (f.value("grant_type") != "authorization_code") wrong = "grant_type";
  else if (!codes_.contains(code) || codes_[code].used) wrong = "code";
  else if (f.value("client_id") != clientId) wrong = "client_id";
  else if (f.value("client_secret") != clientSecret) wrong = "client_secret";
  else if (f.value("redirect_uri") != codes_[code].redirect) wrong = "redirect_uri";
  else {
    const QByteArray digest = QCryptographicHash::hash(f.value("code_verifier").toLatin1(), QCryptographicHash::Sha256);
    const QString expected =
        QString::fromLatin1(digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    if (expected != codes_[code].challenge) wrong = "code_verifier";
  }
  if (!wrong.isEmpty()) {
    problems << "token exchange: " + wrong;
    return json(400, "{\"error\":\"invalid_grant\",\"error_description\":\"bad " + wrong.toUtf8() + "\"}");
  }
  // The code is spent before `tokenStatus` is looked at, so a retry after a simulated server error
  // is refused as "code". A failed check above leaves it unspent.
  codes_[code].used = true;
  if (tokenStatus != 200) return json(tokenStatus, "{\"error\":\"server_error\"}");
  // The Auth emulator's Google stand-in takes this JSON as the ID token.
  QByteArray idToken =
      "{\"sub\":\"" + sub.toUtf8() + "\",\"email\":\"" + email.toUtf8() + "\",\"email_verified\":true}";
  QByteArray body = "{";
  // The ID token is itself JSON, so its quotes are escaped to fit inside a JSON string.
  if (!omitIdToken) body += "\"id_token\":" + QByteArray("\"") + idToken.replace("\"", "\\\"") + "\"";
  if (!omitAccessToken) body += QByteArray(omitIdToken ? "" : ",") + "\"access_token\":\"ya29.test\"";
  body += ",\"token_type\":\"Bearer\",\"expires_in\":3599}";
  // With both tokens omitted the body starts `{,"token_type"`, and dropping the second character
  // makes it valid JSON.
  if (body.startsWith("{,")) body.remove(1, 1);
  return json(200, body);
}

bool TestBrowser::open(const QUrl& url) {
  opened << url;
  if (!opens) return false;
  // The page loads after the app has gone back to waiting, as a real browser's would.
  QNetworkRequest consent(url);
  // Redirects are not followed automatically, so that the Location can be recorded and the icon
  // requested before the answer is delivered.
  consent.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  QNetworkReply* first = net_.get(consent);
  QObject::connect(first, &QNetworkReply::finished, first, [this, first] {
    first->deleteLater();
    redirect = QUrl(QString::fromUtf8(first->rawHeader("Location")));
    // A refused consent request has no Location header, so it ends here with `pageStatus`
    // unchanged.
    if (!followRedirect || !redirect.isValid() || redirect.isEmpty()) {
      finished = true;
      return;
    }
    auto answer = [this] {
      QNetworkReply* page = net_.get(QNetworkRequest(redirect));
      QObject::connect(page, &QNetworkReply::finished, page, [this, page] {
        page->deleteLater();
        pageStatus = page->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        this->page = page->readAll();
        finished = true;
      });
    };
    if (!askForIcon) {
      answer();
      return;
    }
    QUrl icon = redirect;
    icon.setPath("/favicon.ico");
    // A null query removes the code and state from the icon's address.
    icon.setQuery(QString());
    QNetworkReply* iconReply = net_.get(QNetworkRequest(icon));
    // `answer` is captured by copy because the enclosing callback has returned by the time the
    // icon reply finishes.
    QObject::connect(iconReply, &QNetworkReply::finished, iconReply, [this, iconReply, answer] {
      iconReply->deleteLater();
      iconStatus = iconReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
      answer();
    });
  });
  return true;
}
