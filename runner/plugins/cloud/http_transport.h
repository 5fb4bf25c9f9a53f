#pragma once

#include "core/platform/cloud_emulators.h"
#include "core/platform/file_storage.h"
#include "core/runtime/clock.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QUrl>
#include <chrono>
#include <condition_variable>
#include <coroutine>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <qcoro/qcorotask.h>

// One HTTP call of the cloud client.
struct HttpRequest {
  QByteArray method = "GET";
  QUrl url;
  QList<QPair<QByteArray, QByteArray>> headers;
  QByteArray body;
  // Sends this range of a local file as the body in place of `body` (uploads).
  QString bodyFile;
  long long bodyOffset = 0;
  long long bodyLength = -1;
  // Writes the answer's body into this file in place of memory (downloads).
  QString responseFile;
  std::chrono::milliseconds timeout{30000};  // the whole call
  std::chrono::milliseconds connectTimeout{10000};
  long long maxResponseBytes = 16ll << 20;  // answers past this fail as "too large"
  // Reads may be sent again: on 429 (after Retry-After), 503 and dropped connections.
  bool retryable = false;
  // Bytes sent and received so far, posted to the UI thread.
  std::function<void(long long sent, long long sendTotal, long long received, long long receiveTotal)> progress;
  std::shared_ptr<TransferCancel> cancel;
};

struct HttpResponse {
  enum class Failure { none, timeout, dropped, tooLarge, tls, cancelled, refused, other };
  int status = 0;                        // 0: no answer
  QMap<QByteArray, QByteArray> headers;  // names in lower case
  QByteArray body;
  Failure failure = Failure::none;
  QString error;  // what went wrong, never with the address's query
  bool answered() const { return failure == Failure::none && status > 0; }
  bool ok() const { return answered() && status >= 200 && status < 300; }
  // A failure of the connection itself (no usable answer), as opposed to a refusal.
  bool offline() const {
    return failure == Failure::timeout || failure == Failure::dropped || failure == Failure::refused;
  }
};

struct RetryPolicy {
  int attempts = 4;  // sends in all
  std::chrono::milliseconds firstDelay{250};
  std::chrono::milliseconds maxDelay{8000};  // also caps Retry-After
};

// HTTP over libcurl on worker threads; each answer resumes its caller on the UI thread.
// TLS peers are always verified. Plain http is refused unless the transport was made for
// the emulators and the host is 127.0.0.1 or ::1. Addresses are logged without query.
class HttpTransport {
 public:
  // The most an answer's heads (interim answers included) and trailers may take together.
  static constexpr long long kMaxHeadBytes = 256 * 1024;

  HttpTransport(Timers& timers, bool allowLoopbackHttp, int threads = 4);
  ~HttpTransport();
  HttpTransport(const HttpTransport&) = delete;
  HttpTransport& operator=(const HttpTransport&) = delete;

  // Sends with the retry policy for retryable requests.
  QCoro::Task<HttpResponse> send(HttpRequest request);
  // One send, no retry.
  QCoro::Task<HttpResponse> sendOnce(HttpRequest request);

  RetryPolicy retry;
  // The sealed local backends whose key this transport sends: a call to one of their
  // origins carries it, a call anywhere else never does.
  std::vector<CloudEmulators> keyedBackends;
  // Called for every answer or failure (connectivity watches it); UI thread.
  std::function<void(const HttpResponse&)> observer;

  // The address as logged: scheme, host, port and path, never the query.
  static QString loggable(const QUrl& url);

  struct Job;

 private:
  struct Awaiter;
  void _work();
  void _run(Job& job, void* curl);
  Timers& timers_;
  bool allowLoopbackHttp_;
  std::unique_ptr<QObject> receiver_;  // on the UI thread: answers are posted to it
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<Job>> queue_;
  std::vector<std::thread> workers_;
  bool stopping_ = false;
  std::shared_ptr<std::atomic<bool>> shutdown_;
};
