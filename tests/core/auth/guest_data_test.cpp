#include "core/auth/guest_data.h"
#include "core/database/firestore_service.h"
#include "core/database/screen_state_repository.h"
#include "core/utils/json.h"
#include "fakes/data_layer_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

template <typename T>
std::optional<T> now(QCoro::Task<T> task) {
  std::optional<T> out;
  [](QCoro::Task<T> t, std::optional<T>& o) -> QCoro::Task<void> { o = co_await t; }(std::move(task), out);
  return out;
}

QString draftRecord(const QString& screen, const QString& payload, int deleted = 0) {
  return json::dump(Json{{"id", "r"},
                         {"screen_identifier", screen.toStdString()},
                         {"state_payload", payload.toStdString()},
                         {"created_at", "2026-01-01T00:00:00.000000"},
                         {"updated_at", "2026-01-01T00:00:00.000000"},
                         {"is_deleted", deleted}});
}

QStringList keysWith(const QString& prefix) {
  QStringList out;
  for (const auto& k : Preferences::instance().keys())
    if (k.startsWith(prefix)) out << k;
  return out;
}

class Guest : public ::testing::Test {
 protected:
  DataLayerEnv env;
};

}  // namespace

TEST_F(Guest, OnlyTheFourCollectionsAreKept) {
  EXPECT_TRUE(GuestData::list("notes").empty());
  EXPECT_FALSE(GuestData::set("notes", "n1", Json{{"a", 1}}));
  EXPECT_FALSE(env.prefs.contains("guest_data_notes"));
  EXPECT_EQ(GuestData::collections(), (QStringList{"mud_pumps", "mud_tanks", "datasheets", "user_settings"}));
}

TEST_F(Guest, CorruptMembersAreDroppedAndMergesKeepOldMembers) {
  env.prefs.setString("guest_data_mud_pumps", R"({"p1":{"a":1},"bad":3,"p2":{"b":2}})");
  const auto pumps = GuestData::list("mud_pumps");
  ASSERT_EQ(pumps.size(), 2u);
  EXPECT_EQ(pumps[0], (Json{{"a", 1}, {"id", "p1"}}));
  EXPECT_EQ(pumps[1], (Json{{"b", 2}, {"id", "p2"}}));

  GuestData::set("mud_pumps", "p1", Json{{"c", std::numeric_limits<double>::quiet_NaN()}});
  EXPECT_EQ(GuestData::list("mud_pumps")[0], (Json{{"a", 1}, {"c", nullptr}, {"id", "p1"}}));

  env.prefs.setString("guest_data_mud_tanks", "not json");
  EXPECT_TRUE(GuestData::list("mud_tanks").empty());
  GuestData::set("user_settings", "favorites", Json{{"ids", {1}}});
  EXPECT_EQ(GuestData::get("favorites"), (Json{{"ids", {1}}, {"id", "favorites"}}));
  EXPECT_FALSE(GuestData::get("nothing"));
}

TEST_F(Guest, DeletingTheLastRecordRemovesTheEntry) {
  GuestData::set("mud_tanks", "t1", Json{{"a", 1}});
  EXPECT_TRUE(env.prefs.contains("guest_data_mud_tanks"));
  const int writes = env.prefs.writes;
  GuestData::remove("mud_tanks", "nope");
  EXPECT_EQ(env.prefs.writes, writes);
  GuestData::remove("mud_tanks", "t1");
  EXPECT_FALSE(env.prefs.contains("guest_data_mud_tanks"));
}

