#include "cloud_env.h"
#include "plugins/cloud/local_store.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>
#include <leveldb/db.h>
#include <sys/stat.h>

namespace {

struct Queue : ::testing::Test {
  void SetUp() override { REQUIRE_EMULATORS(); }
  CloudTestEnv env;
  QTemporaryDir dir;
};

// Starts a write and leaves it pending (offline); the task is kept so it is not
// reported lost.
struct Pending {
  std::vector<QCoro::Task<void>> tasks;
};

}  // namespace

TEST_F(Queue, OfflineWritesWaitAcrossARestartAndLandOnceInOrder) {
  auto c = std::make_unique<TestClient>(env, dir.path());
  const QString uid = c->signUp();
  const QString doc = "users/" + uid + "/queue/d", counter = "users/" + uid + "/queue/n";
  await(c->store().setDocument(counter, {{"n", 0}}, false));
  env.firestore.setOffline(true);
  Pending pending;
  pending.tasks.push_back(c->store().setDocument(doc, {{"v", 1}}, false));
  pending.tasks.push_back(c->store().setDocument(counter, {{"n", DocumentStore::increment(1LL)}}, true));
  pending.tasks.push_back(c->store().setDocument(doc, {{"v", 2}}, true));
  pending.tasks.push_back(c->store().setDocument(counter, {{"n", DocumentStore::increment(1LL)}}, true));
  spinUntil([&] { return env.firestore.seen.filter(":commit").size() >= 1; }, 5);
  EXPECT_EQ(c->store().queuedCount(), 4);
  // Offline, the owner reads their own writes from the cache.
  EXPECT_EQ((*await(c->store().getDocument(doc)))["v"], 2);
  EXPECT_EQ((*await(c->store().getDocument(counter)))["n"], 2);
  for (auto& t : pending.tasks) EXPECT_FALSE(t.isReady());

  // The client goes away with its writes unsent; a new one on the same folder sends them.
  c.reset();
  env.firestore.setOffline(false);
  const int commitsBefore = env.firestore.seen.filter(":commit").size();
  auto again = std::make_unique<TestClient>(env, dir.path());
  ASSERT_TRUE(again->auth().currentUser());
  EXPECT_EQ(again->auth().currentUser()->uid, uid);
  ASSERT_TRUE(spinUntil([&] { return again->store().queuedCount() == 0; }));
  // Each batch went out at least once; a set caught in flight may go twice (it is the
  // same write), an increment never counts twice.
  EXPECT_GE(env.firestore.seen.filter(":commit").size() - commitsBefore, 4);
  EXPECT_EQ((*await(again->store().getDocument(doc)))["v"], 2);      // in order
  EXPECT_EQ((*await(again->store().getDocument(counter)))["n"], 2);  // once each
}

TEST_F(Queue, AnInFlightIncrementThatLandedIsNotSentAgain) {
  auto c = std::make_unique<TestClient>(env, dir.path());
  const QString uid = c->signUp();
  const QString counter = "users/" + uid + "/queue/n";
  await(c->store().setDocument(counter, {{"n", 0}}, false));
  // The commit reaches the store but its answer is lost: the write stays queued, in flight.
  env.firestore.add({":commit", FaultProxy::Fault::dropAfterHeaders, 1});
  auto lost = c->store().setDocument(counter, {{"n", DocumentStore::increment(1LL)}}, true);
  ASSERT_TRUE(spinUntil([&] { return env.firestore.seen.filter(":commit").size() >= 2; }, 10));
  spinUntil([&] { return false; }, 1);
  EXPECT_EQ(c->store().queuedCount(), 1);
  c.reset();
  auto again = std::make_unique<TestClient>(env, dir.path());
  ASSERT_TRUE(spinUntil([&] { return again->store().queuedCount() == 0; }));
  EXPECT_EQ((*await(again->store().getDocument(counter)))["n"], 1);  // counted once
}

