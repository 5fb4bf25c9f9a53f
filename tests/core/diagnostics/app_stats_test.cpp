/*
 * Checks usage counting and the daily presence ping against a local HTTP server whose reply code
 * the tests choose. Counts and timings gather under normalised names, and flush() posts them as
 * one JSON body; the reply decides whether the sums are kept or dropped. The ping keeps its last
 * day and day count in preferences and sends again only on a new UTC date. Both objects are
 * singletons, so the fixture resets them around each test, and the fake clock drives timers and
 * dates.
 */
#include "core/config/firebase_endpoints.h"
#include "core/diagnostics/app_stats.h"
#include "core/cloud/cloud_start.h"
#include "core/utils/json.h"
#include "fakes/data_layer_env.h"
#include "support/event_loop.h"
#include "support/stand_in_server.h"
#include "support/loopback_cloud.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Statistics and presence against stand-ins of "appStats" and "appPresence".
class Usage : public ::testing::Test {
 protected:
  void SetUp() override {
    useFunctionsStandIn(functions);
    // Reads status when a request arrives, so a test can change the reply between two sends by
    // assigning the member.
    functions.handler = [this](const StandInServer::Request&) -> StandInServer::Reply {
      return {status, "application/json", "{}", {}};
    };
    AppStats::instance().resetForTesting();
    AppPresence::instance().resetForTesting();
    AppPresence::setCountrySource([] { return QString("NO"); });
  }
  void TearDown() override {
    AppStats::instance().resetForTesting();
    AppPresence::instance().resetForTesting();
    AppPresence::setCountrySource({});
    CloudStart::resetForTesting();
  }
  // Needs at least one received request, because last() on an empty list is invalid.
  Json lastBody() const { return Json::parse(functions.requests.last().body.toStdString()); }
  AppStats& stats() { return AppStats::instance(); }

  DataLayerEnv env;
  StandInServer functions;
  int status = 200;
};

}  // namespace

