#include "core/config/app_http.h"

#include "core/files/file_progress.h"
#include "core/platform/cloud_emulators.h"
#include "core/cloud/cloud_start.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>
#include <algorithm>
#include <coroutine>
#include <memory>

namespace {

QNetworkAccessManager& manager() {
  // One per thread; the app calls from the UI thread only.
  static thread_local QNetworkAccessManager* m = [] {
    auto* made = new QNetworkAccessManager;
    made->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    return made;
  }();
  return *m;
}

struct CallState {
  QByteArray body;
  bool timedOut = false;
  bool tooLarge = false;
  bool closed = false;
};

// Ends a call when its client is closed; forgets it when the call ends first.
struct ClientHold {
  std::shared_ptr<HttpClient> client;
  std::uint64_t id = 0;
  ~ClientHold() {
    if (client) client->untrack(id);
  }
};

// Resumes when the reply has finished (at once when it already has).
struct FinishedAwaiter {
  QNetworkReply* reply;
  bool await_ready() const noexcept { return reply->isFinished(); }
  void await_suspend(std::coroutine_handle<> h) {
    QObject::connect(
        reply, &QNetworkReply::finished, reply, [h] { h.resume(); }, Qt::SingleShotConnection);
  }
  void await_resume() const noexcept {}
};

// Every request, sent whole or streamed: refused before anything goes out when its address
// is not allowed or its client was closed; never redirected, never answered from a cache.
QNetworkRequest checkedRequest(const AppHttpRequest& request, QString& where) {
  where = QString::fromLatin1(request.method) + u' ' + AppHttp::loggable(request.url);
  if (!AppHttp::allows(request.url))
    throw AppHttpError(AppHttpError::Kind::refused, where + QStringLiteral(": address refused"));
  if (request.client && request.client->isClosed())
    throw AppHttpError(AppHttpError::Kind::network, where + QStringLiteral(": the client is closed"));
  QNetworkRequest req(request.url);
  req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  for (const auto& [name, value] : request.headers) req.setRawHeader(name.toLatin1(), value.toUtf8());
  return req;
}

}  // namespace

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

QCoro::Task<AppHttpAnswer> AppHttp::send(AppHttpRequest request, Timers& timers) {
  QString where;
  QNetworkRequest req = checkedRequest(request, where);
  QNetworkReply* reply = nullptr;
  if (request.uploadProgress) {
    auto* body = new ProgressBody(request.body, request.uploadProgress);
    req.setHeader(QNetworkRequest::ContentLengthHeader, request.body.size());
    reply = manager().sendCustomRequest(req, request.method, body);
    body->setParent(reply);
  } else {
    reply = manager().sendCustomRequest(req, request.method, request.body);
  }
  auto state = std::make_shared<CallState>();
  const qint64 maxBytes = request.maxBytes;
  QPointer<QNetworkReply> watched(reply);
  QObject::connect(reply, &QNetworkReply::readyRead, reply,
                   [reply, state, maxBytes, progress = request.downloadProgress] {
                     if (state->tooLarge) return;
                     const QByteArray part = reply->readAll();
                     if (state->body.size() + part.size() > maxBytes) {
                       state->tooLarge = true;
                       state->body.clear();
                       reply->abort();
                       return;
                     }
                     state->body += part;
                     if (progress) {
                       const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
                       progress(state->body.size(), length.isValid() ? length.toLongLong() : -1);
                     }
                   });
  const TimerId timer = timers.singleShot(request.timeout, [watched, state] {
    if (!watched || watched->isFinished()) return;
    state->timedOut = true;
    watched->abort();
  });
  ClientHold hold;
  if (request.client) {
    hold.client = request.client;
    hold.id = request.client->track([watched, state] {
      if (!watched || watched->isFinished()) return;
      state->closed = true;
      watched->abort();
    });
  }

  FinishedAwaiter finished{reply};
  co_await finished;
  timers.cancel(timer);
  std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owned(reply, [](QNetworkReply* r) { r->deleteLater(); });

  if (!state->tooLarge && !state->timedOut && reply->isOpen()) {
    const QByteArray rest = reply->readAll();
    if (state->body.size() + rest.size() > maxBytes) state->tooLarge = true;
    else state->body += rest;
  }
  if (state->tooLarge)
    throw AppHttpError(AppHttpError::Kind::tooLarge,
                       where + QStringLiteral(": the answer passed %1 bytes").arg(maxBytes));
  if (state->timedOut)
    throw AppHttpError(AppHttpError::Kind::timeout,
                       where + QStringLiteral(": no answer within %1 s").arg(request.timeout.count() / 1000.0));
  if (state->closed) throw AppHttpError(AppHttpError::Kind::network, where + QStringLiteral(": the client was closed"));
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!status.isValid() || status.toInt() <= 0) {
    // Qt's own error text can carry the whole address; only its kind is kept.
    const int code = static_cast<int>(reply->error());
    throw AppHttpError(AppHttpError::Kind::network, where + QStringLiteral(": no answer (network error %1)").arg(code));
  }
  AppHttpAnswer answer;
  answer.status = status.toInt();
  answer.body = std::move(state->body);
  answer.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString().toLatin1();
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

