/*
 * Drives the record service against in-memory fakes and checks where reads and writes land: in
 * device preferences for a guest, or under "users/<id>/" in the fake cloud store for a signed-in
 * user. Results come back through now(), so an empty outer optional means the task has not
 * finished, while the value inside is the service's own answer. Failures are injected through the
 * fake store's failWhen hook and must surface as false or empty results plus a log line, not as
 * exceptions. Readiness, owner, session and clock are shared state that a test sets before it
 * calls the service.
 */
#include "core/auth/guest_data.h"
#include "core/database/firestore_service.h"
#include "core/utils/json.h"
#include "fakes/data_layer_env.h"

#include <gtest/gtest.h>

namespace {

// Runs an eager task that the fakes complete at once, and answers its result.
template <typename T>
std::optional<T> now(QCoro::Task<T> task) {
  // Stays empty if the task suspends, so callers can tell "not finished" from a finished task with
  // an empty or false result.
  std::optional<T> out;
  // The task and the target are parameters, not captures, because a coroutine copies its
  // parameters into its frame while captures would die with the temporary lambda. The frame keeps
  // a reference to out, so the task must finish before now() returns.
  [](QCoro::Task<T> t, std::optional<T>& o) -> QCoro::Task<void> { o = co_await t; }(std::move(task), out);
  return out;
}

class Firestore : public ::testing::Test {
 protected:
  // Declared before the service, so the fakes exist when it is constructed and outlive it on
  // destruction.
  DataLayerEnv env;
  FirestoreService service;
};

}  // namespace

TEST_F(Firestore, GuestReadsAndWritesTheDeviceAtOnce) {
  EXPECT_FALSE(FirebaseReady::isReady());
  const auto pumps = now(service.getCollectionData("saved_mud_pumps"));
  ASSERT_TRUE(pumps);  // answered without waiting for the cloud client
  EXPECT_TRUE(pumps->empty());

  EXPECT_EQ(now(service.setDocument("mud_pumps", "p1", Json{{"name", "A"}, {"liners", 3}})), true);
  EXPECT_EQ(now(service.setDocument("mud_pumps", "p1", Json{{"name", "B"}})), true);
  // The second write carried only "name", yet "liners" is still 3: a write merges into the record
  // with the same id. The "id" field is added on reading.
  const auto list = now(service.getCollectionData("mud_pumps"));
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ((*list)[0], (Json{{"name", "B"}, {"liners", 3}, {"id", "p1"}}));
  // Collections the guest store does not keep: writes are dropped and reported as not stored.
  EXPECT_EQ(now(service.setDocument("saved_mud_pumps", "x", Json{{"a", 1}})), false);
  EXPECT_EQ(now(service.deleteDocument("mud_pumps", "p1")), true);
  // Removing the last record removes the whole preferences key instead of leaving an empty list
  // behind.
  EXPECT_FALSE(env.prefs.contains("guest_data_mud_pumps"));
}

TEST_F(Firestore, SignedInOwnerWaitsForTheCloudClient) {
  auto cloud = env.signIn("u1", /*ready=*/false);
  AppOwner::set("u1");
  bool done = false;
  // Sets the flag only after the write has completed, so d shows whether the service is still
  // waiting.
  auto t = [](QCoro::Task<bool> write, bool& d) -> QCoro::Task<void> {
    co_await write;
    d = true;
  }(service.setDocument("datasheets", "d1", Json{{"od", 5.5}}), done);
  EXPECT_FALSE(done);
  // Resumes the waiting write within this call; the next check passes without running an event
  // loop.
  FirebaseReady::markReady();
  EXPECT_TRUE(done);
  EXPECT_EQ(cloud.store->doc("users/u1/datasheets/d1"), (Json{{"od", 5.5}}));
  // The owner is static state that outlives the fixture, so it goes back to guest for the tests
  // that follow.
  AppOwner::set(AppOwner::kGuest);
}

