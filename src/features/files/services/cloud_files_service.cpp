#include "features/files/services/cloud_files_service.h"

#include "core/config/app_http.h"
#include "core/config/firebase_endpoints.h"
#include "core/export/office_tools.h"
#include "core/platform/cloud_session.h"
#include "core/platform/file_storage.h"
#include "core/platform/plugin_registry.h"
#include "core/runtime/clock.h"
#include "core/cloud/firebase_ready.h"
#include "core/utils/json.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

void cloudFilesLog(const QString& line) { qDebug().noquote() << line; }

[[noreturn]] void signIn() { throw std::logic_error(CloudFilesService::kSignIn.toStdString()); }

// The session's user; without a session or a user, the sign-in error.
CloudUser signedInUser(CloudSession* s) {
  if (!s) signIn();
  std::optional<CloudUser> user;
  try {
    user = s->currentUser();
  } catch (...) {
  }
  if (!user) signIn();
  return *user;
}

// A member the server must give and did not, or gave in another type.
[[noreturn]] void badAnswer(const char* function, const char* member) {
  cloudFilesLog(QStringLiteral("Zephyl cloud: %1 answered without a usable \"%2\"")
                    .arg(QLatin1String(function), QLatin1String(member)));
  throw CloudFileException(QStringLiteral("bad_answer"), CloudFilesService::kUnavailable);
}

QString cloudTextMember(const Json& answer, const char* function, const char* member) {
  const Json* v = json::find(answer, member);
  if (!v || !v->is_string()) badAnswer(function, member);
  return json::toQ(v->get<std::string>());
}

// A server's message as it may be shown: trimmed, control characters dropped, cut.
QString shownMessage(const QString& text) {
  QString out;
  out.reserve(std::min<qsizetype>(text.size(), 400));
  for (QChar c : text) {
    if (out.size() >= 400) break;
    out.append(c.category() == QChar::Other_Control ? QChar(u' ') : c);
  }
  return out.trimmed();
}

// The member as a record member of the stated type, or none when missing or null.
const Json* member(const Json& data, const char* key) {
  const Json* v = json::find(data, key);
  return v && !v->is_null() ? v : nullptr;
}

QString recordText(const Json& data, const char* key, const QString& fallback) {
  const Json* v = member(data, key);
  if (!v) return fallback;
  if (!v->is_string()) throw std::runtime_error(std::string("\"") + key + "\" is not a text");
  return json::toQ(v->get<std::string>());
}

// A plain JSON form of the store's typed values, for the backup.
Json plainOf(const Json& v) {
  if (v.is_object()) {
    if (v.size() == 1) {
      if (v.contains("$timestamp")) {
        const QDateTime t = DocumentStore::timestampOf(v);
        return t.isValid() ? json::str(t.toLocalTime().toString(Qt::ISODateWithMs)) : Json(v["$timestamp"].dump());
      }
      if (v.contains("$geoPoint") && v["$geoPoint"].is_array() && v["$geoPoint"].size() == 2)
        return Json{{"lat", v["$geoPoint"][0]}, {"lng", v["$geoPoint"][1]}};
      if (v.contains("$reference") && v["$reference"].is_string()) return v["$reference"];
      if (v.contains("$bytes") && v["$bytes"].is_string()) return v["$bytes"];
    }
    Json out = Json::object();
    for (auto it = v.begin(); it != v.end(); ++it) out[it.key()] = plainOf(it.value());
    return out;
  }
  if (v.is_array()) {
    Json out = Json::array();
    for (const Json& item : v) out.push_back(plainOf(item));
    return out;
  }
  if (v.is_number_float() && !std::isfinite(v.get<double>())) return Json(v.dump());
  return v;
}

qint64 createdMillis(const Json& record) {
  const Json* v = json::find(record, "createdAt");
  if (!v) return 0;
  const QDateTime t = DocumentStore::timestampOf(*v);
  return t.isValid() ? t.toMSecsSinceEpoch() : 0;
}

}  // namespace

CloudFilesService::CloudFilesService() = default;
CloudFilesService::CloudFilesService(Reach reach, Limits limits) : reach_(std::move(reach)), limits_(limits) {}

CloudSession* CloudFilesService::session() const {
  if (reach_.session) return reach_.session();
  return FirebaseReady::session();
}

