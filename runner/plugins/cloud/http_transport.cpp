/*
 * Runs HTTP requests on worker threads that block in libcurl and resumes the waiting coroutines on
 * the thread of receiver_. A request passes from send, which repeats it when allowed, to sendOnce,
 * which checks its address and queues a Job; _work takes the job, _run performs it and sorts the
 * outcome, and a queued call resumes the caller. The queue and the stopping flag are shared under
 * mutex_, while a job in transfer belongs to one worker. The libcurl callbacks leave their reasons
 * in the job, because libcurl's own code does not tell them apart.
 */
#include "plugins/cloud/http_transport.h"

#include "core/platform/cloud_emulators.h"
#include "core/runtime/delay.h"

#include <QDebug>
#include <QFile>
#include <QMetaObject>
#include <QSaveFile>

#include <atomic>
#include <curl/curl.h>
#include <optional>

// One request on its way between threads. The caller fills it before queueing, a single worker
// uses it during the transfer, and the caller takes the response once resumed. Shared ownership
// keeps it alive across these hand-overs.
struct HttpTransport::Job {
  HttpRequest request;
  HttpResponse response;
  std::coroutine_handle<> handle;
  QPointer<QObject> receiver;
  std::shared_ptr<std::atomic<bool>> shutdown;
  // worker-side state
  QFile* in = nullptr;
  // Bytes of the file still to send, so that a slice ends at its length even where the file goes
  // on.
  long long inLeft = 0;
  QSaveFile* out = nullptr;
  // Body bytes as onWrite gets them, after libcurl has undone any compression, so the bound also
  // holds for a small answer that unpacks to a large one.
  long long received = 0;
  bool tooLarge = false;
  bool outFailed = false;
  // What the head callback took: heads (interim answers too) and trailers, which libcurl
  // hands it as they come and which count toward no body bound.
  long long headBytes = 0;
  bool headTooLarge = false;
  bool sawStatusLine = false;
  bool headDone = false;  // the final answer's head has ended: what follows are trailers
  int answerStatus = 0;
  std::optional<long long> length;  // the answer's Content-Length
  QString badAnswer;                // why the answer does not read
  std::chrono::steady_clock::time_point lastProgress{};
};

// Suspends the caller and queues its job. The handle is stored before the push, because a worker
// may take the job as soon as the lock is released.
struct HttpTransport::Awaiter {
  HttpTransport* transport;
  std::shared_ptr<Job> job;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) {
    job->handle = h;
    {
      std::lock_guard g(transport->mutex_);
      transport->queue_.push_back(job);
    }
    transport->wake_.notify_one();
  }
  HttpResponse await_resume() { return std::move(job->response); }
};

