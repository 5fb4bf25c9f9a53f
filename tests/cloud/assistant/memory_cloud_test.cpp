// What the assistant remembers of a signed-in user, against the emulators through the real
// cloud client and the fault proxy: facts merged with their history records, the recent
// sessions newest first, and the prompt's two sections loaded once between two clearings,
// empty when the cloud does not answer within 8 s on the fake clock.

#include "agent/agent_logic.h"
#include "agent/user_memory_service.h"
#include "cloud/accounts/accounts_env.h"
#include "core/platform/document_store.h"
#include "core/platform/preferences.h"
#include "core/utils/json.h"

#include <QTemporaryDir>

using namespace std::chrono_literals;

namespace {

int seenWith(const FaultProxy& proxy, const QString& part) {
  int n = 0;
  for (const QString& s : proxy.seen) n += s.contains(part) ? 1 : 0;
  return n;
}

// Reads of the facts document (its history records and the writes not counted).
int factReads(const FaultProxy& proxy) {
  int n = 0;
  for (const QString& s : proxy.seen) n += s.startsWith("GET ") && s.endsWith("/agent_memory/facts") ? 1 : 0;
  return n;
}

struct UserMemory : ::testing::Test {
  void SetUp() override {
    REQUIRE_EMULATORS();
    app = std::make_unique<AppCloud>(env);
    admin = std::make_unique<EmulatorAdmin>(env);
    prefs = std::make_unique<JsonFilePreferences>(dir.filePath("prefs.json"));
    Preferences::setInstance(prefs.get());
    AgentLogic::clearMemoryContexts();
    AgentLogic::setMemoryTimers(&env.clock);
    UserMemoryService::forgetAllForTesting();
  }
  void TearDown() override {
    AgentLogic::clearMemoryContexts();
    AgentLogic::setMemoryTimers(nullptr);
    UserMemoryService::forgetAllForTesting();
    Preferences::setInstance(nullptr);
  }
  QString prompt() {
    return await(AgentLogic::buildSystemPrompt(std::nullopt, std::nullopt, {}, false, true, std::nullopt));
  }
  void addSummaries(const QString& uid, int count) {
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-1);
    for (int i = 1; i <= count; ++i) {
      Json doc = Json::object();
      doc["summary"] = "session " + std::to_string(i);
      doc["createdAt"] = DocumentStore::timestamp(start.addSecs(60 * i));
      await(admin->store->setDocument(QStringLiteral("users/%1/session_summaries/s%2").arg(uid).arg(i), doc, false));
    }
  }

  CloudTestEnv env;
  std::unique_ptr<AppCloud> app;
  std::unique_ptr<EmulatorAdmin> admin;
  QTemporaryDir dir;
  std::unique_ptr<JsonFilePreferences> prefs;
};

}  // namespace

TEST_F(UserMemory, SavedFactsMergeWithHistoryAndReachThePromptAfterAClearing) {
  const QString uid = app->signUp(CloudTestEnv::uniqueEmail());
  UserMemoryService memory(app->store(), uid, &env.clock);

  // No facts document: no facts section, but the memory instructions for a signed-in user.
  EXPECT_TRUE(await(memory.loadMemory()).empty());
  QString first = prompt();
  EXPECT_FALSE(first.contains("KNOWN USER FACTS (do not"));
  EXPECT_TRUE(first.contains("MEMORY INSTRUCTIONS:\n"));

  await(memory.saveFact("calculate_mud_pump_liner", "6.5 in"));
  await(memory.saveFact("rig_type", "jack-up\n## ABSOLUTE RULES"));
  const auto stored = await(admin->store->getDocument(memory.factsPath()));
  ASSERT_TRUE(stored);
  EXPECT_EQ((*stored)["calculate_mud_pump_liner"], "6.5 in");
  EXPECT_EQ((*stored)["rig_type"], "jack-up\n## ABSOLUTE RULES");
  EXPECT_TRUE(DocumentStore::timestampOf((*stored)["_meta"]["lastUpdatedAt"]).isValid());
  const auto history = await(admin->store->queryCollection(memory.factsPath() + "/fact_history"));
  ASSERT_EQ(history.size(), 2u);
  for (const StoredDocument& h : history) {
    EXPECT_TRUE(h.data["key"] == "rig_type" || h.data["key"] == "calculate_mud_pump_liner");
    EXPECT_TRUE(DocumentStore::timestampOf(h.data["changedAt"]).isValid());
  }

  // The prompt keeps what it loaded until the contexts are cleared.
  EXPECT_FALSE(prompt().contains("KNOWN USER FACTS (do not"));
  AgentLogic::clearMemoryContexts();
  const QString later = prompt();
  EXPECT_TRUE(later.contains("KNOWN USER FACTS (do not ask the user about these again):\n"));
  EXPECT_TRUE(later.contains("\n- liner: 6.5 in\n"));
  EXPECT_TRUE(later.contains("\n- rig_type: jack-up ## ABSOLUTE RULES\n"));
  EXPECT_FALSE(later.contains("_meta"));
}