DocumentStore& CloudFilesService::store() const {
  DocumentStore* s = reach_.store ? reach_.store() : PluginRegistry::instance().get<DocumentStore>();
  if (!s) throw CloudFileException::notReached();
  return *s;
}

FileStorage& CloudFilesService::storage() const {
  FileStorage* s = reach_.storage ? reach_.storage() : PluginRegistry::instance().get<FileStorage>();
  if (!s) throw CloudFileException::notReached();
  return *s;
}

QString CloudFilesService::uid() const {
  const CloudUser user = signedInUser(session());
  if (user.uid.isEmpty()) signIn();
  return user.uid;
}

QCoro::Task<Json> CloudFilesService::post(QString function, Json body) {
  CloudSession* s = session();
  signedInUser(s);
  QString token;
  try {
    auto asking = s->idToken(false);
    token = (co_await asking).token;
  } catch (const CloudAuthError& e) {
    if (e.code() == QLatin1String("network-request-failed")) throw CloudFileException::notReached();
    signIn();
  }
  if (token.isEmpty()) signIn();

  AppHttpAnswer answer;
  try {
    auto posting = AppHttp::postFunction(
        function, FirebaseEndpoints::authenticatedHeaders(token),
        QByteArray::fromStdString(body.dump(-1, ' ', false, Json::error_handler_t::replace)), limits_.timeout,
        limits_.maxAnswerBytes, reach_.timers ? *reach_.timers : Timers::instance());
    answer = co_await posting;
  } catch (const AppHttpError& e) {
    cloudFilesLog(QStringLiteral("Zephyl cloud: ") + QString::fromUtf8(e.what()));
    if (e.kind() == AppHttpError::Kind::tooLarge) throw CloudFileException(QStringLiteral("too_large"), kUnavailable);
    throw CloudFileException::notReached();
  }
  // A body that is not a JSON object counts as none.
  Json object = Json::object();
  if (!answer.body.trimmed().isEmpty()) {
    const auto parsed = json::parse(std::string_view(answer.body.constData(), static_cast<size_t>(answer.body.size())));
    if (parsed && parsed->is_object()) object = *parsed;
    else
      cloudFilesLog(QStringLiteral("Zephyl cloud: %1 answered %2 with a body that is not a JSON object")
                        .arg(function)
                        .arg(answer.status));
  }
  if (answer.status == 200) co_return object;
  const auto code = json::text(object, "code");
  const auto error = json::text(object, "error");
  QString message = error ? shownMessage(*error) : QString();
  throw CloudFileException(
      code && !code->trimmed().isEmpty() ? shownMessage(*code) : QStringLiteral("error_%1").arg(answer.status),
      message.isEmpty() ? kUnavailable : message);
}

CloudFile CloudFilesService::fromDoc(const StoredDocument& doc) {
  const Json& data = doc.data.is_object() ? doc.data : Json::object();
  CloudFile f;
  f.id = doc.id;
  f.name = recordText(data, "name", QStringLiteral("file"));
  f.mimeType = recordText(data, "mimeType", QStringLiteral("application/octet-stream"));
  if (const Json* size = member(data, "size")) {
    if (!size->is_number()) throw std::runtime_error("\"size\" is not a number");
    const double v = size->get<double>();
    f.size = std::isfinite(v) ? static_cast<qint64>(std::clamp(std::trunc(v), 0.0, 9.0e15)) : 0;
  }
  f.path = recordText(data, "path", QString());
  if (const Json* at = member(data, "uploadedAt")) {
    const QDateTime t = DocumentStore::timestampOf(*at);
    if (!t.isValid()) throw std::runtime_error("\"uploadedAt\" is not a timestamp");
    f.uploadedAt = t.toLocalTime();
  }
  f.textIndex = recordText(data, "textIndex", QString());
  f.folder = recordText(data, "folder", QString());
  f.category = recordText(data, "category", QString());
  const Json* vessio = json::find(data, "madeByVessio");
  f.madeByVessio = vessio && vessio->is_boolean() && vessio->get<bool>();
  f.fold();
  return f;
}