TEST_F(Firestore, CloudReadsGiveIdsAndFailuresGiveEmptyResults) {
  auto cloud = env.signIn("u1");
  cloud.store->put("users/u1/mud_tanks/t1", Json{{"name", "Pit 1"}});
  // getDocument takes only a document name and finds it in the user's "user_settings" collection.
  cloud.store->put("users/u1/user_settings/favorites", Json{{"ids", {1, 2}}});
  const auto tanks = now(service.getCollectionData("mud_tanks"));
  ASSERT_TRUE(tanks && tanks->size() == 1);
  EXPECT_EQ((*tanks)[0], (Json{{"name", "Pit 1"}, {"id", "t1"}}));
  EXPECT_EQ(now(service.getDocument("favorites")), (std::optional<Json>(Json{{"ids", {1, 2}}, {"id", "favorites"}})));
  // Two optionals are nested here: the outer one says the task finished, the inner one is empty
  // because no such document exists.
  const auto missing = now(service.getDocument("missing"));
  ASSERT_TRUE(missing);  // the read finished
  EXPECT_FALSE(*missing);

  LogCapture log;
  // Ignores operation and path, so any store operation fails with this code until the hook is
  // cleared.
  cloud.store->failWhen = [](const QString&, const QString&) { return std::optional<QString>("unavailable"); };
  const auto failed = now(service.getCollectionData("mud_tanks"));
  ASSERT_TRUE(failed);
  EXPECT_TRUE(failed->empty());
  EXPECT_TRUE(log.contains("Error getting mud_tanks: unavailable"));
  // The reporting read tells the failure apart from an empty collection.
  const auto reported = now(service.tryGetCollectionData("mud_tanks"));
  // The outer optional is set because the task finished; the inner one is empty because the read
  // failed. After the hook is cleared, an unknown collection gives a set inner optional holding an
  // empty list.
  ASSERT_TRUE(reported);
  EXPECT_FALSE(*reported);
  cloud.store->failWhen = nullptr;
  const auto none = now(service.tryGetCollectionData("kill_sheets"));
  ASSERT_TRUE(none && *none);
  EXPECT_TRUE((*none)->empty());
}

TEST_F(Firestore, NoSignedInUserFallsBackToTheGuestStore) {
  auto cloud = env.signIn("u1");
  // Leaves the cloud set up but without a user, which is the case where the write must land in the
  // guest store and make no cloud call.
  cloud.session->user.reset();
  LogCapture log;
  EXPECT_EQ(now(service.setDocument("mud_tanks", "t1", Json{{"a", 1}})), true);
  EXPECT_EQ(GuestData::list("mud_tanks").size(), 1u);
  EXPECT_TRUE(log.contains("FirestoreService Error: No authenticated user found."));
  EXPECT_TRUE(cloud.store->calls.isEmpty());
}

TEST_F(Firestore, RefusedNewRecordIsRetriedOnceAfterATokenRefresh) {
  auto cloud = env.signIn("u1");
  bool granted = false;
  cloud.session->onRefresh = [&] { granted = true; };
  // Refuses only "set", and only until a refresh has flipped granted. The first set is refused,
  // the refresh grants access, and the second set passes.
  cloud.store->failWhen = [&](const QString& op, const QString&) -> std::optional<QString> {
    if (op == "set" && !granted) return QString("permission-denied");
    return std::nullopt;
  };
  EXPECT_EQ(now(service.setDocument("mud_tanks", "t9", Json{{"a", 1}})), true);
  EXPECT_EQ(cloud.session->refreshes, 1);
  // The leading "get" looks the record up before the write; its absence is what allows the retry.
  EXPECT_EQ(cloud.store->calls,
            (QStringList{"get users/u1/mud_tanks/t9", "set users/u1/mud_tanks/t9", "set users/u1/mud_tanks/t9"}));

  // An existing record that is refused: no second try, and the write is reported as failed.
  granted = false;
  // The record now exists from the first half. The two calls expected below are one get and one
  // refused set, and the refresh count stays at 1.
  cloud.store->calls.clear();
  EXPECT_EQ(now(service.setDocument("mud_tanks", "t9", Json{{"a", 2}})), false);
  EXPECT_EQ(cloud.session->refreshes, 1);
  EXPECT_EQ(cloud.store->calls.size(), 2);
}

