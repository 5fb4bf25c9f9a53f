#include "core/config/app_http.h"

#include "core/files/file_progress.h"
#include "core/platform/cloud_emulators.h"
#include "core/cloud/cloud_start.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>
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
};

// Resumes when the reply has finished (at once when it already has).
struct FinishedAwaiter {
  QNetworkReply* reply;
  bool await_ready() const noexcept { return reply->isFinished(); }
  void await_suspend(std::coroutine_handle<> h) {
    QObject::connect(reply, &QNetworkReply::finished, reply, [h] { h.resume(); }, Qt::SingleShotConnection);
  }
  void await_resume() const noexcept {}
};

}  // namespace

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
  const QString where = QString::fromLatin1(request.method) + u' ' + loggable(request.url);
  if (!allows(request.url)) throw AppHttpError(AppHttpError::Kind::refused, where + QStringLiteral(": address refused"));

  QNetworkRequest req(request.url);
  req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  for (const auto& [name, value] : request.headers) req.setRawHeader(name.toLatin1(), value.toUtf8());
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
  QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, state, maxBytes] {
    if (state->tooLarge) return;
    const QByteArray part = reply->readAll();
    if (state->body.size() + part.size() > maxBytes) {
      state->tooLarge = true;
      state->body.clear();
      reply->abort();
      return;
    }
    state->body += part;
  });
  const TimerId timer = timers.singleShot(request.timeout, [watched, state] {
    if (!watched || watched->isFinished()) return;
    state->timedOut = true;
    watched->abort();
  });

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
    throw AppHttpError(AppHttpError::Kind::tooLarge, where + QStringLiteral(": the answer passed %1 bytes").arg(maxBytes));
  if (state->timedOut)
    throw AppHttpError(AppHttpError::Kind::timeout,
                       where + QStringLiteral(": no answer within %1 s").arg(request.timeout.count() / 1000.0));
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
    throw AppHttpError(AppHttpError::Kind::refused, QStringLiteral("POST %1: the cloud functions are not configured").arg(name));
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
