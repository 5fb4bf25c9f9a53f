// The chat history on the device (one file per chat, the list a preference) and in the
// account copy, against the in-memory cloud store.

#include "agent/sessions/chat_history_store.h"
#include "core/platform/document_store.h"
#include "core/utils/json.h"
#include "fakes/memory_document_store.h"
#include "fakes/memory_preferences.h"
#include "support/event_loop.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

namespace {

// Replaces the timestamp with a fixed local time on a whole second, so a message can be compared
// exactly after a round trip.
SessionMessage msg(SessionRole role, const QString& content) {
  SessionMessage m = SessionMessage::make(role, content);
  m.timestamp = QDateTime(QDate(2026, 3, 1), QTime(10, 0));
  return m;
}

// Builds a list entry, not the chat itself. The count is just what the entry claims, so tests that
// check it pass the real number of messages.
ChatSession session(const QString& id, int count = 1) {
  return ChatSession{id, QDateTime(QDate(2026, 3, 1), QTime(10, 0)), QStringLiteral("preview ") + id, count};
}

// Each test gets its own temporary folder, preferences and cloud, with a store for user "u1",
// whose id is part of the preference keys and the account paths. The store holds a pointer to the
// cloud member, so it is declared after it and is destroyed first.
struct HistoryStore : ::testing::Test {
  QTemporaryDir dir;
  MemoryPreferences prefs;
  MemoryDocumentStore cloud;
  std::unique_ptr<ChatHistoryStore> store;
  void SetUp() override {
    prefs.install();
    store = std::make_unique<ChatHistoryStore>("u1", &cloud, dir.filePath("chats"));
  }
  // The account copy may still be on its way when the store's save returns, so this also waits for
  // the document to appear. It looks only for existence: if the chat already has a document, the
  // wait ends at once and says nothing about new contents.
  void save(const ChatSession& s, const QList<SessionMessage>& m, const QList<ChatSession>& list) {
    loop::run(store->save(s, m, list));
    loop::until([&] { return cloud.doc("users/u1/chat_sessions/" + s.id).has_value(); }, 5);
  }
  // Puts raw bytes where the store looks for a chat, so tests can feed it contents that its own
  // encoder would not write. The folder has to be made first, as no save may have happened yet.
  // The file is flushed and closed when it goes out of scope, before the test loads it.
  void writeFile(const QString& id, const QByteArray& body) {
    QDir().mkpath(store->folder());
    QFile f(store->sessionFile(id));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(body);
  }
};

}  // namespace

TEST_F(HistoryStore, AChatReadsBackWithWhatIsStoredAndWithoutTheLiveFields) {
  SessionMessage a = msg(SessionRole::assistant, "Kill mud is 11.2 ppg");
  a.toolName = "calculate_kill_sheet";
  a.questionChoices = {"Yes", "No"};
  a.questionAnswer = "Yes";
  a.sources = {{"API RP 59", "https://example.org/rp59"}};
  a.confidence = SessionConfidence::includesEstimates;
  a.answerMode = "deeper";
  a.modeNote = "ran deeper";
  // The streaming flag, engine id and exportable files belong to the running turn. They are set
  // here so that the test can see them missing after the load.
  a.isStreaming = true;
  a.engineMessageId = "e1";
  a.exportableFiles = {{"x.pdf", "application/pdf", "AAAA"}};
  save(session("s1"), {msg(SessionRole::user, "kill mud?"), a}, {session("s1")});

  const auto back = loop::run(store->loadMessages("s1"));
  ASSERT_TRUE(back);
  ASSERT_EQ(back->size(), 2);
  SessionMessage b = (*back)[1];
  EXPECT_EQ(b.id, a.id);  // the same message again, not a new one
  EXPECT_EQ(b.timestamp, a.timestamp);
  // Comparing whole messages, and not field by field, means that everything else set above has to
  // survive the file.
  SessionMessage expected = a;
  expected.isStreaming = false;
  expected.engineMessageId.reset();
  expected.exportableFiles.clear();
  EXPECT_EQ(b, expected);
  EXPECT_EQ((*back)[0].role, SessionRole::user);
}

