#include "core/config/firebase_endpoints.h"
#include "core/export/office_tools.h"
#include "core/cloud/cloud_start.h"
#include "core/utils/json.h"
#include "fakes/data_layer_env.h"
#include "fakes/fake_cloud_session.h"
#include "fakes/memory_file_storage.h"
#include "features/files/services/cloud_files_service.h"
#include "support/run_until.h"
#include "support/stand_in_cloud.h"
#include "support/stand_in_server.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

using namespace std::chrono_literals;

namespace {

// The service over in-memory cloud fakes, its functions served by a stand-in on
// 127.0.0.1 that answers from `answers` by function name.
struct CloudServiceEnv {
  DataLayerEnv data;
  DataLayerEnv::Cloud cloud = data.signIn("u1");
  std::shared_ptr<MemoryFileStorage> storage = MemoryFileStorage::install();
  StandInServer functions;
  std::map<QString, StandInServer::Reply> answers;
  CloudFilesService::Limits limits;
  std::unique_ptr<CloudFilesService> service;

  explicit CloudServiceEnv(CloudFilesService::Limits l = {}) : limits(l) {
    useStandInCloud(functions);
    functions.handler = [this](const StandInServer::Request& r) -> StandInServer::Reply {
      const QString name = r.path.section('/', -1);
      auto it = answers.find(name);
      return it == answers.end() ? StandInServer::Reply{200, "application/json", "{}", {}} : it->second;
    };
    CloudFilesService::Reach reach;
    reach.timers = &data.clock;
    service = std::make_unique<CloudFilesService>(reach, limits);
  }
  ~CloudServiceEnv() { CloudStart::resetForTesting(); }
  Json body(int i) const { return Json::parse(functions.requests.at(i).body.toStdString()); }
  QString fn(int i) const { return functions.requests.at(i).path.section('/', -1); }
};

StoredDocument doc(const QString& id, const Json& data) {
  StoredDocument d;
  d.id = id;
  d.data = data;
  return d;
}

CloudFileException cloudFailure(const std::function<void()>& f) {
  try {
    f();
  } catch (const CloudFileException& e) {
    return e;
  }
  ADD_FAILURE() << "no CloudFileException";
  return CloudFileException("", "");
}

}  // namespace

TEST(CloudFunctionCall, AnswersAndFailuresAsTheCallerSeesThem) {
  struct Case {
    const char* name;
    int status;
    QByteArray body;
    QString code, message;  // empty code: the call succeeds with `message` as the answer's dump
  };
  const QString unavailable = CloudFilesService::kUnavailable;
  const Case cases[] = {
      {"empty 200 is an empty object", 200, "", "", "{}"},
      {"not JSON at 200 counts as none", 200, "<html>", "", "{}"},
      {"an array at 200 counts as none", 200, "[1,2]", "", "{}"},
      {"the server's text with error_ and the status", 500, R"({"error":"Quota of files reached"})", "error_500",
       "Quota of files reached"},
      {"the server's own code", 403, R"({"code":"permission-denied","error":"Not yours"})", "permission-denied",
       "Not yours"},
      {"a non-JSON error body shows no decoder text", 502, "Bad gateway <b>", "error_502", unavailable},
      {"a wrong-typed error member", 400, R"({"error":42})", "error_400", unavailable},
  };
  for (const Case& c : cases) {
    CloudServiceEnv env;
    env.answers["probe"] = {c.status, "application/json", c.body, {}};
    if (c.code.isEmpty()) {
      EXPECT_EQ(json::toQ(settle(env.service->post("probe")).dump()), c.message) << c.name;
    } else {
      const auto e = cloudFailure([&] { settle(env.service->post("probe")); });
      EXPECT_EQ(e.code(), c.code) << c.name;
      EXPECT_EQ(e.message(), c.message) << c.name;
    }
  }
  CloudServiceEnv env;
  ASSERT_EQ(env.functions.requests.size(), 0);
  settle(env.service->post("probe", Json{{"a", 1}}));
  const auto& r = env.functions.requests.first();
  EXPECT_EQ(r.path, "/demo-kestrove/us-central1/probe");
  EXPECT_TRUE(r.headers.value("authorization").startsWith("Bearer "));
  EXPECT_EQ(r.headers.value("x-kestrove-client"), "windows");
}

