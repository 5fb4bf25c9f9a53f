/*
 * Plays a small HTTP/1.1 server on raw loopback sockets. Bytes from a client pile up in its
 * Connection until parse() can cut out one whole request; answer() then matches it against the
 * rules, checks the token, logs it and gets a reply from the rule's handler or, without a rule,
 * through forward(). send() writes the head and play() walks the reply's steps, going back to the
 * event loop at a pause or stall and resuming from a timer or release(). The busy flag keeps one
 * reply per connection in play; when it is whole, play() calls parse() again for requests that
 * queued up.
 */
#include "support/ai_stand_in.h"

#include "core/config/firebase_endpoints.h"
#include "core/cloud/cloud_start.h"

#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <sys/socket.h>

namespace {

const char* reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

// The payload of an unsigned (emulator) JWT.
std::optional<QString> jwtUser(const QString& token) {
  // An unsigned token still ends in a dot, so its empty signature counts as a part: "head.body."
  // splits into three. A payload that is not a JSON object gives an empty one here, and so no
  // user.
  const QStringList parts = token.split(u'.');
  if (parts.size() != 3) return std::nullopt;
  const QByteArray payload =
      QByteArray::fromBase64(parts[1].toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
  const QJsonObject o = QJsonDocument::fromJson(payload).object();
  for (const char* key : {"user_id", "sub"})
    if (const QString uid = o.value(QLatin1String(key)).toString(); !uid.isEmpty()) return uid;
  return std::nullopt;
}

}  // namespace

// Owned by connections_. The socket and timer handlers hold weak pointers, so once drop() has
// taken an entry off the list, a late signal finds nothing to act on.
struct AiStandIn::Connection {
  QPointer<QTcpSocket> socket;
  // Received bytes not yet consumed: part of a request, or later requests that came while a reply
  // was playing.
  QByteArray in;
  bool busy = false;  // a reply is being played
  // The reply being played.
  QList<Step> steps;
  int next = 0;
  Framing framing = Framing::length;
  // The gate that a stall step waits at; empty while the reply is not stalled, which is how
  // stalled() tells them apart.
  QString stalledOn;
  std::unique_ptr<QTimer> pause;
};

AiStandIn::Reply AiStandIn::Reply::json(int status, QByteArray body) {
  Reply r;
  r.status = status;
  r.headers << std::pair<QByteArray, QByteArray>{"Content-Type", "application/json"};
  r.steps << Step::piece(std::move(body));
  return r;
}

AiStandIn::Reply AiStandIn::Reply::ndjson(const QList<QByteArray>& lines) {
  Reply r;
  r.headers << std::pair<QByteArray, QByteArray>{"Content-Type", "application/x-ndjson"};
  r.framing = Framing::chunked;
  for (const QByteArray& l : lines) r.steps << Step::piece(l + '\n');
  return r;
}

// The pieces go out untouched: the caller writes the "data:" prefixes and blank lines, and may cut
// one event across two pieces.
AiStandIn::Reply AiStandIn::Reply::events(const QList<QByteArray>& pieces) {
  Reply r;
  r.headers << std::pair<QByteArray, QByteArray>{"Content-Type", "text/event-stream"};
  r.framing = Framing::chunked;
  for (const QByteArray& p : pieces) r.steps << Step::piece(p);
  return r;
}

AiStandIn::AiStandIn() {
  QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] { accept(); });
  // Port 0 lets the system pick a free one, so port() and origin() have a real value only once
  // this has run.
  server_.listen(QHostAddress::LocalHost, 0);
}

AiStandIn::~AiStandIn() { stop(); }

// Set projectId and region before this call and before onFunction(), which builds them into the
// rule's path when the rule is added.
void AiStandIn::install() {
  CloudOptions o = CloudStart::options();
  o.projectId = projectId;
  o.emulators = CloudEmulators::onHost(QStringLiteral("127.0.0.1"), 9, 9, 9, port());
  CloudStart::setOptions(o);
  FirebaseEndpoints::setConfig({projectId, region, QUrl(origin())});
}

void AiStandIn::on(QByteArray method, QString path, Answer answer, QStringList queryKeys, bool authenticated) {
  rules_ << Rule{std::move(method), std::move(path), std::move(queryKeys), authenticated, std::move(answer)};
}