// Chats saved before messages kept their ids still open: each such message, and one whose id
// does not read, gets a new id of its own; a stored id and time are read as they are.
TEST_F(HistoryStore, StoredIdsAreKeptAndChatsWithoutThemStillOpen) {
  const struct {
    Json stored;
    bool keepsId;
  } cases[] = {
      {Json{{"role", "user"}, {"content", "a"}, {"timestamp", "2026-01-02T03:04:05.000"}, {"id", "m-1"}}, true},
      {Json{{"role", "user"}, {"content", "b"}, {"timestamp", "2026-01-02T03:04:05.000"}}, false},
      {Json{{"role", "user"}, {"content", "c"}, {"timestamp", "2026-01-02T03:04:05.000"}, {"id", 7}}, false},
      {Json{{"role", "user"}, {"content", "d"}, {"timestamp", "2026-01-02T03:04:05.000"}, {"id", ""}}, false},
      {Json{{"role", "user"}, {"content", "e"}, {"timestamp", "2026-01-02T03:04:05.000"}, {"id", std::string(65, 'x')}},
       false},
  };
  // All five are decoded in one call, and the results must come back in the stored order for the
  // index into the cases to match.
  Json array = Json::array();
  for (const auto& c : cases) array.push_back(c.stored);
  const QList<SessionMessage> read = ChatHistoryStore::decodeMessages(array);
  ASSERT_EQ(read.size(), 5);
  QSet<QString> ids;
  for (qsizetype i = 0; i < read.size(); ++i) {
    const auto& c = cases[i];
    EXPECT_FALSE(read[i].id.isEmpty()) << i;
    if (c.keepsId) {
      EXPECT_EQ(read[i].id.toStdString(), c.stored["id"].get<std::string>());
    }
    ids << read[i].id;
    // Replacing an id leaves the time alone. The stored time names no zone and is read as local
    // time.
    EXPECT_EQ(read[i].timestamp, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5))) << i;
  }
  EXPECT_EQ(ids.size(), 5) << "every message has an id of its own";
  // The id is written after the other keys; the next save keeps it.
  const Json again = ChatHistoryStore::encodeMessage(read[1]);
  // Insertion order matters here too: the role stays the first key and the id is appended last.
  EXPECT_EQ(again.items().begin().key(), "role");
  EXPECT_EQ(std::prev(again.end()).key(), "id");
  // This message had no stored id, so what comes back is the one generated at the first decode.
  // Once written, it no longer changes from load to load.
  EXPECT_EQ(ChatHistoryStore::decodeMessage(again)->id, read[1].id);
}

TEST_F(HistoryStore, ContentsAreCutTo4000AndOldNamesAreRead) {
  struct Case {
    Json stored;
    const char* key;
    Json expected;
  };
  // One text over the limit and one exactly on it: 5000 characters lose 1000, while 4000 pass
  // untouched.
  const std::string long5000(5000, 'a'), long4000(4000, 'b');
  EXPECT_EQ(ChatHistoryStore::encodeMessage(msg(SessionRole::user, QString::fromStdString(long5000)))["content"],
            std::string(4000, 'a'));
  EXPECT_EQ(ChatHistoryStore::encodeMessage(msg(SessionRole::user, QString::fromStdString(long4000)))["content"],
            long4000);
  // A cut never ends in half a surrogate pair.
  const QString emoji = QString(3999, 'x') + QString::fromUtf8("😀");
  // The emoji takes two UTF-16 units, 4001 in all. A plain cut at 4000 would keep its first half,
  // so the cut moves back to 3999.
  EXPECT_EQ(ChatHistoryStore::encodeMessage(msg(SessionRole::user, emoji))["content"], std::string(3999, 'x'));

  // The stored role "system" is read as the assistant.
  const auto system = ChatHistoryStore::decodeMessage(Json{{"role", "system"}, {"content", "x"}});
  ASSERT_TRUE(system);
  EXPECT_EQ(system->role, SessionRole::assistant);
  // A message without content still decodes. The confidence is read in its underscore spelling but
  // written in the other, so saving again converts it.
  const auto est = ChatHistoryStore::decodeMessage(Json{{"role", "assistant"}, {"confidence", "includes_estimates"}});
  ASSERT_TRUE(est);
  EXPECT_EQ(est->confidence, SessionConfidence::includesEstimates);
  EXPECT_EQ(ChatHistoryStore::encodeMessage(*est)["confidence"], "includesEstimates");
}

