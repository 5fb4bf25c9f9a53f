/*
 * Turns storage calls into HTTP requests and their answers into objects, listings or a
 * StorageError. Object paths are checked before a request is built, and _send adds the user's
 * token to what goes out. Small byte arrays go up in one multipart call; larger ones and files
 * share a Source with _resumable, which sends chunks in offset order and realigns with the server
 * after a drop. Failed answers go through errorFrom, so callers see one set of error codes. The
 * methods are coroutines that use the client after each wait, so it must outlive them.
 */
#include "plugins/cloud/storage_client.h"

#include "core/platform/document_store.h"
#include "core/utils/json.h"

#include <QFile>
#include <QFileInfo>
#include <QUrlQuery>

// What _resumable reads from: a non-empty file wins, otherwise bytes are used. The size is set by
// the caller and drives offsets, progress and the final chunk.
struct StorageClient::Source {
  QByteArray bytes;  // or
  QString file;
  long long size = 0;
};

namespace {

// An object's name: plain segments only. The storage resolves percent-encoded dot
// segments ("%2e%2e", "..%2f") as it does plain ones, so every segment must stay
// non-empty and neither "." nor ".." however many times the name is decoded.
void checkPath(const QString& path) {
  // Each round checks the name and then decodes it once, until decoding changes nothing.
  // "a/%252e%252e" becomes "a/%2e%2e", then "a/..", which the third round refuses. A name that
  // still changes after eight rounds is refused too.
  QString name = path;
  for (int round = 0; round < 8; ++round) {
    if (!DocumentStore::segments(name)) throw StorageError("invalid-argument", "not an object path: " + path);
    const QString decoded = QString::fromUtf8(QByteArray::fromPercentEncoding(name.toUtf8()));
    if (decoded == name) return;
    name = decoded;
  }
  throw StorageError("invalid-argument", "not an object path: " + path);
}

// A server's answer, through the depth-limited parser: malformed or too deeply nested
// answers come back discarded, and each call refuses them with its own error.
Json parseBody(const QByteArray& b) {
  return json::parse(std::string_view(b.constData(), static_cast<size_t>(b.size())))
      .value_or(Json(Json::value_t::discarded));
}

// A missing key, a value of another type and a j that is not an object all give an empty string,
// so callers test only for empty.
QString text(const Json& j, const char* k) {
  return j.is_object() && j.contains(k) && j[k].is_string() ? QString::fromStdString(j[k].get<std::string>())
                                                            : QString();
}

}  // namespace

// The transport and session are kept by reference and must outlive this client.
StorageClient::StorageClient(CloudConfig config, HttpTransport& http, CloudSession& session)
    : config_(std::move(config)), http_(http), session_(session) {}

StorageError StorageClient::errorFrom(const HttpResponse& r) {
  using F = HttpResponse::Failure;
  // Cancellation and the size limit are told apart before answered() is asked, so they keep their
  // own codes instead of becoming "retry-limit-exceeded".
  if (r.failure == F::cancelled) return StorageError("canceled", "the transfer was cancelled");
  if (r.failure == F::tooLarge) return StorageError("download-size-exceeded", r.error);
  if (!r.answered())
    return StorageError("retry-limit-exceeded", r.error.isEmpty() ? QStringLiteral("no answer") : r.error);
  switch (r.status) {
    case 401: return StorageError("unauthenticated", QStringLiteral("sign in first"));
    case 403: return StorageError("unauthorized", QStringLiteral("no permission for this object"));
    case 404: return StorageError("object-not-found", QStringLiteral("no such object"));
    case 429: return StorageError("quota-exceeded", QStringLiteral("too many requests"));
    case 400: return StorageError("invalid-argument", QStringLiteral("the storage refused the request"));
    default: break;
  }
  // A success status that still reached this function gets its own text, since "status 200" would
  // explain nothing.
  if (r.status >= 200 && r.status < 300)
    return StorageError("unknown", QStringLiteral("the answer is not what the storage sends"));
  return StorageError("unknown", QStringLiteral("status %1").arg(r.status));
}

