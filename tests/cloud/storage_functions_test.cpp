#include "cloud_env.h"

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
  const StorageObject up = await(storage().upload(base + "/t.csv", bytes, "text/csv",
                                                  [&](long long d, long long t) { progress.push_back({d, t}); }));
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
  const QByteArray name = ("projects/" + EmulatorPorts::get().projectId + "/databases/(default)/documents/users/" + uid + "/deep/d").toUtf8();
  env.firestore.add({"/deep/d", FaultProxy::Fault::answer, 1, "GET", 200,
                     R"({"name":")" + name + R"(","fields":{"a":{"arrayValue":)" + deep + "}}}"});
  EXPECT_EQ(failureCode<DocumentStoreError>(c->store().getDocument("users/" + uid + "/deep/d")), "data-loss");
  // The same calls answer as before once the answers are the servers' own.
  await(storage().upload(base + "/x", "x", "text/plain"));
  EXPECT_EQ(await(storage().metadata(base + "/x")).size, 1);
}