QCoro::Task<CloudFile> CloudFilesService::upload(CloudUpload up) {
  Json request = Json::object();
  request["name"] = json::toStd(up.name);
  request["size"] = static_cast<long long>(up.bytes.size());
  request["mimeType"] = json::toStd(up.mimeType);
  if (!up.folder.isEmpty()) request["folder"] = json::toStd(up.folder);
  if (!up.category.isEmpty()) request["category"] = json::toStd(up.category);
  if (up.madeByVessio) request["madeByVessio"] = true;
  auto asking = post(QStringLiteral("filesRequestUpload"), request);
  const Json slot = co_await asking;
  const QString id = cloudTextMember(slot, "filesRequestUpload", "id");
  const QString path = cloudTextMember(slot, "filesRequestUpload", "path");
  if (id.isEmpty() || !DocumentStore::segments(path)) badAnswer("filesRequestUpload", "path");

  const auto total = static_cast<qint64>(up.bytes.size());
  auto following = std::make_shared<bool>(true);
  TransferProgress progress;
  if (up.onProgress) {
    up.onProgress(0, total);
    progress = [following, onProgress = up.onProgress](long long done, long long all) {
      if (!*following) return;
      try {
        onProgress(done, all);
      } catch (...) {
      }
    };
  }
  try {
    auto sending = storage().upload(path, up.bytes, up.mimeType, progress);
    co_await sending;
  } catch (...) {
    *following = false;
    throw;
  }
  *following = false;

  Json confirm = Json::object();
  confirm["id"] = json::toStd(id);
  if (!up.text.isEmpty()) confirm["text"] = json::toStd(up.text);
  auto confirming = post(QStringLiteral("filesConfirmUpload"), confirm);
  const Json confirmed = co_await confirming;

  CloudFile f;
  f.id = id;
  f.name = path.section(u'/', -1);
  f.mimeType = up.mimeType;
  const auto size = json::real(confirmed, "size");
  f.size = size ? static_cast<qint64>(std::clamp(std::trunc(*size), 0.0, 9.0e15)) : total;
  f.path = path;
  f.uploadedAt = Clock::instance().now().toLocalTime();
  f.textIndex = up.text;
  f.folder = up.folder;
  f.category = up.category;
  f.madeByVessio = up.madeByVessio;
  f.fold();
  co_return f;
}

QCoro::Task<QByteArray> CloudFilesService::download(CloudFile file) {
  uid();
  auto reading = storage().download(file.path, std::max<qint64>(file.size, 0) + 1024);
  const QByteArray bytes = co_await reading;
  // An empty file is empty; no bytes for a file that has some is a failure.
  if (bytes.isEmpty() && file.size > 0)
    throw std::logic_error((file.name + QStringLiteral(" could not be opened.")).toStdString());
  co_return bytes;
}

QCoro::Task<QList<CloudFile>> CloudFilesService::listFiles() {
  const QString user = uid();
  QList<CloudFile> out;
  std::vector<Json> cursor;
  // Every ready file, page after page; the id breaks ties of one creation time. A server
  // that answered the same page again would stop the loop at the repeat.
  for (int page = 0; page < 100000; ++page) {
    Query q;
    q.collectionPath = QStringLiteral("user_files/") + user + QStringLiteral("/files");
    q.where(QStringLiteral("status"), QueryFilter::Op::equal, "ready");
    q.order(QStringLiteral("createdAt"), true).order(QStringLiteral("__name__"), true);
    q.limit = limits_.pageSize;
    q.startAfter = cursor;
    auto querying = store().runQuery(q);
    const std::vector<StoredDocument> docs = co_await querying;
    for (const StoredDocument& d : docs) {
      try {
        out.append(fromDoc(d));
      } catch (const std::exception& e) {
        cloudFilesLog(
            QStringLiteral("Zephyl cloud: file record %1 skipped: %2").arg(d.id, QString::fromUtf8(e.what())));
      }
    }
    if (static_cast<int>(docs.size()) < limits_.pageSize || docs.empty()) break;
    const StoredDocument& last = docs.back();
    const Json* created = json::find(last.data, "createdAt");
    std::vector<Json> next{created ? *created : Json(nullptr), json::str(last.id)};
    if (next == cursor) break;
    cursor = std::move(next);
  }
  co_return out;
}

QCoro::Task<void> CloudFilesService::remove(CloudFile file) {
  auto posting = post(QStringLiteral("filesDelete"), Json{{"id", json::toStd(file.id)}});
  co_await posting;
}

QCoro::Task<void> CloudFilesService::organize(Json body) {
  auto posting = post(QStringLiteral("filesOrganize"), std::move(body));
  co_await posting;
}

