// Reports to staff, their transcript and readable answer, and the task card's text.

#include "agent/bridge/school_signals.h"
#include "agent/sessions/assistant_reports.h"
#include "core/utils/json.h"
#include "fakes/fake_cloud_session.h"
#include "fakes/memory_document_store.h"
#include "fakes/memory_preferences.h"
#include "support/event_loop.h"

#include <gtest/gtest.h>

namespace {

// Shared ground for the tests that send reports. SetUp replaces preferences, document store and
// cloud session with in-memory fakes and signs in "u1", so a test starts with an account and an
// empty collection.
struct Reports : ::testing::Test {
  MemoryPreferences prefs;
  std::shared_ptr<MemoryDocumentStore> store;
  std::shared_ptr<FakeCloudSession> session;
  void SetUp() override {
    prefs.install();
    store = MemoryDocumentStore::install();
    session = FakeCloudSession::install();
    CloudUser u;
    u.uid = "u1";
    session->signInAs(u);
  }
  // Reads the collection afresh at each call. Nothing clears it within a test, so expected sizes
  // add up from one send to the next.
  std::vector<StoredDocument> sent() const { return store->documentsOf("assistant_reports"); }
};

// Fills only the basic fields. Reason, signals and trace stay unset, so a test that needs them
// sets them itself.
AssistantReport report(TurnProblem p) {
  AssistantReport r;
  r.problem = p;
  r.answer = "Done.";
  r.model = "m";
  r.question = "q";
  r.title = "t";
  return r;
}

}  // namespace

TEST_F(Reports, UserReportsAlwaysGoAutomaticOnesOnlyWithTheOptIn) {
  // With the opt-in off, the failed turn is dropped but the user's own report still goes out.
  SchoolSignals::setHelpImprove(false);
  loop::run(AssistantReports::send(report(TurnProblem::failed)));
  EXPECT_TRUE(sent().empty());
  loop::run(AssistantReports::send(report(TurnProblem::userReport)));
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_EQ(sent()[0].data["kind"], "user");
  SchoolSignals::setHelpImprove(true);
  loop::run(AssistantReports::send(report(TurnProblem::slow)));
  ASSERT_EQ(sent().size(), 2u);

  // Without an account even a user's own report is not stored, so the count stays at 2.
  session->signInAs(std::nullopt);
  loop::run(AssistantReports::send(report(TurnProblem::userReport)));
  EXPECT_EQ(sent().size(), 2u);
  session->signInAs(CloudUser{.uid = "u1"});
  // Signing in again comes first, since a send without an account would never reach the store.
  // From here each store operation fails, whatever its arguments.
  store->failWhen = [](const QString&, const QString&) { return std::optional<QString>("unavailable"); };
  loop::run(AssistantReports::send(report(TurnProblem::userReport)));  // logged, never thrown
}

TEST_F(Reports, TheRecordCutsItsFieldsAndLeavesOutWhatIsEmpty) {
  AssistantReport r = report(TurnProblem::noticed);
  // Each value is longer than its limit: 5000 characters are cut to 3000, 200 to 160, 100 to 80,
  // and 20 signals to 15.
  r.answer = QString(5000, 'a');
  r.title = QString(200, 't');
  r.reason = QString(100, 'r');
  for (int i = 0; i < 20; ++i) r.signalNames << QString("s%1").arg(i);
  // An empty object counts as empty, so the key is left out and not written as {}.
  r.trace = Json::object();
  const Json j = AssistantReports::recordOf(r, "u1");
  EXPECT_EQ(j["answer"].get<std::string>().size(), 3000u);
  EXPECT_EQ(j["title"].get<std::string>().size(), 160u);
  EXPECT_EQ(j["reason"].get<std::string>().size(), 80u);
  EXPECT_EQ(j["signals"].size(), 15u);
  EXPECT_EQ(j["kind"], "auto");
  for (const char* absent : {"transcript", "trace", "comment", "rating"}) EXPECT_FALSE(j.contains(absent)) << absent;
  // Keys must keep the order in which they were added; sorted keys would put "answer" ahead of
  // "userId".
  std::vector<std::string> keys;
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys.front(), "userId");
  EXPECT_EQ(keys.back(), "timestamp");
}

