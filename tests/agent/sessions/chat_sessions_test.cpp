// The session list's rules, the book that keeps it for one account, and the vault's
// budget over a shelf that only counts.

#include "agent/sessions/chat_file_vault.h"
#include "agent/sessions/chat_sessions.h"
#include "core/utils/json.h"
#include "fakes/memory_document_store.h"
#include "fakes/memory_preferences.h"
#include "support/event_loop.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTimer>
#include <qcoro/qcorotimer.h>
#include <map>

namespace {

SessionMessage sessionMsg(SessionRole role, const QString& content, int minute = 0) {
  SessionMessage m = SessionMessage::make(role, content);
  m.timestamp = QDateTime(QDate(2026, 3, 1), QTime(10, minute));
  return m;
}

// Records only: sizes without bytes.
struct CountingShelf final : ChatFileShelf {
  std::map<QString, QList<VaultRecord>> spaces;
  QStringList removed;
  QCoro::Task<QList<VaultRecord>> list(QString space) override { co_return spaces[space]; }
  QCoro::Task<std::optional<QByteArray>> read(QString, QString) override { co_return QByteArray("x"); }
  QCoro::Task<void> save(QString space, VaultRecord r, QByteArray) override {
    spaces[space].prepend(r);
    co_return;
  }
  QCoro::Task<void> update(QString, VaultRecord) override { co_return; }
  QCoro::Task<void> remove(QString space, QString id) override {
    spaces[space].removeIf([&](const VaultRecord& r) { return r.id == id; });
    removed << space + "/" + id;
    co_return;
  }
  void fill(const QString& chat, qint64 bytes) {
    spaces[ChatFileVault::space("u1", chat)] = {VaultRecord{"1", "f", "x", bytes, {}, {}}};
  }
};

// A shelf whose first listing answers late with what it held when asked, as a slow disk
// does while another save goes on.
struct SlowFirstListShelf final : ChatFileShelf {
  std::map<QString, VaultRecord> byId;
  int lists = 0;
  QCoro::Task<QList<VaultRecord>> list(QString) override {
    QList<VaultRecord> now;
    for (const auto& [id, r] : byId) now << r;
    if (++lists == 1) {
      QTimer late;
      late.setSingleShot(true);
      late.start(50);
      co_await late;
    }
    co_return now;
  }
  QCoro::Task<std::optional<QByteArray>> read(QString, QString) override { co_return QByteArray("x"); }
  QCoro::Task<void> save(QString, VaultRecord r, QByteArray) override {
    byId[r.id] = r;
    co_return;
  }
  QCoro::Task<void> update(QString, VaultRecord r) override {
    byId[r.id] = r;
    co_return;
  }
  QCoro::Task<void> remove(QString, QString id) override {
    byId.erase(id);
    co_return;
  }
};

constexpr qint64 MiB = 1024 * 1024;

}  // namespace

TEST(SessionRules, WhatIsStoredAndHowTheChatIsListed) {
  SessionMessage tool = sessionMsg(SessionRole::tool, "Working…");
  SessionMessage card = sessionMsg(SessionRole::tool, "report.pdf");
  card.exportableFiles = {{"report.pdf", "application/pdf", "AA"}};
  const QString question = QString(120, 'q');
  const QList<SessionMessage> chat{sessionMsg(SessionRole::assistant, "Hello", 1),
                                   sessionMsg(SessionRole::user, question, 2), tool, card,
                                   sessionMsg(SessionRole::assistant, "", 3)};
  const auto kept = chat_sessions::toKeep(chat);
  ASSERT_EQ(kept.size(), 4);
  EXPECT_EQ(kept[2].content, "report.pdf");

  const ChatSession e = chat_sessions::entryOf("s", chat);
  EXPECT_EQ(e.preview, question.left(80));
  EXPECT_EQ(e.messageCount, 5);  // tool lines counted
  EXPECT_EQ(e.createdAt, chat[0].timestamp);

  const Json history = chat_sessions::historyFrom(chat);
  ASSERT_EQ(history.size(), 2u);  // blank and tool messages left out
  EXPECT_EQ(history[0]["role"], "assistant");
  EXPECT_EQ(history[1]["content"], question.toStdString());

  QList<ChatSession> list;
  for (int i = 0; i < 51; ++i) list = chat_sessions::listed(list, ChatSession{QString::number(i), {}, {}, 1});
  ASSERT_EQ(list.size(), 50);
  EXPECT_EQ(list.first().id, "50");
  EXPECT_EQ(list.last().id, "1");  // the oldest, "0", pushed out
  list = chat_sessions::listed(list, ChatSession{"20", {}, {}, 2});
  EXPECT_EQ(list.size(), 50);
  EXPECT_EQ(list.first().messageCount, 2);
  EXPECT_EQ(std::count_if(list.begin(), list.end(), [](const ChatSession& s) { return s.id == "20"; }), 1);
}

