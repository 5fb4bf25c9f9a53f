/*
 * Three loopback servers for client tests: one records requests and scripts the replies, one
 * counts connections without answering, and one sends raw bytes. Their work is done in callbacks,
 * so the owning thread's event loop must turn before a client gets anything back.
 */
#include "support/stand_in_server.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpSocket>
#include <QUrlQuery>

namespace {
QByteArray methodName(QHttpServerRequest::Method m) {
  switch (m) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    default: return "OTHER";
  }
}
}  // namespace

StandInServer::StandInServer() {
  // No routes are registered, so the missing handler receives every request.
  server_.setMissingHandler([this](const QHttpServerRequest& req, QHttpServerResponder&& responder) {
    Request r;
    r.method = methodName(req.method());
    r.path = req.url().path();
    for (const auto& [k, v] : QUrlQuery(req.url()).queryItems(QUrl::FullyDecoded)) {
      r.queryKeys << k;
      if (!r.query.contains(k)) r.query.insert(k, v);
    }
    for (const auto& [k, v] : req.headers()) r.headers.insert(k.toLower(), v);
    r.body = req.body();
    // Recorded before the handler runs, so a handler that looks at requests finds the current one
    // last.
    requests << r;
    const Reply reply = handler ? handler(r) : Reply{404, "text/plain", "no handler", {}};
    const auto status = static_cast<QHttpServerResponder::StatusCode>(reply.status);
    QByteArray location;
    for (const auto& [k, v] : reply.headers)
      if (k.toLower() == "location") location = v;
    if (location.isEmpty()) responder.write(reply.body, {{"Content-Type", reply.contentType}}, status);
    else responder.write(reply.body, {{"Content-Type", reply.contentType}, {"Location", location}}, status);
  });
  // Port 0 lets the system pick a free one, so test programs can run side by side.
  port_ = server_.listen(QHostAddress(QHostAddress::LocalHost), 0);
}

SilentServer::SilentServer() {
  QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
    while (QTcpSocket* s = server_.nextPendingConnection()) {
      ++accepted;
      (void)s;  // held open by the server until it goes
    }
  });
  server_.listen(QHostAddress(QHostAddress::LocalHost), 0);
}

RawAnswerServer::RawAnswerServer() {
  QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
    while (QTcpSocket* s = server_.nextPendingConnection()) {
      // Request headers can arrive in several reads, so bytes gather per socket until the blank
      // line that ends them; a body is not waited for. The buffer is freed with its socket.
      auto* seen = new QByteArray;
      QObject::connect(s, &QObject::destroyed, [seen] { delete seen; });
      QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, seen] {
        *seen += s->readAll();
        if (!seen->contains("\r\n\r\n")) return;
        seen->clear();
        s->write(answer);
        // Closes only after the pending bytes have been written, so the answer is not cut short.
        s->disconnectFromHost();
      });
      QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    }
  });
  server_.listen(QHostAddress(QHostAddress::LocalHost), 0);
}
