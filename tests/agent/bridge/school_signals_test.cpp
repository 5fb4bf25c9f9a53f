/*
 * Checks what is read out of a JSON trace: a list of signal names and a plain sentence on what
 * fell short. Separate tests cover which short messages count as a refusal, how the stored opt-in
 * is read back, and an undone notice that reaches its listeners only after the call has returned.
 */
#include "agent/bridge/school_signals.h"
#include "core/runtime/fake_clock.h"
#include "core/utils/json.h"
#include "fakes/memory_preferences.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(SchoolSignals, SignalsOfATraceInTheirOrder) {
  struct Case {
    Json trace;
    int delivered, expected;
    QStringList want;
  };
  // The order of the result is not the trace's: claims_removed comes second in the first case, but
  // its signal comes first. One tool error says nothing while two give tool_shape, an empty
  // held_back list is enough for not_done, and 3 files against 2 expected are extra, but not
  // against 0.
  const Case cases[] = {
      {Json{{"guards", {"figure_no_source", "claims_removed"}}}, 0, 0, {"claim_unproven", "figure_no_source"}},
      {Json{{"tools", {{{"out", "error"}, {"field", "tvd"}}, {{"out", "error"}, {"field", "md"}}}}},
       0,
       0,
       {"tool_shape"}},
      {Json{{"tools", {{{"out", "error"}, {"field", "tvd"}}}}}, 0, 0, {}},
      {Json{{"unsourced", 0}, {"guards", {"figures_removed"}}}, 0, 0, {"value_unsourced"}},
      {Json::object(), 3, 2, {"extra_files"}},
      {Json::object(), 3, 0, {}},
      {Json{{"engine", {{"held_back", Json::array()}}}}, 0, 0, {"not_done"}},
      {Json{{"guards", "not a list"}, {"tools", 3}, {"engine", "x"}}, 0, 0, {}},  // wrong kinds say nothing
      {Json{{"guards", {1, "screen_nudge", nullptr}}}, 0, 0, {"screen_missed"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SchoolSignals::ofTrace(c.trace, c.delivered, c.expected), c.want) << c.trace.dump();
}

TEST(SchoolSignals, ShortfallInPlainWords) {
  EXPECT_EQ(SchoolSignals::shortfallOf(Json::object()), QString("the user said it was not what they wanted"));
  // Only the entries of met that are false are named, so open is left out; the parts are joined by
  // a semicolon.
  EXPECT_EQ(SchoolSignals::shortfallOf(Json{{"met", {{"save", false}, {"open", true}}}, {"guards", {"screen_nudge"}}}),
            QString("not done: save; the task was not done on the app screen at first"));
  EXPECT_EQ(SchoolSignals::shortfallOf(Json{{"differs", {"MW 12", "TVD 9000"}}}),
            QString("the screen differed from the request (MW 12; TVD 9000)"));
}

TEST(SchoolSignals, ShortRefusals) {
  struct Case {
    QString message;
    bool no;
  };
  // Whole words count, so nothing and wrongly are no refusals. An opening yes outweighs the Arabic
  // no after it, and the Latin la is not that word.
  const Case cases[] = {
      {"No, that is wrong", true},   {"لا", true},          {"نعم، لا بأس", false}, {"not right at all", true},
      {"nothing to add", false},     {"Нет, не так", true}, {"不对", true},         {"non merci", true},
      {"Está mal el cálculo", true}, {"wrongly", false},    {"  nope", true},       {"la", false},
  };
  for (const Case& c : cases) EXPECT_EQ(SchoolSignals::isNo(c.message), c.no) << c.message.toStdString();
  // 3 + 197 = 200 characters is the longest message still read as a refusal.
  EXPECT_TRUE(SchoolSignals::isNo("no " + QString(197, 'x')));   // 200 characters
  EXPECT_FALSE(SchoolSignals::isNo("no " + QString(198, 'x')));  // 201
  EXPECT_FALSE(SchoolSignals::isNo("no, " + QString(246, 'x')));
}

TEST(SchoolSignals, TheOptInAndItsFailedRead) {
  MemoryPreferences prefs;
  prefs.install();
  EXPECT_TRUE(SchoolSignals::helpImprove());  // never set
  EXPECT_TRUE(SchoolSignals::setHelpImprove(false));
  EXPECT_FALSE(SchoolSignals::helpImprove());
  // The stored value is a string, not a boolean: it counts as no, unlike a key that was never set.
  prefs.setValue(SchoolSignals::kHelpImproveKey, Json("yes"));  // a value that cannot be read as the choice
  EXPECT_FALSE(SchoolSignals::helpImprove());
  prefs.remove(SchoolSignals::kHelpImproveKey);
  // The key is gone, as in the first check, where the answer was yes; the failed read alone turns
  // it into no.
  prefs.readOnly = true;  // the store could not be read at all
  EXPECT_FALSE(SchoolSignals::helpImprove());
}

TEST(SchoolSignals, UndoneReachesListenersAfterTheCall) {
  FakeClock clock;
  clock.install();
  QStringList heard;
  // Declared after heard, so it is destroyed first and ends the connection before the list the
  // lambda writes to is gone.
  QObject context;
  QObject::connect(&SchoolSignals::undone(), &UndoneSignals::undone, &context, [&](const QString& r) { heard << r; });
  SchoolSignals::undoneByUser("saved tallies undone");
  EXPECT_TRUE(heard.isEmpty());
  // Advancing by zero runs what is already due without letting time pass.
  clock.advance(0ms);
  EXPECT_EQ(heard, QStringList({"saved tallies undone"}));
}
