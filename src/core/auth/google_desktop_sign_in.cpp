#include "core/auth/google_desktop_sign_in.h"

#include "core/config/app_http.h"
#include "core/config/external_links.h"
#include "core/utils/json.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QMetaObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTimer>

namespace {

const char kUnreserved[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";
constexpr int kUnreservedCount = 66;

QByteArray formBody(const QList<std::pair<QString, QString>>& fields) {
  QByteArray out;
  for (const auto& [key, value] : fields) {
    if (!out.isEmpty()) out += '&';
    out += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
  }
  return out;
}

// The token exchange, made outside the coroutine (GCC 12 mishandles braced lists in them).
AppHttpRequest exchangeRequest(const AppSettings& settings, const QString& code, const QString& redirectUri,
                               const QString& verifier) {
  AppHttpRequest r;
  r.method = "POST";
  r.url = settings.googleTokenEndpoint;
  r.headers = {{QStringLiteral("Content-Type"), QStringLiteral("application/x-www-form-urlencoded")},
               {QStringLiteral("Accept"), QStringLiteral("application/json")}};
  r.body = formBody({{QStringLiteral("code"), code},
                     {QStringLiteral("client_id"), settings.googleClientId},
                     {QStringLiteral("client_secret"), settings.googleClientSecret},
                     {QStringLiteral("redirect_uri"), redirectUri},
                     {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
                     {QStringLiteral("code_verifier"), verifier}});
  r.timeout = GoogleDesktopSignIn::kExchangeWait;
  r.maxBytes = 64 * 1024;
  return r;
}

}  // namespace

// ---- the loopback listener ----

LoopbackAnswer::LoopbackAnswer(QString expectedState, Timers& timers)
    : expectedState_(std::move(expectedState)), timers_(timers) {
  connect(&server_, &QTcpServer::newConnection, this, &LoopbackAnswer::_accept);
}

LoopbackAnswer::~LoopbackAnswer() {
  for (TimerId t : idle_) timers_.cancel(t);
  idle_.clear();
  server_.close();
  const auto open = sockets_;
  sockets_.clear();
  for (QTcpSocket* s : open) {
    s->abort();
    delete s;
  }
}

bool LoopbackAnswer::listen() {
  // The IPv4 loopback address only: nothing on the network can reach the port.
  server_.setMaxPendingConnections(kMaxConnections);
  return server_.listen(QHostAddress(QHostAddress::LocalHost), 0);
}

void LoopbackAnswer::close() {
  if (closed_) return;
  closed_ = true;
  server_.close();
  const auto open = sockets_;
  for (QTcpSocket* s : open) _drop(s);
  if (waiter_) {
    auto h = waiter_;
    waiter_ = {};
    QMetaObject::invokeMethod(
        this, [h] { h.resume(); }, Qt::QueuedConnection);
  }
}

void LoopbackAnswer::_accept() {
  while (server_.hasPendingConnections()) {
    QTcpSocket* s = server_.nextPendingConnection();
    if (!s) break;
    if (closed_ || answer_ || sockets_.size() >= kMaxConnections) {
      s->abort();
      s->deleteLater();
      continue;
    }
    s->setParent(nullptr);
    sockets_.insert(s);
    s->setProperty("head", QByteArray());
    connect(s, &QTcpSocket::readyRead, this, [this, s] { _read(s); });
    connect(s, &QTcpSocket::disconnected, this, [this, s] { _drop(s); });
    QPointer<QTcpSocket> weak(s);
    idle_[s] = timers_.singleShot(kIdle, [this, weak] {
      if (weak && sockets_.contains(weak.data())) {
        idle_.remove(weak.data());
        _drop(weak.data());
      }
    });
  }
}

void LoopbackAnswer::_drop(QTcpSocket* s) {
  if (!sockets_.remove(s)) return;
  if (auto it = idle_.find(s); it != idle_.end()) {
    timers_.cancel(*it);
    idle_.erase(it);
  }
  s->disconnect(this);
  s->abort();
  s->deleteLater();
}

void LoopbackAnswer::_respond(QTcpSocket* s, int status, const QByteArray& reason, const QByteArray& type,
                              const QByteArray& body) {
  QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
  if (!type.isEmpty()) head += "Content-Type: " + type + "\r\n";
  head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
  head += "Cache-Control: no-store\r\nConnection: close\r\n\r\n";
  s->write(head + body);
  s->flush();
  // The answered connection leaves the listener and closes once its answer is out (at
  // most 5 seconds), so that the browser gets the whole page.
  sockets_.remove(s);
  if (auto it = idle_.find(s); it != idle_.end()) {
    timers_.cancel(*it);
    idle_.erase(it);
  }
  s->disconnect(this);
  connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
  QTimer::singleShot(5000, s, [s] { s->abort(); });
  s->disconnectFromHost();
}

void LoopbackAnswer::_read(QTcpSocket* s) {
  if (!sockets_.contains(s)) return;
  QByteArray head = s->property("head").toByteArray();
  head += s->read(kMaxHead + 1 - head.size());
  const int end = head.indexOf("\r\n\r\n");
  if (end < 0) {
    if (head.size() > kMaxHead) {
      _respond(s, 431, "Request Header Fields Too Large", {}, {});
    } else {
      s->setProperty("head", head);
    }
    return;
  }
  const QList<QByteArray> line = head.left(head.indexOf("\r\n")).split(' ');
  const bool http = line.size() == 3 && !line[0].isEmpty() && line[1].startsWith('/') && line[2].startsWith("HTTP/1.");
  if (!http) {
    _respond(s, 400, "Bad Request", {}, {});
    return;
  }
  const QMap<QString, QString> query = queryOf(line[1]);
  if (!query.contains(QStringLiteral("code")) && !query.contains(QStringLiteral("error"))) {
    // The browser asking for an icon, or anything else: not the answer.
    _respond(s, 404, "Not Found", {}, {});
    return;
  }
  // Only an answer that carries the state sent belongs to this sign-in. Any other (a
  // local process, a stale tab) gets the "did not finish" page and the listening goes
  // on: nobody but Google's redirect can end the sign-in, with a code or an error.
  const bool ours = query.contains(QStringLiteral("state")) && query.value(QStringLiteral("state")) == expectedState_;
  if (!ours) {
    _respond(s, 400, "Bad Request", "text/html; charset=utf-8", GoogleDesktopSignIn::page(false));
    return;
  }
  // The page tells the truth: "signed in" only for a code.
  const QString code = query.value(QStringLiteral("code"));
  const bool ok = !code.isEmpty() && !query.contains(QStringLiteral("error"));
  _respond(s, 200, "OK", "text/html; charset=utf-8", GoogleDesktopSignIn::page(ok));
  answer_ = query;
  close();
}

QMap<QString, QString> LoopbackAnswer::queryOf(const QByteArray& target) {
  QMap<QString, QString> out;
  const int q = target.indexOf('?');
  if (q < 0) return out;
  QByteArray query = target.mid(q + 1);
  if (const int hash = query.indexOf('#'); hash >= 0) query.truncate(hash);
  int taken = 0;
  for (const QByteArray& pair : query.split('&')) {
    if (taken >= 32) break;
    if (pair.isEmpty()) continue;
    ++taken;
    const int eq = pair.indexOf('=');
    const QByteArray rawKey = eq < 0 ? pair : pair.left(eq);
    const QByteArray rawValue = eq < 0 ? QByteArray() : pair.mid(eq + 1);
    const QString key = QString::fromUtf8(QByteArray::fromPercentEncoding(rawKey));
    if (key.isEmpty() || out.contains(key)) continue;
    out.insert(key, QString::fromUtf8(QByteArray::fromPercentEncoding(rawValue)));
  }
  return out;
}

// ---- the flow ----

QString GoogleDesktopSignIn::codeChallenge(const QString& verifier) {
  const QByteArray digest = QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256);
  return QString::fromLatin1(digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString GoogleDesktopSignIn::randomText(int length) {
  QString out;
  out.reserve(length);
  QRandomGenerator* random = QRandomGenerator::system();
  while (out.size() < length) {
    // 198 = 3 * 66: bytes at or above it are drawn again, so every character is equally likely.
    const quint32 byte = random->generate() & 0xFF;
    if (byte >= 198) continue;
    out.append(QLatin1Char(kUnreserved[byte % kUnreservedCount]));
  }
  return out;
}

QUrl GoogleDesktopSignIn::authorizationUrl(const AppSettings& settings, const QString& redirectUri,
                                           const QString& challenge, const QString& state) {
  QUrl url = settings.googleAuthorizationEndpoint;
  const QList<std::pair<QString, QString>> params = {
      {QStringLiteral("client_id"), settings.googleClientId},
      {QStringLiteral("redirect_uri"), redirectUri},
      {QStringLiteral("response_type"), QStringLiteral("code")},
      {QStringLiteral("scope"), QStringLiteral("openid email profile")},
      {QStringLiteral("code_challenge"), challenge},
      {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
      {QStringLiteral("state"), state},
      {QStringLiteral("prompt"), QStringLiteral("select_account")},
  };
  url.setQuery(QString::fromLatin1(formBody(params)), QUrl::StrictMode);
  return url;
}

QByteArray GoogleDesktopSignIn::page(bool ok) {
  const QString english = ok ? QStringLiteral("You are signed in. You can close this tab and go back to Kestrove.")
                             : QStringLiteral("Sign-in did not finish. Close this tab and try again in Kestrove.");
  const QString arabic = ok ? QStringLiteral("تم تسجيل الدخول. يمكنك إغلاق هذه الصفحة والعودة إلى Kestrove.")
                            : QStringLiteral("لم يكتمل تسجيل الدخول. أغلق هذه الصفحة وحاول مرة أخرى في Kestrove.");
  const QString html = QStringLiteral(
                           "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Kestrove</title><style>"
                           "html,body{height:100%;margin:0}"
                           "body{display:flex;flex-direction:column;align-items:center;justify-content:center;"
                           "font-family:\"Segoe UI\",Arial,sans-serif;background:#0d2f55;color:#ffffff;"
                           "text-align:center}"
                           "p{font-size:18px;max-width:520px;line-height:1.5;margin:8px 24px}"
                           "</style></head><body><h2>Kestrove</h2><p>%1</p><p dir=\"rtl\">%2</p></body></html>\n")
                           .arg(english, arabic);
  return html.toUtf8();
}

QString GoogleDesktopSignIn::cleanReason(const QString& text) {
  QString out;
  out.reserve(std::min<qsizetype>(text.size(), kReasonChars));
  for (QChar c : text) {
    if (out.size() >= kReasonChars) break;
    const char16_t u = c.unicode();
    if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0) || u == 0x2028 || u == 0x2029) continue;
    out.append(c);
  }
  if (text.size() > out.size() && out.size() >= kReasonChars) out += QStringLiteral("…");
  return out;
}

QCoro::Task<std::optional<GoogleDesktopTokens>> GoogleDesktopSignIn::run(Timers& timers) {
  const AppSettings settings = AppSettings::current();
  if (settings.googleClientId.isEmpty() || settings.googleAuthorizationEndpoint.isEmpty() ||
      settings.googleTokenEndpoint.isEmpty())
    throw GoogleDesktopSignInException(QStringLiteral("the sign-in is not configured"));

  const QString verifier = randomText(kVerifierLength);
  const QString state = randomText(kStateLength);
  // Listening starts before the browser opens, so no redirect is missed.
  auto listener = std::make_unique<LoopbackAnswer>(state, timers);
  if (!listener->listen()) throw GoogleDesktopSignInException(QStringLiteral("no local port for the answer"));
  const QString redirectUri = QStringLiteral("http://127.0.0.1:%1").arg(listener->port());
  const QUrl consent = authorizationUrl(settings, redirectUri, codeChallenge(verifier), state);
  if (!ExternalLinks::open(consent)) throw GoogleDesktopSignInException(QStringLiteral("the browser did not open"));

  auto timedOut = std::make_shared<bool>(false);
  LoopbackAnswer* raw = listener.get();
  const TimerId limit = timers.singleShot(kAnswerWait, [raw, timedOut] {
    *timedOut = true;
    raw->close();
  });
  auto waiting = listener->wait();
  const std::optional<QMap<QString, QString>> answer = co_await waiting;
  timers.cancel(limit);
  listener.reset();  // the port closes here, whatever comes next

  if (!answer) {
    if (*timedOut) co_return std::nullopt;
    throw GoogleDesktopSignInException(QStringLiteral("the sign-in page closed"));
  }
  const QString error = answer->value(QStringLiteral("error"));
  if (error == QStringLiteral("access_denied")) co_return std::nullopt;
  const QString code = answer->value(QStringLiteral("code"));
  const bool stateMatches =
      answer->contains(QStringLiteral("state")) && answer->value(QStringLiteral("state")) == state;
  if (code.isEmpty() || !stateMatches || !error.isEmpty()) {
    const QString reason = error.isEmpty() ? QString() : cleanReason(error);
    throw GoogleDesktopSignInException(reason.isEmpty() ? QStringLiteral("unexpected answer") : reason);
  }

  AppHttpRequest exchange = exchangeRequest(settings, code, redirectUri, verifier);
  AppHttpAnswer tokens;
  bool exchangeTimedOut = false;
  try {
    auto call = AppHttp::send(std::move(exchange), timers);
    tokens = co_await call;
  } catch (const AppHttpError& e) {
    if (e.kind() != AppHttpError::Kind::timeout) throw;
    exchangeTimedOut = true;
  }
  if (exchangeTimedOut) co_return std::nullopt;
  if (tokens.status != 200)
    throw GoogleDesktopSignInException(
        QStringLiteral("token exchange %1: %2").arg(tokens.status).arg(cleanReason(QString::fromUtf8(tokens.body))));
  const auto body = json::parse(std::string_view(tokens.body.constData(), tokens.body.size()));
  const std::optional<QString> idToken = body && body->is_object() ? json::text(*body, "id_token") : std::nullopt;
  if (!idToken || idToken->isEmpty()) throw GoogleDesktopSignInException(QStringLiteral("no ID token in the answer"));
  GoogleDesktopTokens result;
  result.idToken = *idToken;
  result.accessToken = json::text(*body, "access_token");
  co_return result;
}
