#include "core/config/app_http.h"

#include "core/config/http_answer_reader.h"
#include "core/files/file_progress.h"
#include "core/platform/cloud_emulators.h"
#include "core/cloud/cloud_start.h"

#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <algorithm>
#include <atomic>
#include <coroutine>
#include <memory>

namespace {

// Ends a call when its client is closed; forgets it when the call ends first.
struct ClientHold {
  std::shared_ptr<HttpClient> client;
  std::uint64_t id = 0;
  ~ClientHold() {
    if (client) client->untrack(id);
  }
};

// Every request, sent whole or streamed, is refused before anything goes out when its
// address is not allowed or its client was closed. Gives the call's name for messages.
QString checked(const AppHttpRequest& request) {
  const QString where = QString::fromLatin1(request.method) + u' ' + AppHttp::loggable(request.url);
  if (!AppHttp::allows(request.url))
    throw AppHttpError(AppHttpError::Kind::refused, where + QStringLiteral(": address refused"));
  if (request.client && request.client->isClosed())
    throw AppHttpError(AppHttpError::Kind::network, where + QStringLiteral(": the client is closed"));
  return where;
}

std::atomic<int> openConnections{0};

// Counts a connection from its socket's making until the socket is let go.
struct OpenConnection {
  OpenConnection() { ++openConnections; }
  ~OpenConnection() { --openConnections; }
  OpenConnection(const OpenConnection&) = delete;
  OpenConnection& operator=(const OpenConnection&) = delete;
};

}  // namespace

int AppHttp::openConnections() { return ::openConnections.load(); }

void HttpClient::close() {
  if (closed_) return;
  closed_ = true;
  // Aborting a call may end it at once and untrack it: work on a copy.
  auto open = std::move(open_);
  open_.clear();
  for (auto& [id, abort] : open)
    if (abort) abort();
}

std::uint64_t HttpClient::track(std::function<void()> abort) {
  const std::uint64_t id = ++next_;
  open_.emplace(id, std::move(abort));
  return id;
}

std::shared_ptr<HttpClient> HttpClientGroup::newClient() {
  auto client = HttpClient::make();
  if (closed_) {
    client->close();
    return client;
  }
  // Clients already gone are dropped as new ones come, so the list stays short.
  std::erase_if(clients_, [](const std::weak_ptr<HttpClient>& w) { return w.expired(); });
  clients_.push_back(client);
  return client;
}

void HttpClientGroup::closeAll() {
  closed_ = true;
  auto clients = std::move(clients_);
  clients_.clear();
  for (auto& w : clients)
    if (auto c = w.lock()) c->close();
}

bool AppHttp::emulatorMode() { return CloudStart::options().emulators.has_value(); }

bool AppHttp::allows(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) return false;
  if (url.scheme() == QStringLiteral("https")) return true;
  return url.scheme() == QStringLiteral("http") && CloudEmulators::isLoopbackHost(url.host()) && emulatorMode();
}

QString AppHttp::loggable(const QUrl& url) {
  return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}

// A whole call is a stream read to its end: the body is taken piece by piece into memory
// and the call ends as soon as it passes the cap, so a huge answer costs the cap and what
// the kernel buffers, never its size, however busy the app's thread is meanwhile.
QCoro::Task<AppHttpAnswer> AppHttp::send(AppHttpRequest request, Timers& timers) {
  const qint64 maxBytes = std::max<qint64>(0, request.maxBytes);
  const auto progress = request.downloadProgress;
  AppHttpStream::Limits limits;
  limits.total = request.timeout;
  auto opening = AppHttpStream::open(std::move(request), limits, timers);
  const std::unique_ptr<AppHttpStream> stream = co_await opening;
  const QString where = stream->where();
  const QByteArray announced = stream->header("content-length");
  bool known = false;
  const qint64 expected = announced.toLongLong(&known);
  const auto tooLarge = [&] {
    stream->close();
    return AppHttpError(AppHttpError::Kind::tooLarge,
                        where + QStringLiteral(": the answer passed %1 bytes").arg(maxBytes));
  };
  if (known && expected > maxBytes) throw tooLarge();
  AppHttpAnswer answer;
  answer.status = stream->status();
  answer.contentType = stream->contentType();
  while (true) {
    auto next = stream->next(maxBytes + 1 - answer.body.size());
    const QByteArray piece = co_await next;
    if (piece.isEmpty()) break;
    answer.body += piece;
    if (answer.body.size() > maxBytes) throw tooLarge();
    if (progress) progress(answer.body.size(), known ? expected : -1);
  }
  co_return answer;
}