TEST_F(Guest, WhatCountsAsGuestWork) {
  EXPECT_FALSE(GuestWork::hasAny());
  struct Case {
    QString stored;
    bool work;
  } cases[] = {{draftRecord("s", R"({"a":1})"), true}, {draftRecord("s", R"({"a":1})", 1), false},
               {draftRecord("s", "{}"), false},        {draftRecord("s", R"({"_unsaved":false})"), false},
               {draftRecord("s", "[1]"), true},        {"not json", false}};
  for (const auto& k : cases) {
    env.prefs.setString("screen_state_guest_s", k.stored);
    EXPECT_EQ(GuestWork::hasAny(), k.work) << k.stored.toStdString();
  }
  env.prefs.remove("screen_state_guest_s");
  env.prefs.setString("screen_state_u1_s", draftRecord("s", R"({"a":1})"));  // someone else's draft
  EXPECT_FALSE(GuestWork::hasAny());
  GuestData::set("datasheets", "d1", Json{{"od", 5}});
  EXPECT_TRUE(GuestWork::hasAny());
}

TEST_F(Guest, ClaimKeepMovesDraftsWithContentOnly) {
  env.prefs.setString("screen_state_guest_trip_sheet_draft", draftRecord("trip_sheet_draft", R"({"a":1})"));
  env.prefs.setString("screen_state_guest_volume_sheet_draft", draftRecord("volume_sheet_draft", "{}"));
  env.prefs.setString("screen_state_u_1_trip_sheet_draft", draftRecord("trip_sheet_draft", R"({"old":1})"));
  const auto result = now(GuestWork::claim("u.1", true, nullptr));
  ASSERT_TRUE(result);
  EXPECT_EQ(result->draftsMoved, 1);
  EXPECT_TRUE(keysWith("screen_state_guest_").isEmpty());
  EXPECT_EQ(env.prefs.getString("screen_state_u_1_trip_sheet_draft"), draftRecord("trip_sheet_draft", R"({"a":1})"));
  EXPECT_FALSE(env.prefs.contains("screen_state_u_1_volume_sheet_draft"));
}

TEST_F(Guest, AWriteCutOffHalfwayStillCountsAndIsClaimedFromItsWorkingCopy) {
  // The trip draft's last write tore the draft itself: only its working copy is
  // complete. The volume draft's first write never reached the draft key at all.
  const QString trip = draftRecord("trip_sheet_draft", R"({"a":2})");
  const QString volume = draftRecord("volume_sheet_draft", R"({"v":1})");
  env.prefs.setString("screen_state_guest_trip_sheet_draft", trip.left(trip.size() / 2));
  env.prefs.setString("screen_state.writing.screen_state_guest_trip_sheet_draft", trip);
  env.prefs.setString("screen_state.writing.screen_state_guest_volume_sheet_draft", volume);
  ASSERT_EQ(SharedPrefsScreenStateRepository().restoreScreenState("volume_sheet_draft", "guest")->statePayload,
            R"({"v":1})");
  EXPECT_TRUE(GuestWork::hasAny());

  const auto result = now(GuestWork::claim("u1", true, nullptr));
  ASSERT_TRUE(result);
  EXPECT_EQ(result->draftsMoved, 2);
  EXPECT_EQ(env.prefs.getString("screen_state_u1_trip_sheet_draft"), trip);
  EXPECT_EQ(env.prefs.getString("screen_state_u1_volume_sheet_draft"), volume);
  EXPECT_TRUE(keysWith("screen_state_guest_").isEmpty());
  EXPECT_TRUE(keysWith("screen_state.writing.").isEmpty());
  EXPECT_FALSE(GuestWork::hasAny());

  // Discarding leaves no working copy behind to come back as a guest draft.
  env.prefs.setString("screen_state.writing.screen_state_guest_volume_sheet_draft", volume);
  now(GuestWork::claim("guest", false, nullptr));
  EXPECT_TRUE(keysWith("screen_state.writing.").isEmpty());
  EXPECT_FALSE(SharedPrefsScreenStateRepository().restoreScreenState("volume_sheet_draft", "guest"));
}

