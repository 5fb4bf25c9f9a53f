#pragma once

#include <QByteArray>
#include <QHttpServer>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QUrl>
#include <functional>
#include <utility>

// A scripted HTTP server on 127.0.0.1 for the app's own calls (function stand-ins, the
// release file, Google's endpoints): every request goes to `handler`, which answers
// with a status, a body and headers. Runs on the thread that made it.
class StandInServer {
 public:
  struct Request {
    QByteArray method;
    QString path;
    QMap<QString, QString> query;          // first value of each key, decoded
    QStringList queryKeys;                 // every key, in the order sent
    QMap<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray body;
  };
  struct Reply {
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers;  // only "Location" is sent
  };
  using Handler = std::function<Reply(const Request&)>;

  StandInServer();
  quint16 port() const { return port_; }
  QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

  Handler handler;
  QList<Request> requests;  // every request, in order

 private:
  QHttpServer server_;
  quint16 port_ = 0;
};

// Answers each request with the bytes given, as they are, then closes the connection: for
// answers that a well-behaved server would never send.
class RawAnswerServer {
 public:
  RawAnswerServer();
  QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/s").arg(server_.serverPort())); }
  QByteArray answer;

 private:
  QTcpServer server_;
};

// Accepts connections and never answers, for time-outs.
class SilentServer {
 public:
  SilentServer();
  quint16 port() const { return server_.serverPort(); }
  QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }
  int accepted = 0;

 private:
  QTcpServer server_;
};