void AiStandIn::on(QByteArray method, QString path, Reply reply, QStringList queryKeys, bool authenticated) {
  on(
      std::move(method), std::move(path), [reply](const Request&) { return reply; }, std::move(queryKeys),
      authenticated);
}

void AiStandIn::serveAiFiles() {
  onFunction(QStringLiteral("aiFiles"), [this](const Request& r) {
    const QJsonObject body = QJsonDocument::fromJson(r.body).object();
    const QString action = body.value(QLatin1String("action")).toString();
    // The first call of a user makes an empty map here. Lookups stay inside it, so an id uploaded
    // by one user is a 404 for another.
    auto& mine = files[r.uid];
    if (action == QLatin1String("upload")) {
      const QString id = QStringLiteral("file_%1").arg(mine.size() + 1);
      mine.insert(id, body);
      return Reply::json(200, QJsonDocument(QJsonObject{{"fileId", id}}).toJson(QJsonDocument::Compact));
    }
    if (action == QLatin1String("download")) {
      const QString id = body.value(QLatin1String("fileId")).toString();
      if (!mine.contains(id)) return Reply::json(404, R"({"error":"no such file"})");
      const QJsonObject f = mine.value(id);
      return Reply::json(200, QJsonDocument(QJsonObject{{"base64", f.value("base64")},
                                                        {"name", f.value("name")},
                                                        {"mimeType", f.value("mimeType")}})
                                  .toJson(QJsonDocument::Compact));
    }
    if (action == QLatin1String("cleanup")) {
      for (const auto& id : body.value(QLatin1String("fileIds")).toArray()) mine.remove(id.toString());
      return Reply::json(200, "{}");
    }
    return Reply::json(400, R"({"error":"unknown action"})");
  });
}

void AiStandIn::serveChatLinks() {
  onFunction(QStringLiteral("aichatLink"), [this](const Request& r) {
    const QJsonObject body = QJsonDocument::fromJson(r.body).object();
    const QString action = body.value(QLatin1String("action")).toString();
    const QString session = body.value(QLatin1String("sessionId")).toString();
    auto& mine = links[r.uid];
    if (action == QLatin1String("get")) {
      // A session without a link is an empty object with status 200, not an error.
      if (!mine.contains(session)) return Reply::json(200, "{}");
      QJsonObject link = mine.value(session);
      // "set" keeps the whole request body, so the fields that only steered the call come off
      // here: {action, sessionId, x} reads back as {x}.
      link.remove(QLatin1String("action"));
      link.remove(QLatin1String("sessionId"));
      return Reply::json(200, QJsonDocument(link).toJson(QJsonDocument::Compact));
    }
    if (action == QLatin1String("set")) mine.insert(session, body);
    else if (action == QLatin1String("delete")) mine.remove(session);
    else return Reply::json(400, R"({"error":"unknown action"})");
    return Reply::json(200, "{}");
  });
}

void AiStandIn::release(const QString& gate) {
  // Nothing takes a gate out of this set again, so a later stall needs a fresh name to hold.
  released_.insert(gate);
  // Loops over a copy, since play() can end in drop(), which removes entries from connections_.
  for (const auto& c : QList(connections_))
    if (c->stalledOn == gate) {
      // Cleared before play(), which may stop at the next stall and set it anew.
      c->stalledOn.clear();
      play(c);
    }
}

int AiStandIn::openConnections() const {
  int n = 0;
  // A socket that is still closing after disconnectFromHost() is no longer in this state and does
  // not count.
  for (const auto& c : connections_)
    if (c->socket && c->socket->state() == QAbstractSocket::ConnectedState) ++n;
  return n;
}

int AiStandIn::stalled() const {
  int n = 0;
  for (const auto& c : connections_)
    if (!c->stalledOn.isEmpty()) ++n;
  return n;
}

// May be called again to change the target; the network manager is made once and kept. An empty
// origin turns forwarding off, as answer() tests for that.
void AiStandIn::forwardTo(const QString& origin, const QByteArray& key) {
  forwardOrigin_ = origin;
  forwardKey_ = key;
  if (!network_) network_ = std::make_unique<QNetworkAccessManager>();
}

