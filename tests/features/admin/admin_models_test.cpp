// The models summary and its tab: spending names matched to models, a task's cost split
// over its attempts, the problem marks and the report, and the tab's tiles and sections.

#include "core/utils/json.h"
#include "fakes/data_layer_env.h"
#include "fakes/memory_document_store.h"
#include "features/admin/stats/models_summary.h"
#include "features/admin/views/admin_models_tab.h"
#include "support/run_until.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>

using namespace admin;

namespace {

Json j(const char* text) { return *json::parse(text); }

TEST(AdminModelsSummary, SpendingNamesFindTheirModel) {
  EXPECT_EQ(ModelsSummary::costKey("Gemini 2.5-Flash"), "gemini_2_5_flash");
  struct Case {
    std::vector<std::pair<QString, double>> costs;
    const char* model;
    double usd;
  } cases[] = {
      {{{"Gemini-2.5 Flash", 0.25}, {"gemini 2.5 flash", 0.5}}, "gemini-2.5-flash", 0.75},
      {{{"gpt-4.1-2025-04-14", 1.0}, {"gpt-4.1-mini", 0.5}}, "gpt-4.1", 1.5},  // only within longer names
      {{{"gpt-4.1", 2.0}, {"gpt-4.1-mini", 0.5}}, "GPT 4.1", 2.0},             // an exact name wins
      {{{"claude", 1.0}}, "gemini", 0.0},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(ModelsSummary(Json::object(), c.costs).costOf(c.model), c.usd) << c.model;
}

TEST(AdminModelsSummary, ATasksCostIsSplitOverItsAttempts) {
  struct Case {
    const char* task;
    std::vector<double> usd;
  } cases[] = {
      {R"({"costByModel": {"m": 0.4}, "attempts": [{"model": "m", "ms": 30000, "outcome": "ok"}, {"model": "m", "ms": 10000}]})",
       {0.3, 0.1}},
      {R"({"costByModel": {"m": 0.4}, "attempts": [{"model": "m", "ms": 0}, {"model": "M", "ms": "x"}]})", {0.2, 0.2}},
      {R"({"costByModel": {"m": 0.4}, "attempts": [{"model": "other", "ms": 5}, 3, {"model": "m", "ms": 5}]})",
       {0.0, 0.4}},
      {R"({"attempts": "none"})", {}},
  };
  for (const auto& c : cases) {
    const auto parts = ModelsSummary::partsOf(j(c.task));
    ASSERT_EQ(parts.size(), c.usd.size()) << c.task;
    for (size_t i = 0; i < parts.size(); ++i) EXPECT_NEAR(parts[i].usd, c.usd[i], 1e-12) << c.task;
  }
  const auto parts = ModelsSummary::partsOf(j(
      R"({"attempts": [{"model": "m", "role": "planner", "outcome": "ok"}, {"model": "m", "role": "odd", "reason": "429"}]})"));
  EXPECT_EQ(parts[0].role, "Plan");
  EXPECT_TRUE(parts[0].ok);
  EXPECT_EQ(parts[1].role, "odd");
  EXPECT_EQ(parts[1].reason, QString("429"));
  EXPECT_DOUBLE_EQ(
      ModelsSummary::taskCost(j(R"({"costUsd": 0, "costByModel": {"m": 0.4}, "attempts": [{"model": "m"}]})")), 0.4);
  EXPECT_DOUBLE_EQ(
      ModelsSummary::taskCost(j(R"({"costUsd": 0.1, "costByModel": {"m": 0.4}, "attempts": [{"model": "m"}]})")), 0.1);
}

TEST(AdminModelsSummary, ProblemTasks) {
  struct Case {
    const char* task;
    bool problem;
  } cases[] = {{R"({"outcome": "failed", "ms": 1})", true},
               {R"({"ms": 600000})", false},
               {R"({"ms": 600001})", true},
               {R"({"usd": 0.5})", false},
               {R"({"usd": 0.51})", true},
               {R"({"ms": "long", "usd": null})", false}};
  for (const auto& c : cases) EXPECT_EQ(ModelsSummary::isProblem(j(c.task)), c.problem) << c.task;
}

TEST(AdminModelsSummary, ModesModelsReasonsAndTheReport) {
  const ModelsSummary empty(Json::object(), {});
  EXPECT_EQ(empty.report(7, {}), "Vessio models, last 7 day(s)\n");

  const ModelsSummary s(
      j(R"({"engine": {"deep": {"tasks": 3, "failed": 1, "done": 2, "ms": 9000}, "reading": {"tasks": 8, "failed": 1},
                       "odd": {"tasks": 0}, "bad": 4},
            "engine_models": {"big": {"calls": 4, "ok": 3, "timeout": 1, "fallback": 1, "ms": 8000, "retried": 2},
                              "texty": {"calls": "many"}, "idle": {"calls": 0}},
            "models": {"small": {"calls": 9, "ok": 9}},
            "engine_reasons": {"429": 2, "timeout": 1}, "reasons": {"429": 1, "odd": "x"}})"),
      {{"big", 0.5}, {"small", 0.25}, {"unused", -0.05}});
  const auto modes = s.engineModes();
  ASSERT_EQ(modes.size(), 4u);
  EXPECT_EQ(modes[0].label(), "Deeper");
  EXPECT_EQ(modes[0].failureShare(), "33%");
  EXPECT_EQ(modes[1].label(), "Photo reading");
  EXPECT_EQ(modes[1].failureShare(), "13%");
  EXPECT_EQ(modes[2].failureShare(), "\u2013");
  EXPECT_EQ(modes[2].averageMs(), 0);
  const auto engine = s.engineModels();
  ASSERT_EQ(engine.size(), 2u);  // a model of texts alone is left out; 0 calls stays
  EXPECT_EQ(engine[0].name, "big");
  EXPECT_EQ(engine[0].notOk(), 1);
  EXPECT_EQ(engine[0].fallbacks(), 1);
  EXPECT_EQ(engine[0].extras(), QStringList({"timeout 1", "fallback 1", "retried 2"}));
  EXPECT_EQ(engine[1].name, "idle");
  EXPECT_NEAR(s.totalCost(), 0.7, 1e-12);
  ASSERT_EQ(s.costs().size(), 2u);
  ASSERT_EQ(s.reasons().size(), 2u);
  EXPECT_EQ(s.reasons()[0], std::make_pair(QString("429"), 3.0));