namespace {

std::once_flag g_curlInit;

// Returning fewer bytes than offered makes libcurl end the transfer with a general write error;
// the flag set beforehand tells _run the real cause. A body of exactly maxResponseBytes still
// passes.
size_t onWrite(char* data, size_t size, size_t n, void* user) {
  auto* job = static_cast<HttpTransport::Job*>(user);
  const size_t bytes = size * n;
  job->received += static_cast<long long>(bytes);
  if (job->received > job->request.maxResponseBytes) {
    job->tooLarge = true;
    return 0;  // ends the transfer
  }
  if (job->out) {
    if (job->out->write(data, static_cast<qint64>(bytes)) != static_cast<qint64>(bytes)) {
      job->outFailed = true;
      return 0;
    }
  } else {
    job->response.body.append(data, static_cast<qsizetype>(bytes));
  }
  return bytes;
}

// Feeds the upload from the file. Returning 0 tells libcurl that the body is complete, which
// happens once inLeft is used up; a read error aborts instead, so that it does not pass for the
// end of the data.
size_t onRead(char* buffer, size_t size, size_t n, void* user) {
  auto* job = static_cast<HttpTransport::Job*>(user);
  const long long want = std::min<long long>(static_cast<long long>(size * n), job->inLeft);
  if (want <= 0) return 0;
  const qint64 got = job->in->read(buffer, want);
  if (got < 0) return CURL_READFUNC_ABORT;
  job->inLeft -= got;
  return static_cast<size_t>(got);
}

// A Content-Length: plain decimal digits that fit a file's size; several values joined
// with "," must all be the same.
struct Announced {
  std::optional<long long> length;
  bool twoLengths = false;  // plain numbers that disagree
};
// "5, 5" gives length 5, "5,6" sets twoLengths, and "+5", "5," or an empty value gives no length
// at all.
Announced announcedLength(const QByteArray& value) {
  Announced out;
  for (const QByteArray& part : value.split(',')) {
    const QByteArray digits = part.trimmed();
    // Eighteen digits reach at most 999,999,999,999,999,999, which is below 2^63, so the
    // conversion below cannot overflow.
    if (digits.isEmpty() || digits.size() > 18) return {};
    for (const char c : digits)
      if (c < '0' || c > '9') return {};
    const long long n = digits.toLongLong();
    if (out.length && *out.length != n) out.twoLengths = true;
    out.length = n;
  }
  return out;
}

// libcurl calls this once per header line, status lines, blank lines and trailers included. A
// status line starts a fresh head, named lines fill it, and the blank line after a final status
// closes it. headBytes is not reset between heads, so a long run of interim answers also meets the
// bound.
size_t onHeader(char* data, size_t size, size_t n, void* user) {
  auto* job = static_cast<HttpTransport::Job*>(user);
  const size_t bytes = size * n;
  job->headBytes += static_cast<long long>(bytes);
  if (job->headBytes > HttpTransport::kMaxHeadBytes) {
    job->headTooLarge = true;
    return 0;  // ends the transfer
  }
  if (job->headDone) return bytes;  // a trailer: nothing of it is kept
  QByteArray line(data, static_cast<qsizetype>(bytes));
  line = line.trimmed();
  if (line.startsWith("HTTP/")) {
    job->response.headers.clear();  // a new answer (after 100 Continue)
    job->length.reset();
    job->sawStatusLine = true;
    // The second word is the code: "HTTP/1.1 200 OK" gives 200.
    job->answerStatus = line.split(' ').value(1).toInt();
    return bytes;
  }
  if (line.isEmpty()) {
    // The blank line after a 1xx answer leaves this false, since another status line is still to
    // come.
    if (job->answerStatus >= 200) job->headDone = true;
    return bytes;
  }
  const int colon = line.indexOf(':');
  if (colon > 0) {
    const QByteArray name = line.left(colon).trimmed().toLower();
    const QByteArray value = line.mid(colon + 1).trimmed();
    // Names are stored in lower case, which the "retry-after" lookup relies on; a repeated header
    // keeps its last value.
    job->response.headers[name] = value;
    if (name == "content-length") {
      // Two lengths that disagree, or one that is no plain number, leave the body's end to
      // whichever reader guesses: the answer is refused instead.
      const Announced announced = announcedLength(value);
      const std::optional<long long> length = announced.length;
      // Lengths are compared within one value and across header lines of the same head: 10
      // followed by 12 is refused, 10 given twice is accepted.
      if (!length || announced.twoLengths || (job->length && *job->length != *length)) {
        job->badAnswer = length ? QStringLiteral("the answer gives two different lengths")
                                : QStringLiteral("the answer's length does not read");
        return 0;
      }
      job->length = length;
      // An announced body past the cap is refused before it comes.
      if (*length > job->request.maxResponseBytes) {
        job->tooLarge = true;
        return 0;
      }
    }
  }
  return bytes;
}

// libcurl calls this throughout a transfer, also while no data moves, which lets shutdown and
// cancellation end a stalled request. A nonzero return surfaces in _run as
// CURLE_ABORTED_BY_CALLBACK.
int onProgress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow) {
  auto* job = static_cast<HttpTransport::Job*>(user);
  if (job->shutdown->load()) return 1;
  if (job->request.cancel && job->request.cancel->isCancelled()) return 1;
  if (job->request.progress) {
    const auto now = std::chrono::steady_clock::now();
    // Completion skips the 50 ms throttle so the last report is not lost. A total of 0 means the
    // size is unknown and does not count as done.
    const bool done = (ultotal > 0 && ulnow == ultotal) || (dltotal > 0 && dlnow == dltotal);
    if (done || now - job->lastProgress > std::chrono::milliseconds(50)) {
      job->lastProgress = now;
      // The callback and numbers are copied because the lambda runs later, on the receiver's
      // thread, while this worker goes on changing the job.
      auto cb = job->request.progress;
      const long long a = ulnow, b = ultotal, c = dlnow, d = dltotal;
      QMetaObject::invokeMethod(
          job->receiver.data(), [cb, a, b, c, d] { cb(a, b, c, d); }, Qt::QueuedConnection);
    }
  }
  return 0;
}