void AiStandIn::forward(const std::shared_ptr<Connection>& c, const Request& request) {
  QNetworkRequest out(QUrl(forwardOrigin_ + QString::fromLatin1(request.target)));
  // A redirect goes back to the client as it is, instead of being followed here.
  out.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  out.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
  out.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  static const QSet<QByteArray> hopByHop{"host",       "content-length", "connection", "transfer-encoding",
                                         "keep-alive", "accept-encoding"};
  for (auto it = request.headers.cbegin(); it != request.headers.cend(); ++it)
    if (!hopByHop.contains(it.key())) out.setRawHeader(it.key(), it.value());
  // Set after the client's headers, so it replaces one of the same name that the client sent.
  if (!forwardKey_.isEmpty()) out.setRawHeader("X-Kestrove-Backend-Key", forwardKey_);
  QNetworkReply* reply = network_->sendCustomRequest(out, request.method, request.body);
  forwarding_ << reply;
  // The client may be gone before the answer comes; a weak pointer lets its Connection go at once,
  // and the late answer is then discarded.
  std::weak_ptr<Connection> weak = c;
  QObject::connect(reply, &QNetworkReply::finished, reply, [this, weak, reply] {
    forwarding_.removeAll(reply);
    reply->deleteLater();
    const auto c = weak.lock();
    if (!c || !c->socket) return;
    Reply back;
    // Without an HTTP response the attribute is unset and reads as 0.
    back.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (back.status == 0) {
      // The emulator could not be reached: answer as a gateway would.
      send(c, Reply::json(502, R"({"error":"the functions emulator did not answer"})"));
      return;
    }
    // The body is sent on as one piece with a length that send() works out, so the framing headers
    // of the other link would contradict it.
    static const QSet<QByteArray> dropped{"content-length", "transfer-encoding", "connection", "keep-alive"};
    for (const auto& [name, value] : reply->rawHeaderPairs())
      if (!dropped.contains(name.toLower())) back.headers << std::pair{name, value};
    back.steps << Step::piece(reply->readAll());
    send(c, back);
  });
}

void AiStandIn::stop() {
  server_.close();
  // abort() emits finished at once, and that handler edits forwarding_, hence the copy. The
  // connections are dropped after this, because the handler may still try to send a 502 on them.
  for (QNetworkReply* r : QList(forwarding_)) r->abort();
  forwarding_.clear();
  for (const auto& c : QList(connections_)) drop(c);
  connections_.clear();
}

void AiStandIn::accept() {
  // One signal can stand for several waiting clients, so take them until none is left.
  while (QTcpSocket* s = server_.nextPendingConnection()) {
    ++connectionsAccepted;
    auto c = std::make_shared<Connection>();
    c->socket = s;
    connections_ << c;
    std::weak_ptr<Connection> weak = c;
    QObject::connect(s, &QTcpSocket::readyRead, s, [this, weak] {
      if (auto c = weak.lock()) {
        c->in += c->socket->readAll();
        parse(c);
      }
    });
    QObject::connect(s, &QTcpSocket::disconnected, s, [this, weak] {
      if (auto c = weak.lock()) drop(c);
    });
    QObject::connect(s, &QTcpSocket::bytesWritten, s, [this](qint64 n) { bytesOut += n; });
  }
}

// Ends a connection from any state and may be called twice: the second call finds no socket and no
// list entry. Destroying the timer cancels a pending pause.
void AiStandIn::drop(const std::shared_ptr<Connection>& c) {
  c->pause.reset();
  c->stalledOn.clear();
  c->busy = false;
  if (QTcpSocket* s = c->socket.data()) {
    c->socket.clear();
    // Handlers come off before abort(), which would otherwise emit disconnected and enter drop()
    // again.
    s->disconnect();
    s->abort();
    s->deleteLater();
  }
  connections_.removeAll(c);
}