TEST_F(Firestore, EveryWriteFailureIsReportedNeverThrown) {
  auto cloud = env.signIn("u1");
  LogCapture log;
  struct Case {
    const char* collection;
    const char* code;
    bool nonStoreError;
  } cases[] = {{"mud_pumps", "unavailable", false},
               {"mud_pumps", "internal", true},
               {"datasheets", "unavailable", false},
               {"datasheets", "boom", true},
               {"mud_pumps", "permission-denied", false}};
  for (const auto& k : cases) {
    cloud.store->throwNonStoreError = k.nonStoreError;
    // Copied into a QString and captured by value, so the hook does not depend on the loop
    // variable.
    const QString code = k.code;
    cloud.store->failWhen = [code](const QString& op, const QString&) -> std::optional<QString> {
      if (op == "set") return code;
      return std::nullopt;
    };
    std::optional<bool> stored;
    // An unfinished task would leave stored empty, which does not equal false, so the check below
    // catches a hang as well as a wrong answer.
    EXPECT_NO_THROW(stored = now(service.setDocument(k.collection, "r", Json{{"a", 1}})));
    EXPECT_EQ(stored, false) << k.collection << " " << k.code;
  }
  // The two collections log differently: "mud_pumps" failures name the full document path,
  // "datasheets" failures only the collection.
  EXPECT_TRUE(log.contains("Error setting users/u1/mud_pumps/r: "));
  EXPECT_TRUE(log.contains("Error setting doc in datasheets: "));
  cloud.store->failWhen = [](const QString& op, const QString&) -> std::optional<QString> {
    return op == "delete" ? std::optional<QString>("unavailable") : std::nullopt;
  };
  EXPECT_EQ(now(service.deleteDocument("datasheets", "r")), false);
  EXPECT_TRUE(log.contains("Error deleting doc in datasheets: "));
}

TEST_F(Firestore, LogGlobalErrorWritesOnlyForASignedInUser) {
  {
    LogCapture log;
    // now() needs a value to put in its optional, so the call is wrapped in a coroutine that
    // returns true once logging has ended.
    now([](FirestoreService& s) -> QCoro::Task<bool> {
      co_await s.logGlobalError(QStringLiteral("boom"));
      co_return true;
    }(service));
    EXPECT_TRUE(log.lines().isEmpty());
  }
  auto cloud = env.signIn("u1");
  now([](FirestoreService& s) -> QCoro::Task<bool> {
    co_await s.logGlobalError(QStringLiteral("failed for crew@rig.example with Bearer abc.def"));
    co_return true;
  }(service));
  // The report goes to a top-level collection, not below the user's own path. The address and the
  // token in the message are replaced by placeholders before it is stored.
  const auto docs = cloud.store->documentsOf("app_errors");
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(docs[0].data["feature"], "KestroveAiScreen");
  EXPECT_EQ(docs[0].data["userId"], "u1");
  EXPECT_EQ(docs[0].data["errorMessage"], "failed for <email> with Bearer <token>");
}

TEST_F(Firestore, ClaimUploadWritesOnlyToTheNamedSignedInAccount) {
  auto cloud = env.signIn("u1");
  // The returned function is bound to the account named here. With "u1" signed in, an upload
  // claimed for "u2" answers false and stores nothing.
  auto upload = FirestoreService::claimUpload("u2");
  EXPECT_EQ(now(upload("mud_pumps", "p1", Json{{"a", 1}})), false);
  EXPECT_TRUE(GuestData::list("mud_pumps").empty());  // never written back to the guest store
  upload = FirestoreService::claimUpload("u1");
  EXPECT_EQ(now(upload("mud_pumps", "p1", Json{{"a", 1}})), true);
  EXPECT_EQ(cloud.store->doc("users/u1/mud_pumps/p1"), (Json{{"a", 1}}));
}

TEST_F(Firestore, ClaimUploadGivesUpOnAWriteThatStaysUnconfirmed) {
  auto cloud = env.signIn("u1");
  cloud.store->holdWrites = std::make_shared<OneShot>();  // offline: queued, never confirmed
  std::optional<bool> result;
  Json record = Json::object();
  record["a"] = 1;
  // The record is passed by value and the upload function is a named local, so both live in the
  // coroutine frame while the write is pending.
  auto task = [](std::optional<bool>* out, Json record) -> QCoro::Task<void> {
    auto upload = FirestoreService::claimUpload("u1");
    auto write = upload(QStringLiteral("mud_pumps"), QStringLiteral("p1"), std::move(record));
    *out = co_await write;
  }(&result, record);
  EXPECT_FALSE(result);
  // Stops one second short of the limit, where the upload must still be waiting; the next second
  // reaches it exactly and yields false.
  env.clock.advance(FirestoreService::kClaimConfirmWait - std::chrono::seconds(1));
  EXPECT_FALSE(result);
  env.clock.advance(std::chrono::seconds(1));
  ASSERT_TRUE(result);
  EXPECT_FALSE(*result);  // not confirmed: the guest record stays
  // Releases the held write only after the result has been checked, so its completion cannot
  // affect the outcome.
  cloud.store->holdWrites->complete();
}
