// The assistant's remote stores against the emulators: published lessons and switches
// read by a signed-in user through the real cloud client and the fault proxy, the
// question-and-answer cache, and its promoter with the model's reply from the AI stand-in.

#include "agent/memory/lessons_store.h"
#include "agent/memory/qa_cache.h"
#include "agent/memory/vessio_switches.h"
#include "cloud/accounts/accounts_env.h"
#include "core/config/firebase_endpoints.h"
#include "core/platform/preferences.h"
#include "core/utils/json.h"
#include "support/ai_stand_in.h"

#include <QTemporaryDir>
#include <mutex>

using namespace std::chrono_literals;

namespace {

QStringList& logged() {
  static QStringList lines;
  return lines;
}

void keepLog(QtMsgType, const QMessageLogContext&, const QString& text) { logged() << text; }

bool loggedStartsWith(const QString& prefix) {
  for (const QString& l : logged())
    if (l.startsWith(prefix)) return true;
  return false;
}

Json parsed(const char* text) { return Json::parse(text); }

int storesSeenWith(const FaultProxy& proxy, const QString& part) {
  int n = 0;
  for (const QString& s : proxy.seen) n += s.contains(part) ? 1 : 0;
  return n;
}

struct AssistantStores : ::testing::Test {
  void SetUp() override {
    REQUIRE_EMULATORS();
    app = std::make_unique<AppCloud>(env);
    admin = std::make_unique<EmulatorAdmin>(env);
    prefs = std::make_unique<JsonFilePreferences>(dir.filePath("prefs.json"));
    Preferences::setInstance(prefs.get());
    for (RemoteCopy* c :
         {static_cast<RemoteCopy*>(&LessonsStore::instance()), static_cast<RemoteCopy*>(&VessioSwitches::instance())}) {
      c->resetForTesting();
      c->setClock(&env.clock, &env.clock);
    }
    QACache::resetForTesting();
    logged().clear();
    previous = qInstallMessageHandler(keepLog);
  }
  void TearDown() override {
    qInstallMessageHandler(previous);
    for (RemoteCopy* c :
         {static_cast<RemoteCopy*>(&LessonsStore::instance()), static_cast<RemoteCopy*>(&VessioSwitches::instance())}) {
      c->resetForTesting();
      c->setClock(nullptr, nullptr);
    }
    Preferences::setInstance(nullptr);
    QACache::resetForTesting();
  }
  QString signUp() { return app->signUp(CloudTestEnv::uniqueEmail()); }
  QString signUpStaff() {
    const QString uid = signUp();
    admin->updateAccount(uid, parsed(R"({"customAttributes": "{\"admin\": true}"})"));
    await(app->auth().idToken(true));
    return uid;
  }

  CloudTestEnv env;
  std::unique_ptr<AppCloud> app;
  std::unique_ptr<EmulatorAdmin> admin;
  QTemporaryDir dir;
  std::unique_ptr<JsonFilePreferences> prefs;
  QtMessageHandler previous = nullptr;
};

}  // namespace

TEST_F(AssistantStores, LessonsAreFetchedAtMostEverySixHoursAndNeverForAGuest) {
  await(admin->store->setDocument(
      "school_published/current",
      parsed(R"({"lessons": [{"id": "L1", "do": "Ask for the shoe depth", "why": " it matters "}, 7,
                             {"id": "H1", "do": "Give the count", "kind": "tool_hint", "when": {"tool": "manage_tally"}}]})"),
      false));
  LessonsStore& store = LessonsStore::instance();

  // A guest never fetches.
  await(store.refresh());
  EXPECT_TRUE(store.lessons().isEmpty());
  EXPECT_EQ(storesSeenWith(env.firestore, "school_published"), 0);

  signUp();
  await(store.refresh());
  ASSERT_EQ(store.lessons().size(), 2);
  EXPECT_EQ(store.lessons()[0].why, "it matters");
  EXPECT_EQ(store.hintFor("manage_tally", "")->id, "H1");
  const auto stored = Preferences::instance().value("school_lessons_v1");
  ASSERT_TRUE(stored && stored->is_object());
  EXPECT_EQ((*stored)["lessons"].size(), 3u);  // as the document holds them
  EXPECT_TRUE((*stored)["at"].is_string());
  EXPECT_EQ(storesSeenWith(env.firestore, "school_published"), 1);

  env.clock.advance(5h);
  await(store.refresh());
  EXPECT_EQ(storesSeenWith(env.firestore, "school_published"), 1);
  env.clock.advance(2h);
  await(store.refresh());
  EXPECT_EQ(storesSeenWith(env.firestore, "school_published"), 2);
  EXPECT_FALSE(store.busy());
}

