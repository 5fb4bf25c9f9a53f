#include "agent/tasks/own_cases.h"

#include "core/auth/app_owner.h"
#include "core/platform/preferences.h"
#include "core/utils/json.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <memory>

namespace {

// The books in the real preferences file of a temporary folder.
class OwnCase : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    prefs = std::make_unique<JsonFilePreferences>(QDir(dir.path()).filePath(QStringLiteral("prefs.json")));
    Preferences::setInstance(prefs.get());
    AppOwner::set(AppOwner::kGuest);
  }
  void TearDown() override {
    AppOwner::set(AppOwner::kGuest);
    Preferences::setInstance(nullptr);
  }
  static TaskCase numbered(int i) {
    TaskCase c;
    c.id = QStringLiteral("own_%1").arg(i);
    return c;
  }
  QTemporaryDir dir;
  std::unique_ptr<JsonFilePreferences> prefs;
};

const OwnCaseBook::Met kAllMet = {
    {QStringLiteral("screen"), true}, {QStringLiteral("counts"), true}, {QStringLiteral("saved"), true}};

}  // namespace

TEST_F(OwnCase, BookKeepsThirtyNewestFirst) {
  const OwnCaseBook book(QStringLiteral("a.b"));
  EXPECT_EQ(book.key(), QStringLiteral("vessio_own_cases_a_b"));
  for (int i = 1; i <= 31; ++i) book.learn(numbered(i));
  QList<TaskCase> cases = book.load();
  ASSERT_EQ(cases.size(), 30);
  EXPECT_EQ(cases.first().id, QStringLiteral("own_31"));
  EXPECT_EQ(cases.last().id, QStringLiteral("own_2"));
  book.learn(numbered(10));
  cases = book.load();
  EXPECT_EQ(cases.size(), 30);
  EXPECT_EQ(cases.first().id, QStringLiteral("own_10"));
  EXPECT_EQ(std::count_if(cases.begin(), cases.end(), [](const TaskCase& c) { return c.id == u"own_10"; }), 1);
  EXPECT_TRUE(OwnCaseBook(QStringLiteral("guest")).load().isEmpty());
}

TEST_F(OwnCase, DropLastOnlyAfterLearning) {
  const OwnCaseBook book(AppOwner::kGuest);
  book.learn(numbered(1));
  book.learn(numbered(2));
  book.dropLast();
  EXPECT_EQ(book.load().size(), 1);
  book.dropLast();
  EXPECT_EQ(book.load().size(), 1);
  book.learn(numbered(3));
  book.clearLast();
  book.dropLast();
  EXPECT_EQ(book.load().size(), 2);

  prefs->setString(QStringLiteral("task_recipes_acc"), QStringLiteral("x"));
  OwnCaseBook::removeOldRecipes(QStringLiteral("acc"));
  EXPECT_FALSE(prefs->contains(QStringLiteral("task_recipes_acc")));
}

TEST_F(OwnCase, CaseOfATurn) {
  EXPECT_TRUE(OwnCaseBook::learnable({}, {}, kAllMet));
  EXPECT_FALSE(OwnCaseBook::learnable({}, {}, {}));
  EXPECT_FALSE(OwnCaseBook::learnable({}, {}, {{QStringLiteral("screen"), true}, {QStringLiteral("files"), false}}));
  EXPECT_FALSE(OwnCaseBook::learnable({QStringLiteral("counts")}, {}, kAllMet));
  EXPECT_FALSE(OwnCaseBook::learnable({}, {QStringLiteral("claims")}, kAllMet));

  const CaseCause cause(QStringLiteral("screen"), QStringLiteral("manage_tally"), std::nullopt, {"counts"}, {"saved"},
                        {"w"});
  const TaskCase c = OwnCaseBook::caseOf(
      cause, kAllMet, QStringLiteral("{kind:\"dp\", rows:[12× {count:95, t:x1y22}]}"), QStringLiteral("manage_tally"));
  EXPECT_EQ(c.id, QStringLiteral("own_manage_tally_any"));
  EXPECT_EQ(c.call, QStringLiteral("{kind:\"dp\", rows:[n× {count:n, t:xnyn}]}"));
  EXPECT_EQ(c.proof, QStringLiteral("met: screen, counts, saved"));
  EXPECT_TRUE(c.cause.words().isEmpty());
  EXPECT_EQ(c.source, CaseSource::own);
}

TEST_F(OwnCase, DamagedBooksReadEmptyAndAreReplaced) {
  const OwnCaseBook book(AppOwner::kGuest);
  for (const char* stored : {"\"not json\"", "{\"a\": 1}", "[{\"id\": \"x\", \"cause\": 5}]", "\"[1, 2\""}) {
    prefs->setValue(book.key(), *json::parse(stored));
    EXPECT_TRUE(book.load().isEmpty()) << stored;
  }
  book.learn(numbered(1));
  ASSERT_EQ(book.load().size(), 1);
  // Items that are not maps are skipped.
  prefs->setValue(book.key(), Json::array({1, numbered(2).toJson()}));
  EXPECT_EQ(book.load().size(), 1);
}

TEST_F(OwnCase, MemoryFollowsTheDataOwner) {
  OwnCaseMemory memory;
  TaskCase tally = numbered(0);
  tally.id = QStringLiteral("own_manage_tally_set");
  memory.learn(tally);  // learned as a guest
  ASSERT_EQ(memory.cases().size(), 1);

  AppOwner::set(QStringLiteral("user.one"));
  EXPECT_TRUE(memory.cases().isEmpty());  // the guest's case does not serve the account
  memory.learn(numbered(5));
  EXPECT_EQ(OwnCaseBook(QStringLiteral("user.one")).load().size(), 1);
  EXPECT_EQ(OwnCaseBook(AppOwner::kGuest).load().size(), 1);  // nothing written under the guest
  memory.dropLast();
  EXPECT_TRUE(memory.cases().isEmpty());

  AppOwner::set(AppOwner::kGuest);
  ASSERT_EQ(memory.cases().size(), 1);
  EXPECT_EQ(memory.cases().first().id, QStringLiteral("own_manage_tally_set"));
}
