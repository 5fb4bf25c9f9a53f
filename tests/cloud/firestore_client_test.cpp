/*
 * Checks the document store's client against the Firestore emulator, and its value coding without
 * any server. The Firestore cases each sign up a new user and work under that user's own path;
 * proxies in the test environment count requests and spoil chosen answers, and a clock moved by
 * hand drives the listeners' polling. Where two writers are needed, a second client signs in to
 * the same account. The FirestoreValues cases feed JSON straight to the decoder and encoder, and
 * check how a write is sent and how it looks locally before the server has answered.
 */
#include "cloud_env.h"
#include "core/platform/document_query_eval.h"
#include "core/utils/json.h"
#include "plugins/cloud/firestore_values.h"
#include "plugins/cloud/local_store.h"

#include "core/runtime/delay.h"

#include <QRandomGenerator>

namespace {

// A new account for each case keeps the cases out of each other's data, and base lies where the
// owner-only rules let that account write. env and dir are declared before the client, so they
// outlive it.
struct Firestore : ::testing::Test {
  void SetUp() override {
    REQUIRE_EMULATORS();
    c = std::make_unique<TestClient>(env, dir.path());
    uid = c->signUp();
    base = "users/" + uid;
  }
  CloudTestEnv env;
  QTemporaryDir dir;
  std::unique_ptr<TestClient> c;
  QString uid, base;
  FirestoreClient& store() { return c->store(); }
};

using Op = QueryFilter::Op;

// {key: value}, built outside the coroutines (GCC 12 mishandles braced JSON in them).
Json one(const std::string& key, Json value) {
  Json o = Json::object();
  o[key] = std::move(value);
  return o;
}

// The store answers fields in its own order: compare without it.
nlohmann::json plain(const Json& j) { return nlohmann::json::parse(j.dump()); }

// Keeps the order of the results, so comparing the ids checks the sorting as well as the choice of
// documents.
QStringList ids(const std::vector<StoredDocument>& docs) {
  QStringList out;
  for (const auto& d : docs) out << d.id;
  return out;
}

// A transaction that adds one to "n", started on its own.
QCoro::Task<void> spawnTransaction(FirestoreClient& store, QString doc, int* attempts, bool* read, bool* done,
                                   std::exception_ptr* failed) {
  // Named before the await: GCC 12 destroys a lambda temporary in co_await twice.
  std::function<QCoro::Task<void>(DocumentTransaction&)> body = [=](DocumentTransaction& t) -> QCoro::Task<void> {
    // Counts every run of the body, retries included. The pointers belong to the caller and have
    // to stay valid until done is set, since this coroutine goes on by itself in between.
    ++*attempts;
    auto cur = co_await t.get(doc);
    *read = true;
    t.set(doc, one("n", (*cur)["n"].get<int>() + 1), false);
  };
  // The caller never awaits this task, so an exception would go unnoticed. It is kept in failed
  // instead, and done is set either way so that the caller's wait comes to an end.
  try {
    auto run = store.runTransaction(body);
    co_await run;
  } catch (...) {
    *failed = std::current_exception();
  }
  *done = true;
}

}  // namespace

TEST_F(Firestore, EveryValueTypeSurvivesTheRoundTrip) {
  // 9007199254740993 is 2^53 + 1, which a double would round to ...992, so the number must not
  // pass through one on the way. The bytes start with a zero, which is why their length of 6 is
  // given. Keys beginning with "$" are the app's markers for types that JSON lacks.
  const Json data = {
      {"text", "Kill sheet"},
      {"whole", 9007199254740993LL},  // past a double's exact range
      {"negative", -42},
      {"real", 12.5},
      {"flag", true},
      {"none", nullptr},
      {"list", Json::array({1, "two", 3.5})},
      {"map", {{"inner", {{"deep", "x"}}}}},
      {"when", DocumentStore::timestamp(QDateTime(QDate(2026, 3, 1), QTime(14, 5, 9, 123), Qt::UTC))},
      {"finer", {{"$timestamp", "2026-03-01T14:05:09.123456Z"}}},  // the store keeps microseconds
      {"bytes", {{"$bytes", QByteArray("\x00\x01\xFFrig", 6).toBase64().toStdString()}}},
      {"ref", {{"$reference", (base + "/pumps/p1").toStdString()}}},
      {"where", {{"$geoPoint", Json::array({57.5, -2.25})}}},
      {"empty", Json::object()},
  };
  await(store().setDocument(base + "/values/all", data, false));
  auto got = await(store().getDocument(base + "/values/all"));
  ASSERT_TRUE(got);
  EXPECT_EQ(plain(*got), plain(data)) << got->dump();
  // A document that isn't there is an empty result, not an error.
  EXPECT_FALSE(await(store().getDocument(base + "/values/none")));
}