TEST_F(HistoryStore, TheDeviceKeepsTheWholeChatAndTheAccountItsLast200) {
  QList<SessionMessage> many;
  for (int i = 1; i <= 250; ++i) many << msg(i % 2 ? SessionRole::user : SessionRole::assistant, QString("m%1").arg(i));
  save(session("s1", 250), many, {session("s1", 250)});

  const auto back = loop::run(store->loadMessages("s1"));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->size(), 250);
  const Json doc = *cloud.doc("users/u1/chat_sessions/s1");
  // The account copy drops the oldest 50 of 250, so it runs from m51 to m250, while its
  // messageCount still gives the full 250.
  ASSERT_EQ(doc["messages"].size(), 200u);
  EXPECT_EQ(doc["messages"][0]["content"], "m51");
  EXPECT_EQ(doc["messages"][199]["content"], "m250");
  EXPECT_EQ(doc["messageCount"], 250);
  // The account holds its times in the document store's own form, so the value is converted back
  // before it is compared.
  EXPECT_EQ(DocumentStore::timestampOf(doc["createdAt"]), session("s1").createdAt);
}

TEST_F(HistoryStore, EachChatIsAFileOfItsOwnAndThePreferencesHoldOnlyTheList) {
  QList<ChatSession> list;
  // 50 chats of 40 messages with 3000 characters each come to six million characters, far too much
  // to go unnoticed in the preferences.
  const QString body(3000, 'w');
  for (int s = 0; s < 50; ++s) {
    QList<SessionMessage> chat;
    for (int i = 0; i < 40; ++i) chat << msg(SessionRole::user, body);
    // The newest chat goes to the front, so the first entry is the one being saved, and each save
    // hands over the whole list so far.
    list.prepend(session(QString("s%1").arg(s), 40));
    loop::run(store->save(list.first(), chat, list));
  }
  for (const QString& key : prefs.keys()) EXPECT_FALSE(key.startsWith("agent_session_u1_")) << key.toStdString();
  const auto index = prefs.getStringList(ChatHistoryStore::indexKey("u1"));
  ASSERT_TRUE(index);
  EXPECT_EQ(index->size(), 50);
  // 10240 characters over 50 entries leave about 200 for each, so not even one message body could
  // fit in.
  EXPECT_LT(index->join("").size(), 10 * 1024);
  EXPECT_TRUE(QFile::exists(store->sessionFile("s0")));
  EXPECT_TRUE(QFile::exists(store->sessionFile("s49")));
  // An id that is not a plain name never names a path outside the folder.
  const QString odd = store->sessionFile("../../etc/passwd");
  // The "/x" is only there to give the folder a file name, so that both sides reduce to the parent
  // directory in the same way.
  EXPECT_EQ(QFileInfo(odd).absolutePath(), QFileInfo(store->folder() + "/x").absolutePath());
}

TEST_F(HistoryStore, AMessageOfTheWrongKindIsSkippedAndTheRestLoads) {
  // Four of the six elements are dropped: numeric content, a bare string, choices that are no
  // list, and a tool name that is an object. Inside sources the rule is milder: the numeric title
  // becomes the text "7", the bare "x" is left out, and the message itself stays.
  writeFile("s1", R"([{"role":"user","content":"first"},{"role":"user","content":5},"not a message",
                     {"role":"assistant","questionChoices":"Yes"},{"role":"assistant","toolName":{"a":1}},
                     {"role":"assistant","sources":[{"title":7},"x"],"content":"last"}])");
  const auto back = loop::run(store->loadMessages("s1"));
  ASSERT_TRUE(back);
  ASSERT_EQ(back->size(), 2);
  EXPECT_EQ((*back)[0].content, "first");
  EXPECT_EQ((*back)[1].content, "last");
  ASSERT_EQ((*back)[1].sources.size(), 1);
  EXPECT_EQ((*back)[1].sources[0].title, "7");
}