StorageObject StorageClient::objectFrom(const Json& j) {
  // Tested before is_object(), which is false for a discarded value as well, so that unreadable
  // JSON gets its own message.
  if (j.is_discarded())
    throw StorageError("unknown", "the answer is not JSON the client reads (malformed or nested too deeply)");
  if (!j.is_object() || text(j, "name").isEmpty()) throw StorageError("unknown", "the answer holds no object");
  StorageObject o;
  o.path = text(j, "name");
  // The size is accepted as a number or as text: 2048 and "2048" both give 2048. Text that is no
  // number gives 0; with any other type the field keeps its default.
  if (j.contains("size")) {
    if (j["size"].is_number_integer()) o.size = j["size"].get<long long>();
    else if (j["size"].is_string()) o.size = text(j, "size").toLongLong();
  }
  o.contentType = text(j, "contentType");
  o.updated = QDateTime::fromString(text(j, "updated"), Qt::ISODateWithMs);
  o.md5Hash = text(j, "md5Hash");
  // Custom metadata is texts by name: only those are kept, so nothing nested under it is
  // walked or copied, however deep a value handed here goes.
  if (const auto m = j.find("metadata"); m != j.end() && m->is_object())
    for (const auto& [key, value] : m->items())
      if (value.is_string()) o.customMetadata[key] = value;
  return o;
}

// The address for calls on the bucket as a whole: uploads and listings. Any path in the configured
// storage address is kept in front.
QUrl StorageClient::_bucketUrl() const {
  QUrl u = config_.storage;
  u.setPath(config_.storage.path() + QStringLiteral("/b/") + config_.bucket + QStringLiteral("/o"));
  return u;
}

QUrl StorageClient::_objectUrl(const QString& path) const {
  QUrl u = config_.storage;
  // The object's name is one path segment: its "/" are encoded.
  const QString base = config_.storage.toString(QUrl::FullyEncoded);
  // Built as encoded text, not with setPath, which would encode the "%" again. "a b/c.txt" ends as
  // "/o/a%20b%2Fc.txt", and strict parsing keeps "%2F" from turning into a separator.
  return QUrl(base + QStringLiteral("/b/") + QString::fromLatin1(QUrl::toPercentEncoding(config_.bucket)) +
                  QStringLiteral("/o/") + QString::fromLatin1(QUrl::toPercentEncoding(path)),
              QUrl::StrictMode);
}

// Sends with a token when a user is signed in and without one otherwise. A 401 on the first
// attempt leads to one more with a refreshed token; the second answer is returned whatever it is.
QCoro::Task<HttpResponse> StorageClient::_send(HttpRequest req) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Each attempt works on a copy: the copy is moved into the transport, and a retry must not
    // carry the old Authorization header.
    HttpRequest r = req;
    if (session_.currentUser()) {
      QString token, why = QStringLiteral("no token");
      try {
        // False on the first attempt, true on the second, which asks the session for a fresh
        // token.
        const IdTokenResult t = co_await session_.idToken(attempt > 0);
        token = t.token;
      } catch (const CloudAuthError& e) {
        if (e.code() == "network-request-failed") {
          // Being offline while fetching a token is returned as a dropped connection, not thrown,
          // so _resumable can treat it like any other drop.
          HttpResponse offline;
          offline.failure = HttpResponse::Failure::dropped;
          offline.error = QStringLiteral("no token: offline");
          co_return offline;
        }
        why = e.code();
      }
      // Signed in without a usable token: nothing goes out as somebody else's guess.
      if (token.isEmpty())
        throw StorageError("unauthenticated", "signed in without a usable token (" + why + "): sign in again");
      r.headers.append({"Authorization", "Firebase " + token.toUtf8()});
    }
    HttpResponse answer = co_await http_.send(std::move(r));
    // Without a user there is no token to refresh, so a 401 is then final.
    if (answer.status == 401 && attempt == 0 && session_.currentUser()) continue;
    co_return answer;
  }
  HttpResponse none;
  co_return none;
}