void AiStandIn::parse(const std::shared_ptr<Connection>& c) {
  // Stops while a reply is in play; the bytes stay in the buffer until play() calls back. An
  // incomplete request also stays there whole and is read from its start again when more bytes
  // arrive.
  while (!c->busy && c->socket) {
    const qsizetype headEnd = c->in.indexOf("\r\n\r\n");
    if (headEnd < 0) return;
    const QList<QByteArray> lines = c->in.left(headEnd).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    if (first.size() < 3) {
      drop(c);
      return;
    }
    Request r;
    r.method = first[0];
    r.target = first[1];
    const QUrl url(QString::fromLatin1(first[1]));
    r.path = url.path();
    r.rawPath = url.path(QUrl::FullyEncoded);
    for (const auto& [k, v] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
      r.queryKeys << k;
      if (!r.query.contains(k)) r.query.insert(k, v);
    }
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const QByteArray& l = lines[i];
      const qsizetype colon = l.indexOf(':');
      if (colon > 0) r.headers.insert(l.left(colon).trimmed().toLower(), l.mid(colon + 1).trimmed());
    }
    qsizetype bodyStart = headEnd + 4;
    // Decodes from a moving offset and leaves the buffer alone until the last chunk is in. For
    // "5\r\nhello\r\n0\r\n\r\n" the offset goes 0, 10, 15 past the head; the chunk of size 0 ends
    // the body.
    if (r.headers.value("transfer-encoding").toLower().contains("chunked")) {
      QByteArray body;
      qsizetype at = bodyStart;
      while (true) {
        const qsizetype eol = c->in.indexOf("\r\n", at);
        if (eol < 0) return;  // wait for more
        bool ok = false;
        const qsizetype size = c->in.mid(at, eol - at).split(';')[0].trimmed().toLongLong(&ok, 16);
        if (!ok) {
          drop(c);
          return;
        }
        // The size line's CRLF, the data and the CRLF after it must all be there.
        if (c->in.size() < eol + 2 + size + 2) return;
        body += c->in.mid(eol + 2, size);
        at = eol + 2 + size + 2;
        if (size == 0) break;
      }
      r.body = body;
      c->in.remove(0, at);
    } else {
      // No Content-Length means an empty body, as with a plain GET.
      const qsizetype length = r.headers.value("content-length", "0").toLongLong();
      if (c->in.size() < bodyStart + length) return;
      r.body = c->in.mid(bodyStart, length);
      c->in.remove(0, bodyStart + length);
    }
    // The request's bytes must be out of the buffer by now: a reply that finishes at once makes
    // play() call parse() from inside this call, and it would read the same request again.
    answer(c, std::move(r));
  }
}

std::optional<QString> AiStandIn::uidOf(const Request& r) const {
  const QByteArray auth = r.headers.value("authorization");
  if (!auth.startsWith("Bearer ")) return std::nullopt;
  const QString token = QString::fromLatin1(auth.mid(7)).trimmed();
  if (token.isEmpty()) return std::nullopt;
  // When set, this decides alone; the two built-in token forms are not tried after it.
  if (tokenCheck) return tokenCheck(token);
  static const QString fake = QStringLiteral("fake-token-");
  if (token.startsWith(fake)) {
    const QString rest = token.mid(fake.size());
    // The last dash splits off the counter, so a uid may have dashes: "fake-token-ann-b-3" gives
    // "ann-b".
    const qsizetype dash = rest.lastIndexOf(u'-');
    if (dash > 0) return rest.left(dash);
  }
  return jwtUser(token);
}

void AiStandIn::answer(const std::shared_ptr<Connection>& c, Request request) {
  const Rule* rule = nullptr;
  for (const Rule& candidate : rules_) {
    if (candidate.method != request.method) continue;
    if (candidate.path.endsWith(u'*') ? !request.rawPath.startsWith(candidate.path.chopped(1))
                                      : candidate.path != request.path)
      continue;
    bool keys = true;
    for (const QString& k : candidate.queryKeys) keys = keys && request.query.contains(k);
    if (keys) {
      rule = &candidate;
      break;
    }
  }
  Reply reply;
  std::optional<QString> uid;
  // Tokens are looked at just for authenticated rules; for others uid stays empty even if the
  // request carried one.
  if (rule && rule->authenticated) uid = uidOf(request);
  if (!rule && !forwardOrigin_.isEmpty()) {
    request.forwarded = true;
    requests << request;
    c->busy = true;  // later requests on this connection wait for the emulator's answer
    forward(c, request);
    return;
  }
  if (!rule) {
    requests << request;
    reply = Reply::json(404, R"({"error":"no rule for this request"})");
  } else if (rule->authenticated && !uid) {
    requests << request;
    reply = Reply::json(401, R"({"error":{"message":"Unauthenticated"}})");
  } else {
    request.uid = uid.value_or(QString());
    // Logged before the handler runs, so the handler already finds its own request last in the
    // list.
    requests << request;
    const Answer answer = rule->answer;  // the rules may change inside
    reply = answer(request);
  }
  send(c, reply);
}

