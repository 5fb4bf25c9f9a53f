// The statistics tab offscreen: its periods and reloads, the copied report, the cards of an
// empty period, a failed load, and a late answer of an earlier load.

#include "core/utils/json.h"
#include "fakes/data_layer_env.h"
#include "fakes/memory_document_store.h"
#include "features/admin/views/admin_stats_tab.h"
#include "support/run_until.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

namespace {

// Runs the statistics tab against an in-memory store. Tests put daily documents first, because
// building the tab already starts a load, then wait with runUntil until a summary or an error is
// there. A load reads three collections, ai_stats_daily, app_stats_daily and app_users_daily, with
// one query each, and the store's failWhen hook lets a test count those queries or refuse one.
// Widgets are looked up by object name, so renaming one in the tab breaks these tests.
struct StatsTab : ::testing::Test {
  DataLayerEnv env;
  DataLayerEnv::Cloud cloud = env.signIn("staff");
  int reads = 0;
  void SetUp() override {
    // Periods count back from this day and include it: 7 days start on 4 March, 30 days on 9
    // February. It has to be set before a test builds its tab.
    env.clock.setNow(QDateTime(QDate(2026, 3, 10), QTime(9, 0), Qt::UTC));
    // Returning nullopt lets the operation go ahead, so this hook only counts. A test that assigns
    // its own failWhen stops the counting in reads.
    cloud.store->failWhen = [this](const QString& op, const QString&) -> std::optional<QString> {
      if (op == "runQuery") ++reads;
      return std::nullopt;
    };
  }
  static QStringList cardTitles(QWidget& tab) {
    QStringList out;
    for (auto* l : tab.findChildren<QLabel*>("admin_stats_card_title")) out << l->text();
    return out;
  }
};

TEST_F(StatsTab, ChipsReloadAndTheReportNamesItsPeriod) {
  cloud.store->put("ai_stats_daily/2026-03-10", *json::parse(R"({"answers": {"total": 2}})"));
  cloud.store->put("ai_stats_daily/2026-03-05", *json::parse(R"({"answers": {"total": 5}})"));
  AdminStatsTab tab;
  ASSERT_TRUE(runUntil([&] { return tab.summary().has_value(); }, 5000));
  EXPECT_EQ(tab.days(), 7);
  // 2 from 10 March and 5 from 5 March, both inside the period that starts on 4 March.
  EXPECT_EQ(tab.summary()->totalAnswers(), 7);
  EXPECT_EQ(reads, 3);
  EXPECT_TRUE(tab.findChild<QPushButton*>("admin_stats_days_7")->isChecked());

  // The selected chip loads the same period again.
  tab.findChild<QPushButton*>("admin_stats_days_7")->click();
  ASSERT_TRUE(runUntil([&] { return reads == 6 && tab.findChild<QPushButton*>("admin_stats_copy"); }, 5000));
  tab.findChild<QPushButton*>("admin_stats_days_1")->click();
  // The summary of 7 days may still be in place right after the click, so waiting for has_value()
  // alone could pass too early; the length tells the two apart.
  ASSERT_TRUE(runUntil([&] { return tab.summary() && tab.summary()->days() == 1; }, 5000));
  // 5 March has dropped out of the period, which leaves the 2 of 10 March.
  EXPECT_EQ(tab.summary()->totalAnswers(), 2);
  EXPECT_TRUE(tab.findChild<QPushButton*>("admin_stats_days_1")->isChecked());
  EXPECT_FALSE(tab.findChild<QPushButton*>("admin_stats_days_7")->isChecked());
  tab.findChild<QPushButton*>("admin_stats_copy")->click();
  EXPECT_TRUE(QApplication::clipboard()->text().startsWith("Kestrove statistics, last 1 day\n"));
  tab.findChild<QPushButton*>("admin_stats_refresh")->click();
  // Four loads of three queries: the first one, the chip for 7 days, the chip for 1 day and the
  // refresh.
  ASSERT_TRUE(runUntil([&] { return reads == 12; }, 5000));
}

TEST_F(StatsTab, AnEmptyPeriodShowsItsPlainCards) {
  AdminStatsTab tab;
  ASSERT_TRUE(runUntil([&] { return tab.summary().has_value(); }, 5000));
  // The whole list is compared, so the order counts too, and so does the absence of a "Needs
  // attention" card when there is nothing to warn about.
  EXPECT_EQ(cardTitles(tab), QStringList({"Users", "Vessio answers", "Models", "Pipeline steps", "Vessio in the app",
                                          "Efficiency and accuracy", "App usage"}));
  EXPECT_EQ(tab.findChildren<QLabel*>("admin_stats_no_calls").size(), 2);
  EXPECT_TRUE(tab.findChild<QLabel*>("admin_stats_users_none"));
  EXPECT_FALSE(tab.findChild<QWidget*>("admin_stats_bars_time"));
}

TEST_F(StatsTab, FiguresWarningsAndTiles) {
  // 2 failed of 10 is 20%, enough for a warning, and that brings up the attention card checked
  // below. Both time buckets are present with 0, which is not the same as having no buckets.
  cloud.store->put("ai_stats_daily/2026-03-09",
                   *json::parse(R"({"answers": {"total": 10, "failed": 2, "time_lt5": 0, "time_lt1": 0},
      "models": {"big": {"calls": 6, "ok": 6, "ms": 600}}})"));
  cloud.store->put("app_stats_daily/2026-03-09",
                   *json::parse(R"({"counts": {"app_open": 3, "errors": 1}, "platforms": {"linux": 2}})"));
  cloud.store->put("app_users_daily/2026-03-09",
                   *json::parse(R"({"total": 4, "platform": {"windows": 3, "linux": 1}})"));
  AdminStatsTab tab;
  ASSERT_TRUE(runUntil([&] { return tab.summary().has_value(); }, 5000));
  EXPECT_EQ(cardTitles(tab).first(), "Needs attention");
  auto* calls = tab.findChild<QTableWidget*>("admin_stats_calls");
  ASSERT_TRUE(calls);
  EXPECT_EQ(calls->item(0, 0)->text(), "big");
  EXPECT_EQ(calls->item(0, 2)->text(), "100%");
  // 600 ms over 6 calls is 100 ms, shown in seconds with one decimal.
  EXPECT_EQ(calls->item(0, 7)->text(), "0.1 s");
  // Buckets whose numbers are all 0 still show, with empty bars.
  auto* bars = tab.findChild<QWidget*>("admin_stats_bars_time");
  ASSERT_TRUE(bars);
  const auto rows = bars->findChildren<QWidget*>("admin_stats_bar");
  ASSERT_EQ(rows.size(), 2);
  // The shares have no base here, since the numbers add up to 0. An unguarded 0/0 would give NaN,
  // which compares unequal to 0.0 and would fail this line.
  for (auto* b : rows) EXPECT_EQ(b->property("share").toDouble(), 0.0);
  QStringList usage;
  for (auto* t : tab.findChild<QWidget*>("admin_stats_card_usage")->findChildren<QFrame*>("admin_stats_tile"))
    usage << t->property("label").toString();
  // The platform tile comes from the app_stats_daily document, which knows only linux; the windows
  // count in app_users_daily belongs to the users card.
  EXPECT_EQ(usage, QStringList({"App opens", "linux", "Errors"}));
  QStringList values;
  for (auto* l : tab.findChild<QWidget*>("admin_stats_card_users")->findChildren<QLabel*>("admin_stats_row_value"))
    values << l->text();
  // 3 windows devices of a total of 4.
  EXPECT_TRUE(values.contains("3 (75%)"));
}

// Hundreds of screens: the list is two columns of lines, row for row.
TEST_F(StatsTab, ALongListKeepsItsRowsTogether) {
  Json counts = Json::object();
  // Falling, distinct counts tie each label to one value: screen i has 1000 - i, so the last,
  // s299, has 701. A row that slipped would show at the ends.
  for (int i = 0; i < 300; ++i) counts["screen_s" + std::to_string(i)] = 1000 - i;
  cloud.store->put("app_stats_daily/2026-03-10", Json{{"counts", counts}});
  AdminStatsTab tab;
  ASSERT_TRUE(runUntil([&] { return tab.summary().has_value(); }, 5000));
  QWidget* list = nullptr;
  // Several lists share this object name, so the title property picks the right one.
  for (auto* w : tab.findChildren<QWidget*>("admin_stats_list"))
    if (w->property("title") == "Screens opened") list = w;
  ASSERT_TRUE(list);
  const QStringList labels = list->findChild<QLabel*>("admin_stats_rows_labels")->text().split('\n');
  const QStringList values = list->findChild<QLabel*>("admin_stats_rows_values")->text().split('\n');
  // Both sizes are asserted before the rows are indexed, as reading row 299 of a shorter list
  // would be out of range.
  ASSERT_EQ(labels.size(), 300);
  ASSERT_EQ(values.size(), 300);
  EXPECT_EQ(labels[0], "s0");
  EXPECT_EQ(values[0], "1000");
  EXPECT_EQ(labels[299], "s299");
  EXPECT_EQ(values[299], "701");
}

TEST_F(StatsTab, AFailedLoadShowsItsErrorAndALateAnswerIsNotShown) {
  // Only one of the three queries is refused, yet the load as a whole has to end in an error.
  cloud.store->failWhen = [](const QString& op, const QString& path) -> std::optional<QString> {
    if (op == "runQuery" && path.startsWith("app_stats_daily")) return QStringLiteral("permission-denied");
    return std::nullopt;
  };
  AdminStatsTab tab;
  ASSERT_TRUE(runUntil([&] { return !tab.errorText().isEmpty(); }, 5000));
  auto* error = tab.findChild<QLabel*>("admin_stats_error");
  ASSERT_TRUE(error);
  EXPECT_TRUE(error->text().startsWith("Could not load statistics: permission-denied"));
  // Without a summary there is no report to copy, so the button is absent.
  EXPECT_FALSE(tab.findChild<QPushButton*>("admin_stats_copy"));

  // A slow load of 30 days, overtaken by a load of today that answers first: when the slow
  // one answers at last, today's figures stay.
  cloud.store->failWhen = {};
  // This day lies inside 30 days but outside today's period. If the late answer were shown, the
  // total would read 9 instead of 0.
  cloud.store->put("ai_stats_daily/2026-02-20", *json::parse(R"({"answers": {"total": 9}})"));
  auto slow = std::make_shared<OneShot>();
  // The click on 30 days must come while the hold is set, and the reset before the click on 1 day;
  // otherwise the wrong load would wait. The local pointer keeps the OneShot alive after the store
  // has let go of it.
  cloud.store->holdRunQueries = slow;
  tab.findChild<QPushButton*>("admin_stats_days_30")->click();
  EXPECT_TRUE(tab.findChild<QLabel*>("admin_stats_error"));  // the earlier outcome stays until one comes
  cloud.store->holdRunQueries.reset();
  tab.findChild<QPushButton*>("admin_stats_days_1")->click();
  ASSERT_TRUE(runUntil([&] { return tab.summary().has_value(); }, 5000));
  EXPECT_EQ(tab.summary()->days(), 1);
  int before = 0;
  // Installed after today's load has finished, so a query counted here can only belong to the slow
  // load.
  cloud.store->failWhen = [&before](const QString& op, const QString&) -> std::optional<QString> {
    if (op == "runQuery") ++before;
    return std::nullopt;
  };
  slow->complete();
  ASSERT_TRUE(runUntil([&] { return before == 1; }, 5000));  // the slow load read its users: it has answered
  // Something that must not happen gives no condition to wait for, so a few rounds of events give
  // the late outcome its chance to reach the tab.
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(tab.summary()->days(), 1);
  EXPECT_EQ(tab.summary()->totalAnswers(), 0);
}

}  // namespace