TEST_F(AssistantStores, ASwitchReadThatNeverAnswersEndsAfterEightSecondsAndTheNextRefreshFetches) {
  await(
      admin->store->setDocument("app_config/vessio", parsed(R"({"valueParents": "off", "leanPrompt": false})"), false));
  signUp();
  VessioSwitches& switches = VessioSwitches::instance();
  env.firestore.delayMs = 4000;
  env.firestore.add({"app_config/vessio", FaultProxy::Fault::delayed});

  bool done = false;
  auto run = [&]() -> QCoro::Task<void> {
    co_await switches.refresh();
    done = true;
  };
  auto task = run();
  ASSERT_TRUE(spinUntil([&] { return storesSeenWith(env.firestore, "app_config/vessio") == 1; }, 30));
  EXPECT_TRUE(switches.busy());
  // A second refresh meanwhile returns at once and reads nothing.
  await(switches.refresh(), 5);
  EXPECT_EQ(storesSeenWith(env.firestore, "app_config/vessio"), 1);
  EXPECT_TRUE(switches.busy());
  // Turns read the switches as they stand meanwhile.
  EXPECT_EQ(switches.valueParents(), ValueParentsMode::shadow);
  env.clock.advance(8s);
  ASSERT_TRUE(spinUntil([&] { return done; }, 5));
  EXPECT_FALSE(switches.busy());
  EXPECT_TRUE(loggedStartsWith("Vessio switches not refreshed: ")) << logged().join("\n").toStdString();
  EXPECT_FALSE(switches.fetchedAt());

  await(switches.refresh());
  EXPECT_EQ(storesSeenWith(env.firestore, "app_config/vessio"), 2);
  EXPECT_EQ(switches.valueParents(), ValueParentsMode::off);
  EXPECT_FALSE(switches.leanPrompt());
  // The mode that one document turned off for everyone is said at each refresh.
  EXPECT_TRUE(loggedStartsWith("Vessio switches refreshed: value parents off"));
  const auto stored = Preferences::instance().value("vessio_switches_v1");
  ASSERT_TRUE(stored);
  EXPECT_EQ((*stored)["valueParents"], "off");
}

TEST_F(AssistantStores, TheCacheLoadsActiveEntriesThatHaveNotExpired) {
  const QString tag = CloudTestEnv::unique("k");
  auto entry = [&](const std::string& answer, bool active, std::optional<QDateTime> expires) {
    Json e = Json::object();
    e["question"] = "what is a " + tag.toStdString();
    e["answer"] = answer;
    e["keywords"] = Json::array({tag.toLower().toStdString()});
    e["active"] = active;
    if (expires) e["expiresAt"] = DocumentStore::timestamp(*expires);
    return e;
  };
  const QDateTime now = QDateTime::currentDateTimeUtc();
  await(admin->store->setDocument("qa_cache/" + tag + "-inactive", entry("inactive", false, std::nullopt), false));
  await(admin->store->setDocument("qa_cache/" + tag + "-expired", entry("expired", true, now.addSecs(-60)), false));
  await(admin->store->setDocument("qa_cache/" + tag + "-live", entry("live", true, now.addDays(1)), false));
  signUp();
  // A user who is not staff may not write the cache.
  EXPECT_EQ(failureCode<DocumentStoreError>(
                app->store().setDocument("qa_cache/" + tag + "-mine", entry("x", true, {}), false)),
            "permission-denied");

  QACache cache(nullptr, &env.clock);
  await(cache.preload());
  EXPECT_EQ(QACache::lookup("What is a " + tag + "?"), (CacheResult{"live", false}));
}