QCoro::Task<AppHttpAnswer> AppHttp::postFunction(QString name, FirebaseEndpoints::Headers headers, QByteArray body,
                                                 std::chrono::milliseconds timeout, qint64 maxBytes, Timers& timers) {
  const QUrl url = FirebaseEndpoints::function(name);
  if (url.isEmpty())
    throw AppHttpError(AppHttpError::Kind::refused,
                       QStringLiteral("POST %1: the cloud functions are not configured").arg(name));
  AppHttpRequest request;
  request.method = "POST";
  request.url = url;
  request.headers = std::move(headers);
  request.body = std::move(body);
  request.timeout = timeout;
  request.maxBytes = maxBytes;
  auto call = send(std::move(request), timers);  // named: GCC 12 mishandles temporaries in co_await
  AppHttpAnswer answer = co_await call;
  co_return answer;
}

// ---- streamed calls ----
//
// A streamed body is read on a socket of the stream's own, speaking HTTP/1.1, so that what
// the reader has not taken yet is bounded: the socket holds at most kSocketBuffer bytes
// (past that it stops reading and the connection itself holds the server back) and the
// decoded body at most the reader's window (HttpAnswerReader), which reads and measures its
// lines as they come. (Qt's
// QNetworkAccessManager, unless its reply's read buffer is bounded, reads a body into memory
// as fast as the server sends it: a 300 MB body that nobody reads lands whole.)

namespace {

constexpr qint64 kSocketBuffer = 64 * 1024;

bool headerSafe(const QByteArray& b) { return !b.contains('\r') && !b.contains('\n') && !b.contains('\0'); }

}  // namespace

struct AppHttpStream::State {
  std::unique_ptr<QTcpSocket> socket;     // a QSslSocket for https
  std::optional<OpenConnection> counted;  // while the socket is the state's
  std::unique_ptr<QObject> context;       // the socket's connections; gone with the state
  QString where;
  Timers* timers = nullptr;
  std::optional<std::chrono::milliseconds> silenceLimit;
  std::optional<std::chrono::milliseconds> totalLimit;
  std::optional<std::chrono::milliseconds> headLimit;  // also the trailers'
  TimerId silenceTimer = 0;
  TimerId headTimer = 0;
  TimerId trailerTimer = 0;
  TimerId totalTimer = 0;
  std::unique_ptr<ProgressBody> upload;  // a body sent in pieces, with its progress
  ClientHold hold;
  std::coroutine_handle<> waiter;

  HttpAnswerReader reader;  // the answer as it comes: its head, then its body's window
  bool finished = false;    // nothing more will come: the body ended, failed or was closed
  bool closedByCaller = false;
  bool clientClosed = false;
  bool silent = false;
  bool headTimedOut = false;
  bool trailersTimedOut = false;
  bool totalTimedOut = false;
  bool badAnswer = false;
  bool dropped = false;
  int socketError = 0;

  void wake() {
    if (!waiter) return;
    auto h = waiter;
    waiter = {};
    h.resume();
  }
  // The silence limit counts from the last byte that arrived or was taken: a reader that is
  // slow to take holds the server back, which is no silence of the server's. Trailers are no
  // body: they run on the head limit instead, so that trailer lines for ever end the call.
  void armSilence(const std::shared_ptr<State>& self) {
    if (!silenceLimit || finished || reader.inTrailers()) return;
    timers->cancel(silenceTimer);
    std::weak_ptr<State> weak = self;
    silenceTimer = timers->singleShot(*silenceLimit, [weak] {
      auto s = weak.lock();
      if (!s || s->finished) return;
      s->silenceTimer = 0;
      s->silent = true;
      s->fail();
    });
  }
  // Ends the call where it stands: the connection goes, the reader wakes.
  void fail() {
    finished = true;
    if (socket) {
      if (context) QObject::disconnect(socket.get(), nullptr, context.get(), nullptr);
      socket->abort();
    }
    wake();
  }
  void release() {
    if (timers) {
      timers->cancel(silenceTimer);
      timers->cancel(headTimer);
      timers->cancel(trailerTimer);
      timers->cancel(totalTimer);
    }
    silenceTimer = headTimer = trailerTimer = totalTimer = 0;
    if (upload) upload->cancel();
    // Later, not now: this may run inside one of the socket's own signals.
    if (context) context.release()->deleteLater();
    if (socket) {
      QTcpSocket* s = socket.release();
      QObject::disconnect(s, nullptr, nullptr, nullptr);
      s->abort();
      s->deleteLater();
    }
    counted.reset();
    if (hold.client) {
      hold.client->untrack(hold.id);
      hold.client.reset();
    }
  }