TEST_F(Firestore, MergeUpdateAndDelete) {
  const QString doc = base + "/mud_pumps/p1";
  await(store().setDocument(doc, {{"name", "Triplex"}, {"liners", 6}}, false));
  await(store().setDocument(doc, {{"liners", 7}}, true));  // merge keeps "name"
  EXPECT_EQ(plain(*await(store().getDocument(doc))), plain(Json({{"name", "Triplex"}, {"liners", 7}})));
  await(store().setDocument(doc, {{"liners", 8}}, false));  // no merge replaces
  EXPECT_EQ(*await(store().getDocument(doc)), Json({{"liners", 8}}));
  await(store().updateDocument(doc, {{"stroke", 12}}));
  EXPECT_EQ(plain(*await(store().getDocument(doc))), plain(Json({{"liners", 8}, {"stroke", 12}})));
  // An update of a document that does not exist is refused, and the refused write is not kept.
  EXPECT_EQ(failureCode<DocumentStoreError>(store().updateDocument(base + "/mud_pumps/none", {{"a", 1}})), "not-found");
  EXPECT_FALSE(await(store().getDocument(base + "/mud_pumps/none")));
  // Nothing is left waiting to be sent, so the refused update can't turn up later and create the
  // document after all.
  EXPECT_EQ(store().queuedCount(), 0);
  await(store().deleteDocument(doc));
  EXPECT_FALSE(await(store().getDocument(doc)));
  await(store().deleteDocument(doc));  // deleting what is gone succeeds
  // Field names that are not plain names go through the mask quoted.
  await(store().setDocument(doc, {{"a-b", 1}, {"c.d", 2}, {"`e`", 3}}, true));
  // Merging one odd name must leave the other two alone. Unquoted, "c.d" would mean the field d
  // inside a map c.
  await(store().setDocument(doc, {{"a-b", 5}}, true));
  EXPECT_EQ(plain(*await(store().getDocument(doc))), plain(Json({{"a-b", 5}, {"c.d", 2}, {"`e`", 3}})));
}

TEST_F(Firestore, BadPathsAreRefusedBeforeTheyLeave) {
  // In turn: an empty path, an empty segment, "." and "..", a path with three segments, which
  // names a collection and not a document, and one with a leading slash.
  for (const QString& p :
       {QString(""), base + "//x", base + "/./x", base + "/../x", base + "/col", QString("/users/x/y")})
    EXPECT_EQ(failureCode<DocumentStoreError>(store().setDocument(p, {{"a", 1}}, false)), "invalid-argument")
        << p.toStdString();
  // The opposite mistake: base has two segments and so names a document, where a collection is
  // wanted.
  EXPECT_EQ(failureCode<DocumentStoreError>(store().queryCollection(base)), "invalid-argument");
  EXPECT_EQ(failureCode<DocumentStoreError>(store().setDocument(base + "/c/d", {{"n", {{"$increment", "x"}}}}, false)),
            "invalid-argument");
}

TEST_F(Firestore, OwnerOnlyRulesAreEnforced) {
  EXPECT_EQ(failureCode<DocumentStoreError>(store().getDocument("users/someone-else/x/y")), "permission-denied");
  // A refused queued write is dropped and reported, not retried for ever.
  QStringList refused;
  store().onWriteRefused = [&](const QString& path, const DocumentStoreError& e) { refused << path + " " + e.code(); };
  // The refusal arrives twice, as the exception for whoever awaits the write and through
  // onWriteRefused. The second way matters for writes that nobody awaits.
  EXPECT_EQ(failureCode<DocumentStoreError>(store().setDocument("users/someone-else/x/y", {{"a", 1}}, false)),
            "permission-denied");
  EXPECT_EQ(refused, QStringList({"users/someone-else/x/y permission-denied"}));
  EXPECT_EQ(store().queuedCount(), 0);
}