  const Json failed = j(R"({"mode": "deep", "outcome": "failed", "ms": 12345, "usd": 0.2,
                            "attempts": [{"model": "big", "role": "planner", "outcome": "error", "reason": "429"}]})");
  const QString r = s.report(1, {failed});
  EXPECT_TRUE(
      r.startsWith("Vessio models, last 1 day(s)\n\nDeeper: 3 tasks, 2 done, 0 stopped, 1 failed (33%), avg 3.0 s\n"))
      << r.toStdString();
  for (const char* part : {"\nDeeper / Accurate + models\n- big: 4 calls, 3 ok, 1 not ok, 1 backups used, $0.500, avg "
                           "2.0 s \u00b7 timeout 1, fallback 1, retried 2\n"
                           "- idle: 0 calls, 0 ok, 0 not ok, 0 backups used, $0.000\n",
                           "\nFast models\n- small: 9 calls, 9 ok, 0 not ok, 0 backups used, $0.250\n",
                           "\nCost by model ($0.70 in all)\n- big: $0.500\n- small: $0.250\n",
                           "\nWhy models failed\n- 429: 3\n- timeout: 1\n",
                           "\nProblem tasks\n- Deeper failed, 12.3 s, $0.200 \u00b7 big planner error (429)\n"})
    EXPECT_TRUE(r.contains(QString::fromUtf8(part))) << part << "\n---\n" << r.toStdString();
}

struct ModelsTab : ::testing::Test {
  DataLayerEnv env;
  DataLayerEnv::Cloud cloud = env.signIn("staff");
  void SetUp() override { env.clock.setNow(QDateTime(QDate(2026, 3, 10), QTime(9, 0), Qt::UTC)); }
};