  // Connects, sends the request once the connection (and its TLS) stands, and reads as the
  // answer comes; the client and the head limit can end it.
  static void start(const std::shared_ptr<State>& state, const AppHttpRequest& request, const QByteArray& wire) {
    const std::optional<std::chrono::milliseconds> headLimit = state->headLimit;
    Timers& timers = *state->timers;
    const bool tls = request.url.scheme() == QLatin1String("https");
    const QString host = request.url.host();
    const quint16 port = static_cast<quint16>(request.url.port(tls ? 443 : 80));
    QSslSocket* ssl = nullptr;
    if (tls) {
      ssl = new QSslSocket;
      QSslConfiguration conf = ssl->sslConfiguration();
      conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
      conf.setAllowedNextProtocols({QByteArrayLiteral("http/1.1")});
      ssl->setSslConfiguration(conf);
      state->socket.reset(ssl);
    } else {
      state->socket = std::make_unique<QTcpSocket>();
    }
    QTcpSocket* socket = state->socket.get();
    state->counted.emplace();
    socket->setReadBufferSize(kSocketBuffer);
    std::weak_ptr<State> weak = state;
    QObject* ctx = state->context.get();
    QObject::connect(socket, &QTcpSocket::readyRead, ctx, [weak] {
      if (auto s = weak.lock()) {
        s->pump();
        s->armSilence(s);
        s->wake();
      }
    });
    QObject::connect(socket, &QTcpSocket::disconnected, ctx, [weak] {
      if (auto s = weak.lock()) {
        s->pump();
        s->connectionEnded();
        s->wake();
      }
    });
    QObject::connect(socket, &QAbstractSocket::errorOccurred, ctx, [weak](QAbstractSocket::SocketError error) {
      auto s = weak.lock();
      if (!s || s->finished) return;
      // The server closing after a body framed by the close is its end, not a failure.
      if (error == QAbstractSocket::RemoteHostClosedError) {
        s->pump();
        s->connectionEnded();
      } else {
        s->socketError = int(error) + 1;
        s->finished = true;
      }
      s->wake();
    });
    {
      const auto send = [weak, wire] {
        if (auto s = weak.lock(); s && s->socket) {
          s->socket->write(wire);
          s->sendPiece();
        }
      };
      if (ssl) QObject::connect(ssl, &QSslSocket::encrypted, ctx, send);
      else QObject::connect(socket, &QTcpSocket::connected, ctx, send);
      // The next piece of a body sent in pieces once the last one has gone out.
      QObject::connect(socket, &QIODevice::bytesWritten, ctx, [weak] {
        if (auto s = weak.lock()) s->sendPiece();
      });
    }
    if (request.client) {
      state->hold.client = request.client;
      state->hold.id = request.client->track([weak] {
        auto s = weak.lock();
        if (!s || s->finished) return;
        s->clientClosed = true;
        s->fail();
      });
    }
    if (headLimit) {
      state->headTimer = timers.singleShot(*headLimit, [weak] {
        auto s = weak.lock();
        if (!s || s->reader.headSeen() || s->finished) return;
        s->headTimer = 0;
        s->headTimedOut = true;
        s->fail();
      });
    }
    if (state->totalLimit) {
      state->totalTimer = timers.singleShot(*state->totalLimit, [weak] {
        auto s = weak.lock();
        if (!s || s->finished) return;
        s->totalTimer = 0;
        s->totalTimedOut = true;
        s->fail();
      });
    }
    state->armSilence(state);
    if (ssl) ssl->connectToHostEncrypted(host, port);
    else socket->connectToHost(host, port);
  }