TEST_F(Guest, ClaimDiscardLeavesNoGuestWork) {
  env.prefs.setString("screen_state_guest_trip_sheet_draft", draftRecord("trip_sheet_draft", R"({"a":1})"));
  env.prefs.setString("screen_state.writing.screen_state_guest_trip_sheet_draft", "x");
  GuestData::set("mud_pumps", "p1", Json{{"a", 1}});
  GuestData::set("user_settings", "favorites", Json{{"a", 1}});
  now(GuestWork::claim("u1", false, nullptr));
  EXPECT_TRUE(keysWith("screen_state_guest_").isEmpty());
  EXPECT_TRUE(keysWith("guest_data_").isEmpty());
  EXPECT_TRUE(keysWith("screen_state.writing.").isEmpty());
  EXPECT_FALSE(env.prefs.contains("screen_state_u1_trip_sheet_draft"));
}

TEST_F(Guest, ClaimAgainstAFlakyStoreKeepsExactlyTheUnconfirmedRecords) {
  auto cloud = env.signIn("u1");
  for (int i = 1; i <= 4; ++i) GuestData::set("mud_pumps", QString("p%1").arg(i), Json{{"n", i}});
  for (int i = 1; i <= 2; ++i) GuestData::set("datasheets", QString("d%1").arg(i), Json{{"n", i}});
  cloud.store->failEverySecondWrite = "unavailable";

  LogCapture log;
  const auto first = now(GuestWork::claim("u1", true, FirestoreService::claimUpload("u1")));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->recordsMoved, 3);
  EXPECT_EQ(first->recordsKept, 3);
  // Writes 2, 4 and 6 failed: p2, p4, d2 stay on the device; the others are in the cloud.
  QStringList left;
  for (const auto& c : {"mud_pumps", "datasheets"})
    for (const auto& r : GuestData::list(c)) left << json::textOr(r, "id");
  EXPECT_EQ(left, (QStringList{"p2", "p4", "d2"}));
  for (const char* moved : {"users/u1/mud_pumps/p1", "users/u1/mud_pumps/p3", "users/u1/datasheets/d1"})
    EXPECT_TRUE(cloud.store->doc(moved)) << moved;
  for (const char* kept : {"users/u1/mud_pumps/p2", "users/u1/mud_pumps/p4", "users/u1/datasheets/d2"})
    EXPECT_FALSE(cloud.store->doc(kept)) << kept;
  EXPECT_TRUE(log.contains("Guest mud_pumps/p2 not moved to the account yet: "));

  cloud.store->failEverySecondWrite.reset();
  const auto second = now(GuestWork::claim("u1", true, FirestoreService::claimUpload("u1")));
  EXPECT_EQ(second->recordsMoved, 3);
  EXPECT_TRUE(keysWith("guest_data_").isEmpty());
  EXPECT_EQ(cloud.store->doc("users/u1/mud_pumps/p4"), (Json{{"n", 4}}));
}

TEST_F(Guest, AnUploadThatThrowsKeepsOnlyThatRecord) {
  for (const char* id : {"a", "b", "c"}) GuestData::set("mud_tanks", id, Json{{"x", 1}});
  GuestWork::Upload upload = [](QString, QString id, Json) -> QCoro::Task<bool> {
    if (id == "b") throw std::runtime_error("offline");
    co_return true;
  };
  const auto result = now(GuestWork::claim("u1", true, upload));
  ASSERT_TRUE(result);
  const auto left = GuestData::list("mud_tanks");
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0]["id"], "b");
}

TEST_F(Guest, ClearDataFlushesAndRemovesEverything) {
  GuestData::set("mud_pumps", "p1", Json{{"a", 1}});
  PendingTask{"/volumes", "save", std::nullopt}.remember();
  PendingTask::setTaken(PendingTask{"/volumes", "save", std::nullopt});
  bool done = false;
  auto t = [](bool& d) -> QCoro::Task<void> {
    co_await GuestMode::clearData();
    d = true;
  }(done);
  EXPECT_TRUE(done);
  EXPECT_TRUE(keysWith("guest_data_").isEmpty());
  EXPECT_FALSE(env.prefs.contains(PendingTask::kKey));
  EXPECT_FALSE(PendingTask::taken());
}
