// The chat's files beyond the turn: the device copy per chat and owner, and reply files kept
// in the user's file store (by hand, or for every delivered file when the user's setting is on).

#include "core/utils/json.h"
#include "turn_fixture.h"

#include "agent/sessions/chat_file_vault.h"
#include "core/platform/preferences.h"

#include <map>

namespace {

struct MemoryShelf final : ChatFileShelf {
  std::map<QString, QList<std::pair<VaultRecord, QByteArray>>> spaces;
  bool failing = false;
  QCoro::Task<QList<VaultRecord>> list(QString space) override {
    QList<VaultRecord> out;
    for (const auto& [r, b] : spaces[space]) out << r;
    co_return out;
  }
  QCoro::Task<std::optional<QByteArray>> read(QString space, QString id) override {
    for (const auto& [r, b] : spaces[space])
      if (r.id == id) co_return b;
    co_return std::nullopt;
  }
  QCoro::Task<void> save(QString space, VaultRecord r, QByteArray bytes) override {
    if (failing) throw std::runtime_error("device store is full");
    spaces[space].removeIf([&](const auto& e) { return e.first.id == r.id; });
    spaces[space].prepend({r, bytes});
    co_return;
  }
  QCoro::Task<void> update(QString space, VaultRecord r) override {
    for (auto& e : spaces[space])
      if (e.first.id == r.id) e.first = r;
    co_return;
  }
  QCoro::Task<void> remove(QString space, QString id) override {
    spaces[space].removeIf([&](const auto& e) { return e.first.id == id; });
    co_return;
  }
};

class ChatFiles : public WholeTurn {
 protected:
  void SetUp() override {
    WholeTurn::SetUp();
    service.setChatFileVault(std::make_shared<ChatFileVault>(shelf));
  }
  QStringList keptNames(const QString& owner) {
    QStringList out;
    for (const auto& [r, b] : shelf.spaces[ChatFileVault::space(owner, service.chat().sessionId)]) out << r.name;
    return out;
  }
  MemoryShelf shelf;
};

}  // namespace

TEST_F(ChatFiles, TheChatsFilesAndNotesAreKeptForTheirOwnerOnly) {
  WorkFile f;
  f.fileName = "tally.csv";
  f.mimeType = "text/csv";
  f.bytes = "1,31.2\n";
  service.chat().workFiles->add(f);
  ASSERT_TRUE(drive([&] { return !keptNames("u1").isEmpty(); }));
  EXPECT_EQ(keptNames("u1"), QStringList({"tally.csv"}));
  service.chat().workFiles->setNote("tally.csv", "{\"rows\":[[\"1\",\"31.2\"]]}");
  ASSERT_TRUE(drive([&] {
    const auto& space = shelf.spaces[ChatFileVault::space("u1", service.chat().sessionId)];
    return !space.isEmpty() && space.first().first.text.contains("31.2");
  }));

  // Another account gets the same store, emptied (tool sets hold it), still kept for its owner.
  WorkFileStore* store = service.chat().workFiles.get();
  service.onAccountChanged(QStringLiteral("u2"));
  EXPECT_EQ(service.chat().workFiles.get(), store);
  EXPECT_TRUE(service.chat().workFiles->files().isEmpty());
  service.chat().workFiles->add(f);
  ASSERT_TRUE(drive([&] { return !keptNames("u2").isEmpty(); }));

  // Signed out: the files live in memory only; a failing device store keeps the chat working.
  service.onAccountChanged(std::nullopt);
  EXPECT_TRUE(service.chat().workFiles->files().isEmpty());
  service.chat().workFiles->add(f);
  drive([] { return false; }, 50ms, 20);
  EXPECT_EQ(shelf.spaces.size(), 2u);
  service.onAccountChanged(QStringLiteral("u1"));
  shelf.failing = true;
  service.chat().workFiles->add(f);
  drive([] { return false; }, 50ms, 20);
  EXPECT_EQ(service.chat().workFiles->files().size(), 1);
  EXPECT_TRUE(keptNames("u1").isEmpty());
}

TEST_F(ChatFiles, KeepingAReplyFileInTheFileStore) {
  const ExportableFile file{"tally.csv", "text/csv", QByteArray("a,b\n").toBase64()};
  auto keep = [&]() {
    bool kept = true, done = false;
    auto run = [](AgentService* s, ExportableFile f, bool* out, bool* flag) -> QCoro::Task<void> {
      *out = co_await s->keepInZephyl(f);
      *flag = true;
    }(&service, file, &kept, &done);
    EXPECT_TRUE(drive([&] { return done; }));
    return kept;
  };
  EXPECT_FALSE(keep());  // nothing to keep it with
  QList<ExportableFile> given;
  service.memory().fileStoreKeeper = [&](ExportableFile f) -> QCoro::Task<bool> {
    given << f;
    co_return true;
  };
  EXPECT_TRUE(keep());
  EXPECT_EQ(given, QList<ExportableFile>({file}));
  service.memory().fileStoreKeeper = [](ExportableFile) -> QCoro::Task<bool> {
    throw std::runtime_error("store refused");
  };
  EXPECT_FALSE(keep());
}

TEST_F(ChatFiles, DeliveredFilesGoToTheFileStoreOnlyWhenTheUserAskedForIt) {
  QStringList kept;
  service.memory().fileStoreKeeper = [&](ExportableFile f) -> QCoro::Task<bool> {
    kept << f.fileName;
    co_return true;
  };
  service.memory().deliveryCheck = [](const QString&, const QByteArray&) { return std::optional<QString>(); };
  struct Maker final : AgentToolSet {
    bool handles(const QString& t) const override { return t == "export_data"; }
    QCoro::Task<QString> run(QString, Json, AgentToolCall) override {
      co_return QString::fromStdString(Json{{"__export__", Json{{"name", "out.csv"},
                                                                {"mime", "text/csv"},
                                                                {"format", "csv"},
                                                                {"data", QByteArray("a\n").toBase64().toStdString()}}}}
                                           .dump());
    }
  };
  service.addToolSet(std::make_shared<Maker>());
  int n = 0;
  standIn.onFunction("aiGateway", [&](const AiStandIn::Request&) {
    if (++n % 2 == 1) return Reply::events(toolCall("t" + std::to_string(n), "export_data", Json{{"n", n}}));
    return Reply::events({text("Here it is."), end("end_turn")});
  });
  for (const bool on : {false, true}) {
    Preferences::instance().setBool("vessio_auto_save_files", on);
    send("export the crew list as a csv file");
    ASSERT_TRUE(drive([&] { return finished; }));
    drive([] { return false; }, 50ms, 20);
    EXPECT_EQ(kept, on ? QStringList({"out.csv"}) : QStringList()) << (on ? "on" : "off");
  }
}
