#include "cloud_env.h"
#include "core/utils/json.h"

#include <QFile>

namespace {

struct Storage : ::testing::Test {
  void SetUp() override {
    REQUIRE_EMULATORS();
    c = std::make_unique<TestClient>(env, dir.path());
    uid = c->signUp();
    base = "users/" + uid + "/files";
  }
  CloudTestEnv env;
  QTemporaryDir dir;
  std::unique_ptr<TestClient> c;
  QString uid, base;
  StorageClient& storage() { return *c->client->storage(); }
};

QByteArray pattern(long long n) {
  QByteArray b(n, Qt::Uninitialized);
  for (long long i = 0; i < n; ++i) b[i] = static_cast<char>((i * 31 + 7) % 251);
  return b;
}

}  // namespace

TEST_F(Storage, UploadReadListAndDelete) {
  const QByteArray bytes = "tally,rows\n1,2\n";
  std::vector<std::pair<long long, long long>> progress;
  const StorageObject up = await(storage().upload(base + "/t.csv", bytes, "text/csv", [&](long long d, long long t) {
    progress.push_back({d, t});
  }));
  EXPECT_EQ(up.path, base + "/t.csv");
  EXPECT_EQ(up.size, bytes.size());
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back().first, bytes.size());
  EXPECT_EQ(progress.back().second, bytes.size());
  EXPECT_EQ(await(storage().metadata(base + "/t.csv")).contentType, "text/csv");
  EXPECT_EQ(await(storage().download(base + "/t.csv", 1024)), bytes);
  // The cap holds: one byte short of the object fails.
  EXPECT_EQ(failureCode<StorageError>(storage().download(base + "/t.csv", bytes.size() - 1)), "download-size-exceeded");
  await(storage().upload(base + "/sub/x.bin", "x", "application/octet-stream"));
  const StorageListing listing = await(storage().list(base));
  ASSERT_EQ(listing.items.size(), 1u);
  EXPECT_EQ(listing.items[0].path, base + "/t.csv");
  EXPECT_EQ(listing.prefixes, std::vector<QString>({base + "/sub"}));
  const QString local = dir.filePath("down.csv");
  await(storage().downloadToFile(base + "/t.csv", local));
  QFile f(local);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), bytes);
  await(storage().remove(base + "/t.csv"));
  EXPECT_EQ(failureCode<StorageError>(storage().metadata(base + "/t.csv")), "object-not-found");
  EXPECT_EQ(failureCode<StorageError>(storage().remove(base + "/t.csv")), "object-not-found");
  // Owner only, and no path tricks.
  EXPECT_EQ(failureCode<StorageError>(storage().upload("users/other/x.txt", "x", "text/plain")), "unauthorized");
  EXPECT_EQ(failureCode<StorageError>(storage().upload(base + "/../x", "x", "text/plain")), "invalid-argument");
}

TEST_F(Storage, ResumableUploadGoesOnAfterADropAndCanBeCancelled) {
  const QByteArray bytes = pattern(20ll << 20);  // three chunks
  const QString file = dir.filePath("big.bin");
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
  f.close();
  // The first chunk's answer is lost after the store took it, the second chunk never arrives.
  env.storage.add({"upload_id", FaultProxy::Fault::dropAfterHeaders, 1, "POST"});
  long long last = 0;
  bool monotonic = true;
  const StorageObject o = await(storage().uploadFile(base + "/big.bin", file, "application/octet-stream",
                                                     [&](long long d, long long t) {
                                                       monotonic = monotonic && t == bytes.size();
                                                       last = d;
                                                     }),
                                120);
  EXPECT_EQ(o.size, bytes.size());
  EXPECT_EQ(last, bytes.size());
  EXPECT_TRUE(monotonic);
  EXPECT_GE(env.storage.seen.size(), 5);  // start, chunks, the query after the drop
  EXPECT_EQ(await(storage().download(base + "/big.bin", bytes.size()), 120), bytes);

  auto cancel = std::make_shared<TransferCancel>();
  cancel->cancel();
  EXPECT_EQ(failureCode<StorageError>(storage().upload(base + "/c.bin", bytes, "application/octet-stream", {}, cancel)),
            "canceled");
}

