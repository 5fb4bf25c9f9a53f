// The assistant's stores as a device holds them: lessons and switches from their stored
// copies, habits in the real preferences file, the cache's reading of questions.

#include "agent/memory/lessons_store.h"
#include "agent/memory/qa_cache.h"
#include "agent/memory/vessio_habits.h"
#include "agent/memory/vessio_switches.h"
#include "core/platform/document_store.h"
#include "core/platform/preferences.h"
#include "core/routing/navigator.h"
#include "core/utils/json.h"
#include "support/event_loop.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QWidget>
#include <memory>
#include "support/processor_time.h"

namespace {

// The real preferences file, in a folder of the test's own.
struct PrefsFile : ::testing::Test {
  QTemporaryDir dir;
  std::unique_ptr<JsonFilePreferences> prefs;
  void SetUp() override { reopen(); }
  void reopen() {
    Preferences::setInstance(nullptr);
    prefs = std::make_unique<JsonFilePreferences>(dir.filePath("prefs.json"));
    Preferences::setInstance(prefs.get());
  }
  void TearDown() override {
    Preferences::setInstance(nullptr);
    LessonsStore::instance().resetForTesting();
    VessioSwitches::instance().resetForTesting();
    VessioHabits::resetForTesting();
  }
};

Json lesson(const std::string& id, int length, Json when = nullptr, const char* kind = "prompt",
            const char* scope = "all") {
  Json l = Json::object();
  l["id"] = id;
  l["do"] = std::string(length, 'x');
  l["kind"] = kind;
  l["scope"] = scope;
  if (!when.is_null()) l["when"] = when;
  return l;
}

void storeLessons(const Json& lessons) {
  Json copy = Json::object();
  copy["at"] = "2026-01-01T00:00:00.000Z";
  copy["lessons"] = lessons;
  Preferences::instance().setValue("school_lessons_v1", copy);
  LessonsStore::instance().resetForTesting();
  loop::run(LessonsStore::instance().refresh());  // the cloud is not ready: the stored copy only
}

QStringList ids(const QList<Lesson>& ls) {
  QStringList out;
  for (const Lesson& l : ls) out << l.id;
  return out;
}

}  // namespace

using Lessons = PrefsFile;

TEST_F(Lessons, ATurnGetsAtMostFiveAnd1200Characters) {
  storeLessons(Json::array(
      {lesson("a", 100), lesson("b", 100), lesson("c", 100), lesson("d", 100), lesson("e", 100), lesson("f", 100)}));
  EXPECT_EQ(ids(LessonsStore::instance().forTurn(std::nullopt, "x", {})), (QStringList{"a", "b", "c", "d", "e"}));
  storeLessons(Json::array({lesson("a", 700), lesson("b", 600), lesson("c", 100)}));
  EXPECT_EQ(ids(LessonsStore::instance().forTurn(std::nullopt, "x", {})), (QStringList{"a"}));
  // 100,000 lessons still give five.
  Json many = Json::array();
  for (int i = 0; i < 100000; ++i) many.push_back(lesson("l" + std::to_string(i), 10));
  storeLessons(many);
  EXPECT_EQ(LessonsStore::instance().forTurn(std::nullopt, "x", {}).size(), 5);
}

TEST_F(Lessons, WordsScreensToolsAndHints) {
  storeLessons(Json::array({
      lesson("words", 10, Json{{"words", {"Trip", "pooh"}}}),
      lesson("screen", 10, Json{{"screen", "manage_trip_sheet"}}),
      lesson("tool", 10, Json{{"tool", "manage_tally"}}),
      lesson("other_scope", 10, nullptr, "prompt", "deep"),
      lesson("hint_any", 10, Json{{"tool", "manage_tally"}}, "tool_hint"),
      lesson("hint_code", 10, Json{{"tool", "manage_tally"}, {"errorCode", "count"}}, "tool_hint"),
      lesson("hint_scoped", 10, Json{{"tool", "lookup_tubular"}}, "tool_hint", "deep"),
      lesson("bad_when", 10, Json("not a map")),
      Json("not a lesson"),
  }));
  const LessonsStore& s = LessonsStore::instance();
  EXPECT_EQ(ids(s.forTurn(std::nullopt, "Start a trip sheet", {})), (QStringList{"words"}));
  EXPECT_EQ(ids(s.forTurn(std::nullopt, "tripping out", {})), (QStringList{"words"}));
  EXPECT_EQ(ids(s.forTurn(std::nullopt, "start a tally", {})), (QStringList{}));
  EXPECT_EQ(ids(s.forTurn(QString("manage_trip_sheet"), "a", {})), (QStringList{"screen"}));
  EXPECT_EQ(ids(s.forTurn(QString("manage_tally"), "a", {})), (QStringList{"tool"}));
  EXPECT_EQ(ids(s.forTurn(std::nullopt, "a", {"manage_tally"})), (QStringList{"tool"}));
  EXPECT_EQ(s.hintFor("manage_tally", "length")->id, "hint_any");
  EXPECT_FALSE(s.hintFor("lookup_tubular", ""));
  EXPECT_EQ(s.lessons().size(), 7);  // the stored lesson that does not read is skipped
  EXPECT_THROW(Lesson::fromJson(lesson("w", 1, Json{{"words", "trip"}})), std::invalid_argument);
}