struct AppHttpStream::State {
  QPointer<QNetworkReply> reply;
  std::unique_ptr<QObject> context;  // the reply's connections; gone with the state
  QString where;
  Timers* timers = nullptr;
  std::optional<std::chrono::milliseconds> silenceLimit;
  TimerId silenceTimer = 0;
  TimerId headTimer = 0;
  ClientHold hold;
  std::coroutine_handle<> waiter;
  bool headSeen = false;
  bool finished = false;
  bool closedByCaller = false;
  bool clientClosed = false;
  bool silent = false;
  bool headTimedOut = false;

  void wake() {
    if (!waiter) return;
    auto h = waiter;
    waiter = {};
    h.resume();
  }
  void armSilence(const std::shared_ptr<State>& self) {
    if (!silenceLimit) return;
    timers->cancel(silenceTimer);
    std::weak_ptr<State> weak = self;
    silenceTimer = timers->singleShot(*silenceLimit, [weak] {
      auto s = weak.lock();
      if (!s || s->finished) return;
      s->silenceTimer = 0;
      s->silent = true;
      s->abortReply();
    });
  }
  void abortReply() {
    if (reply && !reply->isFinished()) reply->abort();  // emits finished: wakes the reader
    else wake();
  }
  void release() {
    if (timers) {
      timers->cancel(silenceTimer);
      timers->cancel(headTimer);
    }
    silenceTimer = headTimer = 0;
    // Later, not now: this may run inside one of the reply's own signals.
    if (context) {
      if (reply) QObject::disconnect(reply.data(), nullptr, context.get(), nullptr);
      context.release()->deleteLater();
    }
    if (reply) {
      QNetworkReply* r = reply.data();
      reply.clear();
      if (!r->isFinished()) r->abort();
      r->deleteLater();
    }
    if (hold.client) {
      hold.client->untrack(hold.id);
      hold.client.reset();
    }
  }
  // The failure of a body that ended badly, or none when it ended well.
  std::optional<AppHttpError> failure() const {
    if (closedByCaller) return std::nullopt;
    if (clientClosed)
      return AppHttpError(AppHttpError::Kind::network, where + QStringLiteral(": the client was closed"));
    if (silent) return AppHttpError(AppHttpError::Kind::timeout, where + QStringLiteral(": the answer went silent"));
    if (headTimedOut) return AppHttpError(AppHttpError::Kind::timeout, where + QStringLiteral(": no answer in time"));
    // Statuses such as 404 or 500 set an error of their own; only a transport failure, or a
    // body the protocol could not read to its end, is a drop.
    const int code = reply ? int(reply->error()) : 0;
    if ((code > 0 && code < 100) || code == int(QNetworkReply::ProtocolFailure))
      return AppHttpError(
          AppHttpError::Kind::network,
          where + QStringLiteral(": the connection dropped (network error %1)").arg(int(reply->error())));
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
}  // namespace

AppHttpStream::AppHttpStream(std::shared_ptr<State> state) : state_(std::move(state)) {}

AppHttpStream::~AppHttpStream() {
  state_->closedByCaller = true;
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

QByteArray AppHttpStream::header(const QByteArray& name) const {
  if (!state_->reply) return {};
  return state_->reply->rawHeader(name);
}

QCoro::Task<std::unique_ptr<AppHttpStream>> AppHttpStream::open(AppHttpRequest request, Limits limits, Timers& timers) {
  QString where;
  QNetworkRequest req = checkedRequest(request, where);
  auto state = std::make_shared<State>();
  state->where = where;
  state->timers = &timers;
  state->silenceLimit = limits.silence;
  state->context = std::make_unique<QObject>();
  QNetworkReply* reply = manager().sendCustomRequest(req, request.method, request.body);
  // Flow control: what the reader has not taken yet is held to this, not the whole body.
  reply->setReadBufferSize(1 << 20);
  state->reply = reply;
  std::weak_ptr<State> weak = state;
  QObject* ctx = state->context.get();
  QObject::connect(reply, &QNetworkReply::metaDataChanged, ctx, [weak] {
    if (auto s = weak.lock()) {
      s->headSeen = true;
      s->wake();
    }
  });
  QObject::connect(reply, &QNetworkReply::readyRead, ctx, [weak] {
    if (auto s = weak.lock()) {
      s->headSeen = true;
      s->armSilence(s);
      s->wake();
    }
  });
  QObject::connect(reply, &QNetworkReply::finished, ctx, [weak] {
    if (auto s = weak.lock()) {
      s->finished = true;
      s->timers->cancel(s->silenceTimer);
      s->silenceTimer = 0;
      s->wake();
    }
  });
  if (request.client) {
    state->hold.client = request.client;
    state->hold.id = request.client->track([weak] {
      auto s = weak.lock();
      if (!s || s->finished) return;
      s->clientClosed = true;
      s->abortReply();
    });
  }
  if (limits.head) {
    state->headTimer = timers.singleShot(*limits.head, [weak] {
      auto s = weak.lock();
      if (!s || s->headSeen || s->finished) return;
      s->headTimer = 0;
      s->headTimedOut = true;
      s->abortReply();
    });
  }
  state->armSilence(state);

  std::unique_ptr<AppHttpStream> stream(new AppHttpStream(state));
  while (!state->finished) {
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (state->headSeen && status.isValid() && status.toInt() > 0) break;
    StreamWait wait{state.get()};
    co_await wait;
  }
  timers.cancel(state->headTimer);
  state->headTimer = 0;
  const QVariant status = state->reply ? state->reply->attribute(QNetworkRequest::HttpStatusCodeAttribute) : QVariant();
  if (!status.isValid() || status.toInt() <= 0) {
    if (auto f = state->failure()) throw *f;
    throw AppHttpError(
        AppHttpError::Kind::network,
        where + QStringLiteral(": no answer (network error %1)").arg(state->reply ? int(state->reply->error()) : 0));
  }
  stream->status_ = status.toInt();
  stream->contentType_ = state->reply->header(QNetworkRequest::ContentTypeHeader).toString().toLatin1();
  co_return stream;
}

QCoro::Task<QByteArray> AppHttpStream::next(qint64 maxPiece) {
  std::shared_ptr<State> state = state_;  // the stream may be destroyed while this waits
  while (true) {
    if (state->closedByCaller || !state->reply) co_return QByteArray();
    if (state->reply->bytesAvailable() > 0) co_return state->reply->read(std::max<qint64>(1, maxPiece));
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