TEST_F(HistoryStore, ACutFileFallsBackToTheAccountCopyAndThenToNothing) {
  cloud.put("users/u1/chat_sessions/s1",
            Json{{"messages", Json::array({Json{{"role", "user"}, {"content", "cloud"}}})}});
  // The JSON breaks off inside a string, so the file exists but cannot be parsed.
  writeFile("s1", R"([{"role":"user","content":"dev)");
  auto back = loop::run(store->loadMessages("s1"));
  ASSERT_TRUE(back);
  ASSERT_EQ(back->size(), 1);
  EXPECT_EQ((*back)[0].content, "cloud");

  // Now neither copy can be read. The result is no value, which a caller can tell apart from a
  // chat without messages.
  cloud.failWhen = [](const QString&, const QString&) { return std::optional<QString>("unavailable"); };
  EXPECT_FALSE(loop::run(store->loadMessages("s1")));
}

TEST_F(HistoryStore, AChatKeptInThePreferencesIsReadAndMovedIntoItsFileOnSave) {
  // No file exists for this chat, only a preference under its own key, and loading finds it there.
  prefs.setString(ChatHistoryStore::sessionKey("u1", "old"), R"([{"role":"user","content":"kept before"}])");
  auto back = loop::run(store->loadMessages("old"));
  ASSERT_TRUE(back);
  ASSERT_EQ(back->size(), 1);
  save(session("old"), *back, {session("old")});
  EXPECT_FALSE(prefs.contains(ChatHistoryStore::sessionKey("u1", "old")));
  // The preference is gone by now, so this read has to be served by what the save wrote.
  back = loop::run(store->loadMessages("old"));
  ASSERT_TRUE(back);
  EXPECT_EQ((*back)[0].content, "kept before");
}

TEST_F(HistoryStore, TheListMergesTheAccountFirstAndKeeps50) {
  QStringList index;
  for (int i = 0; i < 60; ++i) index << QString::fromStdString(session(QString("d%1").arg(i)).toJson().dump());
  // Three entries that must be skipped: one that is not JSON, one without an id, and one whose
  // date cannot be read.
  index << "not json"
        << R"({"createdAt":"2026-01-01T00:00:00.000"})"
        << R"({"id":"x","createdAt":"yesterday"})";
  prefs.setStringList(ChatHistoryStore::indexKey("u1"), index);

  auto list = loop::run(store->loadIndex());
  // With nothing in the account, the 60 readable device entries all come back; the limit of 50
  // does not apply.
  ASSERT_EQ(list.size(), 60);
  EXPECT_EQ(list[0].id, "d0");

  cloud.put(
      "users/u1/chat_sessions/a1",
      Json{{"preview", "from the account"}, {"updatedAt", DocumentStore::timestamp(QDateTime::currentDateTimeUtc())}});
  const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
  list = loop::run(store->loadIndex());
  // One account chat and 60 from the device make 61, cut to 50. The account's chat leads and the
  // device's own order follows.
  ASSERT_EQ(list.size(), 50);
  EXPECT_EQ(list[0].id, "a1");
  EXPECT_EQ(list[0].preview, "from the account");
  EXPECT_GE(list[0].createdAt, before);  // no "createdAt": the time of listing
  EXPECT_EQ(list[1].id, "d0");

  // Only the query fails. The list is then the device's alone, again with 60 entries, which also
  // shows that the merged load did not write its shortened list back to the preferences.
  cloud.failWhen = [](const QString& op, const QString&) {
    return op == "runQuery" ? std::optional<QString>("unavailable") : std::nullopt;
  };
  EXPECT_EQ(loop::run(store->loadIndex()).size(), 60);
}

TEST_F(HistoryStore, DeletingRemovesBothCopiesAndRewritesTheList) {
  save(session("s1"), {msg(SessionRole::user, "a")}, {session("s1"), session("s2")});
  // The caller passes the list as it should be afterwards, already without the deleted chat. Both
  // copies must be gone once this finishes, so no wait follows.
  loop::run(store->remove("s1", {session("s2")}));
  EXPECT_FALSE(QFile::exists(store->sessionFile("s1")));
  EXPECT_FALSE(cloud.doc("users/u1/chat_sessions/s1"));
  // Reads the device's list alone, so the account cannot add to it.
  const auto list = store->loadLocalIndex();
  ASSERT_EQ(list.size(), 1);
  EXPECT_EQ(list[0].id, "s2");
}