TEST_F(AssistantStores, ThePromoterStoresOnlyGenericAnswers) {
  AiStandIn stand;
  stand.projectId = EmulatorPorts::get().projectId;
  const FirebaseEndpoints::Config before = FirebaseEndpoints::config();
  FirebaseEndpoints::setConfig({stand.projectId, stand.region, QUrl(stand.origin())});
  const QString tag = CloudTestEnv::unique("p").toLower();
  // The model's reply per question: generic, one user's figures, nothing, not JSON.
  stand.onFunction("aiGateway", [&](const AiStandIn::Request& r) {
    const QString body = QString::fromUtf8(r.body);
    std::string reply;
    if (body.contains("Question: generic " + tag))
      reply = R"({"answer": "A kick is an influx of formation fluid.", "keywords": [")" + tag.toStdString() + R"("]})";
    else if (body.contains("Question: mine " + tag))
      reply = R"({"answer": "Your ECD at 10,000 ft with 12.5 ppg is 13.1 ppg", "keywords": ["ecd"]})";
    else if (body.contains("Question: nothing " + tag)) reply = R"({"answer": null, "keywords": []})";
    else reply = "not json";
    const Json gateway =
        Json{{"candidates", Json::array({Json{{"content", Json{{"parts", Json::array({Json{{"text", reply}}})}}}}})}};
    return AiStandIn::Reply::json(200, QByteArray::fromStdString(gateway.dump()));
  });

  auto log = [&](const std::string& kind, int frequency) {
    Json l = Json::object();
    l["original"] = kind + " " + tag.toStdString();
    l["lastAnswer"] = "an answer";
    l["frequency"] = frequency;
    l["promoted"] = false;
    await(admin->store->setDocument("question_log/" + tag + "-" + QString::fromStdString(kind), l, false));
  };
  log("generic", 3);
  log("mine", 4);
  log("nothing", 5);
  log("broken", 6);
  log("rare", 2);
  await(admin->store->setDocument(
      "promotion_meta/lastRun",
      Json{{"runAt", DocumentStore::timestamp(QDateTime::currentDateTimeUtc().addSecs(-23 * 3600 - 60))}}, false));
  signUpStaff();

  QACache cache(nullptr, &env.clock);
  CachePromoter promoter(cache);
  await(promoter.runPromotion(), 120);
  EXPECT_TRUE(logged().contains("Promotion already ran 23h ago. Skipping.")) << logged().join("\n").toStdString();
  EXPECT_TRUE(stand.requests.isEmpty());

  await(admin->store->setDocument(
      "promotion_meta/lastRun",
      Json{{"runAt", DocumentStore::timestamp(QDateTime::currentDateTimeUtc().addSecs(-24 * 3600 - 60))}}, false));
  await(promoter.runPromotion(), 120);
  auto logDoc = [&](const char* kind) { return *await(admin->store->getDocument("question_log/" + tag + "-" + kind)); };
  EXPECT_EQ(logDoc("generic")["promoted"], true);
  EXPECT_EQ(logDoc("mine")["personal"], true);  // one user's figures stay theirs
  EXPECT_EQ(logDoc("nothing")["personal"], true);
  EXPECT_EQ(logDoc("broken")["promoted"], false);  // tried again at the next run
  EXPECT_EQ(logDoc("rare")["promoted"], false);
  EXPECT_TRUE(loggedStartsWith("Promotion failed for \"broken " + tag + "\": The AI service returned malformed JSON:"));

  int entries = 0;
  for (const StoredDocument& d : await(admin->store->queryCollection("qa_cache")))
    if (d.data.value("question", "").find(tag.toStdString()) != std::string::npos) {
      ++entries;
      EXPECT_EQ(d.data["autoPromoted"], true);
      EXPECT_EQ(d.data["sourceFrequency"], 3);
    }
  EXPECT_EQ(entries, 1);
  // The reload after the promotion answers at once.
  EXPECT_EQ(QACache::lookup("what is a " + tag), (CacheResult{"A kick is an influx of formation fluid.", true}));
  FirebaseEndpoints::setConfig(before);
}
