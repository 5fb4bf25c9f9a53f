// The rules, preferences, file search, image check and history tools.

#include "agent/agent_logic.h"
#include "agent/tools/app_tools.h"
#include "agent/tools/general_tools.h"
#include "core/auth/app_owner.h"
#include "core/utils/json.h"
#include "fakes/data_layer_env.h"
#include "support/run_until.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

struct Host : AppToolsHost {
  QStringList shownRules;
  Json turnOf(const AgentToolCall&) override { return Json::object(); }
  void closePanel() override {}
  QCoro::Task<bool> confirmDelete(QString) override { co_return false; }
  bool chatHasImage() override { return false; }
  void ruleAdded(QString rule) override { shownRules << rule; }
};

struct Rules : ::testing::Test {
  DataLayerEnv env;
  Host host;
};

void touch(const QString& path, int bytes = 0) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray(bytes, 'x'));
}

}  // namespace

TEST_F(Rules, ARuleIsKeptOnceTrimmedAndShownToTheUser) {
  Json out = RuleTools::addUserRule(Json{{"rule", "  answer in metric  "}}, &host);
  EXPECT_EQ(out["added"], true);
  EXPECT_EQ(out["message"], "Rule saved. It will apply on every future turn.");
  out = RuleTools::addUserRule(Json{{"rule", "answer in metric"}}, &host);
  EXPECT_EQ(
      out, (Json{{"success", true}, {"added", false}, {"message", "That rule is already saved."}, {"total_rules", 1}}));
  EXPECT_EQ(host.shownRules, QStringList{"answer in metric"});  // shown once, with where to remove it
  EXPECT_EQ(RuleTools::addUserRule(Json{{"rule", " "}}, &host), (Json{{"error", "rule is required"}}));
  EXPECT_EQ(RuleTools::addUserRule(Json{{"rule", std::string(201, 'x')}}, &host)["field"], "rule");

  for (const char* r : {"two", "three"}) RuleTools::addUserRule(Json{{"rule", r}}, &host);
  EXPECT_EQ(RuleTools::removeUserRule(Json{{"index", 2.9}}), (Json{{"success", true}, {"removed", "two"}}));
  EXPECT_EQ(RuleTools::removeUserRule(Json{{"index", 0}}),
            (Json{{"success", false}, {"error", "No rule at index 0."}}));
  EXPECT_EQ(RuleTools::removeUserRule(Json::object()), (Json{{"error", "index is required"}}));
  EXPECT_EQ(RuleTools::removeUserRule(Json{{"index", "1e400"}})["field"], "index");
  EXPECT_EQ(RuleTools::listUserRules()["rules"][1], (Json{{"index", 2}, {"rule", "three"}}));
}

TEST_F(Rules, TheModelCanStoreOnlyAFewRules) {
  for (int i = 0; i < RuleTools::kMaxRules; ++i)
    ASSERT_EQ(RuleTools::addUserRule(Json{{"rule", "rule " + std::to_string(i)}}, &host)["added"], true);
  const Json out = RuleTools::addUserRule(Json{{"rule", "one more"}}, &host);
  EXPECT_TRUE(out.contains("error"));
  EXPECT_EQ(AgentLogic::listUserRules().size(), RuleTools::kMaxRules);
}

// Rules are the owner's: another account on the device neither sees nor is steered by them,
// and the list kept before accounts had their own goes to the first owner who signs in.
TEST_F(Rules, EachOwnerHasTheirOwnRules) {
  Preferences::instance().setStringList(AgentLogic::kRulesKey, {"old device rule"});
  AppOwner::set("alice");
  EXPECT_EQ(AgentLogic::listUserRules(), QStringList{"old device rule"});
  RuleTools::addUserRule(Json{{"rule", "alice's rule"}}, &host);
  AppOwner::set("bob");
  EXPECT_TRUE(AgentLogic::listUserRules().isEmpty());
  RuleTools::addUserRule(Json{{"rule", "bob's rule"}}, &host);
  AppOwner::set("alice");
  EXPECT_EQ(AgentLogic::listUserRules(), (QStringList{"old device rule", "alice's rule"}));
  AppOwner::set(AppOwner::kGuest);
  EXPECT_TRUE(AgentLogic::listUserRules().isEmpty());
}