TEST_F(Lessons, AStoredCopyThatIsNotJsonReadsAsNone) {
  Preferences::instance().setValue("school_lessons_v1", Json("{not json"));
  LessonsStore::instance().resetForTesting();
  loop::run(LessonsStore::instance().refresh());
  EXPECT_TRUE(LessonsStore::instance().lessons().isEmpty());
  EXPECT_FALSE(LessonsStore::instance().busy());
}

using VessioSwitchesLocal = PrefsFile;

TEST_F(VessioSwitchesLocal, OnlyValuesOfTheRightKindApply) {
  VessioSwitches& v = VessioSwitches::instance();
  EXPECT_TRUE(v.leanPrompt());
  EXPECT_EQ(v.valueParents(), ValueParentsMode::shadow);
  for (const char* mode : {"ON", "strict", ""}) {
    v.apply(Json{{"valueParents", mode}});
    EXPECT_EQ(v.valueParents(), ValueParentsMode::shadow) << mode;
  }
  v.apply(Json{{"valueParents", "on"}, {"leanPrompt", "false"}, {"directFormula", 0}});
  EXPECT_EQ(v.valueParents(), ValueParentsMode::on);
  EXPECT_TRUE(v.leanPrompt());
  EXPECT_TRUE(v.directFormula());
  v.apply(Json{{"leanPrompt", false}});
  EXPECT_FALSE(v.leanPrompt());
  v.apply(Json("not a map"));
  EXPECT_FALSE(v.leanPrompt());

  // A stored copy that is not JSON leaves the defaults.
  v.resetForTesting();
  Preferences::instance().setValue("vessio_switches_v1", Json("{\"leanPrompt\": fal"));
  loop::run(v.refresh());
  EXPECT_TRUE(v.leanPrompt());
  EXPECT_FALSE(v.fetchedAt());

  // A guest's device uses the stored copy.
  v.resetForTesting();
  Preferences::instance().setValue(
      "vessio_switches_v1", Json{{"at", "2026-01-01T00:00:00.000Z"}, {"leanPrompt", false}, {"valueParents", "off"}});
  loop::run(v.refresh());
  EXPECT_FALSE(v.leanPrompt());
  EXPECT_EQ(v.valueParents(), ValueParentsMode::off);
  ASSERT_TRUE(v.fetchedAt());
}

using Habits = PrefsFile;

TEST_F(Habits, CountsPerAccountFromTheNavigator) {
  Navigator nav;
  nav.resize(400, 300);
  nav.addObserver(&habitsObserver());
  auto push = [&](const QString& name) { nav.pushNamed(name); };
  nav.setGenerator([](const RouteSettings& s) { return std::make_unique<Route>(s, new QWidget); });

  push("/kill_sheet");
  EXPECT_TRUE(VessioHabits::counts().isEmpty());  // nobody's account yet
  EXPECT_TRUE(VessioHabits::top().isEmpty());

  VessioHabits::useAccount(QString("a"));
  for (int i = 0; i < 3; ++i) push("/trip_sheet");
  push("/volumes");
  push("/tallies");
  push("/kill_sheet?x=1");
  EXPECT_EQ(VessioHabits::top(), (QStringList{"/trip_sheet"}));
  VessioHabits::recordTool("convert_file");
  VessioHabits::recordTool("convert_file");
  VessioHabits::recordTool("manage_tally");
  VessioHabits::recordTool("calculate_hole_volumes");
  // Equal counts keep the order they were first counted in.
  EXPECT_EQ(VessioHabits::top(), (QStringList{"/trip_sheet", "/volumes"}));

  VessioHabits::useAccount(QString("b"));
  EXPECT_TRUE(VessioHabits::counts().isEmpty());
  VessioHabits::recordRoute(QString("/formulas"));
  reopen();  // the counts went to the file
  VessioHabits::useAccount(QString("a"));
  EXPECT_EQ(VessioHabits::top(), (QStringList{"/trip_sheet", "/volumes"}));
  EXPECT_EQ(VessioHabits::counts().size(), 3);
  VessioHabits::useAccount(std::nullopt);
  EXPECT_TRUE(VessioHabits::counts().isEmpty());

  // Counts that do not read give none.
  Preferences::instance().setValue(VessioHabits::preferenceKey("c"), Json{{"/volumes", "many"}});
  VessioHabits::useAccount(QString("c"));
  EXPECT_TRUE(VessioHabits::counts().isEmpty());
  Preferences::instance().setValue(VessioHabits::preferenceKey("d"), Json{{"/volumes", 2.7}});
  VessioHabits::useAccount(QString("d"));
  EXPECT_EQ(VessioHabits::counts().value(0).second, 2);
  nav.removeObserver(&habitsObserver());
}

