#pragma once

// The app's own services (sign-in, statistics, inbox, update check, deletion) on the
// runner's cloud client, against the emulators through the fault proxies, with an
// admin's view of the emulators beside them (the emulators' "owner" token).

#include "cloud/cloud_env.h"
#include "core/auth/app_owner.h"
#include "core/auth/last_owner.h"
#include "core/config/firebase_endpoints.h"
#include "core/platform/plugin_registry.h"
#include "core/cloud/cloud_start.h"
#include "core/cloud/firebase_ready.h"
#include "fakes/file_secure_storage.h"
#include "fakes/memory_preferences.h"
#include "plugins/cloud/cloud_client.h"

#include <QDir>
#include <QUrlQuery>

// The emulators' administrator: every call carries "Bearer owner".
class OwnerSession final : public CloudSession {
 public:
  std::optional<CloudUser> currentUser() const override { return CloudUser{"emulator-owner", ""}; }
  QCoro::Task<IdTokenResult> idToken(bool) override {
    IdTokenResult r;
    r.token = QStringLiteral("owner");
    co_return r;
  }
  QCoro::Task<void> reload() override { co_return; }
  void setUserListener(UserListener) override {}
};

struct EmulatorAdmin {
  CloudTestEnv& env;
  QTemporaryDir dir;
  OwnerSession owner;
  std::unique_ptr<FirestoreClient> store;

  explicit EmulatorAdmin(CloudTestEnv& e) : env(e) {
    const auto& p = EmulatorPorts::get();
    CloudOptions direct = env.options();
    direct.emulators = p.direct();
    store = std::make_unique<FirestoreClient>(*CloudConfig::from(direct), *env.http, owner, env.clock, env.clock,
                                              dir.filePath("admin-cache"));
  }
  QString origin(int port) const { return QStringLiteral("http://127.0.0.1:%1").arg(port); }
  HttpResponse call(const QByteArray& method, const QString& url, const Json& body = nullptr) {
    HttpRequest r;
    r.method = method;
    r.url = QUrl(url);
    r.headers = {{"Authorization", "Bearer owner"}, {"Content-Type", "application/json"}};
    if (!body.is_null()) r.body = QByteArray::fromStdString(body.dump());
    return await(env.http->sendOnce(r));
  }
  QString identityToolkit(const QString& verb) const {
    return origin(EmulatorPorts::get().auth) + "/identitytoolkit.googleapis.com/v1/projects/" +
           EmulatorPorts::get().projectId + "/" + verb;
  }
  // The account as the Auth emulator holds it, or none.
  std::optional<Json> account(const QString& uid) {
    Json body = Json::object();
    body["localId"] = Json::array({uid.toStdString()});
    const HttpResponse r = call("POST", identityToolkit("accounts:lookup"), body);
    const Json j = Json::parse(r.body.toStdString(), nullptr, false);
    if (!j.is_object() || !j.contains("users") || j["users"].empty()) return std::nullopt;
    return j["users"][0];
  }
  void updateAccount(const QString& uid, const Json& changes) {
    Json body = changes;
    body["localId"] = uid.toStdString();
    const HttpResponse r = call("POST", identityToolkit("accounts:update"), body);
    if (!r.ok()) throw std::runtime_error("accounts:update refused: " + r.body.toStdString());
  }
  // The e-mail action codes the Auth emulator made for an address.
  QStringList oobCodes(const QString& email, const QString& type = "VERIFY_EMAIL") {
    const HttpResponse r = call("GET", origin(EmulatorPorts::get().auth) + "/emulator/v1/projects/" +
                                           EmulatorPorts::get().projectId + "/oobCodes");
    const Json j = Json::parse(r.body.toStdString(), nullptr, false);
    QStringList out;
    if (j.is_object() && j.contains("oobCodes"))
      for (const auto& c : j["oobCodes"])
        if (c.value("email", "") == email.toStdString() && c.value("requestType", "") == type.toStdString())
          out << QString::fromStdString(c.value("oobCode", ""));
    return out;
  }
  // The mails the backend's functions wrote to an address, oldest first: its mailbox is
  // beside the state file. A reset is answered at a set time after it was asked, which on a
  // loaded machine can come before its mail is written: `atLeast` waits (20 s at most) for
  // that many.
  QStringList mailsTo(const QString& email, int atLeast = 0) const {
    QDir box(QFileInfo(QStringLiteral(KESTROVE_EMULATOR_STATE)).path() + "/mail");
    QStringList out;
    spinUntil(
        [&] {
          out.clear();
          for (const QString& name : box.entryList({"*.txt"}, QDir::Files, QDir::Name)) {
            QFile f(box.filePath(name));
            if (!f.open(QIODevice::ReadOnly)) continue;
            const QString text = QString::fromUtf8(f.readAll());
            if (text.startsWith("To: " + email + "\n", Qt::CaseInsensitive)) out << text;
          }
          return out.size() >= atLeast;
        },
        20);
    return out;
  }
  // The storage objects under a prefix.
  int objectsUnder(const QString& prefix) {
    const auto& p = EmulatorPorts::get();
    QUrl url(origin(p.storage) + "/v0/b/" + p.bucket + "/o");
    QUrlQuery q;
    q.addQueryItem("prefix", prefix);
    url.setQuery(q);
    const HttpResponse r = call("GET", url.toString());
    const Json j = Json::parse(r.body.toStdString(), nullptr, false);
    return j.is_object() && j.contains("items") ? static_cast<int>(j["items"].size()) : 0;
  }
  // What the function stand-ins kept of the calls made under a key (a uid, "country-XX").
  std::vector<Json> calls(const QString& key, const QString& fn) {
    std::vector<Json> out;
    for (const auto& d : await(store->queryCollection("test_calls/" + key + "/calls")))
      if (d.data.value("fn", "") == fn.toStdString()) out.push_back(d.data);
    return out;
  }
  // Steers a function's answer for a caller.
  void steer(const QString& key, const QString& fn, int status, const QString& body = "{}") {
    Json rule = Json::object();
    rule["status"] = status;
    rule["body"] = body.toStdString();
    Json data = Json::object();
    data[fn.toStdString()] = rule;
    await(store->setDocument("test_control/" + key, data, true));
  }
  void unsteer(const QString& key) { await(store->deleteDocument("test_control/" + key)); }
};

