/*
 * Serves the file and sharing cloud functions to tests over HTTP, keeping their records in the
 * Firestore emulator and the bytes in the Storage emulator. A Worker on a thread of its own
 * receives each request in handle, has the Auth emulator name the caller, and passes the body to
 * call, which picks the function by the last part of the path. A refused request is thrown as a
 * Refusal and becomes a JSON error reply. Opening a shared file yields a one-time address that
 * blob serves without a sign-in. The call log and those addresses are shared under one mutex.
 */
#include "support/files_functions.h"

#include "core/utils/json.h"
#include "support/stand_in_server.h"

#include <QDateTime>
#include <QEventLoop>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <map>

namespace {

using Reply = StandInServer::Reply;

// Thrown from any depth below call() and caught in handle, which turns it into the HTTP status and
// the JSON members "code" and "error".
struct Refusal {
  int status;
  QString code, message;
};

Reply answer(const Json& j) { return Reply{200, "application/json", QByteArray::fromStdString(j.dump()), {}}; }
Reply refusal(const Refusal& r) {
  return Reply{
      r.status,
      "application/json",
      QByteArray::fromStdString(Json{{"code", r.code.toStdString()}, {"error", r.message.toStdString()}}.dump()),
      {}};
}

QString randomId(int n) {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  QString out;
  // bounded(62) gives 0 to 61, which covers the 62 characters and leaves out the literal's closing
  // zero. No slash can occur, so an id is one segment of a path.
  for (int i = 0; i < n; ++i) out += QLatin1Char(alphabet[QRandomGenerator::global()->bounded(62)]);
  return out;
}

// A timestamp member as the stand-in writes it: {"$ts": ISO text}.
Json stamp(const QDateTime& at) { return Json{{"$ts", at.toUTC().toString(Qt::ISODateWithMs).toStdString()}}; }

// Plain JSON to the document store's typed values and back.
Json encode(const Json& v) {
  if (v.is_null()) return Json{{"nullValue", nullptr}};
  if (v.is_boolean()) return Json{{"booleanValue", v.get<bool>()}};
  // Tested before is_number, which holds for integers too. The store carries integers as text: 3
  // becomes {"integerValue":"3"}, while 3.5 becomes a doubleValue.
  if (v.is_number_integer()) return Json{{"integerValue", std::to_string(v.get<long long>())}};
  if (v.is_number()) return Json{{"doubleValue", v.get<double>()}};
  if (v.is_string()) return Json{{"stringValue", v.get<std::string>()}};
  if (v.is_array()) {
    Json values = Json::array();
    for (const Json& e : v) values.push_back(encode(e));
    return Json{{"arrayValue", Json{{"values", values}}}};
  }
  // An object with a "$ts" member is taken as a timestamp, so plain data must not use that name
  // for anything else.
  if (v.contains("$ts")) return Json{{"timestampValue", v["$ts"]}};
  Json fields = Json::object();
  for (auto it = v.begin(); it != v.end(); ++it) fields[it.key()] = encode(it.value());
  return Json{{"mapValue", Json{{"fields", fields}}}};
}
Json decode(const Json& v) {
  if (v.contains("booleanValue")) return v["booleanValue"];
  if (v.contains("integerValue")) return std::stoll(v["integerValue"].get<std::string>());
  if (v.contains("doubleValue")) return v["doubleValue"];
  if (v.contains("stringValue")) return v["stringValue"];
  if (v.contains("timestampValue")) return Json{{"$ts", v["timestampValue"]}};
  if (v.contains("arrayValue")) {
    Json out = Json::array();
    // The store can leave out "values" for an empty array, which then decodes to an empty array.
    const Json values = v["arrayValue"].value("values", Json::array());
    for (const Json& e : values) out.push_back(decode(e));
    return out;
  }
  if (v.contains("mapValue")) {
    Json out = Json::object();
    const Json fields = v["mapValue"].value("fields", Json::object());
    for (auto it = fields.begin(); it != fields.end(); ++it) out[it.key()] = decode(it.value());
    return out;
  }
  // Reached for nullValue and for kinds not listed above.
  return nullptr;
}
// The data must be an object without "$ts" at its top, or encode gives no mapValue to take the
// fields from.
Json fieldsOf(const Json& data) { return encode(data)["mapValue"]["fields"]; }
Json dataOf(const Json& document) {
  Json out = Json::object();
  const Json fields = document.value("fields", Json::object());
  for (auto it = fields.begin(); it != fields.end(); ++it) out[it.key()] = decode(it.value());
  return out;
}
// Gives an invalid time when the member is absent or not a stamp; openShare reads that as a share
// without an end.
QDateTime timeOf(const Json& data, const char* member) {
  const Json* m = json::find(data, member);
  if (!m || !m->is_object() || !m->contains("$ts")) return {};
  return QDateTime::fromString(QString::fromStdString((*m)["$ts"].get<std::string>()), Qt::ISODateWithMs);
}
QString textOf(const Json& data, const char* member) { return json::textOr(data, member); }

// Whether folder is path itself or lies below it. The slash keeps siblings apart: "Work/2026" is
// inside "Work", "Workshop" is not.
bool inside(const QString& folder, const QString& path) {
  return folder == path || folder.startsWith(path + QLatin1Char('/'));
}

}  // namespace