QCoro::Task<void> CloudFilesService::createFolder(QString folder) {
  return organize(Json{{"action", "create"}, {"folder", json::toStd(folder)}});
}
QCoro::Task<void> CloudFilesService::renameFolder(QString folder, QString to) {
  return organize(Json{{"action", "renameFolder"}, {"folder", json::toStd(folder)}, {"to", json::toStd(to)}});
}
QCoro::Task<void> CloudFilesService::deleteFolder(QString folder) {
  return organize(Json{{"action", "delete"}, {"folder", json::toStd(folder)}});
}
QCoro::Task<void> CloudFilesService::moveToFolder(CloudFile file, QString folder) {
  return organize(Json{{"action", "move"}, {"id", json::toStd(file.id)}, {"folder", json::toStd(folder)}});
}
QCoro::Task<void> CloudFilesService::rename(CloudFile file, QString name) {
  return organize(Json{{"action", "rename"}, {"id", json::toStd(file.id)}, {"name", json::toStd(name)}});
}
QCoro::Task<void> CloudFilesService::setCategory(CloudFile file, QString category) {
  return organize(Json{{"action", "categorize"}, {"id", json::toStd(file.id)}, {"category", json::toStd(category)}});
}
QCoro::Task<void> CloudFilesService::createCategory(QString category) {
  return organize(Json{{"action", "createCategory"}, {"category", json::toStd(category)}});
}
QCoro::Task<void> CloudFilesService::deleteCategory(QString category) {
  return organize(Json{{"action", "deleteCategory"}, {"category", json::toStd(category)}});
}

QCoro::Task<QStringList> CloudFilesService::rootList(const char* name) {
  const QString user = uid();
  auto reading = store().getDocument(QStringLiteral("user_files/") + user);
  const std::optional<Json> doc = co_await reading;
  QStringList out;
  if (!doc) co_return out;
  const Json* list = json::list(*doc, name);
  if (!list) co_return out;
  for (const Json& item : *list)
    out.append(item.is_string() ? json::toQ(item.get<std::string>()) : json::toQ(item.dump()));
  co_return out;
}

QCoro::Task<QStringList> CloudFilesService::folders() { co_return co_await rootList("folders"); }
QCoro::Task<QStringList> CloudFilesService::categories() { co_return co_await rootList("categories"); }

QCoro::Task<QString> CloudFilesService::createShare(CloudShareRequest r) {
  Json body = Json::object();
  body["scope"] = json::toStd(r.scope);
  body["permission"] = json::toStd(r.permission);
  if (!r.folder.isEmpty()) body["folder"] = json::toStd(r.folder);
  if (!r.fileId.isEmpty()) body["fileId"] = json::toStd(r.fileId);
  if (!r.toEmail.isEmpty()) body["toEmail"] = json::toStd(r.toEmail);
  if (r.days) body["days"] = *r.days;
  auto posting = post(QStringLiteral("brainShareCreate"), body);
  const Json answer = co_await posting;
  co_return cloudTextMember(answer, "brainShareCreate", "url");
}

QCoro::Task<void> CloudFilesService::revokeShare(QString token) {
  auto posting = post(QStringLiteral("brainShareRevoke"), Json{{"token", json::toStd(token)}});
  co_await posting;
}

QCoro::Task<Json> CloudFilesService::openShare(QString token) {
  auto posting = post(QStringLiteral("brainShareOpen"), Json{{"token", json::toStd(token)}});
  co_return co_await posting;
}

QCoro::Task<Json> CloudFilesService::sharedFile(QString token, QString fileId) {
  auto posting =
      post(QStringLiteral("brainShareFile"), Json{{"token", json::toStd(token)}, {"fileId", json::toStd(fileId)}});
  co_return co_await posting;
}