TEST_F(Firestore, QueriesFilterOrderLimitAndPage) {
  const QString col = base + "/tanks";
  WriteBatch batch;
  // Volumes run from 0 to 70 in tens, odd numbers are "reserve", and numbers divisible by three
  // carry the tag "trip". So t3 holds 30, is "reserve" and is tagged "trip".
  for (int i = 0; i < 8; ++i)
    batch.set(col + QStringLiteral("/t%1").arg(i), {{"volume", i * 10},
                                                    {"kind", i % 2 ? "reserve" : "active"},
                                                    {"tags", Json::array({i % 3 == 0 ? "trip" : "mud"})}});
  await(store().commit(batch));
  struct Case {
    Query q;
    QStringList want;
  };
  auto q = [&] { return Query{col}; };
  // Each row pairs a query with the ids wanted, in order. For "reserve" by falling volume these
  // are 70, 50, 30 and 10, hence t7, t5, t3, t1.
  std::vector<Case> cases = {
      {q().where("volume", Op::equal, 30), {"t3"}},
      {q().where("volume", Op::notEqual, 30), {"t0", "t1", "t2", "t4", "t5", "t6", "t7"}},
      {q().where("volume", Op::less, 20), {"t0", "t1"}},
      {q().where("volume", Op::lessOrEqual, 20), {"t0", "t1", "t2"}},
      {q().where("volume", Op::greater, 50), {"t6", "t7"}},
      {q().where("volume", Op::greaterOrEqual, 50), {"t5", "t6", "t7"}},
      {q().where("tags", Op::arrayContains, "trip"), {"t0", "t3", "t6"}},
      {q().where("tags", Op::arrayContainsAny, Json::array({"trip", "none"})), {"t0", "t3", "t6"}},
      {q().where("volume", Op::in, Json::array({10, 70})), {"t1", "t7"}},
      {q().where("volume", Op::notIn, Json::array({0, 10, 20, 30, 40, 50})), {"t6", "t7"}},
      {q().where("kind", Op::equal, "reserve").order("volume", true), {"t7", "t5", "t3", "t1"}},
      {[&] {
         auto x = q().order("volume");
         x.limit = 3;
         return x;
       }(),
       {"t0", "t1", "t2"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ids(await(store().runQuery(c.q))), c.want) << c.q.filters.size();
    // The local evaluator used offline agrees with the server.
    EXPECT_EQ(ids(document_query::run(c.q, await(store().queryCollection(col)))), c.want);
  }
  // Paging by cursor: three pages of three, two, ... in order.
  QStringList seen;
  // Each page starts after the last volume of the one before: t0 to t2, t3 to t5, then t6 and t7,
  // and the fourth query comes back empty and ends the loop. This relies on distinct volumes,
  // since a document sharing the boundary value would be skipped. The limit of five rounds stops a
  // cursor that doesn't move.
  Query page = q().order("volume");
  page.limit = 3;
  for (int i = 0; i < 5; ++i) {
    auto docs = await(store().runQuery(page));
    if (docs.empty()) break;
    seen << ids(docs);
    page.startAfter = {docs.back().data["volume"]};
  }
  EXPECT_EQ(seen, QStringList({"t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7"}));
  EXPECT_EQ(await(store().queryCollection(col)).size(), 8u);
}

TEST_F(Firestore, BatchGetAndTransforms) {
  const QString a = base + "/counters/a", b = base + "/counters/b";
  await(store().setDocument(a, {{"n", 1}, {"tags", Json::array({"x"})}}, false));
  WriteBatch batch;
  // The increment makes 1 + 4 = 5, and the merge keeps the tags for the next write in the batch.
  // That union adds only "y", because "x" is there already, which gives ["x", "y"].
  batch.set(a, {{"n", DocumentStore::increment(4LL)}, {"at", DocumentStore::serverTimestamp()}}, true);
  batch.update(a, {{"tags", DocumentStore::arrayUnion(Json::array({"y", "x"}))}});
  await(store().commit(batch));
  auto got = await(store().batchGet({a, b}));
  // The answers stand in the order asked for, with an empty place for the document that doesn't
  // exist.
  ASSERT_EQ(got.size(), 2u);
  ASSERT_TRUE(got[0]);
  EXPECT_FALSE(got[1]);
  EXPECT_EQ(got[0]->data["n"], 5);
  EXPECT_EQ(got[0]->data["tags"], Json::array({"x", "y"}));
  EXPECT_TRUE(DocumentStore::timestampOf(got[0]->data["at"]).isValid());
  await(store().updateDocument(a, {{"tags", DocumentStore::arrayRemove(Json::array({"x"}))}}));
  EXPECT_EQ((*await(store().getDocument(a)))["tags"], Json::array({"y"}));
}

TEST_F(Firestore, TransactionCommitsRollsBackAndRetriesAConflict) {
  const QString doc = base + "/counters/tx";
  await(store().setDocument(doc, {{"n", 0}}, false));
  // A plain transaction.
  await(store().runTransaction([&](DocumentTransaction& t) -> QCoro::Task<void> {
    auto cur = co_await t.get(doc);
    t.set(doc, one("n", (*cur)["n"].get<int>() + 1), false);
  }));
  EXPECT_EQ((*await(store().getDocument(doc)))["n"], 1);
  // A body that throws rolls back: nothing written, and the document is free again.
  EXPECT_THROW(await(store().runTransaction([&](DocumentTransaction& t) -> QCoro::Task<void> {
                 co_await t.get(doc);
                 t.set(doc, one("n", 100), false);
                 throw std::runtime_error("changed my mind");
               })),
               std::runtime_error);
  // Goes through only if the abandoned transaction no longer holds the document. It also leaves n
  // at 1, the value the conflict below counts from.
  await(store().setDocument(doc, {{"n", 1}}, true));
  // A conflict: another client's transaction reads the document too and both commit;
  // the store aborts one, which runs again, and both increments land once.
  QTemporaryDir otherDir;
  TestClient other(env, otherDir.path());
  // Signs in to the same account, because the rules would refuse any other user this document.
  await(other.auth().signInWithPassword(c->auth().currentUser()->email, "secret-pass-1"));
  int attempts = 0, otherAttempts = 0;
  bool otherRead = false, otherDone = false;
  std::exception_ptr otherFailed;
  await(store().runTransaction([&](DocumentTransaction& t) -> QCoro::Task<void> {
    ++attempts;
    auto cur = co_await t.get(doc);
    // The rival is started on the first attempt only. Starting it again on a retry would add a
    // further increment and spoil the final count.
    if (attempts == 1) {
      auto second = spawnTransaction(other.store(), doc, &otherAttempts, &otherRead, &otherDone, &otherFailed);
      (void)second;
      // Waits until the rival has read the document too, so that both hold n = 1 before either
      // writes; otherwise they might simply run one after the other. The pause uses the real
      // timers, since nobody moves the test clock here.
      while (!otherRead) {
        DelayAwaiter pause{env.realTimers, std::chrono::milliseconds(10)};
        co_await pause;
      }
    }
    t.set(doc, one("n", (*cur)["n"].get<int>() + 1), false);
  }),
        120);
  // The rival may be the one that was aborted and so finish later than the transaction above.
  ASSERT_TRUE(spinUntil([&] { return otherDone; }, 120));
  EXPECT_FALSE(otherFailed);
  // Two commits need two runs, so three or more means that a body was run again. n then goes 1, 2,
  // 3; a lost update would leave it at 2.
  EXPECT_GE(attempts + otherAttempts, 3);  // one of them ran again
  EXPECT_EQ((*await(store().getDocument(doc)))["n"], 3);
  // Reads by query inside a transaction.
  await(store().runTransaction([&](DocumentTransaction& t) -> QCoro::Task<void> {
    Query q;  // not brace-initialised: GCC 12 loses temporaries in coroutines
    q.collectionPath = base + "/counters";
    // The transaction document stands alone in this collection with n = 3, so exactly one result
    // is expected.
    q.where("n", Op::greater, 2);
    auto docs = co_await t.query(q);
    EXPECT_EQ(docs.size(), 1u);
  }));
}

TEST_F(Firestore, ExpiredTokenIsRefreshedAfterA401AndTheCallRetried) {
  const QString doc = base + "/x/y";
  await(store().setDocument(doc, {{"a", 1}}, false));
  // Signing up may already have asked for tokens, so the count is taken here and compared as a
  // difference.
  const int refreshes = env.auth.seen.filter("/token").size();
  // Spoils a single GET whose address contains "/x/y"; the next one passes through.
  env.firestore.add({"/x/y", FaultProxy::Fault::unauthorized, 1, "GET"});
  EXPECT_EQ((*await(store().getDocument(doc)))["a"], 1);
  EXPECT_EQ(env.auth.seen.filter("/token").size(), refreshes + 1);
  // Two GETs, the refused one and its repeat. The write before them was not a GET and isn't
  // counted.
  EXPECT_EQ(env.firestore.seen.filter("GET").filter("/x/y").size(), 2);
}

TEST_F(Firestore, ReadsRetryBusyAndDroppedAnswersAndRefuseBadOnes) {
  const QString doc = base + "/x/y";
  await(store().setDocument(doc, {{"a", 1}}, false));
  using F = FaultProxy::Fault;
  // Every fault strikes once, so a single retry is enough to get the document.
  for (F f : {F::tooManyRequests, F::unavailable, F::dropAfterHeaders, F::dropMidBody, F::dropRequest}) {
    env.firestore.add({"/x/y", f, 1, "GET"});
    EXPECT_EQ((*await(store().getDocument(doc)))["a"], 1) << int(f);
  }
  // Answers that are not what the store sends: an error each, and the cache stands.
  env.firestore.add({"/x/y", F::garbage, 1, "GET"});
  // This fault also strikes only once, so a retry would have succeeded. The error shows that an
  // unreadable answer is reported at once and not covered by the cached copy.
  EXPECT_EQ(failureCode<DocumentStoreError>(store().getDocument(doc)), "data-loss");
  env.firestore.add({"/x/y", F::oversized, 1, "GET"});
  // 100 << 20 is 104857600 bytes, more than the client accepts for one answer.
  env.firestore.oversizedBytes = 100ll << 20;
  EXPECT_EQ(failureCode<DocumentStoreError>(store().getDocument(doc)), "resource-exhausted");
  // A cut answer is never taken for the document: a failure, or the cached copy.
  env.firestore.add({"/x/y", F::truncated, -1, "GET"});
  // The count of -1 spoils every GET until clearRules, so retrying can't help. Either outcome is
  // accepted here, but a document read without an exception must hold the true value.
  try {
    EXPECT_EQ((*await(store().getDocument(doc)))["a"], 1);
  } catch (const DocumentStoreError& e) {
    EXPECT_TRUE(e.code() == "data-loss" || e.code() == "unavailable") << e.code().toStdString();
  }
  env.firestore.clearRules();
  EXPECT_EQ((*await(store().getDocument(doc)))["a"], 1);
}

TEST_F(Firestore, SlowDripEndsInTheTimeOut) {
  HttpRequest req;
  req.url = QUrl(env.firestore.origin() + "/v1/projects/" + EmulatorPorts::get().projectId +
                 "/databases/(default)/documents/open/x");
  req.timeout = std::chrono::milliseconds(600);
  env.firestore.add({"/open/x", FaultProxy::Fault::slow, 1});
  // Goes to the HTTP layer below the store and sends once, so one time-out of 600 ms is measured.
  // Bytes that keep trickling in must not put it off.
  const HttpResponse r = await(env.http->sendOnce(req));
  EXPECT_EQ(r.failure, HttpResponse::Failure::timeout);
}

TEST_F(Firestore, ListenerSeesAddChangeAndDelete) {
  const QString doc = base + "/live/d";
  QObject context;
  std::vector<DocumentSnapshot> seen;
  store().listenDocument(doc, &context, [&](const DocumentSnapshot& s) { seen.push_back(s); });
  ASSERT_TRUE(spinUntil([&] { return seen.size() == 1; }));
  // The first snapshot comes even though the document doesn't exist, with no data in it.
  EXPECT_FALSE(seen[0].data);
  // Moves the test clock by one polling interval so that the listener asks again, then waits in
  // real time, since the answer still has to come from the emulator.
  const auto poll = [&](size_t want) {
    env.clock.advance(FirestoreClient::kPollShown);
    return spinUntil([&] { return seen.size() >= want; }, 20);
  };
  // Another client's writes show at the next poll.
  QTemporaryDir otherDir;
  TestClient other(env, otherDir.path());
  await(other.auth().signInWithPassword(c->auth().currentUser()->email, "secret-pass-1"));
  await(other.store().setDocument(doc, {{"v", 1}}, false));
  ASSERT_TRUE(poll(2));
  EXPECT_EQ(*seen[1].data, Json({{"v", 1}}));
  EXPECT_FALSE(seen[1].metadata.fromCache);
  // Unchanged: nothing new.
  env.clock.advance(FirestoreClient::kPollShown);
  // The condition is never true, so this just runs the event loop for its full time and gives an
  // unwanted snapshot the chance to arrive.
  spinUntil([&] { return false; }, 1);
  EXPECT_EQ(seen.size(), 2u);
  await(other.store().setDocument(doc, {{"v", 2}}, false));
  ASSERT_TRUE(poll(3));
  EXPECT_EQ(*seen[2].data, Json({{"v", 2}}));
  await(other.store().deleteDocument(doc));
  ASSERT_TRUE(poll(4));
  EXPECT_FALSE(seen[3].data);

  // A query listener: the first snapshot from the cache, then changes by content.
  std::vector<QuerySnapshot> q;
  await(store().setDocument(base + "/live/a", {{"v", 1}}, false));
  auto context2 = std::make_unique<QObject>();
  store().listenQuery(Query{base + "/live"}, context2.get(), [&](const QuerySnapshot& s) { q.push_back(s); });
  // Checked without running the event loop first: the snapshot from the cache has to be delivered
  // during listenQuery itself.
  ASSERT_GE(q.size(), 1u);
  EXPECT_TRUE(q[0].metadata.fromCache);
  ASSERT_TRUE(spinUntil([&] { return q.size() >= 2; }));
  EXPECT_FALSE(q.back().metadata.fromCache);
  await(other.store().setDocument(base + "/live/b", {{"v", 1}}, false));
  await(other.store().setDocument(base + "/live/a", {{"v", 5}}, false));
  env.clock.advance(FirestoreClient::kPollShown);
  ASSERT_TRUE(spinUntil([&] { return q.size() >= 3; }));
  std::map<QString, DocumentChange::Type> changes;
  // Sorted by id, as the order of the changes doesn't matter. Document b is new to the query,
  // while a was there with v = 1 and now has 5.
  for (const auto& ch : q.back().changes) changes[ch.document.id] = ch.type;
  EXPECT_EQ(changes[QString("b")], DocumentChange::Type::added);
  EXPECT_EQ(changes[QString("a")], DocumentChange::Type::modified);
  // Stopped with its context: no more polls.
  context2.reset();
  // Counted after the context is gone. Three polling intervals then pass, and the number of
  // queries must stay the same.
  const int before = env.firestore.seen.filter(":runQuery").size();
  env.clock.advance(FirestoreClient::kPollShown * 3);
  spinUntil([&] { return false; }, 1);
  EXPECT_EQ(env.firestore.seen.filter(":runQuery").size(), before);
}

TEST(FirestoreValues, DecoderRefusesBadInputWithACode) {
  const QString root = "projects/p/databases/(default)/documents";
  // Among these are an integer past 64 bits, the year 10000, month 13, offsets out of range, ten
  // digits after the second where nine is the most, an array directly inside an array, a reference
  // into another project and a value with two types at once.
  const char* bad[] = {
      R"({"integerValue":"99999999999999999999"})",
      R"({"integerValue":"12x"})",
      R"({"integerValue":true})",
      R"({"doubleValue":"NaN"})",
      R"({"doubleValue":"Infinity"})",
      R"({"timestampValue":"10000-01-01T00:00:00Z"})",
      R"({"timestampValue":"2026-13-01T00:00:00Z"})",
      R"({"timestampValue":12})",
      R"({"timestampValue":"2026-03-01T14:05:09+50:30"})",
      R"({"timestampValue":"2026-03-01T14:05:09+24:00"})",
      R"({"timestampValue":"2026-03-01T14:05:09-01:60"})",
      R"({"timestampValue":"2026-03-01T14:05:09.1234567890Z"})",
      R"({"arrayValue":{"values":[{"arrayValue":{"values":[]}}]}})",
      R"({"strangeValue":1})",
      R"({"stringValue":1})",
      R"({"mapValue":{"fields":[]}})",
      R"({"arrayValue":{"values":{}}})",
      R"({"bytesValue":"***"})",
      R"({"referenceValue":"projects/other/databases/(default)/documents/a/b"})",
      R"({"stringValue":"a","integerValue":"1"})",
      R"([])",
  };
  // Each must end in DocumentStoreError with "data-loss". Any other exception escapes and fails
  // the test, which shows that no JSON library error gets through to callers.
  for (const char* b : bad) {
    try {
      firestore_values::decodeValue(Json::parse(b), root);
      ADD_FAILURE() << "accepted " << b;
    } catch (const DocumentStoreError& e) {
      EXPECT_EQ(e.code(), "data-loss") << b;
    }
  }
  // Nesting past the store's limit.
  Json deep = {{"stringValue", "x"}};
  // Built from the inside out: each pass wraps the value in one more map, giving 40 levels around
  // a single string.
  for (int i = 0; i < 40; ++i) deep = {{"mapValue", {{"fields", {{"k", deep}}}}}};
  EXPECT_THROW(firestore_values::decodeValue(deep, root), DocumentStoreError);
  // A document outside the database.
  EXPECT_THROW(
      firestore_values::decodeDocument(Json::parse(R"({"name":"projects/q/databases/(default)/documents/a/b"})"), root),
      DocumentStoreError);
}

// A stored map whose only key is one of the app's markers (another writer's, or an older
// app's) is read as an escaped map and written back as the map it was: never as bytes, a
// time or a transform, in the request or in the local view of the write.
TEST(FirestoreValues, AMapThatLooksLikeAMarkerIsWrittenBackAsItWas) {
  const QString root = "projects/p/databases/(default)/documents";
  const char* stored[] = {
      R"({"mapValue":{"fields":{"$bytes":{"stringValue":"AAEC"}}}})",
      R"({"mapValue":{"fields":{"$increment":{"integerValue":"5"}}}})",
      R"({"mapValue":{"fields":{"$serverTimestamp":{"booleanValue":true}}}})",
      R"({"mapValue":{"fields":{"$timestamp":{"stringValue":"2026-03-01T14:05:09.123Z"}}}})",
      R"({"mapValue":{"fields":{"$reference":{"stringValue":"users/u1"}}}})",
      R"({"mapValue":{"fields":{"$geoPoint":{"arrayValue":{"values":[{"doubleValue":1.5},{"doubleValue":2.5}]}}}}})",
      R"({"mapValue":{"fields":{"$arrayRemove":{"arrayValue":{"values":[{"stringValue":"x"}]}}}}})",
      R"({"mapValue":{"fields":{"$map":{"mapValue":{"fields":{"$bytes":{"stringValue":"AAEC"}}}}}}})",
      R"({"arrayValue":{"values":[{"mapValue":{"fields":{"$arrayUnion":{"stringValue":"y"}}}}]}})",
  };
  for (const char* text : stored) {
    SCOPED_TRACE(text);
    const Json rest = Json::parse(text);
    const Json app = firestore_values::decodeValue(rest, root);
    // The decoded form has to differ from a real marker, or this step would write "AAEC" back as
    // bytes and not as the string that it was.
    EXPECT_EQ(firestore_values::encodeValue(app, root), rest);
    DocumentWrite w{DocumentWrite::Kind::set, "users/u1/x/y", Json{{"field", app}}, true};
    const Json write = firestore_values::encodeWrite(w, root);
    // Increments, server times and array changes travel in updateTransforms, so its absence shows
    // that the stored maps were taken as plain data.
    EXPECT_FALSE(write.contains("updateTransforms")) << write.dump();
    EXPECT_EQ(write["update"]["fields"]["field"], rest);
    const Json view{{"field", app}};
    // The local view must still hold the escaped form, exactly as decoding gave it, so that a
    // later write from the cache is encoded correctly too.
    EXPECT_EQ(LocalStore::applyLocally(w, Json::object(), QDateTime::currentDateTimeUtc()), view);
  }
  // A document whose one field is named as a marker is a document in the local view too.
  const DocumentWrite named{DocumentWrite::Kind::set, "users/u1/x/y", Json{{"$increment", 5}}, false};
  const Json document{{"$increment", 5}};
  EXPECT_EQ(LocalStore::applyLocally(named, std::nullopt, QDateTime::currentDateTimeUtc()), document);
}

// Only an increment the app asked for makes a write one that must not be sent twice (and
// gives it a marker document): never a map read from the store whose one key is named as
// one, nor a document whose one field is.
TEST(FirestoreValues, OnlyTheAppsOwnIncrementCountsAsOne) {
  const QString root = "projects/p/databases/(default)/documents";
  // Holds the key "$increment" in three places: as a field of the document, as the only key of a
  // map, and deeper inside another map.
  const Json stored = firestore_values::decodeDocument(
                          Json::parse(R"({"name":"projects/p/databases/(default)/documents/users/u1/x/y","fields":{
        "$increment":{"integerValue":"5"},
        "m":{"mapValue":{"fields":{"$increment":{"integerValue":"5"}}}},
        "deep":{"mapValue":{"fields":{"n":{"mapValue":{"fields":{"$increment":{"doubleValue":1.5}}}}}}}}})"),
                          root)
                          .data;
  struct Case {
    const char* what;
    Json data;
    bool increments;
  };
  const Case cases[] = {
      {"a document read whole", stored, false},
      {"a document whose one field is named as an increment", Json{{"$increment", 5}}, false},
      {"a map read from the store", Json{{"m", stored["m"]}}, false},
      {"an increment", Json{{"n", DocumentStore::increment(1LL)}}, true},
      {"an increment inside a map", Json{{"a", {{"n", DocumentStore::increment(0.5)}}}}, true},
      {"an increment beside a stored map", Json{{"m", stored["m"]}, {"n", DocumentStore::increment(2LL)}}, true},
  };
  // The two answers have to agree for each row: whether the write counts as one that can't be
  // repeated, and whether its request carries a transform. The first decides about resending, so a
  // wrong yes or no would drop a retry or add a number twice.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DocumentWrite w{DocumentWrite::Kind::set, "users/u1/x/y", c.data, true};
    EXPECT_EQ(firestore_values::hasNonIdempotentTransform(w), c.increments);
    EXPECT_EQ(firestore_values::encodeWrite(w, root).contains("updateTransforms"), c.increments);
  }
}