// The delay doubles with each attempt, counted from 0: a firstDelay of 500 ms gives 500, 1000,
// 2000 ms and so on up to maxDelay. The shift stops at 10, a factor of 1024.
std::chrono::milliseconds retryAfter(const HttpResponse& r, const RetryPolicy& p, int attempt) {
  auto backoff = p.firstDelay * (1 << std::min(attempt, 10));
  if (r.status == 429) {
    bool ok = false;
    const long long seconds = r.headers.value("retry-after").toLongLong(&ok);
    // A Retry-After in seconds replaces the backoff, while its date form does not convert and
    // leaves the backoff in place. Capping at 3600 before multiplying prevents overflow; maxDelay
    // still applies afterwards.
    if (ok && seconds >= 0) backoff = std::chrono::milliseconds(std::min<long long>(seconds, 3600) * 1000);
  }
  return std::min(backoff, p.maxDelay);
}

}  // namespace

QString HttpTransport::loggable(const QUrl& url) {
  return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}

// receiver_ belongs to the constructing thread, so answers and progress reports are delivered
// there and need that thread's event loop to run.
HttpTransport::HttpTransport(Timers& timers, bool allowLoopbackHttp, int threads)
    : timers_(timers),
      allowLoopbackHttp_(allowLoopbackHttp),
      receiver_(std::make_unique<QObject>()),
      shutdown_(std::make_shared<std::atomic<bool>>(false)) {
  std::call_once(g_curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  // Started last, when the members the workers use are initialised. At least one worker runs even
  // for a count of 0 or less, or queued jobs would wait forever.
  for (int i = 0; i < std::max(1, threads); ++i) workers_.emplace_back([this] { _work(); });
}

// The shutdown flag comes first so that running transfers end through onProgress instead of
// holding up the joins. After the joins no worker can touch the members any more.
HttpTransport::~HttpTransport() {
  shutdown_->store(true);
  {
    std::lock_guard g(mutex_);
    // Set under the mutex: otherwise a worker that has just checked its wait condition could miss
    // the wake-up and never be joined.
    stopping_ = true;
    queue_.clear();  // their callers are never resumed: the client is going away
  }
  wake_.notify_all();
  for (auto& t : workers_) t.join();
}

void HttpTransport::_work() {
  CURL* curl = curl_easy_init();  // one handle per worker keeps its connections alive
  for (;;) {
    std::shared_ptr<Job> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) break;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    // Runs outside the lock, so other workers can take jobs meanwhile.
    _run(*job, curl);
    // The lambda's copy of the pointer keeps the job alive until the caller has resumed, and
    // queueing keeps the caller's code off the worker thread.
    QMetaObject::invokeMethod(
        job->receiver.data(),
        [job] {
          if (job->handle) job->handle.resume();
        },
        Qt::QueuedConnection);
  }
  curl_easy_cleanup(curl);
}