QCoro::Task<std::optional<QByteArray>> CloudFilesService::fetchSharedFile(QString token, QString fileId, qint64 size) {
  auto asking = sharedFile(token, fileId);
  const Json answer = co_await asking;
  const QUrl url(cloudTextMember(answer, "brainShareFile", "url"), QUrl::StrictMode);
  // https only (plain http to the loopback emulators in tests), no user part; the
  // address is signed, so only its scheme, host and path are ever logged.
  if (!AppHttp::allows(url)) {
    cloudFilesLog(QStringLiteral("Zephyl shared file: address refused: ") + AppHttp::loggable(url));
    throw CloudFileException(QStringLiteral("bad_answer"), kUnavailable);
  }
  AppHttpRequest request;
  request.url = url;
  request.timeout = limits_.timeout;
  request.maxBytes = std::clamp<qint64>(size, 0, limits_.maxSharedFileBytes) + 1024;
  AppHttpAnswer got;
  try {
    auto fetching = AppHttp::send(request, reach_.timers ? *reach_.timers : Timers::instance());
    got = co_await fetching;
  } catch (const AppHttpError& e) {
    cloudFilesLog(QStringLiteral("Zephyl shared file not fetched: ") + QString::fromUtf8(e.what()));
    if (e.kind() == AppHttpError::Kind::tooLarge) throw CloudFileException(QStringLiteral("too_large"), kUnavailable);
    throw CloudFileException::notReached();
  }
  if (got.status != 200) {
    cloudFilesLog(QStringLiteral("Zephyl shared file: status %1 from %2").arg(got.status).arg(AppHttp::loggable(url)));
    co_return std::nullopt;
  }
  co_return got.body;
}

std::vector<Json> CloudFilesService::sharesOf(const std::vector<StoredDocument>& documents) {
  std::vector<Json> out;
  out.reserve(documents.size());
  for (const StoredDocument& d : documents) {
    Json record = Json::object();
    record["token"] = json::toStd(d.id);
    if (d.data.is_object())
      for (auto it = d.data.begin(); it != d.data.end(); ++it) record[it.key()] = it.value();
    out.push_back(std::move(record));
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const Json& a, const Json& b) { return createdMillis(a) > createdMillis(b); });
  return out;
}

std::uint64_t CloudFilesService::watchMyShares(QObject* context, SharesListener onShares,
                                               std::function<void(QString)> onError) {
  QString user;
  DocumentStore* s = nullptr;
  try {
    user = uid();
    s = &store();
  } catch (const std::exception& e) {
    if (onError) onError(QString::fromUtf8(e.what()));
    return 0;
  }
  Query q;
  q.collectionPath = QStringLiteral("brain_shares");
  q.where(QStringLiteral("ownerId"), QueryFilter::Op::equal, json::str(user));
  return s->listenQuery(
      q, context, [onShares](const QuerySnapshot& snap) { onShares(sharesOf(snap.documents)); },
      [onError](const DocumentStoreError& e) {
        cloudFilesLog(QStringLiteral("Zephyl shares not followed: ") + QString::fromUtf8(e.what()));
        if (onError) onError(QString::fromUtf8(e.what()));
      });
}

void CloudFilesService::stopWatching(std::uint64_t id) {
  if (id == 0) return;
  try {
    store().stopListening(id);
  } catch (...) {
  }
}

const QStringList& CloudFilesService::backupCollections() {
  static const QStringList c{"kill_sheets",       "trip_sheets",  "volume_sheets", "mud_pumps",
                             "saved_mud_pumps",   "mud_tanks",    "datasheets",    "chat_sessions",
                             "session_summaries", "agent_memory", "user_settings", "well_records"};
  return c;
}

QByteArray CloudFilesService::backupEntry(const std::vector<StoredDocument>& documents) {
  Json list = Json::array();
  for (const StoredDocument& d : documents) {
    Json record = Json::object();
    record["id"] = json::toStd(d.id);
    if (d.data.is_object())
      for (auto it = d.data.begin(); it != d.data.end(); ++it) record[it.key()] = plainOf(it.value());
    list.push_back(std::move(record));
  }
  if (list.empty()) return QByteArrayLiteral("[]");
  return QByteArray::fromStdString(list.dump(2, ' ', false, Json::error_handler_t::replace));
}

QCoro::Task<CloudBackup> CloudFilesService::appDataZip() {
  const QString user = uid();
  PackageParts parts;
  for (const QString& collection : backupCollections()) {
    auto reading = store().queryCollection(QStringLiteral("users/") + user + u'/' + collection);
    const std::vector<StoredDocument> docs = co_await reading;
    parts.emplace_back(collection + QStringLiteral(".json"), backupEntry(docs));
  }
  CloudBackup backup;
  backup.bytes = zipParts(parts);
  backup.name = QStringLiteral("Kestrove backup ") +
                Clock::instance().now().toLocalTime().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".zip");
  co_return backup;
}