TEST_F(Queue, NothingOfOneOwnerReachesTheNext) {
  auto c = std::make_unique<TestClient>(env, dir.path());
  const QString emailA = CloudTestEnv::uniqueEmail();
  const QString a = await(c->auth().signUp(emailA, "secret-pass-1")).uid;
  const QString docA = "users/" + a + "/private/p";
  await(c->store().setDocument(docA, {{"secret", "A's"}}, false));
  // A's write made offline waits in A's queue.
  env.firestore.setOffline(true);
  auto pendingA = c->store().setDocument(docA, {{"later", true}}, true);
  spinUntil([&] { return c->store().queuedCount() == 1; }, 5);
  await(c->auth().signOut());
  const QString b = c->signUp();
  EXPECT_NE(a, b);
  EXPECT_EQ(c->store().queuedCount(), 0);  // B's queue
  // B offline: A's cached document is not there for B.
  EXPECT_EQ(failureCode<DocumentStoreError>(c->store().getDocument(docA)), "unavailable");
  env.firestore.setOffline(false);
  const int before = env.firestore.requests.size();
  EXPECT_EQ(failureCode<DocumentStoreError>(c->store().getDocument(docA)), "permission-denied");
  await(c->store().setDocument("users/" + b + "/private/p", {{"mine", true}}, false));
  for (int i = before; i < env.firestore.requests.size(); ++i)
    EXPECT_FALSE(env.firestore.requests[i].contains(":commit") && env.firestore.requests[i].contains(docA.toUtf8()))
        << "A's write went out while B was signed in";
  EXPECT_TRUE(pendingA.isReady());  // A's writer heard it waits for A
  // A returns: A's write goes out under A.
  await(c->auth().signOut());
  await(c->auth().signInWithPassword(emailA, "secret-pass-1"));
  ASSERT_TRUE(spinUntil([&] { return c->store().queuedCount() == 0; }));
  const auto got = await(c->store().getDocument(docA));
  EXPECT_EQ((*got)["later"], true);
  EXPECT_EQ((*got)["secret"], "A's");
}

TEST(LocalStore, DamagedFolderIsSetAsideAndATruncatedRecordSkipped) {
  QTemporaryDir dir;
  const QString folder = dir.filePath("db");
  QDir().mkpath(folder);
  QFile current(folder + "/CURRENT");
  ASSERT_TRUE(current.open(QIODevice::WriteOnly));
  current.write("MANIFEST-999999\n");
  current.close();
  QStringList notes;
  auto store = LocalStore::open(folder, &notes);
  ASSERT_TRUE(store);
  ASSERT_EQ(notes.size(), 1);
  EXPECT_TRUE(notes[0].contains("set aside"));
  EXPECT_EQ(QDir(dir.path()).entryList({"db.damaged-*"}, QDir::Dirs).size(), 1);

  const QDateTime now = QDateTime::currentDateTimeUtc();
  store->enqueue({{DocumentWrite::Kind::set, "users/u/c/a", {{"v", 1}}, false}}, now);
  const auto second = store->enqueue({{DocumentWrite::Kind::set, "users/u/c/b", {{"v", 2}}, false}}, now);
  store.reset();
  {
    leveldb::DB* raw = nullptr;
    leveldb::Options o;
    ASSERT_TRUE(leveldb::DB::Open(o, folder.toStdString(), &raw).ok());
    char key[32];
    std::snprintf(key, sizeof key, "q:%020llu", static_cast<unsigned long long>(second));
    raw->Put(leveldb::WriteOptions(), key, R"({"w":[{"k":"set","p":"users/u/c)");
    delete raw;
  }
  store = LocalStore::open(folder, &notes);
  QStringList skipped;
  const auto queued = store->queued(&skipped);
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].writes[0].path, "users/u/c/a");
  ASSERT_EQ(skipped.size(), 1);
  EXPECT_TRUE(skipped[0].contains("skipped"));
  EXPECT_TRUE(store->queued().size() == 1u);  // removed, reported once
}