// A timestamp keeps the digits the store gave it, past the millisecond, and is read as
// one text in UTC whatever its offset; an offset is at most 23:59.
TEST(FirestoreValues, ATimestampReadAndWrittenBackIsTheTimeItWas) {
  const QString root = "projects/p/databases/(default)/documents";
  struct Case {
    const char* stored;
    const char* read;
  };
  // Fractions come out with three, six or nine digits, the fewest that lose nothing: none becomes
  // .000, .12 becomes .120 and .0000001 becomes .000000100. Offsets are worked into UTC:
  // 16:35:09+02:30 is 14:05:09, and 00:05:09-23:59 falls on the next day at 00:04:09.
  const Case cases[] = {
      {"2026-03-01T14:05:09.123456Z", "2026-03-01T14:05:09.123456Z"},
      {"2026-03-01T14:05:09.123456789Z", "2026-03-01T14:05:09.123456789Z"},
      {"2026-03-01T14:05:09.123Z", "2026-03-01T14:05:09.123Z"},
      {"2026-03-01T14:05:09Z", "2026-03-01T14:05:09.000Z"},
      {"2026-03-01T14:05:09.12Z", "2026-03-01T14:05:09.120Z"},
      {"2026-03-01T14:05:09.123450000Z", "2026-03-01T14:05:09.123450Z"},
      {"2026-03-01T16:35:09.0000001+02:30", "2026-03-01T14:05:09.000000100Z"},
      {"2026-03-01T00:05:09.999999-23:59", "2026-03-02T00:04:09.999999Z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    const Json app = firestore_values::decodeValue(Json{{"timestampValue", c.stored}}, root);
    EXPECT_EQ(app, Json({{"$timestamp", c.read}}));
    EXPECT_EQ(firestore_values::encodeValue(app, root), Json({{"timestampValue", c.read}}));
  }
  // The same limits hold when writing, but the code differs: a bad time from the app is
  // "invalid-argument", while one from the store is "data-loss".
  for (const char* offset : {"+50:30", "+24:00", "-00:60"}) {
    SCOPED_TRACE(offset);
    const Json app{{"$timestamp", std::string("2026-03-01T14:05:09") + offset}};
    try {
      firestore_values::encodeValue(app, root);
      ADD_FAILURE() << "accepted";
    } catch (const DocumentStoreError& e) {
      EXPECT_EQ(e.code(), "invalid-argument");
    }
  }
}

TEST(FirestoreValues, FuzzedJsonNeverCrashesTheDecoder) {
  const QString root = "projects/p/databases/(default)/documents";
  // The fixed seed gives the same values on each run, so a failure can be repeated.
  QRandomGenerator rng(17);
  const char* keys[] = {"nullValue",   "booleanValue", "integerValue",   "doubleValue",   "timestampValue",
                        "stringValue", "bytesValue",   "referenceValue", "geoPointValue", "arrayValue",
                        "mapValue",    "fields",       "values",         "latitude",      "x"};
  // Builds a random value, using the API's own key names so that some come close to valid input.
  // Past depth 6 only the five plain kinds are drawn, which ends the recursion at depth 7. The
  // bound of 15 for picking a key has to match the length of keys.
  std::function<Json(int)> random = [&](int depth) -> Json {
    switch (rng.bounded(depth > 6 ? 5 : 8)) {
      case 0: return nullptr;
      case 1: return rng.bounded(2) == 1;
      case 2: return static_cast<long long>(rng.generate64());
      case 3: return rng.generateDouble() * 1e300;
      case 4: return std::string(keys[rng.bounded(15)]) + std::to_string(rng.bounded(100));
      case 5: {
        Json a = Json::array();
        for (int i = 0, n = rng.bounded(4); i < n; ++i) a.push_back(random(depth + 1));
        return a;
      }
      default: {
        Json o = Json::object();
        // One to three keys are drawn, and a repeated one overwrites the earlier, so an object may
        // end up smaller than n but never empty.
        for (int i = 0, n = rng.bounded(3) + 1; i < n; ++i) o[keys[rng.bounded(15)]] = random(depth + 1);
        return o;
      }
    }
  };
  int decoded = 0;
  for (int i = 0; i < 20000; ++i) {
    const Json v = random(0);
    try {
      // Both directions run inside the try: a refusal has to be a DocumentStoreError with one of
      // the two codes below, and any other exception ends the test as a failure.
      const Json app = firestore_values::decodeValue(v, root);
      ++decoded;
      // What decodes encodes again.
      firestore_values::encodeValue(app, root);
    } catch (const DocumentStoreError& e) {
      EXPECT_TRUE(e.code() == "data-loss" || e.code() == "invalid-argument");
    }
  }
  // If nothing had decoded, the encoding step would never have run and the test would pass without
  // proving anything about it.
  EXPECT_GT(decoded, 0);
}