TEST(CloudFunctionCall, SignedOutSlowAndOversizedCalls) {
  {
    CloudServiceEnv env;
    env.cloud.session->user.reset();
    EXPECT_EQ(thrown([&] { settle(env.service->post("probe")); }), "Sign in to use Zephyl.");
    EXPECT_TRUE(env.functions.requests.isEmpty());
  }
  {
    CloudFilesService::Limits small;
    small.maxAnswerBytes = 1024;
    CloudServiceEnv env(small);
    env.answers["probe"] = {200, "application/json", "{\"x\":\"" + QByteArray(4096, 'a') + "\"}", {}};
    EXPECT_EQ(cloudFailure([&] { settle(env.service->post("probe")); }).code(), "too_large");
  }
  {
    // A server that never answers: the time-out runs on the fake clock.
    SilentServer silent;
    CloudServiceEnv env;
    FirebaseEndpoints::setConfig({"demo-kestrove", "us-central1", QUrl(silent.origin())});
    bool done = false;
    std::optional<CloudFileException> failure;
    auto run = [&]() -> QCoro::Task<void> {
      try {
        co_await env.service->post("probe");
      } catch (const CloudFileException& e) {
        failure = e;
      }
      done = true;
    };
    auto task = run();
    ASSERT_TRUE(runUntil([&] { return silent.accepted > 0; }));
    env.data.clock.advance(30s);
    ASSERT_TRUE(runUntil([&] { return done; }));
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->unreachable());
    EXPECT_EQ(failure->message(), "Could not reach the Zephyl cloud. Check your connection and try again.");
  }
}

TEST(CloudFileUpload, SendsOnlyTheMembersItHasAndReportsProgress) {
  CloudServiceEnv env;
  env.answers["filesRequestUpload"] = {
      200, "application/json", R"({"id":"f1","path":"users/u1/zephyl/f1/notes.txt"})", {}};
  CloudUpload up;
  up.name = "notes.txt";
  up.bytes = QByteArray(200 * 1024, 'n');
  up.mimeType = "text/plain";
  QList<std::pair<qint64, qint64>> progress;
  up.onProgress = [&](qint64 s, qint64 t) { progress.append({s, t}); };
  const CloudFile made = settle(env.service->upload(up));
  EXPECT_EQ(env.body(0), (Json{{"name", "notes.txt"}, {"size", 200 * 1024}, {"mimeType", "text/plain"}}));
  EXPECT_EQ(env.fn(1), "filesConfirmUpload");
  EXPECT_EQ(env.body(1), (Json{{"id", "f1"}}));  // no text: no "text"
  EXPECT_EQ(made.id, "f1");
  EXPECT_EQ(made.name, "notes.txt");
  EXPECT_EQ(made.size, 200 * 1024);  // no size in the confirmation: the byte count
  ASSERT_FALSE(progress.isEmpty());
  EXPECT_EQ(progress.first(), (std::pair<qint64, qint64>{0, 200 * 1024}));
  EXPECT_EQ(env.storage->objects.at("users/u1/zephyl/f1/notes.txt").second.size(), 200 * 1024);

  up.folder = "Rig 7";
  up.category = "my:Logs";
  up.madeByVessio = true;
  up.text = "mud weight";
  env.answers["filesConfirmUpload"] = {200, "application/json", R"({"size":12.9})", {}};
  const CloudFile second = settle(env.service->upload(up));
  EXPECT_EQ(env.body(2), (Json{{"name", "notes.txt"},
                               {"size", 200 * 1024},
                               {"mimeType", "text/plain"},
                               {"folder", "Rig 7"},
                               {"category", "my:Logs"},
                               {"madeByVessio", true}}));
  EXPECT_EQ(env.body(3), (Json{{"id", "f1"}, {"text", "mud weight"}}));
  EXPECT_EQ(second.size, 12);
}