TEST(LocalStore, OwnerFoldersNeverLeaveTheRoot) {
  EXPECT_EQ(LocalStore::ownerFolder("/r", "abc_DEF-1"), "/r/u-abc_DEF-1");
  for (const QString& uid : {QString("../x"), QString("a/b"), QString("."), QString(QString(200, 'a'))}) {
    const QString f = LocalStore::ownerFolder("/r", uid);
    EXPECT_TRUE(f.startsWith("/r/h-")) << f.toStdString();
    EXPECT_EQ(f.count('/'), 2);
  }
  EXPECT_EQ(LocalStore::ownerFolder("/r", ""), "/r/signed-out");
}

TEST(LocalStore, CacheStaysWithinItsBound) {
  QTemporaryDir dir;
  auto store = LocalStore::open(dir.filePath("db"), nullptr);
  store->setCacheLimit(50);
  store->enqueue({{DocumentWrite::Kind::set, "users/u/c/pending", {{"v", 1}}, false}}, QDateTime::currentDateTimeUtc());
  for (int i = 0; i < 200; ++i)
    store->putFromServer(QStringLiteral("users/u/c/d%1").arg(i), StoredDocument{"x", {{"i", i}}, "", ""});
  EXPECT_LE(store->cachedCount(), 50);
  EXPECT_TRUE(store->document("users/u/c/pending"));  // pending writes are never evicted
  EXPECT_TRUE(store->document("users/u/c/d199"));     // the newest stay
}

// The child of the crash test: queues batches of two documents without end, saying
// each one after it was kept.
TEST(QueueChild, Run) {
  const QByteArray folder = qgetenv("KESTROVE_QUEUE_CHILD");
  if (folder.isEmpty()) GTEST_SKIP() << "only run as the crash test's child";
  auto store = LocalStore::open(QString::fromUtf8(folder), nullptr);
  ASSERT_TRUE(store);
  for (int i = 1;; ++i) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    store->enqueue({{DocumentWrite::Kind::set, "users/u/c/a", {{"i", i}}, false},
                    {DocumentWrite::Kind::set, "users/u/c/b", {{"i", i}, {"pad", std::string(500, 'x')}}, false}},
                   now);
    std::printf("queued %d\n", i);
    std::fflush(stdout);
  }
}

TEST(LocalStore, KilledMidWriteEveryReportedWriteIsThereWhole) {
  QTemporaryDir dir;
  const QString folder = dir.filePath("db");
  QRandomGenerator rng(20261219);
  int lastReported = 0;
  for (int round = 0; round < 20; ++round) {
    QProcess child;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("KESTROVE_QUEUE_CHILD", folder);
    child.setProcessEnvironment(e);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=QueueChild.Run"});
    ASSERT_TRUE(child.waitForStarted(10000));
    // Killed at a random moment: after a random number of reported writes.
    const int want = static_cast<int>(rng.bounded(1, 40));
    QByteArray out;
    int reported = 0;
    while (reported < want && child.state() == QProcess::Running) {
      child.waitForReadyRead(5000);
      out += child.readAllStandardOutput();
      reported = out.count("queued ");
    }
    child.kill();  // SIGKILL
    child.waitForFinished(10000);
    out += child.readAllStandardOutput();
    int lastInRound = 0;
    for (const QByteArray& line : out.split('\n'))
      if (line.startsWith("queued ")) lastInRound = line.mid(7).toInt();
    ASSERT_GT(lastInRound, 0);
    lastReported += lastInRound;

    auto store = LocalStore::open(folder, nullptr);
    ASSERT_TRUE(store) << "round " << round;
    const auto queued = store->queued();
    // Every reported write of every round is there, in order (the child counts from 1
    // each round), and no batch is half there.
    for (const auto& q : queued) {
      ASSERT_EQ(q.writes.size(), 2u);
      EXPECT_EQ(q.writes[0].data["i"], q.writes[1].data["i"]);
    }
    EXPECT_GE(static_cast<int>(queued.size()), lastReported) << "round " << round;
    ASSERT_FALSE(queued.empty());
    EXPECT_GE(queued.back().writes[0].data["i"].get<int>(), lastInRound);
    // The cached views of the two documents agree: a batch is applied whole.
    const auto a = store->document("users/u/c/a"), b = store->document("users/u/c/b");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->data["i"], b->data["i"]);
    EXPECT_TRUE(a->pending && b->pending);
  }
}