TEST_F(HistoryStore, SearchReadsTheAccountCopiesForEveryWord) {
  // Words are lowercased, split at the hyphen and kept once, in order of first appearance. The
  // point inside 12.5 does not split it.
  EXPECT_EQ(ChatHistoryStore::searchWords("Kill-sheet 12.5 kill"), (QStringList{"kill", "sheet", "12.5"}));
  // Words this short are no search words. With none left, the search ends before any call to the
  // cloud, as the empty call log shows.
  EXPECT_TRUE(loop::run(store->search("a an to")).isEmpty());
  EXPECT_TRUE(cloud.calls.isEmpty());

  Json msgs = Json::array();
  for (int i = 0; i < 20; ++i)
    msgs.push_back(Json{{"role", i ? "assistant" : "user"}, {"content", "the kill sheet " + std::to_string(i)}});
  msgs.push_back(Json{{"role", "user"}, {"content", "kill only"}});
  // Noon UTC is still the same day in zones up to twelve hours behind, which keeps the expected
  // date steady there.
  cloud.put("users/u1/chat_sessions/c1",
            Json{{"preview", "kill chat"},
                 {"updatedAt", DocumentStore::timestamp(QDateTime(QDate(2026, 2, 3), QTime(12, 0), Qt::UTC))},
                 {"messages", msgs}});
  const auto hits = loop::run(store->search("kill sheet"));
  // Twenty messages hold both words, but only eight hits come back, in message order from number 0
  // to number 7.
  ASSERT_EQ(hits.size(), 8);
  EXPECT_EQ(hits[0]["chat"], "kill chat");
  EXPECT_EQ(hits[0]["from"], "user");
  EXPECT_EQ(hits[1]["from"], "Vessio");
  EXPECT_EQ(hits[0]["date"], "2026-02-03");
  EXPECT_EQ(hits[7]["text"], "the kill sheet 7");

  // The window is 400 characters and starts 200 before the word. Here the word is at 20, so the
  // start would be negative and is held at 0.
  const QString thousand = QString(20, 'x') + "kill" + QString(976, 'y');
  EXPECT_EQ(ChatHistoryStore::excerpt(thousand, {"kill"}), "…" + thousand.left(400) + "…");
  // With the word at 800 the window starts at 600 and reaches exactly to the end of the 1000
  // characters.
  const QString late = QString(800, 'x') + "kill" + QString(196, 'y');
  EXPECT_EQ(ChatHistoryStore::excerpt(late, {"kill"}), "…" + late.mid(600, 400) + "…");
}

TEST_F(HistoryStore, TimesReadBackAsTheSameInstantAndAreWrittenAsBefore) {
  struct Case {
    QDateTime at;
    const char* stored;
  };
  const QDateTime local(QDate(2026, 7, 1), QTime(23, 59, 58, 250));
  // The first two cases are one instant in local time and in UTC, and both are written as local
  // time without a zone. The third shows that a whole second still gets its three zeros.
  for (const Case& c : {Case{local, "2026-07-01T23:59:58.250"}, Case{local.toUTC(), "2026-07-01T23:59:58.250"},
                        Case{QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)), "2026-01-02T03:04:05.000"}}) {
    SessionMessage m = msg(SessionRole::user, "x");
    m.timestamp = c.at;
    const Json j = ChatHistoryStore::encodeMessage(m);
    EXPECT_EQ(j["timestamp"], c.stored);
    const auto back = ChatHistoryStore::decodeMessage(j);
    ASSERT_TRUE(back);
    // Qt compares the instants, not the zones, so the UTC case matches although it was stored as
    // local time.
    EXPECT_EQ(back->timestamp, c.at);
    EXPECT_EQ(ChatHistoryStore::encodeMessage(*back)["timestamp"], c.stored);  // a second save writes the same
  }
  // Other forms are read as Qt reads them; an unreadable one is the time of reading.
  EXPECT_EQ(ChatHistoryStore::decodeMessage(Json{{"timestamp", "2026-07-01T20:00:00Z"}})->timestamp,
            QDateTime(QDate(2026, 7, 1), QTime(20, 0), Qt::UTC));
  // Month 13 cannot be read, so the current time is used. The exact moment is unknown, so the test
  // sets only a lower bound, with a second to spare.
  const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
  EXPECT_GE(ChatHistoryStore::decodeMessage(Json{{"timestamp", "2026-13-45T99:00:00"}})->timestamp, before);
}