TEST(CloudFileUpload, BadSlotAnswersStopBeforeAnyBytesMove) {
  const QByteArray answers[] = {"",
                                "[]",
                                R"({"id":7,"path":"users/u1/x"})",
                                R"({"id":"a","path":["x"]})",
                                R"({"id":"a","path":"users/../x"})",
                                "not json"};
  for (const QByteArray& a : answers) {
    CloudServiceEnv env;
    env.answers["filesRequestUpload"] = {200, "application/json", a, {}};
    CloudUpload up;
    up.name = "a.pdf";
    up.bytes = "x";
    EXPECT_EQ(cloudFailure([&] { settle(env.service->upload(up)); }).code(), "bad_answer") << a.toStdString();
    EXPECT_TRUE(env.storage->objects.empty());
    EXPECT_EQ(env.functions.requests.size(), 1);  // never confirmed
  }
}

TEST(CloudFileRecords, FromDocDefaultsAndTypes) {
  StoredDocument bare;
  bare.id = "d1";
  const CloudFile f = CloudFilesService::fromDoc(bare);
  EXPECT_EQ(f.id, "d1");
  EXPECT_EQ(f.name, "file");
  EXPECT_EQ(f.mimeType, "application/octet-stream");
  EXPECT_EQ(f.size, 0);
  EXPECT_EQ(f.path, "");
  EXPECT_FALSE(f.uploadedAt);
  EXPECT_FALSE(f.madeByVessio);

  Json full{{"name", "a.pdf"},
            {"mimeType", "application/pdf"},
            {"size", 1234.9},
            {"path", "users/u1/a"},
            {"uploadedAt", DocumentStore::timestamp(QDateTime(QDate(2025, 3, 7), QTime(9, 5), Qt::UTC))},
            {"textIndex", "casing"},
            {"folder", "Rig 7"},
            {"category", "report"},
            {"madeByVessio", "yes"}};
  const CloudFile g = CloudFilesService::fromDoc(doc("d2", full));
  EXPECT_EQ(g.size, 1234);
  EXPECT_EQ(g.uploadedAt->toUTC(), QDateTime(QDate(2025, 3, 7), QTime(9, 5), Qt::UTC));
  EXPECT_FALSE(g.madeByVessio);  // only exactly true
  full["madeByVessio"] = true;
  EXPECT_TRUE(CloudFilesService::fromDoc(doc("d2", full)).madeByVessio);

  for (const char* bad : {"name", "size", "uploadedAt", "folder"}) {
    Json j = full;
    j[bad] = Json::array();
    EXPECT_THROW(CloudFilesService::fromDoc(doc("d3", j)), std::runtime_error) << bad;
  }
}

TEST(CloudFileRecords, ListingPagesThroughEveryReadyFileAndSkipsBadRecords) {
  CloudFilesService::Limits small;
  small.pageSize = 3;
  CloudServiceEnv env(small);
  const QDateTime t0(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC);
  for (int i = 0; i < 8; ++i) {
    Json d{{"name", QString("f%1").arg(i).toStdString()},
           {"status", "ready"},
           {"createdAt", DocumentStore::timestamp(t0.addSecs(i / 2 * 60))}};  // pairs share a time
    if (i == 4) d["size"] = "big";                                            // unreadable
    env.cloud.store->put(QString("user_files/u1/files/d%1").arg(i), d);
  }
  env.cloud.store->put("user_files/u1/files/pending",
                       Json{{"name", "p"}, {"status", "uploading"}, {"createdAt", DocumentStore::timestamp(t0)}});
  env.cloud.store->put("user_files/u2/files/other",
                       Json{{"name", "o"}, {"status", "ready"}, {"createdAt", DocumentStore::timestamp(t0)}});
  LogCapture log;
  const QList<CloudFile> files = settle(env.service->listFiles());
  QStringList names;
  for (const CloudFile& f : files) names << f.name;
  EXPECT_EQ(names, (QStringList{"f7", "f6", "f5", "f3", "f2", "f1", "f0"}));
  EXPECT_TRUE(log.contains("file record d4 skipped"));
}