// The app's side: the cloud client registered as the app's plugins, the start's bridge
// of its user events, the cloud functions on the proxy, and memory preferences.
struct AppCloud {
  CloudTestEnv& env;
  QTemporaryDir dir;
  MemoryPreferences prefs;
  std::shared_ptr<FileSecureStorage> keychain;
  std::unique_ptr<CloudClient> client;

  explicit AppCloud(CloudTestEnv& e) : env(e) {
    prefs.install();
    PluginRegistry::instance().clear();
    FirebaseReady::resetForTesting();
    CloudStart::resetForTesting();
    LastOwner::resetForTesting();
    ConfirmedAccounts::resetForTesting();
    AppOwner::set(AppOwner::kGuest);
    keychain = std::make_shared<FileSecureStorage>(dir.filePath("keychain.json"));
    PluginRegistry::instance().add<SecureStorage>("secure_storage", keychain);
    CloudClient::Environment ce;
    ce.clock = &env.clock;
    ce.timers = &env.clock;
    ce.transportTimers = &env.realTimers;
    ce.secure = keychain.get();
    ce.cacheRoot = dir.filePath("cache");
    ce.registry = &PluginRegistry::instance();
    client = std::make_unique<CloudClient>(ce);
    CloudStart::setOptions(env.options());
    CloudStart::setCore(client.get());
    await(CloudStart::initializeFirebaseServices());
    client->transport()->retry.firstDelay = std::chrono::milliseconds(1);
    client->transport()->retry.maxDelay = std::chrono::milliseconds(5);
    client->firestore()->windowShown = [] { return true; };
    FirebaseReady::markReady();
  }
  ~AppCloud() {
    PluginRegistry::instance().clear();
    CloudStart::resetForTesting();
    FirebaseReady::resetForTesting();
    AppOwner::set(AppOwner::kGuest);
  }
  AuthClient& auth() { return *client->auth(); }
  FirestoreClient& store() { return *client->firestore(); }
  QString signUp(const QString& email) { return await(auth().signUp(email, "secret-pass-1")).uid; }
};
