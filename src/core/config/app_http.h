#pragma once

#include "core/config/firebase_endpoints.h"
#include "core/runtime/clock.h"
#include "core/utils/json_fwd.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

// A handle on the calls sent through it. close() ends every call still open on it at
// once (each fails as a network error) and makes it refuse new calls before anything is
// sent, so a piece of work that is stopped leaves no connection behind. Calls without a
// client are bounded by their own time-outs only.
class HttpClient {
 public:
  static std::shared_ptr<HttpClient> make() { return std::shared_ptr<HttpClient>(new HttpClient); }
  void close();
  bool isClosed() const { return closed_; }
  // The calls open on it now.
  int openCalls() const { return static_cast<int>(open_.size()); }

  // For the HTTP layer: what ends an open call; untrack() when it has ended.
  std::uint64_t track(std::function<void()> abort);
  void untrack(std::uint64_t id) { open_.erase(id); }

 private:
  HttpClient() = default;
  bool closed_ = false;
  std::map<std::uint64_t, std::function<void()>> open_;
  std::uint64_t next_ = 0;
};

// The clients of one piece of work, such as one assistant turn: closeAll() closes every
// client it handed out, and once closed it hands out clients that are closed already.
class HttpClientGroup {
 public:
  std::shared_ptr<HttpClient> newClient();
  void closeAll();
  bool isClosed() const { return closed_; }

 private:
  bool closed_ = false;
  std::vector<std::weak_ptr<HttpClient>> clients_;
};

// One HTTP call of the app's own (cloud functions, the release file, the Google token
// exchange). The whole call, connection included, is bounded by `timeout` on the
// Timers interface, and the answer's body by `maxBytes`: reading stops once it is passed.
struct AppHttpRequest {
  QByteArray method = "GET";
  QUrl url;
  QList<std::pair<QString, QString>> headers;  // in sending order
  QByteArray body;
  std::chrono::milliseconds timeout{15000};
  qint64 maxBytes = 1 << 20;
  // When set, the body goes out in pieces of 64 KiB (ProgressBody), reporting (sent,
  // total) before the first piece and after each one.
  std::function<void(qint64 sent, qint64 total)> uploadProgress;
  // When set, called as the answer's body arrives with (received, expected), expected
  // being the announced Content-Length or -1 when the server gave none.
  std::function<void(qint64 received, qint64 expected)> downloadProgress;
  // When set, closing this client ends the call (a network error).
  std::shared_ptr<HttpClient> client;
};

struct AppHttpAnswer {
  int status = 0;
  QByteArray body;
  QByteArray contentType;
  bool ok() const { return status >= 200 && status < 300; }
};

// A call that got no answer to use. The text names the method and the address without
// its query, never a header or a body.
class AppHttpError : public std::runtime_error {
 public:
  enum class Kind {
    refused,   // the address is not allowed (plain http off loopback, a bad URL)
    timeout,   // no whole answer within the time-out
    network,   // no connection, dropped, TLS refused
    tooLarge,  // the body passed maxBytes
  };
  AppHttpError(Kind kind, const QString& message) : std::runtime_error(message.toStdString()), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

// The app's one HTTP path outside the cloud client: nothing else in the app makes a
// QNetworkAccessManager (the test run's http_layer_check refuses one), and AppHttp itself
// speaks HTTP/1.1 on sockets of its own (AppHttpStream), whose reading it bounds.
class AppHttp {
 public:
  // Follows no redirect. Throws AppHttpError; any HTTP status is an answer. One connection
  // per call, closed after it.
  static QCoro::Task<AppHttpAnswer> send(AppHttpRequest request, Timers& timers = Timers::instance());

  // A POST of `body` to the cloud function `name` (FirebaseEndpoints) with `headers`.
  // Fails with "refused" while the functions are not configured.
  static QCoro::Task<AppHttpAnswer> postFunction(QString name, FirebaseEndpoints::Headers headers, QByteArray body,
                                                 std::chrono::milliseconds timeout, qint64 maxBytes = 256 * 1024,
                                                 Timers& timers = Timers::instance());

  // https anywhere; plain http only to 127.0.0.1 or ::1, and only in emulator mode.
  static bool allows(const QUrl& url);
  // Emulator mode: the cloud options name emulators (tests and runs by hand).
  static bool emulatorMode();
  // The address as it may be logged: scheme, host, port and path.
  static QString loggable(const QUrl& url);
  // The connections of calls, sent whole or streamed, open now in the whole process: a
  // test's teardown lets them end before it takes away what they still use.
  static int openConnections();
};

// A call whose body is read as it arrives (server-sent events, streamed lines), with the
// same address rules as AppHttp::send and no redirect. open() gives the status and the
// headers; next() then hands out the body's pieces in order, at most 64 KiB each. What the
// reader has not taken is held to some 128 KiB: past that the stream stops reading and the
// connection holds the server back, so a reader that stops at its own limit has memory
// for its limit and one piece. Ending it early (close(), the destructor, or closing its
// client) drops the connection at once. It speaks HTTP/1.1 on a connection of its own.
class AppHttpStream {
 public:
  struct Limits {
    // From sending until the status and headers have arrived (interim answers are no
    // answer), and again from a chunked body's last chunk until its trailers have ended;
    // none: the silence limit.
    std::optional<std::chrono::milliseconds> head;
    // The longest time without a byte, from sending on; past it the call fails as a
    // time-out and the connection is dropped. None: unbounded.
    std::optional<std::chrono::milliseconds> silence;
    // From sending until the body has ended; past it the call fails as a time-out and the
    // connection is dropped. None: unbounded.
    std::optional<std::chrono::milliseconds> total = std::nullopt;
  };

  // Throws AppHttpError: refused address, closed client, no connection, a limit passed
  // before the headers. Any HTTP status is an answer. `request.timeout` and `maxBytes` are
  // not used; `uploadProgress`, when set, hears of the body as it goes out in pieces.
  static QCoro::Task<std::unique_ptr<AppHttpStream>> open(AppHttpRequest request, Limits limits,
                                                          Timers& timers = Timers::instance());
  ~AppHttpStream();
  AppHttpStream(const AppHttpStream&) = delete;
  AppHttpStream& operator=(const AppHttpStream&) = delete;

  int status() const { return status_; }
  const QByteArray& contentType() const { return contentType_; }
  // A response header by name (any letter case); empty when absent.
  QByteArray header(const QByteArray& name) const;
  // The method and the loggable address, for messages.
  QString where() const;

  // The next piece of the body, at most `maxPiece` bytes; an empty array once the body
  // has ended (also after close()). Throws AppHttpError: network when the connection
  // dropped or the client was closed, timeout when the silence limit passed.
  QCoro::Task<QByteArray> next(qint64 maxPiece = 1 << 20);
  // The rest of the body as one, refused past `maxBytes` (tooLarge); for error bodies.
  QCoro::Task<QByteArray> readAll(qint64 maxBytes = 256 * 1024);
  void close();
  bool isClosed() const;

  struct State;

 private:
  explicit AppHttpStream(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
  int status_ = 0;
  QByteArray contentType_;
};