QCoro::Task<StorageObject> StorageClient::upload(QString path, QByteArray bytes, QString contentType,
                                                 TransferProgress progress, std::shared_ptr<TransferCancel> cancel) {
  checkPath(path);
  if (cancel && cancel->isCancelled()) throw StorageError("canceled", "the transfer was cancelled");
  auto src = std::make_shared<Source>();
  // The size is read before the bytes are moved away below.
  src->size = bytes.size();
  if (bytes.size() > kSimpleUploadMax) {
    src->bytes = std::move(bytes);
    co_return co_await _resumable(path, src, contentType, progress, cancel);
  }
  HttpRequest req;
  req.method = "POST";
  QUrl url = _bucketUrl();
  QUrlQuery q;
  // Encoded beforehand because QUrlQuery leaves a "+" as it is and a server may read that as a
  // space: "a+b" is sent as "a%2Bb".
  q.addQueryItem(QStringLiteral("name"), QString::fromLatin1(QUrl::toPercentEncoding(path)));
  url.setQuery(q);
  req.url = url;
  // One multipart call: the object's metadata, then its bytes.
  const QByteArray type = contentType.isEmpty() ? QByteArray("application/octet-stream") : contentType.toUtf8();
  const QByteArray boundary = "kestrove-" + QByteArray::number(QDateTime::currentMSecsSinceEpoch(), 36) +
                              QByteArray::number(static_cast<qulonglong>(bytes.size()), 36);
  const QByteArray meta =
      QByteArray::fromStdString(Json{{"name", path.toStdString()}, {"contentType", type.toStdString()}}.dump());
  req.headers = {{"Content-Type", "multipart/related; boundary=" + boundary}, {"X-Goog-Upload-Protocol", "multipart"}};
  req.body = "--" + boundary + "\r\nContent-Type: application/json; charset=utf-8\r\n\r\n" + meta + "\r\n--" +
             boundary + "\r\nContent-Type: " + type + "\r\n\r\n" + bytes + "\r\n--" + boundary + "--";
  req.cancel = cancel;
  req.timeout = std::chrono::seconds(120);
  req.maxResponseBytes = 1 << 20;
  const long long total = bytes.size();
  if (progress) {
    progress(0, total);
    // The body sent also holds the metadata and boundaries, so the count can pass the object's
    // size. With 1000 bytes of content and 1300 sent, 1000 is reported.
    req.progress = [progress, total](long long sent, long long, long long, long long) {
      progress(std::min(sent, total), total);
    };
  }
  const HttpResponse r = co_await _send(std::move(req));
  if (!r.ok()) throw errorFrom(r);
  StorageObject o = objectFrom(parseBody(r.body));
  // Reported once more only after the answer was read as an object.
  if (progress) progress(total, total);
  co_return o;
}

QCoro::Task<StorageObject> StorageClient::uploadFile(QString path, QString localFile, QString contentType,
                                                     TransferProgress progress,
                                                     std::shared_ptr<TransferCancel> cancel) {
  // Files go resumable whatever their size, and the transport is handed a range of the file for
  // each chunk, so the content is not loaded here. The size is taken once, so the file must stay
  // unchanged until the upload ends.
  checkPath(path);
  QFileInfo info(localFile);
  if (!info.isFile() || !info.isReadable()) throw StorageError("invalid-argument", "cannot read " + info.fileName());
  auto src = std::make_shared<Source>();
  src->file = localFile;
  src->size = info.size();
  co_return co_await _resumable(path, src, contentType, progress, cancel);
}

