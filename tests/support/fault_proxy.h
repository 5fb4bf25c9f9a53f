#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTcpServer>

class QTcpSocket;

// A loopback HTTP proxy in front of one emulator, scripted per test. Each request is
// read whole and, unless a rule says otherwise, sent on to the emulator with its Host and
// "Connection: close"; the answer comes back byte for byte, with the emulator's own
// address in headers rewritten to the proxy's. Runs on the thread that made it.
class FaultProxy : public QObject {
  Q_OBJECT
 public:
  enum class Fault {
    unauthorized,      // 401 UNAUTHENTICATED, the request never reaches the emulator
    tooManyRequests,   // 429 with Retry-After
    unavailable,       // 503
    dropAfterHeaders,  // the emulator's status and headers, then the connection drops
    dropMidBody,       // half of the answer's body, then the connection drops
    dropRequest,       // the request is read, nothing is answered, the connection drops
    slow,              // the answer trickles a few bytes at a time
    delayed,           // the whole answer, held back `delayMs` first
    truncated,         // the answer's body is cut short and the connection closes cleanly
    oversized,         // the answer's body is replaced by `oversizedBytes` bytes of padding
    garbage,           // 200 with a body that is not JSON
    answer,            // the rule's own status and JSON body; the request never reaches the emulator
  };
  struct Rule {
    QByteArray pathContains;  // matched against the request target (path and query); empty: any
    Fault fault;
    int times = 1;        // applies to this many matching requests (-1: all)
    QByteArray method{};  // empty: any
    int status = 200;     // Fault::answer: the status and the body sent
    QByteArray body = {};
  };

  explicit FaultProxy(quint16 upstreamPort, QObject* parent = nullptr);
  quint16 port() const { return server_.serverPort(); }
  QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

  void add(Rule rule) { rules_.append(std::move(rule)); }
  void clearRules() { rules_.clear(); }
  // Offline: every connection is dropped at once, before anything is read.
  void setOffline(bool offline) { offline_ = offline; }
  bool isOffline() const { return offline_; }

  QStringList seen;            // "METHOD /path" of each request, without query
  int refusedOffline = 0;      // connections dropped at once while offline
  QList<QByteArray> requests;  // each request as received (tests search it)
  long long oversizedBytes = 20ll << 20;
  int retryAfterSeconds = 0;
  int delayMs = 1500;

 private:
  void _accept();
  void _handle(QTcpSocket* client, QByteArray request);
  std::optional<Rule> _ruleFor(const QByteArray& method, const QByteArray& path);
  QTcpServer server_;
  quint16 upstream_;
  QList<Rule> rules_;
  bool offline_ = false;
};