TEST(CloudFileRecords, RootListsAndOwnShares) {
  CloudServiceEnv env;
  EXPECT_TRUE(settle(env.service->folders()).isEmpty());
  env.cloud.store->put("user_files/u1", Json{{"folders", Json::array({"Rig 7", 12})}, {"categories", "not a list"}});
  EXPECT_EQ(settle(env.service->folders()), (QStringList{"Rig 7", "12"}));
  EXPECT_TRUE(settle(env.service->categories()).isEmpty());

  const QDateTime t(QDate(2025, 5, 1), QTime(8, 0), Qt::UTC);
  const auto shares = CloudFilesService::sharesOf({
      doc("old", Json{{"ownerId", "u1"}, {"createdAt", DocumentStore::timestamp(t)}}),
      doc("none", Json{{"ownerId", "u1"}, {"token", "not this"}}),
      doc("new", Json{{"ownerId", "u1"}, {"createdAt", DocumentStore::timestamp(t.addDays(1))}}),
  });
  ASSERT_EQ(shares.size(), 3u);
  EXPECT_EQ(shares[0]["token"], "new");
  EXPECT_EQ(shares[1]["token"], "old");
  EXPECT_EQ(shares[2]["token"], "not this");  // a member of the same name replaces it

  std::vector<std::vector<Json>> seen;
  QObject context;
  env.service->watchMyShares(
      &context, [&](const std::vector<Json>& s) { seen.push_back(s); }, nullptr);
  ASSERT_TRUE(runUntil([&] { return !seen.empty(); }));
  EXPECT_TRUE(seen.back().empty());
}