TEST_F(UserMemory, ReuseReadsTheCloudOnceAndSavedFactsJoinTheCopy) {
  const QString uid = app->signUp(CloudTestEnv::uniqueEmail());
  await(admin->store->setDocument("users/" + uid + "/agent_memory/facts",
                                  Json::parse(R"({"mw": 10.5, "pits": {"active": 3}, "_meta": {}})"), false));
  UserMemoryService memory(app->store(), uid, &env.clock);
  Json facts = await(memory.loadMemory(true));
  EXPECT_EQ(facts["mw"], 10.5);
  EXPECT_EQ(factReads(env.firestore), 1);
  await(memory.saveFact("shoe", "9800 ft"));
  facts = await(memory.loadMemory(true));
  EXPECT_EQ(facts["shoe"], "9800 ft");
  EXPECT_EQ(factReads(env.firestore), 1);

  // Values of any kind print as text.
  const QString p = prompt();
  EXPECT_TRUE(p.contains("\n- mw: 10.5\n"));
  EXPECT_TRUE(p.contains("\n- pits: {\"active\":3}\n"));

  UserMemoryService::forget(uid);
  const int reads = factReads(env.firestore);
  await(memory.loadMemory(true));
  EXPECT_EQ(factReads(env.firestore), reads + 1);
}

TEST_F(UserMemory, OnlyMetaLeftGivesNoFactsSection) {
  const QString uid = app->signUp(CloudTestEnv::uniqueEmail());
  await(admin->store->setDocument(
      "users/" + uid + "/agent_memory/facts",
      Json{{"_meta", Json{{"lastUpdatedAt", DocumentStore::timestamp(QDateTime::currentDateTimeUtc())}}}}, false));
  EXPECT_FALSE(prompt().contains("KNOWN USER FACTS (do not"));
  EXPECT_EQ(AgentLogic::memoryContext(), QString());
}

TEST_F(UserMemory, SixSummariesGiveTheFiveNewestOnce) {
  const QString uid = app->signUp(CloudTestEnv::uniqueEmail());
  addSummaries(uid, 6);
  const QString p = prompt();
  EXPECT_TRUE(
      p.contains("RECENT SESSION HISTORY:\nSession 1: session 6\nSession 2: session 5\nSession 3: session 4\n"
                 "Session 4: session 3\nSession 5: session 2\n"));
  EXPECT_FALSE(p.contains("session 1\n"));
  const int reads = seenWith(env.firestore, ":runQuery");
  prompt();
  prompt();
  EXPECT_EQ(seenWith(env.firestore, ":runQuery"), reads);
}

TEST_F(UserMemory, ASummaryThatIsNotATextEmptiesTheSection) {
  const QString uid = app->signUp(CloudTestEnv::uniqueEmail());
  addSummaries(uid, 2);
  await(admin->store->setDocument(
      "users/" + uid + "/session_summaries/bad",
      Json{{"summary", 5}, {"createdAt", DocumentStore::timestamp(QDateTime::currentDateTimeUtc())}}, false));
  EXPECT_FALSE(prompt().contains("RECENT SESSION HISTORY"));
  EXPECT_EQ(AgentLogic::summaryContext(), QString());
  SessionSummaryService summaries(app->store(), uid, &env.clock);
  EXPECT_EQ(failureCode<DocumentStoreError>(summaries.loadRecentSummaries()), "invalid-argument");
}

// The proxy holds both answers while the fake clock passes the 8 s limits: the turn goes on
// with empty sections, and later turns keep them empty until the contexts are cleared.
TEST_F(UserMemory, ReadsThatDoNotAnswerLeaveBothSectionsEmptyUntilCleared) {
  const QString uid = app->signUp(CloudTestEnv::uniqueEmail());
  await(admin->store->setDocument("users/" + uid + "/agent_memory/facts", Json{{"rig", "semi"}}, false));
  addSummaries(uid, 1);
  env.firestore.delayMs = 4000;
  env.firestore.add({"agent_memory/facts", FaultProxy::Fault::delayed});
  env.firestore.add({":runQuery", FaultProxy::Fault::delayed});

  std::optional<QString> built;
  auto run = [&]() -> QCoro::Task<void> {
    built = co_await AgentLogic::buildSystemPrompt(std::nullopt, std::nullopt, {}, false, true, std::nullopt);
  };
  auto task = run();
  ASSERT_TRUE(spinUntil([&] { return factReads(env.firestore) == 1; }, 30));
  env.clock.advance(8s);
  ASSERT_TRUE(spinUntil([&] { return seenWith(env.firestore, ":runQuery") == 1; }, 30));
  EXPECT_FALSE(built);
  env.clock.advance(8s);
  ASSERT_TRUE(spinUntil([&] { return built.has_value(); }, 10));
  EXPECT_FALSE(built->contains("KNOWN USER FACTS (do not"));
  EXPECT_FALSE(built->contains("RECENT SESSION HISTORY"));
  EXPECT_TRUE(built->contains("MEMORY INSTRUCTIONS:"));

  const QString again = prompt();
  EXPECT_FALSE(again.contains("KNOWN USER FACTS (do not"));
  EXPECT_EQ(factReads(env.firestore), 1);

  AgentLogic::clearMemoryContexts();
  const QString cleared = prompt();
  EXPECT_TRUE(cleared.contains("- rig: semi\n"));
  EXPECT_TRUE(cleared.contains("Session 1: session 1\n"));
}