TEST_F(Queue, AnAnswerOnItsWayWhenTheOwnerChangesIsDropped) {
  auto c = std::make_unique<TestClient>(env, dir.path());
  const QString a = c->signUp();
  const QString doc = "users/" + a + "/live/d";
  await(c->store().setDocument(doc, {{"owner", "A"}}, false));
  QObject context;
  std::vector<DocumentSnapshot> seen;
  c->store().listenDocument(doc, &context, [&](const DocumentSnapshot& s) { seen.push_back(s); });
  ASSERT_TRUE(spinUntil([&] { return seen.size() >= 2; }));  // the cache, then the server
  // The next poll's answer is held back; meanwhile A signs out and B signs in.
  env.firestore.add({"/live/d", FaultProxy::Fault::delayed, 1, "GET"});
  await(c->store().setDocument(doc, {{"owner", "A"}, {"changed", true}}, false));  // so the answer is news
  const int gets = env.firestore.seen.filter("/live/d").size();
  env.clock.advance(FirestoreClient::kPollShown);
  ASSERT_TRUE(spinUntil([&] { return env.firestore.seen.filter("/live/d").size() > gets; }));
  const size_t before = seen.size();
  await(c->auth().signOut());
  c->signUp();
  spinUntil([&] { return false; }, 3);  // the held answer has come by now
  EXPECT_EQ(env.firestore.seen.filter("/live/d").size(), gets + 1);
  for (size_t i = before; i < seen.size(); ++i)
    EXPECT_FALSE(seen[i].data && seen[i].data->value("owner", "") == "A") << "A's document reached B";
}