TEST(SessionBook, DeletingTheOpenChatStartsANewOneThatDoesNotBringItBack) {
  QTemporaryDir dir;
  MemoryPreferences prefs;
  prefs.install();
  MemoryDocumentStore cloud;
  ChatHistoryStore store("u1", &cloud, dir.filePath("chats"));
  CountingShelf shelf;
  ChatFileVault vault(shelf);
  ChatSessionBook book(&store, &vault, "u1", "open");
  QStringList engineChats;
  book.onEngineChat = [&](QString id) { engineChats << id; };
  shelf.fill("open", 10);

  loop::run(book.saveOpen({sessionMsg(SessionRole::user, "first")}));
  ASSERT_EQ(book.sessions().size(), 1);

  EXPECT_TRUE(loop::run(book.deleteSession("open")));
  EXPECT_NE(book.openId(), "open");
  EXPECT_TRUE(book.sessions().isEmpty());
  EXPECT_EQ(engineChats, QStringList{"open"});
  EXPECT_TRUE(shelf.spaces[ChatFileVault::space("u1", "open")].isEmpty());

  // The turn that ends next saves the new chat, not the deleted one.
  loop::run(book.saveOpen({sessionMsg(SessionRole::user, "second")}));
  ASSERT_EQ(book.sessions().size(), 1);
  EXPECT_NE(book.sessions()[0].id, "open");
  for (const ChatSession& s : store.loadLocalIndex()) EXPECT_NE(s.id, "open");

  // Another chat's deletion leaves the open one alone.
  const QString open = book.openId();
  EXPECT_FALSE(loop::run(book.deleteSession("other")));
  EXPECT_EQ(book.openId(), open);

  ChatSessionBook guest(nullptr, nullptr, "", "g");
  loop::run(guest.saveOpen({sessionMsg(SessionRole::user, "x")}));
  EXPECT_TRUE(guest.sessions().isEmpty());
}

TEST(VaultBudget, PruneKeepsChatsInOrderWhileTheyFit) {
  struct Case {
    std::vector<qint64> sizes;
    QStringList dropped;
  };
  const std::vector<Case> cases{
      {{150 * MiB, 100 * MiB, 30 * MiB}, {"c1"}},
      {{200 * MiB}, {}},
      {{200 * MiB + 1}, {"c0"}},
      {{0, 200 * MiB, 1}, {"c2"}},
  };
  for (const Case& c : cases) {
    CountingShelf shelf;
    ChatFileVault vault(shelf);
    QStringList chats;
    for (size_t i = 0; i < c.sizes.size(); ++i) {
      const QString id = QString("c%1").arg(i);
      if (c.sizes[i]) shelf.fill(id, c.sizes[i]);
      chats << id;
    }
    EXPECT_EQ(loop::run(vault.prune("u1", chats)), c.dropped);
    for (const QString& d : c.dropped) EXPECT_TRUE(shelf.spaces[ChatFileVault::space("u1", d)].isEmpty());
  }
}

TEST(VaultIds, AreDigitsAndTheSameForOneNameInAnyCase) {
  for (const QString& name :
       {QString("Report.PDF"), QString("../../etc/passwd"), QString("a/b.xlsx"), QString("تقرير.pdf")}) {
    const QString id = ChatFileVault::fileId(name);
    EXPECT_FALSE(id.isEmpty());
    for (const QChar c : id) EXPECT_TRUE(c.isDigit()) << name.toStdString();
  }
  EXPECT_EQ(ChatFileVault::fileId("Report.PDF"), ChatFileVault::fileId("report.pdf"));
  EXPECT_NE(ChatFileVault::fileId("report.pdf"), ChatFileVault::fileId("report2.pdf"));
}

// A file and then its note, saved at once (the work files keep both as they arrive): the note
// must not be written over by the file's own save, which read the record before it.
TEST(ChatVault, AFileAndItsNoteSavedAtOnceKeepTheNote) {
  SlowFirstListShelf shelf;
  ChatFileVault vault(shelf);
  auto file = loop::startVoid(vault.save("u1", "c1", VaultFile{"Tally.csv", "text/csv", "joint\n1\n"}));
  auto note = loop::startVoid(
      vault.save("u1", "c1", VaultFile{"Tally.csv", "text/csv", "joint\n1\n"}, QStringLiteral("{\"rows\":1}")));
  file->get();
  note->get();
  ASSERT_EQ(shelf.byId.size(), 1u);
  EXPECT_EQ(shelf.byId.begin()->second.text, QStringLiteral("{\"rows\":1}"));
}
