/*
 * Checks the two admin tabs on the answer cache: one lists flagged answers to approve or delete,
 * the other shows the savings. Both follow the in-memory document store live, so a test changes a
 * document and waits until the tab has caught up.
 */
#include "core/diagnostics/detached_task.h"
#include "core/utils/json.h"
#include "fakes/data_layer_env.h"
#include "fakes/memory_document_store.h"
#include "features/admin/views/admin_cache_tabs.h"
#include "support/run_until.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

namespace {

struct CacheTabs : ::testing::Test {
  DataLayerEnv env;
  // Initialised from `env`, which must stay declared first. Staff are thus signed in before a test
  // creates its tab.
  DataLayerEnv::Cloud cloud = env.signIn("staff");
  template <typename W = QWidget>
  static QStringList texts(QWidget& root, const char* name) {
    QStringList out;
    for (auto* l : root.findChildren<QLabel*>(name)) out << l->text();
    return out;
  }
};

TEST_F(CacheTabs, FlaggedEntriesAreApprovedOrDeletedAtOnce) {
  // This entry has neither question nor answer, so its card has to show the placeholders checked
  // below.
  cloud.store->put("qa_cache/a", *json::parse(R"({"flaggedForReview": true, "keywords": ["mw"], "hitCount": 4})"));
  cloud.store->put(
      "qa_cache/b",
      *json::parse(
          R"({"flaggedForReview": true, "question": "Kill mud weight?", "answer": "SIDPP / 0.052 / TVD + OMW"})"));
  cloud.store->put("qa_cache/c", *json::parse(R"({"flaggedForReview": false, "question": "Not listed"})"));
  AdminFlaggedQaTab tab;
  ASSERT_TRUE(runUntil([&] { return tab.entries().size() == 2; }, 5000));
  EXPECT_TRUE(texts(tab, "admin_flagged_question").contains("No Question"));
  EXPECT_TRUE(texts(tab, "admin_flagged_answer").contains("No Answer"));
  tab.approve("a");
  ASSERT_TRUE(runUntil([&] { return tab.entries().size() == 1; }, 5000));
  // Approving clears the flag and marks the entry as promoted.
  const Json a = *cloud.store->doc("qa_cache/a");
  EXPECT_EQ(a["flaggedForReview"], false);
  EXPECT_EQ(a["autoPromoted"], true);
  EXPECT_EQ(a["hitCount"], 4);                                   // the rest of the entry stays
  // Entry a has left the list, so the one delete button remaining belongs to b.
  tab.findChild<QPushButton*>("admin_flagged_delete")->click();  // no question asked
  ASSERT_TRUE(runUntil([&] { return tab.entries().empty(); }, 5000));
  EXPECT_FALSE(cloud.store->doc("qa_cache/b"));
  EXPECT_TRUE(tab.findChild<QLabel*>("admin_flagged_empty"));
}

TEST_F(CacheTabs, SavingsFollowTheirSummary) {
  EXPECT_EQ(savingsDollars(*json::parse(R"({"totalDollarsSaved": 1.23456})")), "$1.2346");
  AdminCacheSavingsTab tab;
  ASSERT_TRUE(runUntil([&] { return tab.findChild<QLabel*>("admin_savings_empty") != nullptr; }, 5000));
  // The document has no dollar total, so the amount and the second metric must read as zero
  // instead of hiding the figures.
  cloud.store->put("savings_summary/total", *json::parse(R"({"totalCacheHits": 17})"));
  ASSERT_TRUE(runUntil([&] { return tab.findChild<QLabel*>("admin_savings_amount") != nullptr; }, 5000));
  EXPECT_EQ(tab.findChild<QLabel*>("admin_savings_amount")->text(), "$0.0000");
  EXPECT_EQ(texts(tab, "admin_metric_value"), QStringList({"17", "0"}));
  // Deleting the summary must bring the tab back to its empty state, not leave the old figures
  // standing.
  startDetached(cloud.store->deleteDocument("savings_summary/total"), "test");
  ASSERT_TRUE(runUntil([&] { return tab.findChild<QLabel*>("admin_savings_empty") != nullptr; }, 5000));
}

}  // namespace