TEST_F(Rules, PreferencesAreTexts) {
  EXPECT_EQ(RuleTools::setUserPreference(Json{{"key", " trip.dp.length_ft "}, {"value", 93}}),
            (Json{{"success", true}, {"key", "trip.dp.length_ft"}, {"value", "93"}}));
  EXPECT_EQ(RuleTools::getUserPreference(Json{{"key", "trip.dp.length_ft"}}),
            (Json{{"key", "trip.dp.length_ft"}, {"value", "93"}}));
  EXPECT_EQ(Preferences::instance().getString("agent_pref:trip.dp.length_ft"), "93");
  EXPECT_EQ(RuleTools::getUserPreference(Json{{"key", "never.set"}})["value"], nullptr);
  EXPECT_EQ(RuleTools::setUserPreference(Json{{"key", "  "}, {"value", 1}}), (Json{{"error", "key is required"}}));
}

TEST(FileSearch, TheWalkIsBoundedRelativeAndFollowsNoLinks) {
  QTemporaryDir docs;
  const QString root = docs.path();
  touch(root + "/Daily_report.pdf", 1536);
  touch(root + "/kills/a/b/well report.txt");
  touch(root + "/deep/1/2/3/4/5/6/7/8/9/too deep report.pdf");
  touch(root + "/outside/secret report.pdf");
  QTemporaryDir elsewhere;
  touch(elsewhere.path() + "/linked report.pdf");
  ASSERT_TRUE(QFile::link(elsewhere.path(), root + "/link"));

  Json out = settle(FileSearchTool::run(Json{{"query", "Report"}}, root));
  QStringList paths;
  for (const Json& f : out["files"]) paths << json::toQ(f["path"].get<std::string>());
  EXPECT_EQ(out["query"], "report");
  EXPECT_TRUE(paths.contains("Daily_report.pdf"));
  EXPECT_TRUE(paths.contains(QDir::toNativeSeparators("kills/a/b/well report.txt")));
  EXPECT_FALSE(paths.join(" ").contains("too deep"));                                  // past depth 8
  EXPECT_FALSE(paths.join(" ").contains("linked"));                                    // links are not followed
  for (const QString& p : paths) EXPECT_FALSE(p.startsWith(root)) << p.toStdString();  // never the full path
  for (const Json& f : out["files"])
    if (f["name"] == "Daily_report.pdf") {
      EXPECT_EQ(f["size_kb"], "1.5");
    }

  out = settle(FileSearchTool::run(Json{{"file_type", "pdf"}}, root,
                                   FileSearchLimits{8, 20000, std::chrono::milliseconds(3000), 1}));
  EXPECT_EQ(out["count"], 1);  // stops at the match limit
  out = settle(FileSearchTool::run(Json{{"query", "report"}}, root,
                                   FileSearchLimits{8, 2, std::chrono::milliseconds(3000), 20}));
  EXPECT_LE(out["count"].get<int>(), 2);  // stops at the entry limit
  out = settle(FileSearchTool::run(Json{{"query", "zzz"}}, root));
  EXPECT_EQ(out["message"], "No files found matching \"zzz\".");
  EXPECT_EQ(settle(FileSearchTool::run(Json{{"query", 5}}, root))["error"], "query and file_type must be texts.");
}

TEST(History, TheImageCheckAndTheLocalHistory) {
  DataLayerEnv env;
  EXPECT_EQ(HistoryTools::analyzeImage(Json::object(), false)["error"],
            "No image found in the conversation. Please attach an image first.");
  EXPECT_EQ(HistoryTools::analyzeImage(Json::object(), true)["note"],
            "Image is attached. Analyze it directly using vision, focusing on: general analysis.");
  Preferences::instance().setStringList("recent_activity", {"a", "b", "c", "d", "e", "f", "g"});
  Preferences::instance().setStringList("agent_conversation_history", {R"({"t":1})", "not json", "x"});
  Json out = HistoryTools::getHistory(Json{{"type", "recent_activity"}, {"limit", 2}});
  EXPECT_EQ(out["count"], 7);
  EXPECT_EQ(out["items"], (Json{"a", "b"}));
  out = HistoryTools::getHistory(Json{{"type", "recent_conversations"}, {"limit", 2}});
  EXPECT_EQ(out["count"], 2);
  EXPECT_EQ(out["conversations"][1], (Json{{"raw", "not json"}}));
  EXPECT_EQ(HistoryTools::getHistory(Json::object())["type"], "session_context");
  EXPECT_EQ(HistoryTools::getHistory(Json{{"type", "user_preferences"}})["theme_mode"], "system");
  EXPECT_EQ(HistoryTools::getHistory(Json{{"type", "x"}})["error"], "Unknown history type: x");
  EXPECT_TRUE(HistoryTools::getHistory(Json{{"limit", 2.5}}).contains("error"));
}