TEST(CloudFileRecords, ShareRequestsOmitWhatIsNotGiven) {
  CloudServiceEnv env;
  env.answers["brainShareCreate"] = {
      200, "application/json", R"({"url":"https://k.example/#/brain/abcdefghijklmnopqrstu"})", {}};
  CloudShareRequest r;
  r.scope = "all";
  r.permission = "view";
  EXPECT_EQ(settle(env.service->createShare(r)), "https://k.example/#/brain/abcdefghijklmnopqrstu");
  EXPECT_EQ(env.body(0), (Json{{"scope", "all"}, {"permission", "view"}}));
  r = {30, "f1", "Rig 7", "copy", "file", "a@b.example"};
  settle(env.service->createShare(r));
  EXPECT_EQ(env.body(1), (Json{{"scope", "file"},
                               {"permission", "copy"},
                               {"folder", "Rig 7"},
                               {"fileId", "f1"},
                               {"toEmail", "a@b.example"},
                               {"days", 30}}));
  env.answers["brainShareCreate"] = {200, "application/json", R"({"url":5})", {}};
  EXPECT_EQ(cloudFailure([&] { settle(env.service->createShare(r)); }).code(), "bad_answer");
}

TEST(SharedFileFetch, OnlyAllowedAddressesAndNoMoreThanTheFileClaims) {
  CloudServiceEnv env;
  StandInServer files;
  files.handler = [](const StandInServer::Request& r) -> StandInServer::Reply {
    if (r.path == "/missing") return {404, "text/plain", "gone", {}};
    return {200, "application/octet-stream", QByteArray(2000, 'b'), {}};
  };
  auto point = [&](const QString& url) {
    env.answers["brainShareFile"] = {
        200, "application/json", QByteArray::fromStdString(Json{{"url", url.toStdString()}}.dump()), {}};
  };
  point(files.origin() + "/ok?sig=SECRET");
  EXPECT_EQ(settle(env.service->fetchSharedFile("t", "f", 2000))->size(), 2000);
  EXPECT_EQ(env.body(0), (Json{{"token", "t"}, {"fileId", "f"}}));

  LogCapture log;
  EXPECT_EQ(cloudFailure([&] { settle(env.service->fetchSharedFile("t", "f", 100)); }).code(), "too_large");
  point(files.origin() + "/missing?sig=SECRET");
  EXPECT_FALSE(settle(env.service->fetchSharedFile("t", "f", 10)));
  for (const char* refused :
       {"http://example.com/x", "ftp://127.0.0.1/x", "https://user:pw@example.com/x", "not a url"}) {
    point(refused);
    EXPECT_EQ(cloudFailure([&] { settle(env.service->fetchSharedFile("t", "f", 10)); }).code(), "bad_answer")
        << refused;
  }
  for (const QString& line : log.lines()) EXPECT_FALSE(line.contains("SECRET")) << line.toStdString();
}

TEST(AppDataBackup, TwelveEntriesInOrderWithPlainValues) {
  CloudServiceEnv env;
  env.cloud.store->put("users/u1/kill_sheets/k1",
                       Json{{"name", "Well A"},
                            {"at", DocumentStore::timestamp(QDateTime(QDate(2025, 3, 9), QTime(6, 0), Qt::UTC))},
                            {"where", Json{{"$geoPoint", Json::array({60.5, 5.25})}}},
                            {"rig", Json{{"$reference", "rigs/r7"}}},
                            {"id", "kept"}});
  env.cloud.store->put("users/u1/well_records/w1", Json{{"depth", 3050.5}});
  env.cloud.store->put("users/u2/kill_sheets/x", Json{{"name", "not mine"}});
  const CloudBackup backup = settle(env.service->appDataZip());
  EXPECT_EQ(backup.name, "Kestrove backup 2026-03-01.zip");
  const PackageParts parts = unzipParts(backup.bytes);
  QStringList names;
  for (const auto& [n, b] : parts) names << n;
  QStringList expected;
  for (const QString& c : CloudFilesService::backupCollections()) expected << c + ".json";
  EXPECT_EQ(names, expected);
  EXPECT_EQ(names.first(), "kill_sheets.json");
  EXPECT_EQ(names.last(), "well_records.json");
  EXPECT_EQ(parts[1].second, "[]");
  const Json kill = Json::parse(parts[0].second.toStdString());
  ASSERT_EQ(kill.size(), 1u);
  EXPECT_EQ(kill[0]["id"], "kept");  // a member of the same name replaces it
  EXPECT_EQ(kill[0]["name"], "Well A");
  EXPECT_EQ(kill[0]["where"], (Json{{"lat", 60.5}, {"lng", 5.25}}));
  EXPECT_EQ(kill[0]["rig"], "rigs/r7");
  EXPECT_EQ(QDateTime::fromString(json::toQ(kill[0]["at"].get<std::string>()), Qt::ISODateWithMs).toUTC(),
            QDateTime(QDate(2025, 3, 9), QTime(6, 0), Qt::UTC));
  EXPECT_TRUE(parts[0].second.startsWith("[\n  {"));

  // Python's own reader opens it too.
  QTemporaryDir dir;
  const QString path = dir.filePath("backup.zip");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(backup.bytes);
  f.close();
  QProcess py;
  py.start("python3", {"-m", "zipfile", "-t", path});
  if (!py.waitForStarted(5000)) GTEST_SKIP() << "python3 is not there";
  ASSERT_TRUE(py.waitForFinished(30000));
  EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
}

TEST(AppDataBackup, AnyFailedReadFailsTheBackup) {
  CloudServiceEnv env;
  env.cloud.store->failWhen = [](const QString& op, const QString& path) -> std::optional<QString> {
    if (op == "query" && path.endsWith("agent_memory")) return QString("unavailable");
    return std::nullopt;
  };
  EXPECT_THROW(settle(env.service->appDataZip()), DocumentStoreError);
}