TEST(QACache, WhatTheCacheMayAnswer) {
  for (const char* q : {"SIDPP 500 psi?", "is 12.5 ppg heavy", "what about ٥٫٥ ppg", "run 30 joints", "TVD: 10000"})
    EXPECT_FALSE(QACache::mayAnswer(q, false)) << q;
  EXPECT_TRUE(QACache::mayAnswer("what is a kick", false));
  EXPECT_FALSE(QACache::mayAnswer("what is a kick", true));
  for (const QString& text : {QString("1 1 ").repeated(250000), QString::fromUtf16(u"٥٫٥ 😀 ").repeated(120000),
                              QString("1,").repeated(500000)}) {
    testsupport::CpuTimer t;
    t.start();
    QACache::mayAnswer(text, false);
    EXPECT_LT(t.elapsed(), 2000);
  }
}

TEST(QACache, KeywordsStandAsWords) {
  QACache::setEntriesForTesting({
      Json{{"answer", "flagged"}, {"keywords", {"kick"}}, {"flaggedForReview", true}},
      Json{{"answer", "none"}, {"keywords", Json::array()}},
      Json{{"answer", 5}, {"keywords", {"kick"}}},
      Json{{"answer", "A kick is an influx."}, {"keywords", {"Kick", "what"}}, {"autoPromoted", true}},
      Json{{"answer", "Any kick."}, {"keywords", {"kick"}}},
  });
  EXPECT_EQ(QACache::lookup("  What is a KICK "), (CacheResult{"A kick is an influx.", true}));
  EXPECT_FALSE(QACache::lookup("kickoff point"));
  EXPECT_EQ(QACache::lookup("kick?"), (CacheResult{"Any kick.", false}));
  EXPECT_EQ(QACache::lookup(QString::fromUtf16(u"ماkickهو")), (CacheResult{"Any kick.", false}));
  // An empty keyword stands wherever no letter or digit is on either side.
  QACache::setEntriesForTesting({Json{{"answer", "empty"}, {"keywords", {""}}}});
  EXPECT_FALSE(QACache::lookup("ab"));
  EXPECT_TRUE(QACache::lookup("ab?"));
  QACache::resetForTesting();
  EXPECT_FALSE(QACache::lookup("kick"));

  const QDateTime now = QDateTime::currentDateTimeUtc();
  EXPECT_TRUE(QACache::isExpired(Json{{"expiresAt", DocumentStore::timestamp(now.addSecs(-60))}}, now));
  EXPECT_FALSE(QACache::isExpired(Json{{"expiresAt", "2000-01-01"}}, now));
  EXPECT_FALSE(QACache::isExpired(Json::object(), now));
}

TEST(QACache, ThePromptAsksForAGenericEntry) {
  const QStringList lines = CachePromoter::prompt("q?", "a.").split('\n');
  ASSERT_EQ(lines.size(), 22);
  EXPECT_EQ(lines[3], "Question: q?");
  EXPECT_EQ(lines[8], "  \"answer\": \"Clean concise answer under 80 words suitable for caching\",");
  EXPECT_EQ(lines[15], "{\"answer\": null, \"keywords\": []}.");
  EXPECT_EQ(lines[21], "- Do not use generic words such as \"what\" or \"is\"");
}