TEST(ReportText, ReadableAnswersAndTranscripts) {
  struct Case {
    const char* reply;
    const char* readable;
  };
  // An opening next tag of either case becomes an arrow and a space, even when it is never closed.
  // Other tags vanish but their text stays, and line breaks are kept.
  for (const Case& c : {Case{"Done.<next> Export the sheet </next>", "Done.→ Export the sheet"},
                        Case{"Kill mud <hl>11.2 ppg</hl> <WARN>watch</warn>", "Kill mud 11.2 ppg watch"},
                        Case{"A<NEXT>one\ntwo", "A→ one\ntwo"}, Case{"<next>a</next><next>b</next>", "→ a→ b"}})
    EXPECT_EQ(AssistantReports::readable(c.reply), c.readable) << c.reply;

  QList<TranscriptEntry> chat;
  const QDateTime at(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);
  // The last 40 of 55 entries are m15 to m54, and only then is blank entry 50 dropped. Dropping
  // blanks first would make the list start at m14.
  for (int i = 0; i < 55; ++i) chat << TranscriptEntry{at, "user", i == 50 ? "   " : QString("m%1").arg(i)};
  chat[54].text = QString(2000, 'x');
  const Json t = AssistantReports::transcriptOf(chat);
  ASSERT_EQ(t.size(), 39u);  // the last 40, one of them blank
  EXPECT_EQ(t[0]["text"], "m15");
  EXPECT_EQ(t[38]["text"].get<std::string>().size(), 1500u);
  EXPECT_EQ(t[0]["at"], "2026-03-01T10:00:00.000Z");
}

TEST(TaskResults, TheCardAsText) {
  // The "list" value has no line in the card, while formulas and inputs get sections of their own.
  const Json result = Json::parse(R"J({"kill_mud_weight": 0.052, "total_volume": 1250.5, "strokes": 1200, "note": "ok",
      "list": [1], "formulas": {"a": "KMW = MW + SIDPP/(0.052*TVD)"}, "inputs_used": {"mud_weight_original": 10.5, "tvd": 10000}})J");
  // The time is passed in, which keeps the expected text fixed; its 9 seconds are not shown.
  const QDateTime now(QDate(2026, 3, 1), QTime(14, 5, 9));
  // A fractional result gets two decimals (1250.5 becomes 1250.50), but an integer and the inputs
  // print as they stand.
  EXPECT_EQ(*task_results::exportText("calculate_kill_sheet", result, now),
            "═══ Kill Sheet ═══\nGenerated: 2026-03-01 14:05\n\n── Results ──\n  Kill Mud Weight: 0.052\n"
            "  Total Volume: 1250.50\n  Strokes: 1200\n  Note: ok\n\n── Formulas ──\n  KMW = MW + SIDPP/(0.052*TVD)\n\n"
            "── Inputs Used ──\n  Mud Weight Original: 10.5\n  Tvd: 10000\n\n── Vessio ──\n");
  // A tool without a known title shows its raw name. The Results heading stays even when empty,
  // while Formulas disappears.
  EXPECT_EQ(*task_results::exportText("odd_tool", Json::parse(R"({"inputs_used": {"a_b": "x"}})"), now),
            "═══ odd_tool ═══\nGenerated: 2026-03-01 14:05\n\n── Results ──\n\n── Inputs Used ──\n  A B: x\n\n── "
            "Vessio ──\n");
  // No tool name, or a null result, gives no text at all.
  EXPECT_FALSE(task_results::exportText("", result, now));
  EXPECT_FALSE(task_results::exportText("x", Json(), now));
  // Zero and values from one upwards get two decimals. Smaller ones lose trailing zeros, and
  // 0.00001234 keeps its digits where four decimals would round it to nothing.
  for (const auto& [v, text] : std::vector<std::pair<double, const char*>>{{0.052, "0.052"},
                                                                           {0.123456, "0.1235"},
                                                                           {-0.5, "-0.5"},
                                                                           {0, "0.00"},
                                                                           {1250.5, "1250.50"},
                                                                           {3, "3.00"},
                                                                           {0.00001234, "0.00001234"}})
    EXPECT_EQ(task_results::cardNumber(v), text) << v;
}

TEST(TaskResults, OnlyMoreThanThreeNewEntriesAreLearned) {
  Json history = Json::array();
  history.push_back(Json{{"role", "user"}, {"content", " first "}});
  history.push_back(Json{{"role", "assistant"},
                         {"content", Json::array({Json{{"type", "text"}, {"text", " a "}}, Json{{"type", "image"}},
                                                  Json{{"type", "text"}, {"text", "b"}}})}});
  // A message holding only a tool result adds no line to the text, yet counts as an entry: it is
  // one of the four that get past the limit below.
  history.push_back(Json{{"role", "user"}, {"content", Json::array({Json{{"type", "tool_result"}}})}});
  EXPECT_FALSE(task_results::sessionToLearn(history, 0));
  history.push_back(Json{{"role", "assistant"}, {"content", std::string(2000, 'z')}});
  const auto text = task_results::sessionToLearn(history, 0);
  ASSERT_TRUE(text);
  // Text blocks are trimmed and joined by a line break, the image is skipped, and the 2000
  // characters are cut to 1500.
  EXPECT_EQ(*text, "USER: first\nASSISTANT: a\nb\nASSISTANT: " + QString(1500, 'z'));
  // The second argument is where the new entries begin: 4 - 1 leaves three, which is not more than
  // three.
  EXPECT_FALSE(task_results::sessionToLearn(history, 1));
}
