// The chat file vault on the real device file store, in a folder of the test's own, alone
// and as the assistant service uses it.

#include "agent/service/agent_service.h"
#include "agent/service/chat_history.h"
#include "agent/service/open_chat.h"
#include "agent/service/panel_state.h"
#include "agent/service/turn.h"
#include "agent/service/turn_memory.h"
#include "agent/sessions/chat_file_vault.h"
#include "core/ai/aichat_engine.h"
#include "core/ai/aichat_link.h"
#include "core/cloud/cloud_start.h"
#include "core/utils/json.h"
#include "fakes/data_layer_env.h"
#include "features/assistant/memory/chat_file_shelf.h"
#include "features/files/services/local_store.h"
#include "support/ai_stand_in.h"
#include "support/event_loop.h"
#include "support/model_stream.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

namespace {

struct Vault : ::testing::Test {
  QTemporaryDir dir;
  std::unique_ptr<IoLocalStore> store;
  std::unique_ptr<IoChatFileShelf> shelf;
  std::unique_ptr<ChatFileVault> vault;
  void SetUp() override {
    store = std::make_unique<IoLocalStore>(dir.path());
    shelf = std::make_unique<IoChatFileShelf>(*store);
    vault = std::make_unique<ChatFileVault>(*shelf);
  }
  QList<std::pair<VaultFile, QString>> load(const QString& chat = "c1") { return loop::run(vault->load("u1", chat)); }
  void save(const QString& name, const QByteArray& bytes, std::optional<QString> note = std::nullopt) {
    loop::run(vault->save("u1", "c1", VaultFile{name, "application/pdf", bytes}, note));
  }
};

}  // namespace

TEST_F(Vault, NamesDifferingInCaseShareOneFileAndTheLaterWins) {
  save("Report.PDF", "first");
  save("report.pdf", "second!");
  const auto files = load();
  ASSERT_EQ(files.size(), 1);
  EXPECT_EQ(files[0].first.name, "report.pdf");
  EXPECT_EQ(files[0].first.bytes, "second!");
}

TEST_F(Vault, NamesWithPathPartsStayInsideTheChatsFolder) {
  for (const QString& name : {QString("../../escape.txt"), QString("a/b/c.xlsx"), QString("..")}) save(name, "x");
  const auto files = load();
  ASSERT_EQ(files.size(), 3);
  QStringList names;
  for (const auto& f : files) names << f.first.name;
  EXPECT_TRUE(names.contains("../../escape.txt"));
  EXPECT_FALSE(QFile::exists(dir.filePath("escape.txt")));
  EXPECT_FALSE(QFile::exists(QDir(dir.path()).absoluteFilePath("../escape.txt")));
}

TEST_F(Vault, ANoteRewritesTheRecordOnlyWhileTheSizeIsTheSame) {
  save("a.pdf", "12345");
  save("a.pdf", "abcde", QString("read-out"));  // same size: only the record changes
  auto files = load();
  ASSERT_EQ(files.size(), 1);
  EXPECT_EQ(files[0].first.bytes, "12345");
  EXPECT_EQ(files[0].second, "read-out");
  save("a.pdf", "longer bytes", QString("new note"));
  files = load();
  EXPECT_EQ(files[0].first.bytes, "longer bytes");
  EXPECT_EQ(files[0].second, "new note");
  save("a.pdf", "again");  // no note given: the stored one stays
  EXPECT_EQ(load()[0].second, "new note");
}

TEST_F(Vault, LoadsOldestFirstAndAMissingChatIsEmpty) {
  save("one.pdf", "1");
  save("two.pdf", "2");
  const auto files = load();
  ASSERT_EQ(files.size(), 2);
  EXPECT_EQ(files[0].first.name, "one.pdf");
  EXPECT_TRUE(load("never").isEmpty());
  loop::run(vault->deleteChat("u1", "c1"));
  EXPECT_TRUE(load().isEmpty());
}

// --- The assistant service with the device vault the app gives it ---------------------------

namespace {

using modelstream::engineEvent;

struct ServiceVault : ::testing::Test {
  QTemporaryDir dir;
  DataLayerEnv env;
  AiStandIn standIn;
  DataLayerEnv::Cloud cloud;
  AgentService service{false};
  // A second store over the same folder: what the device holds, read as the app would.
  std::unique_ptr<IoLocalStore> store;
  std::unique_ptr<IoChatFileShelf> shelf;
  std::unique_ptr<ChatFileVault> reader;
  std::vector<QCoro::Task<void>> running;