TEST(StatNames, NamesAreNormalised) {
  // Letters become lower case, a run of other characters becomes one underscore, underscores at
  // the ends go, and the result is cut at 60 characters. In the last case "É" is not a plain
  // letter and is trimmed from the front, "é" and the space merge into one underscore, leaving
  // "t_2026". If nothing is left, the name is "unknown".
  const std::pair<QString, QString> cases[] = {
      {"Open Tally Editor", "open_tally_editor"},
      {"open  tally--editor!", "open_tally_editor"},
      {"__Kill__Sheet__", "kill_sheet"},
      {"error_Trip sheet", "error_trip_sheet"},
      {QString(70, 'a'), QString(60, 'a')},
      {"?!.,;", "unknown"},
      {"", "unknown"},
      {QString::fromUtf8("Été 2026"), "t_2026"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(AppStats::nameFor(in), out) << in.toStdString();
}

TEST_F(Usage, EightyNamesAreHeldAndAHeldNameStillGrows) {
  // Counts and timings share one limit: 79 counts plus one timing make 80, so a new name of either
  // kind is then ignored.
  for (int i = 0; i < 79; ++i) stats().count(QString("c%1").arg(i));
  stats().time("Draw Time", 2500us);
  EXPECT_EQ(stats().counts().size() + stats().timings().size(), 80u);
  stats().count("one more");
  stats().time("another timing", 1ms);
  EXPECT_FALSE(stats().counts().count("one_more"));
  EXPECT_FALSE(stats().timings().count("another_timing"));
  // "C0" normalises to the held name "c0", so it is accepted at the limit: 1 + 4 = 5.
  stats().count("C0", 4);
  // Fractions are dropped per call, not from the sum: 2500us gives 2 ms and 999us gives 0, so the
  // total is 2 ms over 2 calls. Adding first would have given 3.
  stats().time("draw time", 999us);  // whole milliseconds, fraction dropped
  EXPECT_EQ(stats().counts().at("c0"), 5);
  EXPECT_EQ(stats().timings().at("draw_time"), (AppStats::Timing{2, 2}));
}

TEST_F(Usage, FlushKeepsTheSumsUntilDeliveredAnd400DropsThem) {
  stats().count("tally opened", 3);
  stats().time("export", 40ms);
  loop::run(stats().flush());  // nobody signed in: nothing goes, nothing is lost
  EXPECT_TRUE(functions.requests.isEmpty());
  EXPECT_EQ(stats().counts().at("tally_opened"), 3);

  auto cloud = env.signIn("u1");
  status = 503;
  // Starts the send without waiting for it, so the next two lines run while it is still open.
  auto first = loop::startVoid(stats().flush());
  stats().count("tally opened");  // counted while the send is out
  loop::run(stats().flush());     // exclusive: does nothing meanwhile
  first->get();
  ASSERT_EQ(functions.requests.size(), 1);
  // The body holds the sums from when the send began, so the later count is missing from it.
  EXPECT_EQ(lastBody(),
            Json::parse(R"({"counts":{"tally_opened":3},"timings":{"export":{"ms":40,"n":1}},"platform":"windows"})"));
  EXPECT_TRUE(functions.requests.last().headers.value("authorization").startsWith("Bearer fake-token-u1"));
  EXPECT_EQ(functions.requests.last().headers.value("x-kestrove-client"), "windows");
  // The 503 kept the 3 already sent, and the one counted meanwhile was added to them: 3 + 1 = 4.
  EXPECT_EQ(stats().counts().at("tally_opened"), 4);

  status = 400;  // delivered as far as the app is concerned: the sums are gone
  loop::run(stats().flush());
  EXPECT_EQ(lastBody()["counts"]["tally_opened"], 4);
  EXPECT_EQ(lastBody()["timings"]["export"]["n"], 1);
  EXPECT_TRUE(stats().counts().empty());
  EXPECT_TRUE(stats().timings().empty());

  // Like 503, this reply keeps the sums for a later send, unlike 400.
  status = 429;
  stats().count("x");
  loop::run(stats().flush());
  EXPECT_EQ(stats().counts().at("x"), 1);
}

TEST_F(Usage, StartCountsTheOpeningAndSendsEvery120SecondsAndInTheBackground) {
  auto cloud = env.signIn("u1");
  stats().start();
  // A second start must not count another opening.
  stats().start();
  EXPECT_EQ(stats().counts().at("app_open"), 1);
  env.clock.advance(119s);
  QCoreApplication::processEvents();
  EXPECT_TRUE(functions.requests.isEmpty());
  env.clock.advance(1s);
  // Also waits for the send to end, because a flush during an open send does nothing and the
  // background send below would be lost.
  ASSERT_TRUE(loop::until([&] { return functions.requests.size() == 1 && !stats().isSending(); }));
  stats().count("paused");
  // Losing focus alone sends nothing; only the hidden state below triggers the flush.
  stats().onLifecycle(Qt::ApplicationInactive);
  QCoreApplication::processEvents();
  EXPECT_EQ(functions.requests.size(), 1);
  stats().onLifecycle(Qt::ApplicationHidden);
  EXPECT_TRUE(loop::until([&] { return functions.requests.size() == 2; }));
  EXPECT_EQ(lastBody()["counts"]["paused"], 1);
}

TEST_F(Usage, PresenceOncePerUtcDayWithTheDayCount) {
  // Two minutes before midnight UTC. The later step to 00:01 is only three minutes on but a new
  // date, so the count follows calendar days, not 24-hour spans.
  env.clock.setNow(QDateTime(QDate(2026, 3, 1), QTime(23, 58), Qt::UTC));
  status = 500;  // the first try fails: nothing is stored, the next return tries again
  loop::run(AppPresence::instance().ping());
  EXPECT_FALSE(env.prefs.contains(AppPresence::kLastDayKey));
  status = 200;
  loop::run(AppPresence::instance().ping());
  // The failed try did not count: the first delivered ping still reports day 1.
  EXPECT_EQ(lastBody(), Json::parse(R"({"platform":"windows","country":"NO","days":1})"));
  EXPECT_FALSE(functions.requests.last().headers.contains("authorization"));  // a guest
  EXPECT_EQ(env.prefs.getString(AppPresence::kLastDayKey), QString("2026-03-01"));
  AppPresence::instance().onLifecycle(Qt::ApplicationHidden);
  AppPresence::instance().onLifecycle(Qt::ApplicationActive);  // the same UTC day: nothing
  QCoreApplication::processEvents();
  EXPECT_EQ(functions.requests.size(), 2);

  auto cloud = env.signIn("u1");
  env.clock.setNow(QDateTime(QDate(2026, 3, 2), QTime(0, 1), Qt::UTC));
  // Coming back from the inactive state is enough to trigger the ping; the app need not have been
  // hidden.
  AppPresence::instance().onLifecycle(Qt::ApplicationInactive);
  AppPresence::instance().onLifecycle(Qt::ApplicationActive);
  ASSERT_TRUE(loop::until([&] { return functions.requests.size() == 3; }));
  EXPECT_EQ(lastBody()["days"], 2);
  EXPECT_TRUE(functions.requests.last().headers.value("authorization").startsWith("Bearer "));
  // The server sees the request before the app has handled the reply, so the stored count has to
  // be waited for separately.
  loop::until([&] { return env.prefs.getInt(AppPresence::kDaysKey) == 2; });
  EXPECT_EQ(env.prefs.getInt(AppPresence::kDaysKey), 2);
}