// Lives on the thread of FilesFunctions, where its server and network manager are made, used and
// destroyed, since Qt ties such objects to one thread. calls() is the method meant for other
// threads.
class FilesFunctions::Worker : public QObject {
 public:
  explicit Worker(Emulators e) : e_(std::move(e)) {}

  quint16 start() {
    server_ = std::make_unique<StandInServer>();
    // Made before the handler is set, because handling a request sends through it.
    net_ = std::make_unique<QNetworkAccessManager>();
    server_->handler = [this](const StandInServer::Request& r) { return handle(r); };
    return server_->port();
  }
  void stop() {
    // The server goes first, as its handler uses the network manager.
    server_.reset();
    net_.reset();
  }
  QStringList calls() const {
    QMutexLocker lock(&mutex_);
    return calls_;
  }

 private:
  // A status of 0 means that no HTTP answer came, for instance after a time-out. json() gives an
  // empty object for a body that does not parse, so callers can look up members without checking
  // first.
  struct Http {
    int status = 0;
    QByteArray body;
    Json json() const { return json::parse(QString::fromUtf8(body)).value_or(Json::object()); }
  };
  struct Caller {
    QString uid, email;
    bool emailVerified = false;
  };

  // Sends a request and waits for its answer in a nested event loop, which lets the functions be
  // written as straight code. Other events of this thread are handled meanwhile, so mutex_ must
  // not be held here: whatever runs in between may want it, and it is not recursive.
  Http send(const QByteArray& method, const QUrl& url, const QByteArray& body = {}, bool asAdmin = true) {
    QNetworkRequest request(url);
    // The emulators take this token as the administrator and skip the security rules, as a real
    // backend would.
    if (asAdmin) request.setRawHeader("Authorization", "Bearer owner");
    if (!e_.key.isEmpty()) request.setRawHeader("X-Kestrove-Backend-Key", e_.key);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    request.setTransferTimeout(20000);
    QNetworkReply* reply = net_->sendCustomRequest(request, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    Http out{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    reply->deleteLater();
    return out;
  }
  QString origin(int port) const { return QStringLiteral("http://127.0.0.1:%1").arg(port); }
  QUrl doc(const QString& path, const QUrlQuery& query = {}) const {
    QUrl u(origin(e_.firestore) + "/v1/projects/" + e_.projectId + "/databases/(default)/documents/" + path);
    u.setQuery(query);
    return u;
  }
  QUrl object(const QString& path, bool media = false) const {
    // Storage wants the object's name as one segment, so its slashes are encoded too:
    // "users/u1/a.pdf" becomes "users%2Fu1%2Fa.pdf".
    QUrl u(origin(e_.storage) + "/v0/b/" + e_.bucket + "/o/" + QString::fromLatin1(QUrl::toPercentEncoding(path)));
    // Asks for the bytes; without it the address answers with the object's metadata.
    if (media) u.setQuery(QStringLiteral("alt=media"));
    return u;
  }

  // The document's plain members, or none.
  std::optional<Json> get(const QString& path) {
    const Http h = send("GET", doc(path));
    // Any failure reads as an absent document, not just a 404.
    if (h.status != 200) return std::nullopt;
    return dataOf(h.json());
  }
  // Writes the members given (all of them, or only these with `merge`).
  void put(const QString& path, const Json& data, bool merge = false) {
    QUrlQuery q;
    // Without a mask the PATCH replaces the whole document. Naming the members limits it to them,
    // so writing "folders" leaves "categories" as it was.
    if (merge)
      for (auto it = data.begin(); it != data.end(); ++it)
        q.addQueryItem("updateMask.fieldPaths", QString::fromStdString(it.key()));
    const Http h = send("PATCH", doc(path, q), QByteArray::fromStdString(Json{{"fields", fieldsOf(data)}}.dump()));
    // Thrown as a Refusal, so a failed write reaches the client as a 500 instead of passing for
    // success.
    if (h.status != 200) throw Refusal{500, "internal", "store write failed: " + QString::fromUtf8(h.body)};
  }
  void erase(const QString& path) { send("DELETE", doc(path)); }
  // Every document of a collection: id and members.
  std::vector<std::pair<QString, Json>> all(const QString& collection) {
    std::vector<std::pair<QString, Json>> out;
    QString pageToken;
    do {
      QUrlQuery q;
      q.addQueryItem("pageSize", "300");
      // The store returns at most 300 documents a page here, and the token of one answer asks for
      // the next until none is given.
      if (!pageToken.isEmpty()) q.addQueryItem("pageToken", pageToken);
      const Json j = send("GET", doc(collection, q)).json();
      const Json documents = j.value("documents", Json::array());
      // The store names a document by its full path; the last segment is its id.
      for (const Json& d : documents)
        out.emplace_back(QString::fromStdString(d.value("name", "")).section('/', -1), dataOf(d));
      pageToken = json::textOr(j, "nextPageToken");
    } while (!pageToken.isEmpty());
    return out;
  }

  std::optional<Caller> verify(const StandInServer::Request& r) {
    const QByteArray header = r.headers.value("authorization");
    // Without a bearer token there is nothing to look up. The prefix is seven characters long,
    // which is what mid(7) removes below.
    if (!header.startsWith("Bearer ")) return std::nullopt;
    const QUrl url(origin(e_.auth) + "/identitytoolkit.googleapis.com/v1/accounts:lookup?key=stand-in");
    // Asked as the caller would: the administrator's header would look up nobody.
    const Http h =
        send("POST", url, QByteArray::fromStdString(Json{{"idToken", header.mid(7).toStdString()}}.dump()), false);
    const Json j = h.json();
    // An empty user list counts as not signed in, like a refused token.
    if (h.status != 200 || !j.contains("users") || j["users"].empty()) return std::nullopt;
    return Caller{QString::fromStdString(j["users"][0].value("localId", "")),
                  QString::fromStdString(j["users"][0].value("email", "")),
                  j["users"][0].value("emailVerified", false)};
  }

  Reply handle(const StandInServer::Request& r) {
    // Comes before the sign-in check, because the signature in a blob address stands in for the
    // caller's token.
    if (r.method == "GET" && r.path.startsWith(QLatin1String("/blob/"))) return blob(r);
    const QString fn = r.path.section('/', -1);
    Reply reply;
    try {
      if (r.method != "POST") throw Refusal{405, "bad-method", "POST only"};
      // The caller is checked before the body, so a request with a bad token and a broken body
      // gets 401, not 400.
      const std::optional<Caller> caller = verify(r);
      if (!caller) throw Refusal{401, "unauthenticated", "Sign in first."};
      const std::optional<Json> body = json::parse(QString::fromUtf8(r.body));
      if (!body || !body->is_object()) throw Refusal{400, "invalid-argument", "The request is not a JSON object."};
      reply = answer(call(fn, *caller, *body));
    } catch (const Refusal& f) {
      reply = refusal(f);
    }
    // Locked after the function has ended, since call() waits on the emulators and locks the same
    // mutex itself for brainShareFile. An entry reads like "filesDelete 200".
    QMutexLocker lock(&mutex_);
    calls_ << QStringLiteral("%1 %2").arg(fn).arg(reply.status);
    return reply;
  }

  // An empty text is refused like a missing one, so the values it returns have at least one
  // character.
  static QString need(const Json& body, const char* member) {
    const std::optional<QString> t = json::text(body, member);
    if (!t || t->isEmpty()) throw Refusal{400, "invalid-argument", QStringLiteral("\"%1\" is missing.").arg(member)};
    return *t;
  }
  QString filePath(const Caller& c, const QString& id) const { return "user_files/" + c.uid + "/files/" + id; }
  // Ownership follows from the path, which is built from the caller's uid: another user's id finds
  // nothing and answers 404. A slash in the id is refused, as it would address a document deeper
  // down.
  Json ownFile(const Caller& c, const QString& id) {
    if (id.contains('/')) throw Refusal{400, "invalid-argument", "Bad id."};
    const std::optional<Json> f = get(filePath(c, id));
    if (!f) throw Refusal{404, "not-found", "That file is not in your Zephyl."};
    return *f;
  }
  // A user without a document yet reads as one with no folders and no categories.
  Json userDoc(const Caller& c) { return get("user_files/" + c.uid).value_or(Json::object()); }
  // Replaces the list whole, so items must hold the entries to keep as well. The merge protects
  // the user's other list.
  void setList(const Caller& c, const char* member, const QStringList& items) {
    Json arr = Json::array();
    for (const QString& s : items) arr.push_back(s.toStdString());
    put("user_files/" + c.uid, Json{{member, arr}}, true);
  }

  Json call(const QString& fn, const Caller& c, const Json& body) {
    // Taken once, so the stamps written for one request agree.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (fn == "filesRequestUpload") {
      const QString name = need(body, "name");
      // The name becomes the last segment of the storage path, where a slash would add levels. An
      // upload of size 0 is accepted below; a negative one is not.
      if (name.contains('/') || name.size() > 255) throw Refusal{400, "invalid-argument", "Bad file name."};
      const std::optional<long long> size = json::whole(body, "size");
      if (!size || *size < 0) throw Refusal{400, "invalid-argument", "\"size\" is missing."};
      const QString id = randomId(20);
      const QString path = "users/" + c.uid + "/files/" + id + "/" + name;
      // Only the record is written here, and the client uploads to the returned path itself. While
      // the status is "pending", openShare leaves the file out.
      Json record{{"name", name.toStdString()},
                  {"mimeType", json::textOr(body, "mimeType", "application/octet-stream").toStdString()},
                  {"size", *size},
                  {"path", path.toStdString()},
                  {"folder", textOf(body, "folder").toStdString()},
                  {"category", textOf(body, "category").toStdString()},
                  {"madeByVessio", json::boolOr(body, "madeByVessio", false)},
                  {"status", "pending"},
                  {"createdAt", stamp(now)}};
      put(filePath(c, id), record);
      return Json{{"id", id.toStdString()}, {"path", path.toStdString()}};
    }
    if (fn == "filesConfirmUpload") {
      const QString id = need(body, "id");
      Json f = ownFile(c, id);
      // Asks Storage for the object's metadata, so a file becomes ready only when its bytes are
      // really there.
      const Http meta = send("GET", object(textOf(f, "path")));
      if (meta.status != 200) throw Refusal{409, "failed-precondition", "The file's bytes never arrived."};
      const Json m = meta.json();
      // The stored size replaces the one announced at the request. It may come as text or as a
      // number, and both are read.
      const long long size = m.contains("size") && m["size"].is_string()
                                 ? QString::fromStdString(m["size"].get<std::string>()).toLongLong()
                                 : json::wholeOr(m, "size", 0);
      // Merged, so name, path, folder and category from the request stay. "createdAt" moves to the
      // moment of confirming.
      put(filePath(c, id),
          Json{{"status", "ready"},
               {"size", size},
               {"uploadedAt", stamp(now)},
               {"createdAt", stamp(now)},
               {"textIndex", textOf(body, "text").toStdString()}},
          true);
      return Json{{"size", size}};
    }
    if (fn == "filesDelete") {
      const QString id = need(body, "id");
      // The record has to be read first, because it holds the path of the bytes. The answer to
      // deleting them is not looked at, so a record whose upload never arrived can still be
      // removed.
      const Json f = ownFile(c, id);
      send("DELETE", object(textOf(f, "path")));
      erase(filePath(c, id));
      return Json::object();
    }
    if (fn == "filesOrganize") return organize(c, need(body, "action"), body);
    if (fn == "brainShareCreate") return createShare(c, body, now);
    if (fn == "brainShareRevoke") {
      const QString token = need(body, "token");
      const std::optional<Json> share = get("brain_shares/" + token);
      // Another user's link gets the same answer as one that does not exist.
      if (!share || textOf(*share, "ownerId") != c.uid) throw Refusal{404, "not-found", "No such link of yours."};
      // Marked and not erased, so that openShare can tell a stopped link from an unknown one.
      put("brain_shares/" + token, Json{{"revoked", true}}, true);
      return Json::object();
    }
    if (fn == "brainShareOpen") {
      const auto [share, files] = openShare(c, need(body, "token"), now);
      Json list = Json::array();
      // The storage path is not among the members listed; a client gets at the bytes through
      // brainShareFile.
      for (const auto& [id, f] : files)
        list.push_back(Json{{"id", id.toStdString()},
                            {"name", f.value("name", "file")},
                            {"size", f.value("size", 0)},
                            {"folder", f.value("folder", "")},
                            {"mimeType", f.value("mimeType", "application/octet-stream")},
                            {"text", f.value("textIndex", "")}});
      return Json{
          {"owner", share.value("ownerName", "")}, {"permission", share.value("permission", "view")}, {"files", list}};
    }
    if (fn == "brainShareFile") {
      const QString token = need(body, "token");
      const QString fileId = need(body, "fileId");
      // Opens the share again for each file, so a link revoked or expired since the listing is
      // refused here too.
      const auto [share, files] = openShare(c, token, now);
      for (const auto& [id, f] : files) {
        if (id != fileId) continue;
        const QString mime = textOf(f, "mimeType");
        const QString permission = json::textOr(share, "permission", "view");
        // With "view", only images and texts pass: a PNG gets an address, a PDF gets 403.
        if (permission != "download" && permission != "copy" && !mime.startsWith("image/") && !mime.startsWith("text/"))
          throw Refusal{403, "permission-denied", "This link is view only."};
        const QString sig = randomId(32);
        {
          QMutexLocker lock(&mutex_);
          // The address carries a random signature in place of the storage path. blob looks up the
          // signature alone; the token and file id in the address are not read back.
          blobs_[sig] = textOf(f, "path");
        }
        const QString address = QStringLiteral("%1/blob/%2/%3?sig=%4").arg(origin(port()), token, fileId, sig);
        return Json{{"url", address.toStdString()}};
      }
      throw Refusal{404, "not-found", "That file is not in this share."};
    }
    throw Refusal{404, "not-found", "No function " + fn};
  }

  int port() const { return server_->port(); }

  // Folders exist as names in the user's list and in each file's "folder" member, so renaming one
  // has to change both.
  Json organize(const Caller& c, const QString& action, const Json& body) {
    const Json user = userDoc(c);
    QStringList folders = json::texts(user, "folders");
    QStringList categories = json::texts(user, "categories");
    if (action == "create") {
      const QString folder = need(body, "folder");
      if (!folders.contains(folder)) setList(c, "folders", folders << folder);
    } else if (action == "renameFolder" || action == "delete") {
      const QString from = need(body, "folder");
      const QString to = action == "delete" ? QString() : need(body, "to");
      QStringList kept;
      // Covers the folder and those below it. Renaming "Work" to "Jobs" turns "Work/2026" into
      // "Jobs" plus "/2026"; deleting drops both names from the list.
      for (const QString& f : folders)
        if (!inside(f, from)) kept << f;
        else if (action == "renameFolder") kept << to + f.mid(from.size());
      // Renaming onto a folder that already exists would otherwise list it twice.
      kept.removeDuplicates();
      setList(c, "folders", kept);
      if (action == "renameFolder")
        for (const auto& [id, f] : all("user_files/" + c.uid + "/files"))
          if (inside(textOf(f, "folder"), from))
            put(filePath(c, id), Json{{"folder", (to + textOf(f, "folder").mid(from.size())).toStdString()}}, true);
    } else if (action == "move" || action == "rename" || action == "categorize") {
      const QString id = need(body, "id");
      // Called for its refusal alone: the PATCH in put would create a document for an unknown id.
      ownFile(c, id);
      const char* member = action == "move" ? "folder" : action == "rename" ? "name" : "category";
      // Only rename insists on a text that is not empty.
      const QString value = action == "rename" ? need(body, "name") : textOf(body, member);
      put(filePath(c, id), Json{{member, value.toStdString()}}, true);
    } else if (action == "createCategory") {
      const QString category = need(body, "category");
      if (!categories.contains(category)) setList(c, "categories", categories << category);
    } else if (action == "deleteCategory") {
      const QString category = need(body, "category");
      categories.removeAll(category);
      setList(c, "categories", categories);
    } else {
      throw Refusal{400, "invalid-argument", "Unknown action " + action};
    }
    return Json::object();
  }

  Json createShare(const Caller& c, const Json& body, const QDateTime& now) {
    const QString scope = need(body, "scope");
    const QString permission = need(body, "permission");
    if (!QStringList{"file", "folder", "all"}.contains(scope)) throw Refusal{400, "invalid-argument", "Bad scope."};
    if (!QStringList{"view", "download", "copy"}.contains(permission))
      throw Refusal{400, "invalid-argument", "Bad permission."};
    const QString token = randomId(24);
    Json share{{"ownerId", c.uid.toStdString()},
               {"ownerName", c.email.toStdString()},
               {"scope", scope.toStdString()},
               {"permission", permission.toStdString()},
               {"revoked", false},
               {"createdAt", stamp(now)}};
    if (scope == "file") {
      const QString fileId = need(body, "fileId");
      // Refuses a file that is not the caller's before any link to it is made.
      const Json f = ownFile(c, fileId);
      share["fileId"] = fileId.toStdString();
      share["fileName"] = f.value("name", "file");
    }
    if (scope == "folder") share["folder"] = need(body, "folder").toStdString();
    const QString email = textOf(body, "toEmail").trimmed();
    if (!email.isEmpty()) share["toEmail"] = email.toLower().toStdString();
    // Optional: without "days" no end is stored and the link does not expire. 7 days from 1 March
    // 08:00 UTC end on 8 March 08:00, and 1 to 365 are accepted.
    if (const std::optional<long long> days = json::whole(body, "days")) {
      if (*days <= 0 || *days > 365) throw Refusal{400, "invalid-argument", "Bad lifetime."};
      share["expiresAt"] = stamp(now.addDays(*days));
    }
    put("brain_shares/" + token, share);
    return Json{{"url", (kLinkBase + "/#/brain/" + token).toStdString()}};
  }

  // The share and its ready files in scope, after every check of the opener.
  std::pair<Json, std::vector<std::pair<QString, Json>>> openShare(const Caller& c, const QString& token,
                                                                   const QDateTime& now) {
    // The token is the document's id, so one with a slash would point at another place in the
    // store.
    if (token.contains('/')) throw Refusal{404, "not-found", "This link does not exist."};
    const std::optional<Json> share = get("brain_shares/" + token);
    if (!share) throw Refusal{404, "not-found", "This link does not exist."};
    if (json::boolOr(*share, "revoked", false))
      throw Refusal{403, "permission-denied", "This link was stopped by its owner."};
    const QDateTime ends = timeOf(*share, "expiresAt");
    // A link ends at the very moment stored, not after it.
    if (ends.isValid() && ends <= now) throw Refusal{403, "permission-denied", "This link has expired."};
    const QString only = textOf(*share, "toEmail");
    if (!only.isEmpty() && only.compare(c.email, Qt::CaseInsensitive) != 0)
      throw Refusal{403, "permission-denied", "This link is meant for another e-mail address."};
    // Anyone can sign up with an address they do not hold: only its confirmed owner opens it.
    if (!only.isEmpty() && !c.emailVerified)
      throw Refusal{403, "permission-denied", "Confirm your e-mail address to open this link."};
    // The files come from the share's owner, not from the caller who opens it. They are looked up
    // at each opening, so a file added to a shared folder later is included.
    const QString owner = textOf(*share, "ownerId");
    const QString scope = textOf(*share, "scope");
    std::vector<std::pair<QString, Json>> files;
    for (auto& [id, f] : all("user_files/" + owner + "/files")) {
      if (textOf(f, "status") != "ready") continue;
      // A folder share takes in its subfolders as well.
      const bool in = scope == "all" || (scope == "file" && id == textOf(*share, "fileId")) ||
                      (scope == "folder" && inside(textOf(f, "folder"), textOf(*share, "folder")));
      if (in) files.emplace_back(id, f);
    }
    return {*share, files};
  }

  Reply blob(const StandInServer::Request& r) {
    QString path;
    {
      QMutexLocker lock(&mutex_);
      // take() removes the entry while reading it, so a second request with the same signature
      // finds an empty path and gets 403. The lock ends with this block, before send starts
      // waiting.
      path = blobs_.take(r.query.value("sig"));  // each address serves once
      calls_ << QStringLiteral("blob %1").arg(path.isEmpty() ? 403 : 200);
    }
    if (path.isEmpty()) return Reply{403, "text/plain", "expired", {}};
    const Http h = send("GET", object(path, true));
    return Reply{h.status, "application/octet-stream", h.body, {}};
  }

  Emulators e_;
  std::unique_ptr<StandInServer> server_;
  std::unique_ptr<QNetworkAccessManager> net_;
  // Guards calls_ and blobs_; mutable so that the const calls() can lock it.
  mutable QMutex mutex_;
  QStringList calls_;
  // From the signature in a blob address to the storage path it opens.
  QHash<QString, QString> blobs_;
};

FilesFunctions::FilesFunctions(Emulators emulators) {
  thread_.setObjectName("files-functions");
  thread_.start();
  // Made without a parent, because Qt does not move an object that has one to another thread.
  worker_ = new Worker(std::move(emulators));
  worker_->moveToThread(&thread_);
  // Runs start on the worker's thread and blocks until it returns, so port_ is set before anyone
  // can call origin().
  QMetaObject::invokeMethod(
      worker_, [this] { port_ = worker_->start(); }, Qt::BlockingQueuedConnection);
}

FilesFunctions::~FilesFunctions() {
  // The worker is stopped and deleted on its own thread, where its sockets belong, and the
  // blocking call makes sure this is done before the thread quits. Destroying this object from
  // that same thread would deadlock.
  QMetaObject::invokeMethod(
      worker_,
      [this] {
        worker_->stop();
        delete worker_;
      },
      Qt::BlockingQueuedConnection);
  thread_.quit();
  thread_.wait();
}

QString FilesFunctions::origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

// Called straight from the caller's thread; the worker's mutex makes the copy consistent.
QStringList FilesFunctions::calls() const { return worker_->calls(); }