void HttpTransport::_run(Job& job, void* handle) {
  CURL* curl = static_cast<CURL*>(handle);
  // Clears the previous request's options but keeps the handle's open connections for reuse.
  curl_easy_reset(curl);
  const HttpRequest& r = job.request;
  HttpResponse& out = job.response;
  const QByteArray url = r.url.toEncoded();
  curl_easy_setopt(curl, CURLOPT_URL, url.constData());
  // Keeps libcurl from using signals for timeouts, which does not work with several threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_VERBOSE, 0L);
  // A redirect comes back as a plain 3xx answer, so the request's headers are not carried on to
  // another address.
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, allowLoopbackHttp_ ? "http,https" : "https");
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(r.timeout.count()));
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(r.connectTimeout.count()));
  curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");  // gzip/deflate through zlib
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &onWrite);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &job);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &onHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &job);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &onProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &job);

  // Must outlive curl_easy_perform, since onRead uses it through job.in; that pointer is not valid
  // after this method returns.
  QFile in;
  if (!r.bodyFile.isEmpty()) {
    in.setFileName(r.bodyFile);
    if (!in.open(QIODevice::ReadOnly) || !in.seek(r.bodyOffset)) {
      out.failure = HttpResponse::Failure::other;
      out.error = QStringLiteral("cannot read the file to send");
      return;
    }
    job.in = &in;
    // A negative bodyLength means up to the end: a 1000-byte file from offset 400 sends 600 bytes.
    job.inLeft = r.bodyLength >= 0 ? r.bodyLength : in.size() - r.bodyOffset;
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, &onRead);
    curl_easy_setopt(curl, CURLOPT_READDATA, &job);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(job.inLeft));
    // CURLOPT_UPLOAD alone would send PUT; this puts the request's own method in its place.
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, r.method.constData());
  } else if (r.method == "GET") {
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  } else if (r.method == "HEAD") {
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  } else {
    // libcurl does not copy these bytes, so the body has to stay unchanged in the job until the
    // transfer ends. The explicit size lets it contain zero bytes.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, r.body.constData());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
    if (r.method != "POST") curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, r.method.constData());
  }

  // Writes go to a temporary file that replaces the target at commit, so a failed download leaves
  // an existing file as it was.
  QSaveFile saved;
  if (!r.responseFile.isEmpty()) {
    saved.setFileName(r.responseFile);
    if (!saved.open(QIODevice::WriteOnly)) {
      out.failure = HttpResponse::Failure::other;
      out.error = QStringLiteral("cannot write the downloaded file");
      return;
    }
    job.out = &saved;
  }

  curl_slist* headers = nullptr;
  bool hasExpect = false;
  for (const auto& [name, value] : r.headers) {
    headers = curl_slist_append(headers, (name + ": " + value).constData());
    if (name.compare("expect", Qt::CaseInsensitive) == 0) hasExpect = true;
  }
  if (!hasExpect) headers = curl_slist_append(headers, "Expect:");  // no 100-continue round trip
  // libcurl keeps using this list during the transfer, so it is freed after curl_easy_perform.
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

  const CURLcode code = curl_easy_perform(curl);
  curl_slist_free_all(headers);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  out.status = static_cast<int>(status);

  using F = HttpResponse::Failure;
  // CURLE_OK means that an answer arrived, whatever its status: a 404 leaves here with no failure
  // set.
  if (code == CURLE_OK) {
    if (job.out && !(out.status >= 200 && out.status < 300)) {
      saved.cancelWriting();  // an error page never becomes the file
    } else if (job.out && !saved.commit()) {
      out.failure = F::other;
      out.error = QStringLiteral("cannot write the downloaded file");
    }
    return;
  }
  if (job.out) saved.cancelWriting();
  out.error = QString::fromUtf8(curl_easy_strerror(code));
  // Separates two causes that share CURLE_UNSUPPORTED_PROTOCOL: a scheme refused by the settings
  // above, and an answer without a status line.
  const bool schemeAllowed =
      r.url.scheme() == QLatin1String("https") || (allowLoopbackHttp_ && r.url.scheme() == QLatin1String("http"));
  // The callbacks' flags are tested before the libcurl code. An oversized answer also ends as
  // CURLE_WRITE_ERROR, which would otherwise land in the dropped branch and be fetched again by
  // send.
  if (job.headTooLarge) {
    out.failure = F::tooLarge;
    out.error = QStringLiteral("the answer's head and trailers passed %1 bytes").arg(kMaxHeadBytes);
  } else if (!job.badAnswer.isEmpty()) {
    out.failure = F::other;
    out.error = job.badAnswer;
  } else if (job.tooLarge) {
    out.failure = F::tooLarge;
    out.error = QStringLiteral("the answer is larger than %1 bytes").arg(r.maxResponseBytes);
  } else if (code == CURLE_ABORTED_BY_CALLBACK) {
    out.failure = F::cancelled;
  } else if (code == CURLE_OPERATION_TIMEDOUT) {
    out.failure = F::timeout;
  } else if (code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_HOST) {
    out.failure = F::refused;
  } else if (code == CURLE_PEER_FAILED_VERIFICATION || code == CURLE_SSL_CONNECT_ERROR ||
             code == CURLE_SSL_CERTPROBLEM || code == CURLE_SSL_CACERT_BADFILE) {
    out.failure = F::tls;
  } else if (code == CURLE_UNSUPPORTED_PROTOCOL && schemeAllowed && !job.sawStatusLine) {
    // libcurl's word for an answer that begins with anything but a status line (what it
    // would take for HTTP/0.9).
    out.failure = F::other;
    out.error = QStringLiteral("the answer has no HTTP status line");
  } else if (code == CURLE_UNSUPPORTED_PROTOCOL) {
    out.failure = F::other;
    out.error = QStringLiteral("plain http is refused");
  } else if (code == CURLE_RECV_ERROR || code == CURLE_SEND_ERROR || code == CURLE_GOT_NOTHING ||
             code == CURLE_PARTIAL_FILE || code == CURLE_PARTIAL_FILE || code == CURLE_HTTP2 ||
             code == CURLE_HTTP2_STREAM || code == CURLE_BAD_CONTENT_ENCODING || code == CURLE_WRITE_ERROR) {
    // A failed write to the local file counts as other, which send does not retry.
    out.failure = job.outFailed ? F::other : F::dropped;
  } else {
    out.failure = F::other;
  }
}

