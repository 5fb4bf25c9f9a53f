/*
 * Checks the task that is kept for later: remember() stores it as JSON with the time of writing,
 * and take() removes it from the preferences and returns it only if its route, action and age are
 * accepted. A task given to setTaken() sits in a separate slot, which actionFor() and vessioText()
 * empty when they match. Ages come from the fake clock, so the tests advance it and never sleep.
 */
#include "core/auth/pending_task.h"
#include "core/utils/json.h"
#include "fakes/data_layer_env.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {
class Pending : public ::testing::Test {
 protected:
  DataLayerEnv env;
};
}  // namespace

TEST_F(Pending, StoredFormAndRoundTrip) {
  PendingTask task{"/kill_sheet/advanced", "export", QString("hello")};
  task.remember();
  const Json stored = *json::parse(*env.prefs.getString(PendingTask::kKey));
  EXPECT_EQ(json::textOr(stored, "route"), "/kill_sheet/advanced");
  EXPECT_EQ(json::textOr(stored, "text"), "hello");
  // Only the length is compared, 26 characters: a time with six decimals and no zone suffix.
  EXPECT_EQ(json::textOr(stored, "at").size(), QString("2026-03-01T14:05:09.123456").size());
  EXPECT_EQ(PendingTask::take(), task);
  EXPECT_FALSE(env.prefs.contains(PendingTask::kKey));
  EXPECT_FALSE(PendingTask::take());
}

TEST_F(Pending, ExpiresAfterSevenDays) {
  // One second either side of the limit; the slot is emptied in both cases, so an expired task is
  // not met again.
  for (auto [age, kept] : std::vector<std::pair<std::chrono::seconds, bool>>{
           {std::chrono::seconds(PendingTask::kMaxAgeSeconds) - 1s, true},
           {std::chrono::seconds(PendingTask::kMaxAgeSeconds) + 1s, false}}) {
    PendingTask{"/volumes", "save", std::nullopt}.remember();
    env.clock.advance(age);
    EXPECT_EQ(PendingTask::take().has_value(), kept) << age.count();
    EXPECT_FALSE(env.prefs.contains(PendingTask::kKey));
  }
  // A time in the future passes.
  env.prefs.setString(PendingTask::kKey, R"({"route":"/volumes","action":"save","at":"2099-01-01T00:00:00.000000"})");
  EXPECT_TRUE(PendingTask::take());
}

TEST_F(Pending, RejectsBadTasks) {
  // The cases built with this time differ only in route or action, and the last one is kept, which
  // shows that the time itself is not why the others fail.
  const QString at =
      "\"at\":\"" + PendingTask::parseTime("2026-03-01T14:05:09")->toString("yyyy-MM-ddTHH:mm:ss") + "\"";
  struct Case {
    QString stored;
    bool kept;
  } cases[] = {{R"({"route":"/volumes","action":"delete",)" + at + "}", false},
               {R"({"route":"/my_files","action":"save",)" + at + "}", false},
               {R"({"route":"/volumes","action":"save"})", false},
               {R"({"route":"/volumes","action":"save","at":"yesterday"})", false},
               // A zone offset no clock has: no time at all, so no age either.
               {R"({"route":"/volumes","action":"save","at":"2020-01-01T00:00:00+99:00"})", false},
               {"not json", false},
               {R"({"route":"/volumes","action":"open",)" + at + "}", true}};
  for (const auto& k : cases) {
    env.prefs.setString(PendingTask::kKey, k.stored);
    EXPECT_EQ(PendingTask::take().has_value(), k.kept) << k.stored.toStdString();
  }
}

TEST_F(Pending, OverLongTextIsDroppedButTheTaskKept) {
  // One character over the limit loses the whole text, it is not cut to 8000; exactly 8000 passes
  // intact.
  PendingTask{"/dashboard", "vessio", QString(8001, 'x')}.remember();
  const auto long_ = PendingTask::take();
  ASSERT_TRUE(long_);
  EXPECT_FALSE(long_->text);
  PendingTask{"/dashboard", "vessio", QString(8000, 'x')}.remember();
  EXPECT_EQ(PendingTask::take()->text->size(), 8000);
}

TEST_F(Pending, TakenSlotIsConsumedOnce) {
  PendingTask::setTaken(PendingTask{"/trip_sheet", "save", std::nullopt});
  // A question that does not match leaves the slot as it is, so the right route still gets its
  // action afterwards.
  EXPECT_FALSE(PendingTask::actionFor("/volumes"));
  EXPECT_FALSE(PendingTask::vessioText());
  EXPECT_EQ(PendingTask::actionFor("/trip_sheet"), "save");
  EXPECT_FALSE(PendingTask::actionFor("/trip_sheet"));
  PendingTask::setTaken(PendingTask{"/dashboard", "vessio", std::nullopt});
  // An empty string means a task without text; no value means no task.
  EXPECT_EQ(PendingTask::vessioText(), "");
  EXPECT_FALSE(PendingTask::vessioText());
}
