#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QNetworkAccessManager;
class QNetworkReply;
class QTcpSocket;

// A scripted stand-in of the AI cloud functions on 127.0.0.1, speaking HTTP/1.1 itself so
// that a reply can come in timed pieces: a few bytes, a pause, a stall until the test
// releases it, then a reset or a close. Rules match the method, the path and the query
// keys; the first rule that matches answers. A request without a rule gets 404.
//
// Like the functions, it checks the bearer token of every request a rule marks as
// authenticated (all by default) and answers 401 without one it accepts. Accepted: the
// fake session's tokens ("fake-token-<uid>-<n>") and the Auth emulator's unsigned JWTs
// (their "user_id" or "sub"); `tokenCheck` may replace that.
//
// Runs on the thread that made it; pauses run on real timers (the stand-in is the far
// side, not the rule under test).
class AiStandIn {
 public:
  struct Request {
    QByteArray method;
    QString path;                          // decoded
    QString rawPath;                       // as sent, percent-encoding kept
    QMap<QString, QString> query;          // first value of each key, decoded
    QStringList queryKeys;                 // every key, in the order sent
    QMap<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray body;
    QString uid;             // whose token it carried (empty for unauthenticated rules)
    QByteArray target;       // the request target as sent (path and query)
    bool forwarded = false;  // no rule answered: it went on to `forwardTo`
  };

  struct Step {
    enum class Kind { piece, pause, stall, reset, close };
    Kind kind = Kind::piece;
    QByteArray bytes;  // piece
    int ms = 0;        // pause
    QString gate;      // stall: waits for release(gate)
    static Step piece(QByteArray b) { return {Kind::piece, std::move(b), 0, {}}; }
    static Step pause(int ms) { return {Kind::pause, {}, ms, {}}; }
    static Step stall(QString gate) { return {Kind::stall, {}, 0, std::move(gate)}; }
    static Step reset() { return {Kind::reset, {}, 0, {}}; }  // drops the connection at once
    static Step close() { return {Kind::close, {}, 0, {}}; }  // ends it after what was sent
  };

  // How the body is delimited: Content-Length (the sum of every piece, so a reply cut
  // short by a reset or a close is visibly short), chunked, or until the connection closes.
  enum class Framing { length, chunked, untilClose };

  struct Reply {
    int status = 200;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QList<Step> steps;
    Framing framing = Framing::length;

    // A whole JSON body.
    static Reply json(int status, QByteArray body);
    // Lines of NDJSON, each with its LF, one piece each, chunked.
    static Reply ndjson(const QList<QByteArray>& lines);
    // Server-sent events: the given bytes as pieces, chunked, "text/event-stream".
    static Reply events(const QList<QByteArray>& pieces);
    Reply& then(Step s) {
      steps << std::move(s);
      return *this;
    }
  };

  using Answer = std::function<Reply(const Request&)>;

  AiStandIn();
  ~AiStandIn();
  AiStandIn(const AiStandIn&) = delete;
  AiStandIn& operator=(const AiStandIn&) = delete;

  quint16 port() const { return server_.serverPort(); }
  QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }
  // The emulator's path of a function: /<project>/<region>/<name>.
  QString functionPath(const QString& name) const { return u'/' + projectId + u'/' + region + u'/' + name; }

  // Sets the cloud options to emulator mode with the functions here, and points the
  // function endpoints here. Undone by CloudStart::resetForTesting().
  void install();

  // Adds a rule. `queryKeys`: keys the request must carry (others may come too). A path
  // ending in "*" matches every path as sent that begins with the rest.
  void on(QByteArray method, QString path, Answer answer, QStringList queryKeys = {}, bool authenticated = true);
  void on(QByteArray method, QString path, Reply reply, QStringList queryKeys = {}, bool authenticated = true);
  // A function of the emulator's path form.
  void onFunction(const QString& name, Answer answer) { on("POST", functionPath(name), std::move(answer)); }
  void onFunction(const QString& name, Reply reply) { on("POST", functionPath(name), std::move(reply)); }
  void clearRules() { rules_.clear(); }

  // Requests that no rule matches go on to this origin (the functions emulator) as they
  // came, bearer token and body included, and its answer comes back whole; without it
  // they get 404. The emulator never serves the AI functions, so those stay rules here.
  // `key` is a sealed backend's, which every forwarded request then carries.
  void forwardTo(const QString& origin, const QByteArray& key = {});

  // "aiFiles" as the function keeps it: uploads, downloads and clean-ups in memory, per
  // user. `files[uid][id]` holds the upload's body.
  void serveAiFiles();
  QMap<QString, QMap<QString, QJsonObject>> files;
  // "aichatLink" likewise: `links[uid][sessionId]` holds the last "set" body.
  void serveChatLinks();
  QMap<QString, QMap<QString, QJsonObject>> links;

  // Lets every reply stalled on `gate` go on (also one that reaches the stall later).
  void release(const QString& gate);
  // Connections open now (a stopped client must leave none).
  int openConnections() const;
  // How many replies are waiting at a stall now.
  int stalled() const;
  // Closes every connection and stops listening.
  void stop();

  QString projectId = QStringLiteral("demo-kestrove");
  QString region = QStringLiteral("us-central1");
  std::function<std::optional<QString>(const QString& token)> tokenCheck;  // the uid, or none: 401
  QList<Request> requests;  // every request that reached a rule or a 401/404, in order
  int connectionsAccepted = 0;
  // The bytes of replies the system has taken from the stand-in's sockets: what a client
  // holds back stays unsent and is not counted.
  qint64 bytesOut = 0;

  struct Connection;

 private:
  void accept();
  void parse(const std::shared_ptr<Connection>& c);
  void answer(const std::shared_ptr<Connection>& c, Request request);
  void forward(const std::shared_ptr<Connection>& c, const Request& request);
  void send(const std::shared_ptr<Connection>& c, const Reply& reply);
  void play(const std::shared_ptr<Connection>& c);
  void drop(const std::shared_ptr<Connection>& c);
  std::optional<QString> uidOf(const Request& r) const;

  struct Rule {
    QByteArray method;
    QString path;
    QStringList queryKeys;
    bool authenticated = true;
    Answer answer;
  };
  QTcpServer server_;
  QList<Rule> rules_;
  QList<std::shared_ptr<Connection>> connections_;
  QSet<QString> released_;
  QString forwardOrigin_;
  QByteArray forwardKey_;
  std::unique_ptr<QNetworkAccessManager> network_;
  QList<QNetworkReply*> forwarding_;
};