  // Hands the socket the next piece of a body sent in pieces, once what it holds has gone.
  void sendPiece() {
    if (!upload || finished || !socket || socket->bytesToWrite() > 0 || upload->atEnd()) return;
    const QByteArray piece = upload->read(ProgressBody::kPiece);
    if (!piece.isEmpty()) socket->write(piece);
  }

  // Moves what the socket holds into the head or the decoded body, until the body's window is
  // full or the socket has no more. True when anything moved.
  bool pump() {
    if (!socket || finished) return false;
    const bool moved = reader.pump(*socket);
    if (reader.bad()) {
      badAnswer = true;
      fail();
    }
    if (reader.inTrailers() && !trailerTimer && headLimit && !finished) {
      timers->cancel(silenceTimer);
      silenceTimer = 0;
      std::weak_ptr<State> weak = self.lock();
      trailerTimer = timers->singleShot(*headLimit, [weak] {
        auto s = weak.lock();
        if (!s || s->finished || s->reader.bodyDone()) return;
        s->trailerTimer = 0;
        s->trailersTimedOut = true;
        s->fail();
      });
    }
    return moved;
  }
  std::weak_ptr<State> self;

  // The connection has ended: a body that needed more than it brought was cut short.
  void connectionEnded() {
    if (finished || reader.bodyDone() || !socket) return;
    if (!reader.connectionEnded(*socket)) return;
    dropped = reader.cut();
    finished = dropped;
  }

  // The failure of a body that ended badly, or none when it ended well.
  std::optional<AppHttpError> failure() const {
    if (closedByCaller) return std::nullopt;
    if (clientClosed)
      return AppHttpError(AppHttpError::Kind::network, where + QStringLiteral(": the client was closed"));
    if (totalTimedOut)
      return AppHttpError(AppHttpError::Kind::timeout,
                          where + QStringLiteral(": no answer within %1 s").arg(totalLimit->count() / 1000.0));
    if (silent) return AppHttpError(AppHttpError::Kind::timeout, where + QStringLiteral(": the answer went silent"));
    if (headTimedOut) return AppHttpError(AppHttpError::Kind::timeout, where + QStringLiteral(": no answer in time"));
    if (trailersTimedOut)
      return AppHttpError(AppHttpError::Kind::timeout, where + QStringLiteral(": the answer's trailers did not end"));
    if (badAnswer)
      return AppHttpError(AppHttpError::Kind::network, where + QStringLiteral(": the answer does not read"));
    if (dropped || socketError)
      return AppHttpError(AppHttpError::Kind::network,
                          where + QStringLiteral(": the connection dropped (network error %1)").arg(socketError));
    return std::nullopt;
  }
};

namespace {
struct StreamWait {
  AppHttpStream::State* state;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) { state->waiter = h; }
  void await_resume() const noexcept {}
};

// The request as it goes on the wire (its body too, unless that goes in pieces); empty when
// a header could change what it says.
QByteArray requestBytes(const AppHttpRequest& request) {
  const QUrl& url = request.url;
  const bool tls = url.scheme() == QLatin1String("https");
  QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
  if (target.isEmpty()) target = "/";
  if (url.hasQuery()) target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
  QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
  if (host.contains(':')) host = '[' + host + ']';
  const int port = url.port(tls ? 443 : 80);
  if (port != (tls ? 443 : 80)) host += ':' + QByteArray::number(port);
  if (!headerSafe(request.method) || request.method.contains(' ') || !headerSafe(target) || target.contains(' '))
    return {};
  QByteArray out = request.method + ' ' + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
  for (const auto& [name, value] : request.headers) {
    const QByteArray n = name.toLatin1(), v = value.toUtf8();
    if (n.isEmpty() || !headerSafe(n) || n.contains(':') || n.contains(' ') || !headerSafe(v)) return {};
    const QByteArray lower = n.toLower();
    if (lower == "host" || lower == "content-length" || lower == "connection" || lower == "transfer-encoding")
      continue;  // the stream's own
    out += n + ": " + v + "\r\n";
  }
  if (!request.body.isEmpty() || request.method == "POST" || request.method == "PUT" || request.method == "PATCH")
    out += "Content-Length: " + QByteArray::number(request.body.size()) + "\r\n";
  out += "Accept-Encoding: identity\r\nConnection: close\r\n\r\n";
  return request.uploadProgress ? out : out + request.body;
}
}  // namespace