  void SetUp() override {
    standIn.install();
    standIn.serveChatLinks();
    standIn.serveAiFiles();
    ASSERT_TRUE(AiChatEndpoints::setBaseUrlForTesting(standIn.origin() + "/engine"));
    cloud = env.signIn("u1");
    service.setChatFileVault(makeDeviceChatFileVault(dir.path()));
    service.onAccountChanged(QStringLiteral("u1"));
    store = std::make_unique<IoLocalStore>(dir.path());
    shelf = std::make_unique<IoChatFileShelf>(*store);
    reader = std::make_unique<ChatFileVault>(*shelf);
  }
  void TearDown() override {
    AiChatEndpoints::setBaseUrlForTesting({});
    CloudStart::resetForTesting();
  }
  // Vault writes run in the background on the store's threads, and the turn's timers on
  // the fake clock: wait, moving the clock on, within a bound.
  bool eventually(const std::function<bool()>& done) {
    QDeadlineTimer bound(10000);
    QElapsedTimer real;
    real.start();
    while (!bound.hasExpired()) {
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
      if (done()) return true;
      if (real.elapsed() >= 5) {  // the clock moves with real time, so replies still come first
        env.clock.advance(std::chrono::milliseconds(50));
        real.restart();
      }
    }
    return done();
  }
  void send(const QString& text, QList<AttachedFile> files = {}) {
    bool finished = false;
    auto run = [](AgentService* s, QString t, QList<AttachedFile> f, bool* flag) -> QCoro::Task<void> {
      co_await s->sendMessage(t, f);
      *flag = true;
    };
    running.emplace_back(run(&service, text, std::move(files), &finished));
    ASSERT_TRUE(eventually([&] { return finished && !service.panel().isLoading; }));
  }
  QStringList storedNames(const QString& chat) {
    QStringList out;
    for (const auto& [file, note] : loop::run(reader->load("u1", chat)))
      out << file.name + ":" + file.bytes + ":" + note;
    return out;
  }
  QStringList workNames() {
    QStringList out;
    for (const WorkFile& f : service.chat().workFiles->files())
      out << f.fileName + ":" + f.bytes + ":" + service.chat().workFiles->noteOf(f.fileName).value_or("");
    return out;
  }
  QString chatText() const {
    QString out;
    for (const AgentMessage& m : service.chat().messages) out += "\n" + m.content;
    for (const auto& r : standIn.requests) out += "\n" + QString::fromLatin1(r.method) + " " + r.path;
    return out;
  }
  void say(const QString& text) { service.chat().messages.append(AgentMessage(MessageRole::user, text)); }
};

}  // namespace

TEST_F(ServiceVault, AStoredChatOpensWithItsFilesAndNotesAndEveryNewChatKeepsItsOwn) {
  say("check this tally");
  service.addFileToChat("Tally.csv", "text/csv", "joint,length\n1,31.2\n");
  service.chat().workFiles->setNote("Tally.csv", "{\"rows\":1}");
  const QString first = service.chat().sessionId;
  ASSERT_TRUE(eventually([&] {
    return storedNames(first) == QStringList{"Tally.csv:joint,length\n1,31.2\n:{\"rows\":1}"};
  })) << storedNames(first).join(" | ").toStdString();
  loop::run(service.history().saveConversationHistory());

  // A new chat starts empty, and its files still go to the device, under its own id.
  service.history().startNewChat();
  const QString second = service.chat().sessionId;
  EXPECT_TRUE(service.chat().workFiles->isEmpty());
  say("and this pdf");
  service.addFileToChat("casing.pdf", "application/pdf", "%PDF-1.7 x");
  ASSERT_TRUE(eventually([&] { return storedNames(second) == QStringList{"casing.pdf:%PDF-1.7 x:"}; }))
      << storedNames(second).join(" | ").toStdString();

  loop::run(service.history().openSession(first));
  EXPECT_EQ(service.chat().sessionId, first);
  EXPECT_EQ(workNames(), QStringList{"Tally.csv:joint,length\n1,31.2\n:{\"rows\":1}"});
  // Restoring does not write the files again as new ones.
  EXPECT_EQ(storedNames(first).size(), 1);
}