// Starts an upload session, then loops: send the chunk at offset, move on when it is accepted, or
// ask the server for its count after a drop. The loop ends with the finalized object or an
// exception.
QCoro::Task<StorageObject> StorageClient::_resumable(QString path, std::shared_ptr<Source> src, QString contentType,
                                                     TransferProgress progress,
                                                     std::shared_ptr<TransferCancel> cancel) {
  const QByteArray type = contentType.isEmpty() ? QByteArray("application/octet-stream") : contentType.toUtf8();
  // Start: the server answers the address the chunks go to.
  HttpRequest start;
  start.method = "POST";
  QUrl url = _bucketUrl();
  QUrlQuery q;
  q.addQueryItem(QStringLiteral("name"), QString::fromLatin1(QUrl::toPercentEncoding(path)));
  url.setQuery(q);
  start.url = url;
  start.headers = {{"Content-Type", "application/json"},
                   {"X-Goog-Upload-Protocol", "resumable"},
                   {"X-Goog-Upload-Command", "start"},
                   {"X-Goog-Upload-Header-Content-Length", QByteArray::number(src->size)},
                   {"X-Goog-Upload-Header-Content-Type", type}};
  start.body =
      QByteArray::fromStdString(Json{{"name", path.toStdString()}, {"contentType", type.toStdString()}}.dump());
  start.retryable = true;
  start.cancel = cancel;
  const HttpResponse begun = co_await _send(start);
  if (!begun.ok()) throw errorFrom(begun);
  const QUrl session(QString::fromUtf8(begun.headers.value("x-goog-upload-url")));
  // The chunks carry the user's token, so the address must have the scheme, host and port of the
  // configured storage.
  if (!session.isValid() || session.host() != config_.storage.host() || session.port() != config_.storage.port() ||
      session.scheme() != config_.storage.scheme())
    throw StorageError("unknown", "the storage answered an upload address elsewhere");

  if (progress) progress(0, src->size);
  long long offset = 0;
  int drops = 0;
  for (;;) {
    if (cancel && cancel->isCancelled()) {
      // The stop request is given no cancel object, as the one at hand is already cancelled. Its
      // answer does not matter: the caller gets "canceled" either way.
      HttpRequest stop;
      stop.method = "POST";
      stop.url = session;
      stop.headers = {{"X-Goog-Upload-Command", "cancel"}};
      const HttpResponse stopped = co_await _send(stop);
      (void)stopped;
      throw StorageError("canceled", "the transfer was cancelled");
    }
    // 20 MiB goes as 8, 8 and 4 MiB; at offset 16 MiB the sum reaches the size and the chunk
    // finalizes. An empty source makes one chunk of length 0 that finalizes at once.
    const long long length = std::min(kChunkBytes, src->size - offset);
    const bool last = offset + length >= src->size;
    HttpRequest chunk;
    chunk.method = "POST";
    chunk.url = session;
    chunk.headers = {{"X-Goog-Upload-Command", last ? "upload, finalize" : "upload"},
                     {"X-Goog-Upload-Offset", QByteArray::number(offset)},
                     {"Content-Type", "application/octet-stream"}};
    if (!src->file.isEmpty()) {
      chunk.bodyFile = src->file;
      chunk.bodyOffset = offset;
      chunk.bodyLength = length;
    } else {
      chunk.body = src->bytes.mid(offset, length);
    }
    chunk.cancel = cancel;
    chunk.timeout = std::chrono::seconds(300);
    chunk.maxResponseBytes = 1 << 20;
    // Copied for the progress callback, because offset changes as the loop goes on.
    const long long base = offset, total = src->size;
    if (progress)
      chunk.progress = [progress, base, total, length](long long sent, long long, long long, long long) {
        progress(base + std::min(sent, length), total);
      };
    const HttpResponse r = co_await _send(chunk);
    if (r.ok()) {
      offset += length;
      // The drop count starts afresh after each accepted chunk, so a long upload is not ended by
      // drops spread over it.
      drops = 0;
      if (progress) progress(offset, total);
      if (last) co_return objectFrom(parseBody(r.body));
      continue;
    }
    if (r.failure == HttpResponse::Failure::cancelled) throw errorFrom(r);
    // No answer, 429 and 5xx are worth resuming; any other refusal is final. Five drops in a row
    // are tolerated, the sixth throws.
    const bool dropped = !r.answered() || r.status == 503 || r.status == 429 || r.status >= 500;
    if (!dropped || ++drops > kResumeAttempts) throw errorFrom(r);
    // Ask the server how much it kept, and go on from there.
    HttpRequest ask;
    ask.method = "POST";
    ask.url = session;
    ask.headers = {{"X-Goog-Upload-Command", "query"}};
    ask.retryable = true;
    const HttpResponse where = co_await _send(ask);
    if (!where.ok()) throw errorFrom(where);
    bool ok = false;
    // A missing or unreadable header leaves ok false and is refused, since a guessed offset would
    // corrupt the object.
    const long long received = where.headers.value("x-goog-upload-size-received").toLongLong(&ok);
    if (!ok || received < 0 || received > src->size)
      throw StorageError("unknown", "the storage answered a bad upload size");
    // May lie inside the failed chunk: if 11 MiB were kept, the next chunk starts there, not at 8
    // MiB. If everything was kept, the next length is 0 and that round only finalizes.
    offset = received;
  }
}

QCoro::Task<QByteArray> StorageClient::download(QString path, long long maxBytes) {
  checkPath(path);
  HttpRequest req;
  QUrl url = _objectUrl(path);
  url.setQuery(QStringLiteral("alt=media"));
  req.url = url;
  req.retryable = true;
  // The whole object is held in memory, so the caller sets the limit; a negative one counts as 0.
  req.maxResponseBytes = std::max(0ll, maxBytes);
  req.timeout = std::chrono::seconds(300);
  const HttpResponse r = co_await _send(std::move(req));
  if (!r.ok()) throw errorFrom(r);
  QByteArray body = r.body;
  co_return body;
}