namespace {

// A sign-in refresh refused by the server with `message` (as the Secure Token API does).
QByteArray refusal(const char* message) {
  return QByteArray(R"({"error":{"code":400,"message":")") + message + R"(","status":"INVALID_ARGUMENT"}})";
}

double medianOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

// Signed in without a usable token (the refresh refused: expired, or throttled): the
// queued write is kept, nothing goes out without a token, the session says the user must
// sign in again, and the write goes out after that user's sign-in, never under another.
TEST_F(Queue, ARefusedRefreshKeepsTheWriteUntilTheSameUserSignsInAgain) {
  struct Case {
    const char* refusal;
    bool anotherUserFirst;  // someone else signs in on the device before the owner returns
  };
  for (const Case& k : {Case{"TOKEN_EXPIRED", true}, Case{"TOO_MANY_ATTEMPTS_TRY_LATER", false}}) {
    SCOPED_TRACE(k.refusal);
    QTemporaryDir folder;
    auto c = std::make_unique<TestClient>(env, folder.path());
    const QString emailA = CloudTestEnv::uniqueEmail();
    const QString a = await(c->auth().signUp(emailA, "secret-pass-1")).uid;
    bool told = false;
    c->auth().setUserListener([&](CloudUserEvent e, const std::optional<CloudUser>&) {
      told = told || (e == CloudUserEvent::idToken && c->auth().needsSignIn());
    });
    const QString doc = "users/" + a + "/queue/kept";
    // The store refuses the held token once; the refresh that follows is refused.
    env.firestore.add({":commit", FaultProxy::Fault::unauthorized, 1, "POST"});
    env.auth.add({"/token", FaultProxy::Fault::answer, -1, "POST", 400, refusal(k.refusal)});
    const int requestsBefore = env.firestore.requests.size();
    auto write = c->store().setDocument(doc, {{"v", 1}}, false);
    ASSERT_TRUE(spinUntil([&] { return c->auth().needsSignIn(); }, 10));
    spinUntil([&] { return write.isReady(); }, 2);
    EXPECT_TRUE(told);
    EXPECT_TRUE(c->auth().currentUser());  // the screen still shows the user
    EXPECT_EQ(c->store().queuedCount(), 1);
    EXPECT_FALSE(write.isReady());
    // Reads send nothing either; only the commit refused by the proxy went out, with a token.
    EXPECT_EQ(failureCode<DocumentStoreError>(c->store().getDocument("users/" + a + "/queue/other")),
              "unauthenticated");
    EXPECT_EQ(failureCode<CloudFunctionError>(c->client->functions()->call("whoami", nullptr, std::chrono::seconds(5))),
              "unauthenticated");
    ASSERT_EQ(env.firestore.requests.size(), requestsBefore + 1);
    EXPECT_TRUE(env.firestore.requests.back().contains("Authorization: Bearer "));
    env.auth.clearRules();
    env.firestore.clearRules();

    if (k.anotherUserFirst) {
      const int refusedAt = env.firestore.requests.size();
      const QString b = c->signUp();
      EXPECT_EQ(c->store().queuedCount(), 0);  // B's own queue
      await(c->store().setDocument("users/" + b + "/queue/mine", {{"b", true}}, false));
      for (int i = refusedAt; i < env.firestore.requests.size(); ++i)
        EXPECT_FALSE(env.firestore.requests[i].contains(doc.toUtf8())) << "A's write went out while B was signed in";
      EXPECT_TRUE(write.isReady());  // A's writer heard that the write waits for A
    }
    await(c->auth().signInWithPassword(emailA, "secret-pass-1"));
    EXPECT_FALSE(c->auth().needsSignIn());
    ASSERT_TRUE(spinUntil([&] { return c->store().queuedCount() == 0; }));
    if (!k.anotherUserFirst) {
      EXPECT_NO_THROW(await(std::move(write)));
    }
    const auto got = await(c->store().getDocument(doc));
    ASSERT_TRUE(got);
    EXPECT_EQ((*got)["v"], 1);
  }
}

// A batch with an increment creates a marker in its commit (to learn after a crash
// whether it landed); once the batch is confirmed its marker is deleted on the server.
TEST_F(Queue, ConfirmedIncrementsLeaveNoWriteMarkersBehind) {
  auto c = std::make_unique<TestClient>(env, dir.path());
  const QString uid = c->signUp();
  const QString counter = "users/" + uid + "/queue/n";
  await(c->store().setDocument(counter, {{"n", 0}}, false));
  for (int i = 0; i < 3; ++i) await(c->store().setDocument(counter, {{"n", DocumentStore::increment(1LL)}}, true));
  EXPECT_EQ((*await(c->store().getDocument(counter)))["n"], 3);
  ASSERT_TRUE(spinUntil([&] { return c->store().localStore()->spentMarkers(10).isEmpty(); }, 20));
  EXPECT_TRUE(await(c->store().queryCollection("users/" + uid + "/client_writes")).empty());
}

TEST(LocalStore, TheQueueIsReadFromItsHeadAndCounted) {
  QTemporaryDir dir;
  const QString folder = dir.filePath("db");
  auto store = LocalStore::open(folder, nullptr);
  const QDateTime now = QDateTime::currentDateTimeUtc();
  std::vector<std::uint64_t> seq;
  for (const char* p : {"users/u/c/a", "users/u/c/b", "users/u/c/c", "users/u/c/d"})
    seq.push_back(store->enqueue({{DocumentWrite::Kind::set, p, {{"v", 1}}, false}}, now));
  EXPECT_EQ(store->queuedCount(), 4);
  ASSERT_TRUE(store->head());
  EXPECT_EQ(store->head()->seq, seq[0]);
  store->confirmed(seq[0]);
  store->dropped(seq[1]);
  EXPECT_EQ(store->queuedCount(), 2);
  EXPECT_EQ(store->head()->writes[0].path, "users/u/c/c");
  store.reset();
  {  // the head's record is cut short on disk
    leveldb::DB* raw = nullptr;
    ASSERT_TRUE(leveldb::DB::Open(leveldb::Options(), folder.toStdString(), &raw).ok());
    char key[32];
    std::snprintf(key, sizeof key, "q:%020llu", static_cast<unsigned long long>(seq[2]));
    raw->Put(leveldb::WriteOptions(), key, R"({"w":[{"k":"se)");
    delete raw;
  }
  store = LocalStore::open(folder, nullptr);
  EXPECT_EQ(store->queuedCount(), 2);  // counted from disk
  QStringList notes;
  ASSERT_TRUE(store->head(&notes));
  EXPECT_EQ(store->head()->seq, seq[3]);
  EXPECT_EQ(notes.size(), 1);
  EXPECT_EQ(store->queuedCount(), 1);
  store->confirmed(seq[3]);
  EXPECT_FALSE(store->head());
  EXPECT_EQ(store->queuedCount(), 0);
}

// Draining reads the head past what was sent, not over it: the entries of a drained
// queue stay in the database as deletions until it compacts, and a read from the start
// of the queue would step over every one of them.
TEST(LocalStore, TheHeadCostsTheSameAtTheEndOfALongDrain) {
  QTemporaryDir dir;
  auto store = LocalStore::open(dir.filePath("db"), nullptr);
  const QDateTime now = QDateTime::currentDateTimeUtc();
  constexpr int kBatches = 3000;
  for (int i = 0; i < kBatches; ++i)
    store->enqueue({{DocumentWrite::Kind::set, QStringLiteral("users/u/c/d%1").arg(i % 40), {{"i", i}}, true}}, now);
  std::vector<double> us;
  for (int i = 0; i < kBatches; ++i) {
    QElapsedTimer t;
    t.start();
    const auto head = store->head();
    us.push_back(t.nsecsElapsed() / 1e3);
    ASSERT_TRUE(head);
    ASSERT_EQ(head->writes[0].data["i"], i);
    store->confirmed(head->seq);
  }
  EXPECT_FALSE(store->head());
  const double first = medianOf({us.begin(), us.begin() + 300});
  const double last = medianOf({us.end() - 300, us.end()});
  EXPECT_LT(last, 2 * first + 100) << "first 300: " << first << " us, last 300: " << last << " us";
}

TEST(LocalStore, TheDatabaseIsTheUsersAlone) {
  QTemporaryDir dir;
  const QString root = dir.filePath("cache");
  const QString folder = LocalStore::ownerFolder(root, "u1");
  // Left by an older run: open to everyone.
  QDir().mkpath(folder);
  ::chmod(QFile::encodeName(root).constData(), 0755);
  ::chmod(QFile::encodeName(folder).constData(), 0755);
  {
    QFile old(folder + "/notes.old");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("x");
  }
  ::chmod(QFile::encodeName(folder + "/notes.old").constData(), 0644);
  for (int round = 0; round < 2; ++round) {  // made, then opened again (new log files)
    auto store = LocalStore::open(folder, nullptr);
    ASSERT_TRUE(store);
    store->enqueue({{DocumentWrite::Kind::set, "users/u1/c/a", {{"v", round}}, false}},
                   QDateTime::currentDateTimeUtc());
    store->putFromServer("users/u1/c/b", StoredDocument{"b", {{"v", 1}}, "users/u1/c/b", ""});
  }
  auto mode = [](const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 01000;
  };
  EXPECT_EQ(mode(root), 0700u);
  EXPECT_EQ(mode(folder), 0700u);
  const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
  EXPECT_GE(files.size(), 4);  // CURRENT, LOCK, LOG, MANIFEST, the log and the old file
  for (const QString& f : files) EXPECT_EQ(mode(folder + "/" + f), 0600u) << f.toStdString();
}