TEST_F(ServiceVault, DeletingAChatDeletesItsFilesOnTheDeviceAndLeavesTheOthers) {
  say("first chat");
  service.addFileToChat("a.csv", "text/csv", "1");
  const QString first = service.chat().sessionId;
  ASSERT_TRUE(eventually([&] { return storedNames(first).size() == 1; }));
  loop::run(service.history().saveConversationHistory());
  service.history().startNewChat();
  say("second chat");
  service.addFileToChat("b.csv", "text/csv", "2");
  const QString second = service.chat().sessionId;
  ASSERT_TRUE(eventually([&] { return storedNames(second).size() == 1; }));
  loop::run(service.history().saveConversationHistory());

  loop::run(service.history().deleteSession(first));
  EXPECT_TRUE(storedNames(first).isEmpty());
  EXPECT_EQ(storedNames(second), QStringList{"b.csv:2:"});
}

TEST_F(ServiceVault, EngineUploadsAndDeliveredFilesAreKeptAndANewVersionReplacesItsNamesake) {
  service.panel().modeSetting = ThinkingMode::deeper;
  standIn.on("POST", "/engine/v1/chats", AiStandIn::Reply::json(200, "{\"chat\":{\"id\":\"c1\"}}"));
  standIn.on("POST", "/engine/v1/files", AiStandIn::Reply::json(200, "{\"file\":{\"id\":\"f1\"}}"));
  standIn.on("GET", "/engine/files/r1", AiStandIn::Reply::json(200, "first report"), {}, false);
  standIn.on("GET", "/engine/files/r2", AiStandIn::Reply::json(200, "second report"), {}, false);
  const std::string base = (standIn.origin() + "/engine/files/").toStdString();
  auto delivering = [&](const char* url, const char* messageId) {
    return AiStandIn::Reply::events(
        {engineEvent(1, "run", Json{{"runId", "r1"}}), engineEvent(2, "delta", Json{{"text", "Here it is."}}),
         engineEvent(
             3, "artifact",
             Json{{"artifact", Json{{"id", "a1"}, {"name", "summary.txt"}, {"file", Json{{"url", base + url}}}}}}),
         engineEvent(4, "done", Json{{"message", Json{{"id", messageId}, {"text", "Here it is."}}}})});
  };
  int turns = 0;
  standIn.on("POST", "/engine/v1/chats/c1/*",
             [&](const AiStandIn::Request&) { return ++turns == 1 ? delivering("r1", "m1") : delivering("r2", "m2"); });
  const AttachedFile tally{"a1", "tally.csv", "text/csv", QString::fromLatin1(QByteArray("joint\n1\n").toBase64()),
                           std::nullopt};
  send("summarise this tally into a text file", {tally});
  const QString chat = service.chat().sessionId;
  ASSERT_TRUE(eventually([&] { return storedNames(chat).size() == 2; }))
      << storedNames(chat).join(" | ").toStdString() << chatText().toStdString();
  EXPECT_EQ(storedNames(chat), (QStringList{"tally.csv:joint\n1\n:", "summary.txt:first report:"}));

  // The engine sends the file again under the same name (a fresh file of its own chat):
  // it takes the old one's place, on screen and on the device.
  send("make the summary file once more");
  ASSERT_TRUE(eventually([&] { return storedNames(chat).contains("summary.txt:second report:"); }))
      << storedNames(chat).join(" | ").toStdString();
  EXPECT_EQ(storedNames(chat).size(), 2);
  EXPECT_EQ(workNames(), (QStringList{"tally.csv:joint\n1\n:", "summary.txt:second report:"}));
}

TEST_F(ServiceVault, EngineChatsLeftUndeletedAreDeletedAtTheNextSignInAndAFailureStaysMarked) {
  // Deleted in the order marked: the refused one first, so that the second one's success
  // is the run's last step.
  AiChatLink::markToDelete("u1", "busy2");
  AiChatLink::markToDelete("u1", "gone1");
  standIn.on("DELETE", "/engine/v1/chats/gone1", AiStandIn::Reply::json(200, "{}"));
  standIn.on("DELETE", "/engine/v1/chats/busy2", AiStandIn::Reply::json(403, "{\"error\":{\"code\":\"forbidden\"}}"));
  service.onAccountChanged(std::nullopt);
  service.onAccountChanged(QStringLiteral("u1"));
  auto deletes = [&] {
    int n = 0;
    for (const auto& r : standIn.requests) n += r.method == "DELETE" && r.path.startsWith("/engine/v1/chats/");
    return n;
  };
  ASSERT_TRUE(eventually([&] { return deletes() == 2; }));
  ASSERT_TRUE(eventually([&] { return AiChatLink::toDelete("u1") == QStringList{"busy2"}; }))
      << AiChatLink::toDelete("u1").join(",").toStdString();
}
