// The chat history's account copy, the assistant's reports and the memory screen's
// account stores against the emulators, through the real cloud client and the fault proxy.

#include "agent/bridge/school_signals.h"
#include "agent/sessions/assistant_reports.h"
#include "agent/sessions/chat_history_store.h"
#include "agent/sessions/memory_stores.h"
#include "agent/user_memory_service.h"
#include "cloud/accounts/accounts_env.h"
#include "core/platform/document_store.h"
#include "core/platform/preferences.h"
#include "core/utils/json.h"

#include <QTemporaryDir>

namespace {

struct AccountCopies : ::testing::Test {
  void SetUp() override {
    REQUIRE_EMULATORS();
    app = std::make_unique<AppCloud>(env);
    admin = std::make_unique<EmulatorAdmin>(env);
  }
  void TearDown() override { UserMemoryService::forgetAllForTesting(); }
  QList<SessionMessage> chat(int n) {
    QList<SessionMessage> out;
    for (int i = 1; i <= n; ++i)
      out << SessionMessage::make(i % 2 ? SessionRole::user : SessionRole::assistant,
                                  QStringLiteral("kill sheet step %1").arg(i));
    return out;
  }
  CloudTestEnv env;
  std::unique_ptr<AppCloud> app;
  std::unique_ptr<EmulatorAdmin> admin;
  QTemporaryDir dir;
};

}  // namespace

TEST_F(AccountCopies, AChatFollowsTheUserToAnotherDevice) {
  const QString uid = app->signUp(CloudTestEnv::uniqueEmail());
  ChatHistoryStore here(uid, &app->store(), dir.filePath("here"), &env.clock);
  const ChatSession s{"s1", QDateTime::currentDateTime(), "kill sheet step 1", 250};
  await(here.save(s, chat(250), {s}));
  const QString path = "users/" + uid + "/chat_sessions/s1";
  ASSERT_TRUE(loop::until([&] { return await(admin->store->getDocument(path)).has_value(); }, 20));
  const Json doc = *await(admin->store->getDocument(path));
  ASSERT_EQ(doc["messages"].size(), 200u);
  EXPECT_EQ(doc["messages"][0]["content"], "kill sheet step 51");
  EXPECT_TRUE(DocumentStore::timestampOf(doc["updatedAt"]).isValid());

  // Another device: nothing on it but the account.
  Preferences::instance().remove(ChatHistoryStore::indexKey(uid));
  ChatHistoryStore there(uid, &app->store(), dir.filePath("there"), &env.clock);
  const auto list = await(there.loadIndex());
  ASSERT_EQ(list.size(), 1);
  EXPECT_EQ(list[0].preview, "kill sheet step 1");
  EXPECT_EQ(list[0].messageCount, 250);
  const auto messages = await(there.loadMessages("s1"));
  ASSERT_TRUE(messages);
  EXPECT_EQ(messages->size(), 200);
  const auto hits = await(there.search("step 250"));
  EXPECT_FALSE(hits.isEmpty());

  await(there.remove("s1", {}));
  EXPECT_FALSE(await(admin->store->getDocument(path)));
}

TEST_F(AccountCopies, ReportsAreWrittenByTheirOwnUserOnly) {
  const QString uid = app->signUp(CloudTestEnv::uniqueEmail());
  SchoolSignals::setHelpImprove(true);
  AssistantReport r;
  r.problem = TurnProblem::userReport;
  r.title = "Reported: wrong numbers";
  r.question = "kill mud?";
  r.answer = "Kill mud is <hl>11.2 ppg</hl>";
  r.model = "minimax";
  r.rating = 0;
  r.transcript = {{QDateTime::currentDateTimeUtc(), "user", "kill mud?"}};
  await(AssistantReports::send(r));
  const auto reports = await(admin->store->queryCollection("assistant_reports"));
  bool found = false;
  for (const StoredDocument& d : reports)
    if (d.data["userId"] == uid.toStdString()) {
      found = true;
      EXPECT_EQ(d.data["answer"], "Kill mud is 11.2 ppg");
      EXPECT_EQ(d.data["kind"], "user");
      EXPECT_TRUE(DocumentStore::timestampOf(d.data["timestamp"]).isValid());
    }
  EXPECT_TRUE(found);

  // A record naming someone else, or a user reading the reports, is refused.
  Json forged = AssistantReports::recordOf(r, "someone-else");
  EXPECT_THROW(await(app->store().addDocument("assistant_reports", forged)), DocumentStoreError);
  EXPECT_THROW(await(app->store().queryCollection("assistant_reports")), DocumentStoreError);
}