TEST_F(ModelsTab, AHundredTilesOfAllTasksAndTheReportOfAll) {
  for (int i = 0; i < 150; ++i) {
    Json t = {{"at", DocumentStore::timestamp(QDateTime(QDate(2026, 3, 1), QTime(0, 0), Qt::UTC).addSecs(i * 60))},
              {"mode", "deep"},
              {"outcome", i == 3 ? "failed" : "done"},
              {"ms", 1000}};
    if (i == 140) t["beforeRunMs"] = 999;
    if (i == 141) t["beforeRunMs"] = 1000;
    if (i == 142) {
      t["costUsd"] = 0;
      t["costByModel"] = {{"m", 0.4}};
      t["attempts"] = Json::array({Json{{"model", "m"}, {"ms", 30000}}, Json{{"model", "m"}, {"ms", 10000}}});
    }
    cloud.store->put(QStringLiteral("ai_tasks/t%1").arg(i, 3, 10, QChar('0')), t);
  }
  AdminModelsTab tab;
  tab.show();
  ASSERT_TRUE(runUntil([&] { return tab.loaded().has_value(); }, 5000));
  EXPECT_EQ(tab.loaded()->tasks.size(), 150u);
  const auto tiles = tab.findChildren<QFrame*>("admin_models_task");
  ASSERT_EQ(tiles.size(), 100);
  auto subOf = [](QFrame* tile) { return tile->findChild<QLabel*>("admin_models_task_sub")->text(); };
  // Newest first: t149 leads.
  EXPECT_FALSE(subOf(tiles[9]).contains("first upload"));  // 999 ms before the run
  EXPECT_TRUE(subOf(tiles[8]).contains("first upload 1.0 s before the run"));
  EXPECT_TRUE(subOf(tiles[7]).contains("cost $0.400"));
  EXPECT_TRUE(tiles[7]->findChild<QLabel*>("admin_models_task_total")->text().endsWith("$0.400"));
  QStringList partCosts;
  for (auto* l : tiles[7]->findChildren<QLabel*>("admin_models_part_cost")) partCosts << l->text();
  EXPECT_EQ(partCosts, QStringList({"$0.300", "$0.100"}));
  // The problem task is the 147th newest, past the tiles, but in the report.
  tab.findChild<QPushButton*>("admin_models_copy")->click();
  EXPECT_TRUE(QApplication::clipboard()->text().contains("\nProblem tasks\n- Deeper failed, 1.0 s, $0.000"));
}

TEST_F(ModelsTab, NothingYetEverywhereAndAFailedLoad) {
  AdminModelsTab tab;
  EXPECT_TRUE(tab.findChildren<QLabel*>("admin_models_nothing").isEmpty());
  tab.show();
  ASSERT_TRUE(runUntil([&] { return tab.loaded().has_value(); }, 5000));
  EXPECT_EQ(tab.findChildren<QLabel*>("admin_models_nothing").size(), 6);
  tab.findChild<QPushButton*>("admin_models_copy")->click();
  EXPECT_EQ(QApplication::clipboard()->text(), "Vessio models, last 7 day(s)\n");

  cloud.store->put("ai_stats_daily/2026-03-10", j(R"({"models": {"m": {"calls": 2, "ok": 2}}})"));
  tab.findChild<QPushButton*>("admin_models_days_7")->click();  // the selected chip reloads
  ASSERT_TRUE(runUntil([&] { return !tab.findChildren<QFrame*>("admin_models_model").isEmpty(); }, 5000));
  const QString lines =
      tab.findChild<QFrame*>("admin_models_model")->findChild<QLabel*>("admin_models_card_lines")->text();
  EXPECT_EQ(lines.count(u'\n'), 2);  // three lines, the last empty
  EXPECT_TRUE(lines.endsWith("\n"));

  cloud.store->failWhen = [](const QString&, const QString& path) -> std::optional<QString> {
    if (path == "ai_stats_daily") return QStringLiteral("permission-denied");
    if (path == "ai_tasks") return QStringLiteral("unavailable");
    return std::nullopt;
  };
  tab.findChild<QPushButton*>("admin_models_refresh")->click();
  ASSERT_TRUE(runUntil([&] { return !tab.errorText().isEmpty(); }, 5000));
  EXPECT_TRUE(tab.findChild<QLabel*>("admin_models_error")->text().startsWith("Could not load: permission-denied"));
  EXPECT_FALSE(tab.findChild<QPushButton*>("admin_models_copy"));
  // Spending and tasks that fail leave their parts empty, not the load.
  cloud.store->failWhen = [](const QString&, const QString& path) -> std::optional<QString> {
    if (path == "ai_tasks" || path == "ai_spend_daily") return QStringLiteral("unavailable");
    return std::nullopt;
  };
  tab.findChild<QPushButton*>("admin_models_refresh")->click();
  ASSERT_TRUE(runUntil([&] { return tab.loaded().has_value(); }, 5000));
  EXPECT_TRUE(tab.loaded()->tasks.empty());
}

}  // namespace