TEST(Functions, CallableWithAndWithoutAToken) {
  REQUIRE_EMULATORS();
  CloudTestEnv env;
  QTemporaryDir dir;
  TestClient c(env, dir.path());
  FunctionsClient& fn = *c.client->functions();
  const Json anonymous = await(fn.call("echo", {{"x", 1}}, std::chrono::seconds(60)), 90);
  EXPECT_EQ(anonymous["data"], Json({{"x", 1}}));
  EXPECT_TRUE(anonymous["uid"].is_null());
  EXPECT_EQ(failureCode<CloudFunctionError>(fn.call("whoami", nullptr, std::chrono::seconds(60))), "unauthenticated");
  const QString uid = c.signUp();
  EXPECT_EQ(await(fn.call("whoami", nullptr, std::chrono::seconds(60)), 90)["uid"], uid.toStdString());
  EXPECT_EQ(failureCode<CloudFunctionError>(fn.call("../admin", nullptr, std::chrono::seconds(5))), "invalid-argument");
  EXPECT_EQ(failureCode<CloudFunctionError>(fn.call("noSuchFunction", nullptr, std::chrono::seconds(60))), "not-found");
}

namespace {

// `levels` arrays inside one another: a few hundred kilobytes that a recursive copy of
// the parsed value follows to the end of the stack.
QByteArray nested(int levels) { return QByteArray(levels, '[') + QByteArray(levels, ']'); }

}  // namespace

// Answers nested 150,000 levels deep (about 300 KB) are refused by each call with its own
// error: nothing parses them whole or copies them.
TEST_F(Storage, DeeplyNestedAnswersAreRefusedByEachCall) {
  const QByteArray deep = nested(150000);
  env.storage.add({"/o/", FaultProxy::Fault::answer, 1, "GET", 200,
                   R"({"name":")" + (base + "/x").toUtf8() + R"(","metadata":{"a":)" + deep + "}}"});
  EXPECT_EQ(failureCode<StorageError>(storage().metadata(base + "/x")), "unknown");
  env.storage.add({"/o", FaultProxy::Fault::answer, 1, "POST", 200, R"({"name":"x","metadata":)" + deep + "}"});
  EXPECT_EQ(failureCode<StorageError>(storage().upload(base + "/y", "y", "text/plain")), "unknown");
  env.functions.add({"/echo", FaultProxy::Fault::answer, 1, "POST", 200, R"({"result":)" + deep + "}"});
  EXPECT_EQ(failureCode<CloudFunctionError>(c->client->functions()->call("echo", nullptr, std::chrono::seconds(30))),
            "internal");
  const QByteArray name =
      ("projects/" + EmulatorPorts::get().projectId + "/databases/(default)/documents/users/" + uid + "/deep/d")
          .toUtf8();
  env.firestore.add({"/deep/d", FaultProxy::Fault::answer, 1, "GET", 200,
                     R"({"name":")" + name + R"(","fields":{"a":{"arrayValue":)" + deep + "}}}"});
  EXPECT_EQ(failureCode<DocumentStoreError>(c->store().getDocument("users/" + uid + "/deep/d")), "data-loss");
  // The same calls answer as before once the answers are the servers' own.
  await(storage().upload(base + "/x", "x", "text/plain"));
  EXPECT_EQ(await(storage().metadata(base + "/x")).size, 1);
}

