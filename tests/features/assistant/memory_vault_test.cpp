// The chat file vault on the real device file store, in a folder of the test's own.

#include "agent/sessions/chat_file_vault.h"
#include "features/assistant/memory/chat_file_shelf.h"
#include "features/files/services/local_store.h"
#include "support/event_loop.h"

#include <gtest/gtest.h>

#include <QDir>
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