AppHttpStream::AppHttpStream(std::shared_ptr<State> state) : state_(std::move(state)) {}

AppHttpStream::~AppHttpStream() {
  state_->closedByCaller = true;
  state_->finished = true;
  state_->waiter = {};
  state_->release();
}

void AppHttpStream::close() {
  if (state_->closedByCaller) return;
  state_->closedByCaller = true;
  state_->finished = true;
  auto waiter = state_->waiter;
  state_->waiter = {};
  state_->release();
  if (waiter) waiter.resume();
}

bool AppHttpStream::isClosed() const { return state_->closedByCaller || state_->clientClosed; }

QByteArray AppHttpStream::header(const QByteArray& name) const { return state_->reader.header(name); }

QString AppHttpStream::where() const { return state_->where; }

QCoro::Task<std::unique_ptr<AppHttpStream>> AppHttpStream::open(AppHttpRequest request, Limits limits, Timers& timers) {
  const QString where = checked(request);
  // The sealed local backend relays only calls that carry its key: the functions' own.
  if (const auto& backend = CloudStart::options().emulators; backend && backend->sendsKeyTo(request.url))
    request.headers.append({QString::fromLatin1(CloudEmulators::kKeyHeader), QString::fromLatin1(backend->key)});
  const QByteArray wire = requestBytes(request);
  if (wire.isEmpty())
    throw AppHttpError(AppHttpError::Kind::refused, where + QStringLiteral(": a header is not sendable"));
  auto state = std::make_shared<State>();
  state->where = where;
  state->timers = &timers;
  state->silenceLimit = limits.silence;
  state->totalLimit = limits.total;
  state->headLimit = limits.head ? limits.head : limits.silence;
  state->self = state;
  if (request.uploadProgress) state->upload = std::make_unique<ProgressBody>(request.body, request.uploadProgress);
  state->reader = HttpAnswerReader(request.method == "HEAD");
  state->context = std::make_unique<QObject>();
  State::start(state, request, wire);

  std::unique_ptr<AppHttpStream> stream(new AppHttpStream(state));
  while (!state->reader.headSeen() && !state->finished) {
    state->pump();
    if (state->reader.headSeen() || state->finished) break;
    StreamWait wait{state.get()};
    co_await wait;
  }
  timers.cancel(state->headTimer);
  state->headTimer = 0;
  if (!state->reader.headSeen()) {
    if (state->clientClosed || state->silent || state->headTimedOut || state->totalTimedOut || state->badAnswer ||
        state->trailersTimedOut)
      throw *state->failure();
    throw AppHttpError(AppHttpError::Kind::network,
                       where + QStringLiteral(": no answer (network error %1)").arg(state->socketError));
  }
  stream->status_ = state->reader.status();
  stream->contentType_ = state->reader.header("content-type");
  co_return stream;
}

QCoro::Task<QByteArray> AppHttpStream::next(qint64 maxPiece) {
  std::shared_ptr<State> state = state_;  // the stream may be destroyed while this waits
  const qsizetype most = static_cast<qsizetype>(std::max<qint64>(1, maxPiece));
  while (true) {
    if (state->closedByCaller) co_return QByteArray();
    if (state->reader.buffered() == 0) state->pump();
    if (state->reader.buffered() > 0) {
      QByteArray piece = state->reader.take(most);
      // Taking makes room: what the socket held comes in now, and the silence starts again.
      state->armSilence(state);
      state->pump();
      co_return piece;
    }
    if (state->reader.bodyDone()) {
      state->finished = true;
      co_return QByteArray();
    }
    if (state->socket && state->socket->state() == QAbstractSocket::UnconnectedState) state->connectionEnded();
    if (state->finished) {
      if (auto f = state->failure()) throw *f;
      co_return QByteArray();
    }
    StreamWait wait{state.get()};
    co_await wait;
  }
}

QCoro::Task<QByteArray> AppHttpStream::readAll(qint64 maxBytes) {
  QByteArray all;
  while (true) {
    auto piece = next(maxBytes + 1);
    const QByteArray part = co_await piece;
    if (part.isEmpty()) co_return all;
    if (all.size() + part.size() > maxBytes) {
      close();
      throw AppHttpError(AppHttpError::Kind::tooLarge,
                         state_->where + QStringLiteral(": the answer passed %1 bytes").arg(maxBytes));
    }
    all += part;
  }
}
