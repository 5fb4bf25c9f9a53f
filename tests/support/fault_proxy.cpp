/*
 * Accepts loopback connections, reads one request from each and either answers it from a script or
 * relays it to the emulator. _accept gathers the bytes until requestComplete holds, then _handle
 * records the request and asks _ruleFor for a fault. Some faults are answered without the
 * emulator; the others are applied to its answer once that has arrived whole. Everything runs in
 * socket and timer callbacks on one thread, so the rules and records need no lock, but that
 * thread's event loop must be running for anything to move.
 */
#include "support/fault_proxy.h"

#include <QPointer>
#include <memory>
#include <QTcpSocket>
#include <QTimer>

namespace {

// The end of the head and the body length announced, once the head is complete.
bool requestComplete(const QByteArray& data) {
  // The four bytes of the blank line sit between head and body: a head ending at 100 with a
  // Content-Length of 20 is complete at 124 bytes. Without that header the body counts as empty.
  const int end = data.indexOf("\r\n\r\n");
  if (end < 0) return false;
  const QByteArray head = data.left(end).toLower();
  long long length = 0;
  for (const QByteArray& line : head.split('\n')) {
    if (line.startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
  }
  return data.size() >= end + 4 + length;
}

// Whether a whole answer is in `data`: by its length, its last chunk, or (neither
// given) only when the emulator closes. Some emulators keep the connection open
// despite "Connection: close".
bool answerComplete(const QByteArray& data) {
  const int end = data.indexOf("\r\n\r\n");
  if (end < 0) return false;
  const QByteArray head = data.left(end).toLower();
  // "http/1.1 204 no content" has its status at offset 9. The statuses tested next carry no body,
  // so the head alone completes them.
  const int status = head.mid(9, 3).toInt();
  if (status == 204 || status == 304 || (status >= 100 && status < 200)) return true;
  for (const QByteArray& raw : head.split('\n')) {
    const QByteArray line = raw.trimmed();
    if (line.startsWith("content-length:")) return data.size() >= end + 4 + line.mid(15).trimmed().toLongLong();
    // An empty chunked body matches too, because the line break before its "0" is the end of the
    // head.
    if (line.startsWith("transfer-encoding:") && line.contains("chunked")) return data.endsWith("\r\n0\r\n\r\n");
  }
  return false;
}

// The request as it goes on to the emulator: addressed to the emulator's own host and port
// (the local backend refuses a request that names another), and closed after its answer.
QByteArray forUpstream(const QByteArray& request, const QByteArray& upstreamHost) {
  // The request must hold a complete head, as requestComplete has made sure.
  const int end = request.indexOf("\r\n\r\n");
  QList<QByteArray> lines = request.left(end).split('\n');
  QByteArray out;
  for (QByteArray line : lines) {
    if (line.endsWith('\r')) line.chop(1);
    const QByteArray lower = line.toLower();
    // Dropped so that the one added below is the only Connection header.
    if (lower.startsWith("connection:")) continue;
    if (lower.startsWith("host:")) line = "Host: " + upstreamHost;
    out += line + "\r\n";
  }
  out += "Connection: close\r\n\r\n";
  out += request.mid(end + 4);
  return out;
}

// Each header line in extra has to bring its own line break, since it is placed straight before
// Content-Length.
QByteArray status(int code, const char* reason, const QByteArray& body, const QByteArray& extra = {}) {
  return "HTTP/1.1 " + QByteArray::number(code) + " " + reason + "\r\nContent-Type: application/json\r\n" + extra +
         "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

}  // namespace

FaultProxy::FaultProxy(quint16 upstreamPort, QObject* parent) : QObject(parent), upstream_(upstreamPort) {
  connect(&server_, &QTcpServer::newConnection, this, &FaultProxy::_accept);
  // Port 0 lets the system pick a free port, which port() then reports.
  server_.listen(QHostAddress::LocalHost, 0);
}

// The first rule that fits wins, in the order added, and its count goes down. Two rules for one
// path with times 1 serve the first and second request, and the third passes through. A spent rule
// stays in the list at 0 and is skipped; a negative count is not lowered, so that rule keeps
// applying.
std::optional<FaultProxy::Rule> FaultProxy::_ruleFor(const QByteArray& method, const QByteArray& path) {
  for (auto& r : rules_) {
    if (r.times == 0) continue;
    if (!r.method.isEmpty() && r.method != method) continue;
    if (!r.pathContains.isEmpty() && !path.contains(r.pathContains)) continue;
    if (r.times > 0) --r.times;
    return r;
  }
  return std::nullopt;
}

void FaultProxy::_accept() {
  while (QTcpSocket* client = server_.nextPendingConnection()) {
    client->setParent(this);
    if (offline_) {
      ++refusedOffline;
      client->abort();
      client->deleteLater();
      continue;
    }
    auto* buffer = new QByteArray;
    connect(client, &QTcpSocket::readyRead, this, [this, client, buffer] {
      buffer->append(client->readAll());
      if (!requestComplete(*buffer)) return;
      // Unhooked before the buffer is freed, or further bytes from the client would be appended to
      // freed memory.
      disconnect(client, &QTcpSocket::readyRead, this, nullptr);
      QByteArray request = *buffer;
      delete buffer;
      _handle(client, std::move(request));
    });
    connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
  }
}

void FaultProxy::_handle(QTcpSocket* client, QByteArray request) {
  const QByteArray line = request.left(request.indexOf("\r\n"));
  const QList<QByteArray> parts = line.split(' ');
  const QByteArray method = parts.value(0);
  const QByteArray target = parts.value(1);
  const QByteArray path = target.left(target.indexOf('?') >= 0 ? target.indexOf('?') : target.size());
  seen << QString::fromLatin1(method + " " + path);
  requests << request;
  // The proxy can go offline between accepting the connection and reading the request whole. Such
  // a request is already in seen, and refusedOffline does not count it.
  if (offline_) {
    client->abort();
    return;
  }
  const auto rule = _ruleFor(method, target);
  const std::optional<Fault> fault = rule ? std::optional(rule->fault) : std::nullopt;
  // The client may hang up and be deleted while the emulator works, so later steps check this
  // guarded pointer first.
  QPointer<QTcpSocket> c(client);
  auto reply = [c](const QByteArray& bytes) {
    if (!c) return;
    c->write(bytes);
    // Closes after the pending bytes are sent, whereas abort() would discard them.
    c->disconnectFromHost();
  };
  if (fault == Fault::unauthorized) {
    return reply(status(
        401, "Unauthorized",
        R"({"error":{"code":401,"message":"Request had invalid authentication credentials.","status":"UNAUTHENTICATED"}})"));
  }
  if (fault == Fault::tooManyRequests) {
    return reply(status(429, "Too Many Requests",
                        R"({"error":{"code":429,"message":"slow down","status":"RESOURCE_EXHAUSTED"}})",
                        "Retry-After: " + QByteArray::number(retryAfterSeconds) + "\r\n"));
  }
  if (fault == Fault::unavailable) {
    return reply(
        status(503, "Service Unavailable", R"({"error":{"code":503,"message":"try later","status":"UNAVAILABLE"}})"));
  }
  if (fault == Fault::dropRequest) {
    client->abort();
    return;
  }
  if (fault == Fault::garbage) return reply(status(200, "OK", "<html>not json</html>"));
  if (fault == Fault::answer) return reply(status(rule->status, rule->status < 300 ? "OK" : "Refused", rule->body));

  auto* up = new QTcpSocket(this);
  auto* answer = new QByteArray;
  const QByteArray upstreamHost = "127.0.0.1:" + QByteArray::number(upstream_);
  const QByteArray proxyHost = "127.0.0.1:" + QByteArray::number(port());
  connect(up, &QTcpSocket::connected, up,
          [up, request, upstreamHost] { up->write(forUpstream(request, upstreamHost)); });
  // Shared by the three handlers below, as the end can be noticed by content, by disconnection or
  // by an error; the first one to set it wins.
  auto finished = std::make_shared<bool>(false);
  auto finish = [=, this] {
    if (*finished) return;
    *finished = true;
    answer->append(up->readAll());
    QByteArray all = *answer;
    delete answer;
    // Can itself signal a disconnection; finish then returns at once because the flag is already
    // set.
    up->abort();
    up->deleteLater();
    if (!c) return;
    const int end = all.indexOf("\r\n\r\n");
    QByteArray head = end >= 0 ? all.left(end + 4) : all;
    QByteArray body = end >= 0 ? all.mid(end + 4) : QByteArray();
    // Replaced in the head alone, so the body keeps the length that Content-Length announces.
    head.replace(upstreamHost, proxyHost);
    head.replace("localhost:" + QByteArray::number(upstream_), proxyHost);
    if (!fault) return reply(head + body);
    switch (*fault) {
      case Fault::dropAfterHeaders:
        c->write(head);
        c->flush();
        // The short wait lets the flushed bytes reach the client before the connection is reset.
        QTimer::singleShot(20, c, [c] {
          if (c) c->abort();
        });
        return;
      case Fault::dropMidBody:
        c->write(head + body.left(body.size() / 2));
        c->flush();
        QTimer::singleShot(20, c, [c] {
          if (c) c->abort();
        });
        return;
      case Fault::delayed: {
        const QByteArray whole = head + body;
        QTimer::singleShot(delayMs, c, [c, whole] {
          if (!c) return;
          c->write(whole);
          c->disconnectFromHost();
        });
        return;
      }
      // The head still announces the full length, so the client can tell that up to 10 bytes are
      // missing.
      case Fault::truncated: return reply(head + body.left(std::max<qsizetype>(0, body.size() - 10)));
      case Fault::oversized: {
        // Just the status line survives. With no length given, closing the connection marks the
        // end of the padding.
        QByteArray statusLine = head.left(head.indexOf("\r\n"));
        QByteArray big(oversizedBytes, ' ');
        return reply(statusLine + "\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n" + big);
      }
      case Fault::slow: {
        // A few bytes every 200 ms: the client's time-out ends it.
        auto* left = new QByteArray(head + body);
        auto* timer = new QTimer(c);
        connect(timer, &QTimer::timeout, c, [c, left, timer] {
          if (left->isEmpty()) {
            timer->stop();
            delete left;
            c->disconnectFromHost();
            return;
          }
          // Four bytes each 200 ms is 20 bytes a second, so an answer of 300 bytes takes about 15
          // seconds.
          c->write(left->left(4));
          left->remove(0, 4);
        });
        timer->start(200);
        return;
      }
      default: return reply(head + body);
    }
  };
  connect(up, &QTcpSocket::readyRead, up, [up, answer, finish, finished] {
    if (*finished) return;
    answer->append(up->readAll());
    if (answerComplete(*answer)) finish();
  });
  // Ends the answers that announce neither a length nor chunks.
  connect(up, &QTcpSocket::disconnected, this, finish);
  connect(up, &QTcpSocket::errorOccurred, this, [up, c, finished](QAbstractSocket::SocketError e) {
    // The emulator closing its side is a normal end and is left to the handler above. Other
    // errors, such as a refused connection, drop the client without an answer.
    if (e == QAbstractSocket::RemoteHostClosedError || *finished) return;
    *finished = true;
    if (c) c->abort();
    up->deleteLater();
  });
  up->connectToHost(QHostAddress::LocalHost, upstream_);
}