// Makes one attempt. An address that is neither https nor permitted loopback http is answered with
// a failure here, before a job exists or a key header is added.
QCoro::Task<HttpResponse> HttpTransport::sendOnce(HttpRequest request) {
  const QString scheme = request.url.scheme();
  const bool plain = scheme == QStringLiteral("http");
  if ((scheme != QStringLiteral("https") && !plain) ||
      (plain && !(allowLoopbackHttp_ && CloudEmulators::isLoopbackHost(request.url.host())))) {
    HttpResponse refused;
    refused.failure = HttpResponse::Failure::other;
    refused.error = QStringLiteral("refused to send to %1").arg(loggable(request.url));
    co_return refused;
  }
  for (const CloudEmulators& backend : keyedBackends)
    if (backend.sendsKeyTo(request.url)) {
      request.headers.append({CloudEmulators::kKeyHeader, backend.key});
      // The first matching backend wins, so at most one key header is added per attempt.
      break;
    }
  auto job = std::make_shared<Job>();
  job->request = std::move(request);
  job->receiver = receiver_.get();
  job->shutdown = shutdown_;
  Awaiter awaiter{this, job};
  // Suspends until the worker's queued call; the rest, including observer, then runs on the
  // receiver's thread.
  HttpResponse r = co_await awaiter;
  if (observer) observer(r);
  co_return r;
}

// sendOnce gets a copy each time, so the request stays whole for the next attempt and key headers
// do not pile up.
QCoro::Task<HttpResponse> HttpTransport::send(HttpRequest request) {
  for (int attempt = 0;; ++attempt) {
    HttpResponse r = co_await sendOnce(request);
    // With 3 attempts the counter runs 0, 1, 2, and at 2 the test 2 + 1 < 3 fails, so the last
    // answer is returned as it is. Requests not marked retryable go out once.
    const bool again = request.retryable && attempt + 1 < retry.attempts &&
                       (r.status == 429 || r.status == 503 || r.failure == HttpResponse::Failure::dropped ||
                        r.failure == HttpResponse::Failure::timeout);
    if (!again || (request.cancel && request.cancel->isCancelled())) co_return r;
    qDebug().noquote() << "Cloud call to" << loggable(request.url) << "answered"
                       << (r.status ? QString::number(r.status) : r.error) << "- trying again";
    DelayAwaiter pause{timers_, retryAfter(r, retry, attempt)};
    co_await pause;
  }
}