QCoro::Task<StorageObject> StorageClient::downloadToFile(QString path, QString localFile, TransferProgress progress,
                                                         std::shared_ptr<TransferCancel> cancel) {
  // Fetched first because its size sets the response limit and the progress total. This call also
  // checks the path.
  const StorageObject meta = co_await metadata(path);
  HttpRequest req;
  QUrl url = _objectUrl(path);
  url.setQuery(QStringLiteral("alt=media"));
  req.url = url;
  req.responseFile = localFile;
  // Follows the stated size: an object of 1000 bytes allows 1001, and an empty one still allows 1.
  req.maxResponseBytes = meta.size + 1;
  req.cancel = cancel;
  req.retryable = true;
  req.timeout = std::chrono::seconds(600);
  const long long total = meta.size;
  if (progress)
    req.progress = [progress, total](long long, long long, long long received, long long) {
      progress(received, total);
    };
  const HttpResponse r = co_await _send(std::move(req));
  if (!r.ok()) throw errorFrom(r);
  if (progress) progress(total, total);
  co_return meta;
}

// Uses the same address as a download; without "alt=media" the storage answers the object's
// description instead of its content.
QCoro::Task<StorageObject> StorageClient::metadata(QString path) {
  checkPath(path);
  HttpRequest req;
  req.url = _objectUrl(path);
  req.retryable = true;
  req.maxResponseBytes = 1 << 20;
  const HttpResponse r = co_await _send(std::move(req));
  if (!r.ok()) throw errorFrom(r);
  StorageObject o = objectFrom(parseBody(r.body));
  co_return o;
}

QCoro::Task<StorageListing> StorageClient::list(QString folder, int maxResults, QString pageToken) {
  // An empty folder is allowed and means the top of the bucket.
  if (!folder.isEmpty()) checkPath(folder);
  HttpRequest req;
  QUrl url = _bucketUrl();
  QUrlQuery q;
  // The closing "/" keeps the listing inside the folder: "a/" matches "a/x" but not "ab/x".
  q.addQueryItem(QStringLiteral("prefix"),
                 QString::fromLatin1(QUrl::toPercentEncoding(folder.isEmpty() ? QString() : folder + u'/')));
  // With "/" as delimiter, deeper objects are grouped under prefixes instead of being listed one
  // by one. It is given already encoded.
  q.addQueryItem(QStringLiteral("delimiter"), QStringLiteral("%2F"));
  // 0 asks for 1 and 5000 asks for 1000.
  q.addQueryItem(QStringLiteral("maxResults"), QString::number(std::clamp(maxResults, 1, 1000)));
  if (!pageToken.isEmpty())
    q.addQueryItem(QStringLiteral("pageToken"), QString::fromLatin1(QUrl::toPercentEncoding(pageToken)));
  url.setQuery(q);
  req.url = url;
  req.retryable = true;
  req.maxResponseBytes = 8 << 20;
  const HttpResponse r = co_await _send(std::move(req));
  if (!r.ok()) throw errorFrom(r);
  const Json body = parseBody(r.body);
  if (!body.is_object()) throw StorageError("unknown", "the listing is not a JSON object");
  StorageListing out;
  const QString prefix = folder.isEmpty() ? QString() : folder + u'/';
  if (body.contains("items") && body["items"].is_array())
    for (const auto& item : body["items"]) {
      // Only the path is filled in; the other fields keep their defaults, and metadata() gives
      // them.
      StorageObject o;
      o.path = text(item, "name");
      if (!o.path.startsWith(prefix)) throw StorageError("unknown", "the listing holds an object outside the folder");
      out.items.push_back(o);
    }
  if (body.contains("prefixes") && body["prefixes"].is_array())
    for (const auto& p : body["prefixes"])
      if (p.is_string()) {
        QString name = QString::fromStdString(p.get<std::string>());
        // "photos/2024/" becomes "photos/2024", a form that can be passed back to list() as a
        // folder.
        if (name.endsWith(u'/')) name.chop(1);
        out.prefixes.push_back(name);
      }
  out.nextPageToken = text(body, "nextPageToken");
  co_return out;
}

QCoro::Task<void> StorageClient::remove(QString path) {
  checkPath(path);
  HttpRequest req;
  req.method = "DELETE";
  req.url = _objectUrl(path);
  req.maxResponseBytes = 1 << 20;
  // An object that does not exist is reported as "object-not-found", not taken as success.
  const HttpResponse r = co_await _send(std::move(req));
  if (!r.ok()) throw errorFrom(r);
}