// The largest report the app makes (every text past its cut, a full transcript) is taken;
// a record past any of those bounds, written straight to the store, is refused.
TEST_F(AccountCopies, ReportsAreBoundedAsTheAppCutsThem) {
  const QString uid = app->signUp(CloudTestEnv::uniqueEmail());
  const QString longText(5000, QLatin1Char('x'));
  AssistantReport r;
  r.problem = TurnProblem::userReport;
  r.title = r.question = r.answer = r.comment = r.reason = r.model = longText;
  r.rating = 1;
  for (int i = 0; i < 60; ++i) r.transcript.push_back({QDateTime::currentDateTimeUtc(), "vessio", longText});
  for (int i = 0; i < 20; ++i) r.signalNames << QStringLiteral("signal_%1").arg(i);
  Json trace = Json::object();
  for (int i = 0; i < 12; ++i) trace["k" + std::to_string(i)] = std::string(400, 't');
  r.trace = JsonValue(trace);
  const Json largest = AssistantReports::recordOf(r, uid);
  const QString kept = await(app->store().addDocument("assistant_reports", largest));

  const std::string big(900 * 1000, 'x');
  Json manyMembers = Json::object();
  for (int i = 0; i < 41; ++i) manyMembers["k" + std::to_string(i)] = 1;
  struct Case {
    const char* what;
    std::function<void(Json&)> change;
  };
  const Case cases[] = {
      {"a comment of 900 kB", [&](Json& d) { d["comment"] = big; }},
      {"an answer past 3000", [](Json& d) { d["answer"] = std::string(3001, 'a'); }},
      {"a title that is no text", [](Json& d) { d["title"] = Json::array({"t"}); }},
      {"a transcript entry longer than the app makes one",
       [](Json& d) { d["transcript"][39]["text"] = std::string(1600, 'e'); }},
      {"a transcript entry with more members", [&](Json& d) { d["transcript"][0]["extra"] = big; }},
      {"a transcript entry whose text is no text",
       [&](Json& d) {
         d["transcript"][2]["text"] = Json{{"t", big}};
       }},
      {"41 transcript entries", [](Json& d) { d["transcript"].push_back(d["transcript"][0]); }},
      {"16 signals", [](Json& d) { d["signals"].push_back("one_more"); }},
      {"a signal of 900 kB", [&](Json& d) { d["signals"][3] = big; }},
      {"a signal that is no text",
       [&](Json& d) {
         d["signals"][3] = Json{{"s", big}};
       }},
      {"a trace of 41 members", [&](Json& d) { d["trace"] = manyMembers; }},
      {"a duration that is no whole number", [](Json& d) { d["durationMs"] = "forever"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Json d = largest;
    c.change(d);
    EXPECT_EQ(failureCode<DocumentStoreError>(app->store().addDocument("assistant_reports", d)), "permission-denied");
  }

  // What the rules cannot measure, the values inside the trace, the backend measures once
  // the report is stored: one whose trace holds 800 kB goes, the app's largest stays.
  Json hugeTrace = Json::object();
  for (int i = 0; i < 40; ++i) hugeTrace["k" + std::to_string(i)] = std::string(20000, 't');
  Json heavy = largest;
  heavy["trace"] = hugeTrace;
  const QString gone = "assistant_reports/" + await(app->store().addDocument("assistant_reports", heavy));
  EXPECT_TRUE(spinUntil([&] { return !await(admin->store->getDocument(gone)).has_value(); }, 60));
  EXPECT_TRUE(await(admin->store->getDocument("assistant_reports/" + kept)).has_value());
}

TEST_F(AccountCopies, TheMemoryScreensEditsLandInTheAccount) {
  const QString uid = app->signUp(CloudTestEnv::uniqueEmail());
  const QString base = "users/" + uid;
  await(admin->store->setDocument(base + "/agent_memory/profile",
                                  Json{{"preferences", Json::array({"metric", 3, " "})}}, false));
  for (int i = 0; i < 450; ++i) {
    Json d = Json::object();
    d["summary"] = "session " + std::to_string(i);
    d["embedding"] = Json::array({0.1, 0.2});
    d["createdAt"] = DocumentStore::timestamp(QDateTime::currentDateTimeUtc().addSecs(-i));
    await(admin->store->setDocument(base + QStringLiteral("/session_summaries/s%1").arg(i), d, false));
  }
  FirestoreVessioMemory memory(app->store(), uid, &env.clock);
  const auto items = await(memory.profile());
  ASSERT_EQ(items.size(), 1);
  await(memory.saveProfileItem(items[0], "metric units"));
  EXPECT_EQ((*await(admin->store->getDocument(base + "/agent_memory/profile")))["preferences"],
            Json::array({"metric units"}));

  const auto summaries = await(memory.summaries());
  ASSERT_EQ(summaries.size(), FirestoreVessioMemory::kSummaries);
  EXPECT_EQ(summaries[0].text, "session 0");
  await(memory.saveSummary(summaries[0].id, " edited "));
  const Json edited = *await(admin->store->getDocument(base + "/session_summaries/" + summaries[0].id));
  EXPECT_EQ(edited["summary"], "edited");
  EXPECT_FALSE(edited.contains("embedding"));

  await(memory.saveFact("rig", "Atlas 7"));
  await(memory.deleteFact("rig"));
  EXPECT_FALSE((*await(admin->store->getDocument(base + "/agent_memory/facts"))).contains("rig"));

  await(memory.deleteAll());
  EXPECT_TRUE(await(admin->store->queryCollection(base + "/session_summaries")).empty());
  EXPECT_TRUE(await(admin->store->queryCollection(base + "/agent_memory/facts/fact_history")).empty());
  EXPECT_FALSE(await(admin->store->getDocument(base + "/agent_memory/profile")));
}
