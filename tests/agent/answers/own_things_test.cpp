/*
 * Checks how OwnThings::gather turns a request into a note about the user's own files. The request
 * must first point at something of the user's; only then does the search run, and its hits are
 * filtered, counted and cut to length. Searches are passed in as coroutines, so the tests can
 * count calls, throw, or hold an answer back. The timing test drives the registered store with a
 * fake clock and must unregister it afterwards.
 */
#include "agent/answers/own_things.h"

#include "core/runtime/fake_clock.h"
#include "core/runtime/one_shot.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

QString gatherNow(const QString& request, const QList<OwnFileHit>& hits, bool skip = false, int* searches = nullptr) {
  // The search ignores its query and returns the given hits, so the result depends only on gather.
  // The counter shows whether a search was started at all.
  auto task = OwnThings::gather(request, skip, [hits, searches](QString) -> QCoro::Task<QList<OwnFileHit>> {
    if (searches) ++*searches;
    co_return hits;
  });
  return QCoro::waitFor(task);
}

}  // namespace

TEST(OwnThings, OnlyRequestsThatPointAtTheUsersOwnThingsSearch) {
  int searches = 0;
  const QList<OwnFileHit> good{{"tally.xlsx", 2.5, "  5 in DP, 93 joints  "}};
  EXPECT_EQ(gatherNow("what is a kick?", good, false, &searches), "");
  EXPECT_EQ(searches, 0);
  EXPECT_EQ(gatherNow("use my last tally", good, true, &searches), "");  // nobody signed in owns the data
  EXPECT_EQ(searches, 0);
  EXPECT_EQ(gatherNow("use my last tally", good, false, &searches),
            "From the user's own files (step 1 of the order; name the file you use):\n[tally.xlsx] 5 in DP, 93 joints");
  EXPECT_EQ(searches, 1);
  for (const char* own : {"same as before", "the last well", "ملفي", "نفس الخزانات"})
    EXPECT_TRUE(OwnThings::pointsAtOwn(QString::fromUtf8(own))) << own;
  for (const char* other : {"myself is fine", "the pump", "نفسه"})
    EXPECT_FALSE(OwnThings::pointsAtOwn(QString::fromUtf8(other))) << other;
}

TEST(OwnThings, WeakEmptyAndExtraHitsStayOut) {
  // Scores of 0.6 and 0.9 are too weak, while 1.0 in the next list is enough.
  EXPECT_EQ(gatherNow("use my last tally", {{"a", 0.6, "x"}, {"b", 0.9, "y"}}), "");
  const QList<OwnFileHit> hits{{"one", 5, "1"},   {"blank", 9, "   "}, {"two", 1.0, "2"},
                               {"three", 3, "3"}, {"four", 2, "4"},    {"five", 2, "5"}};
  // Taking the text from the second line on drops the heading. Hits keep the order they came in
  // and are not sorted by score. The blank one takes no place, so "three" still fits and the limit
  // of three drops "four" and "five".
  EXPECT_EQ(gatherNow("our tanks", hits).section(u'\n', 1), "[one] 1\n[two] 2\n[three] 3");
}

TEST(OwnThings, TheNoteIsCutAtItsLengthNeverInsideAPair) {
  const QString heading = QStringLiteral("From the user's own files (step 1 of the order; name the file you use):\n");
  // "[f] " is 4 units: the 2,996th and 2,997th units of the snippet are a pair at the cut.
  const QString snippet = QString(2995, u'a') + QString::fromUtf16(u"😀") + QString(500, u'b');
  const QString note = gatherNow("my file", {{"f", 2, snippet}});
  // The tag's 4 units and the 2995 letters make 2999, so only half of the emoji would fit. It is
  // left out whole, one unit short of the limit.
  EXPECT_EQ(note.size(), heading.size() + OwnThings::kNoteLength - 1);
  EXPECT_FALSE(note.back().isHighSurrogate());
  const QString plain = gatherNow("my file", {{"f", 2, QString(3500, u'c')}});
  EXPECT_EQ(plain.size(), heading.size() + OwnThings::kNoteLength);
}

TEST(OwnThings, AFailedOrSlowSearchGivesNoNote) {
  // The co_return is never reached, but it makes the lambda a coroutine. Without it the exception
  // would leave the call itself instead of travelling through the task.
  auto failing = [](QString) -> QCoro::Task<QList<OwnFileHit>> {
    throw std::runtime_error("store closed");
    co_return {};
  };
  EXPECT_EQ(QCoro::waitFor(OwnThings::gather("my tally", false, failing)), "");

  // The registered store answers only when the test says so; three seconds of fake time
  // end the wait.
  FakeClock clock;
  // Shared ownership lets the test complete the answer after the store's coroutine has taken its
  // own hold on it.
  auto answer = std::make_shared<OneShot>();
  AgentLookups::setOwnFiles([answer](QString, int maxCount) -> QCoro::Task<QList<OwnFileHit>> {
    EXPECT_EQ(maxCount, 3);
    co_await *answer;
    co_return QList<OwnFileHit>{{"late", 5, "late"}};
  });
  auto task = OwnThings::gather("my tally", false, OwnThings::storeSearch(clock));
  clock.advance(std::chrono::milliseconds(2999));
  EXPECT_FALSE(task.isReady());
  clock.advance(std::chrono::milliseconds(1));
  ASSERT_TRUE(task.isReady());
  EXPECT_EQ(QCoro::waitFor(task), "");
  answer->complete();  // the late answer is dropped
  // An answer in time is used.
  auto quick = std::make_shared<OneShot>();
  AgentLookups::setOwnFiles([quick](QString, int) -> QCoro::Task<QList<OwnFileHit>> {
    co_await *quick;
    co_return QList<OwnFileHit>{{"tally.xlsx", 5, "93 joints"}};
  });
  auto inTime = OwnThings::gather("my tally", false, OwnThings::storeSearch(clock));
  // The wait is counted from the start of this search, not from the clock's zero, so 2000 ms is
  // still inside the three seconds.
  clock.advance(std::chrono::milliseconds(2000));
  quick->complete();
  EXPECT_TRUE(QCoro::waitFor(inTime).endsWith("[tally.xlsx] 93 joints"));
  // The registration is global and would reach later tests. Clearing it also sets up the last
  // check: with no store there is no note.
  AgentLookups::setOwnFiles(nullptr);
  EXPECT_EQ(QCoro::waitFor(OwnThings::gather("my tally", false, OwnThings::storeSearch(clock))), "");
}