// A value nested 150,000 levels deep handed to the object reader directly (no parser in
// between to refuse it) is not walked: the object keeps its name and its text metadata.
TEST(StorageObjects, ADeepValueHandedDirectlyIsNotWalked) {
  Json deep = Json::array();
  for (int i = 0; i < 150000; ++i) {
    Json outer = Json::array();
    outer.push_back(std::move(deep));
    deep = std::move(outer);
  }
  Json answer = Json::object();
  answer["name"] = "users/u/files/a.txt";
  answer["metadata"] = Json::object();
  answer["metadata"]["owner"] = "u";
  answer["metadata"]["deep"] = std::move(deep);  // last: nothing added after it moves it
  const StorageObject o = StorageClient::objectFrom(answer);
  EXPECT_EQ(o.path, "users/u/files/a.txt");
  EXPECT_EQ(o.customMetadata, Json({{"owner", "u"}}));
}

// Another user's objects stay out of reach through dot segments in any encoding: the
// client refuses the name before it leaves, and the storage rules refuse it when sent
// raw (the emulator resolves "%2e%2e" and "..%2f" as it resolves "..").
TEST_F(Storage, DotSegmentsInAnyEncodingNeverReachAnotherUsersObjects) {
  const QString a = uid;
  const QByteArray secret = "A's tally";
  await(storage().upload("users/" + a + "/f", secret, "text/plain"));
  await(c->auth().signOut());
  const QString b = c->signUp();
  const QString token = await(c->auth().idToken()).token;
  const auto& p = EmulatorPorts::get();
  const QStringList forms = {
      "users/" + b + "/../" + a + "/f",
      "users/" + b + "/%2e%2e/" + a + "/f",
      "users/" + b + "/%2E%2E/" + a + "/f",
      "users/" + b + "/.%2e/" + a + "/f",
      "users/" + b + "/..%2f" + a + "/f",
      "users/" + b + "/%252e%252e/" + a + "/f",
      "users/" + b + "//../" + a + "/f",
      "users/" + b + "/./../" + a + "/f",
      "users/" + b + "/x/%2e%2e/%2e%2e/" + a + "/f",
  };
  for (const QString& name : forms) {
    SCOPED_TRACE(name.toStdString());
    EXPECT_EQ(failureCode<StorageError>(storage().download(name, 1024)), "invalid-argument");
    EXPECT_EQ(failureCode<StorageError>(storage().upload(name, "B was here", "text/plain")), "invalid-argument");
    EXPECT_EQ(failureCode<StorageError>(storage().metadata(name)), "invalid-argument");
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(name));
    HttpRequest read;
    read.url = QUrl(QStringLiteral("http://127.0.0.1:%1/v0/b/%2/o/%3?alt=media").arg(p.storage).arg(p.bucket, encoded),
                    QUrl::StrictMode);
    read.headers = {{"Authorization", "Firebase " + token.toUtf8()}};
    const HttpResponse got = await(env.http->sendOnce(read));
    EXPECT_NE(got.status, 200) << got.body.left(80).toStdString();
    EXPECT_NE(got.body, secret);
    HttpRequest write;
    write.method = "POST";
    write.url = QUrl(QStringLiteral("http://127.0.0.1:%1/v0/b/%2/o?name=%3").arg(p.storage).arg(p.bucket, encoded),
                     QUrl::StrictMode);
    write.headers = {{"Authorization", "Firebase " + token.toUtf8()}, {"Content-Type", "text/plain"}};
    write.body = "B was here";
    EXPECT_NE(await(env.http->sendOnce(write)).status, 200);
  }
  // B's own objects still work, and A's object is as A left it.
  await(storage().upload("users/" + b + "/f", "B's own", "text/plain"));
  EXPECT_EQ(await(storage().download("users/" + b + "/f", 1024)), QByteArray("B's own"));
  HttpRequest owner;
  owner.url = QUrl(QStringLiteral("http://127.0.0.1:%1/v0/b/%2/o/%3?alt=media")
                       .arg(p.storage)
                       .arg(p.bucket, QString::fromLatin1(QUrl::toPercentEncoding("users/" + a + "/f"))),
                   QUrl::StrictMode);
  owner.headers = {{"Authorization", "Bearer owner"}};
  EXPECT_EQ(await(env.http->sendOnce(owner)).body, secret);
}