void AiStandIn::send(const std::shared_ptr<Connection>& c, const Reply& reply) {
  if (!c->socket) return;

  QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reason(reply.status) + "\r\n";
  bool typed = false;
  for (const auto& [k, v] : reply.headers) {
    head += k + ": " + v + "\r\n";
    typed = typed || k.toLower() == "content-type";
  }
  if (!typed) head += "Content-Type: application/octet-stream\r\n";
  switch (reply.framing) {
    case Framing::length: {
      qsizetype total = 0;
      // Counts pieces behind a stall or reset too: pieces of 3 and 4 bytes with a reset between
      // them announce 7 and deliver at most 3.
      for (const Step& s : reply.steps)
        if (s.kind == Step::Kind::piece) total += s.bytes.size();
      head += "Content-Length: " + QByteArray::number(total) + "\r\n";
      break;
    }
    case Framing::chunked: head += "Transfer-Encoding: chunked\r\n"; break;
    case Framing::untilClose: head += "Connection: close\r\n"; break;
  }
  head += "\r\n";
  c->socket->write(head);
  c->busy = true;
  c->steps = reply.steps;
  c->next = 0;
  c->framing = reply.framing;
  play(c);
}

// Runs steps until one has to wait or the reply ends. It is entered again from the pause timer and
// release(), and goes on at the step after the one that waited.
void AiStandIn::play(const std::shared_ptr<Connection>& c) {
  while (c->socket && c->busy) {
    if (c->next >= c->steps.size()) {
      // The reply is whole.
      if (c->framing == Framing::chunked) c->socket->write("0\r\n\r\n");
      c->busy = false;
      if (c->framing == Framing::untilClose) {
        c->socket->flush();
        c->socket->disconnectFromHost();
        return;
      }
      // Keep-alive: the same connection takes its next request from what is already buffered.
      parse(c);  // a request that came meanwhile
      return;
    }
    // The index moves on before the step runs, so resuming never repeats a pause or stall.
    const Step step = c->steps[c->next++];
    switch (step.kind) {
      case Step::Kind::piece:
        // An empty chunk would read as the end of a chunked body, so empty pieces are skipped.
        if (step.bytes.isEmpty()) break;
        if (c->framing == Framing::chunked)
          c->socket->write(QByteArray::number(step.bytes.size(), 16) + "\r\n" + step.bytes + "\r\n");
        else c->socket->write(step.bytes);
        // Pushes the piece out now instead of letting it merge with the next one in Qt's buffer.
        c->socket->flush();
        break;
      case Step::Kind::pause: {
        c->pause = std::make_unique<QTimer>();
        c->pause->setSingleShot(true);
        std::weak_ptr<Connection> weak = c;
        QObject::connect(c->pause.get(), &QTimer::timeout, c->pause.get(), [this, weak] {
          if (auto c = weak.lock()) play(c);
        });
        c->pause->start(step.ms);
        return;
      }
      case Step::Kind::stall:
        if (released_.contains(step.gate)) break;
        c->stalledOn = step.gate;
        return;
      case Step::Kind::reset: {
        // A reset, not a close: with no linger the kernel answers RST, so the client sees the
        // connection fail. A plain close sends FIN, which an HTTP client may read as the end
        // of a body that never said its length.
        if (c->socket && c->socket->socketDescriptor() >= 0) {
          // On with a timeout of 0. It has to be set while the descriptor is open, so before
          // drop() aborts the socket.
          const linger none{1, 0};
          ::setsockopt(int(c->socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &none, sizeof none);
        }
        auto keep = c;
        drop(keep);
        return;
      }
      case Step::Kind::close:
        // Steps after a close are not played, and buffered requests are not answered.
        c->busy = false;
        c->socket->flush();
        c->socket->disconnectFromHost();
        return;
    }
  }
}
