#include "admin_console_fixture.h"
#include "core/cloud/cloud_start.h"
#include "core/config/firebase_endpoints.h"
#include "core/diagnostics/detached_task.h"
#include "core/routing/navigator.h"
#include "core/utils/json.h"
#include "fakes/data_layer_env.h"
#include "fakes/fake_cloud_session.h"
#include "features/admin/views/admin_ai_usage_tab.h"
#include "support/run_until.h"
#include "support/stand_in_server.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

TEST(AdminAiUsage, MoneyBalancesAndLines) {
  // Small amounts, zero included, get four decimals and larger ones two. -3.5 gets two, so being
  // below zero does not make an amount small.
  EXPECT_EQ(formatUsd(12.5), "$12.50");
  EXPECT_EQ(formatUsd(0.0123), "$0.0123");
  EXPECT_EQ(formatUsd(0), "$0.0000");
  EXPECT_EQ(formatUsd(-3.5), "$-3.50");
  // A balance is trimmed, finite and not negative, with a point for its decimals. 0 is a valid
  // balance, while 1e999 overflows a double and is refused like plain text.
  const struct {
    const char* text;
    std::optional<double> value;
  } balances[] = {{" 12.5 ", 12.5},
                  {"0", 0.0},
                  {".5", 0.5},
                  {"-5", std::nullopt},
                  {"1e999", std::nullopt},
                  {"abc", std::nullopt},
                  {"1,5", std::nullopt},
                  {"", std::nullopt},
                  {"nan", std::nullopt}};
  for (const auto& b : balances) EXPECT_EQ(readBalance(b.text), b.value) << b.text;
  auto p = [](const char* t) { return AiProviderUsage(*json::parse(t)); };
  // The limit is inclusive: 10 is low and 10.01 is not. A provider without a known balance is not
  // reported as low.
  EXPECT_TRUE(p(R"({"remainingUsd": 10})").isLow());
  EXPECT_FALSE(p(R"({"remainingUsd": 10.01})").isLow());
  EXPECT_FALSE(p("{}").isLow());
  EXPECT_EQ(p(R"({"provider": "deepseek"})").label(), "deepseek");
  EXPECT_EQ(p("{}").sourceLine(), QString::fromUtf8("Balance not set — tap Set balance"));
  // A fractional count is cut, not rounded: 3.9 requests read as 3. The part about web searches
  // appears for a count of 1 and is dropped for 0.
  EXPECT_EQ(
      p(R"({"spentDayUsd": 1.5, "requestsDay": 3.9, "spentMonthUsd": 0.01, "requestsMonth": 40, "searchesMonth": 1})")
          .usageLine(),
      QString::fromUtf8("Today $1.50 (3 requests) · Month $0.0100 (40 requests) · 1 web searches (5,000 free/month)"));
  EXPECT_EQ(p(R"({"searchesMonth": 0})").usageLine(),
            QString::fromUtf8("Today $0.0000 (0 requests) · Month $0.0000 (0 requests)"));
}

class AiUsageTab : public AdminConsoleTest {
 protected:
  void SetUp() override {
    // The handler reads `usage` at each request, so a test changes the server's answer by
    // assigning that member before the next load.
    server.handler = [this](const StandInServer::Request& r) {
      if (r.path.endsWith("adminSetAiBalance")) return StandInServer::Reply{200, "application/json", "{}", {}};
      return usage;
    };
    cloud = env.signIn("staff");
    buildWindow({900, 700});
    window->show();
  }
  AdminAiUsageTab* open() {
    auto* tab = new AdminAiUsageTab;
    startDetached(nav->push(std::make_unique<Route>(RouteSettings{"/admin_ai", {}}, tab)), "test");
    // Loading also ends after a refusal, so this wait does not prove success; the tests check
    // providers() themselves.
    EXPECT_TRUE(runUntil([tab] { return !tab->isLoading(); }, 10000));
    return tab;
  }
  StandInServer::Reply usage{200,
                             "application/json",
                             R"({"statuses": [
      {"provider": "gemini", "label": "Gemini", "source": "provider_api", "remainingUsd": 120.25, "spentDayUsd": 1.2},
      "not a record",
      {"provider": "deepseek", "source": "admin_balance", "remainingUsd": 9.5, "spentMonthUsd": 3}]})",
                             {}};
};

TEST_F(AiUsageTab, ProvidersTheirTotalsAndABalanceSetByHand) {
  AdminAiUsageTab* tab = open();
  ASSERT_TRUE(tab->providers());
  // The text entry between the two records is skipped without failing the load, so two of the
  // three entries remain.
  ASSERT_EQ(tab->providers()->size(), 2u);
  // Figures a provider lacks count as zero: 1.2 + 0 for today and 0 + 3 for the month.
  EXPECT_EQ(find<QLabel>("admin_ai_totals")->text(), QString::fromUtf8("Today $1.20 · this month $3.00"));
  const auto buttons = window->findChildren<QPushButton*>("admin_ai_set_balance");
  ASSERT_EQ(buttons.size(), 1);  // the live provider has none
  buttons.front()->click();
  ASSERT_TRUE(runUntil([&] { return find<QLineEdit>("admin_balance_field") != nullptr; }, 5000));
  EXPECT_EQ(find<QLineEdit>("admin_balance_field")->text(), "9.50");
  // A negative amount is not a balance: the dialog closes and nothing is sent.
  find<QLineEdit>("admin_balance_field")->setText("-5");
  const int before = int(server.requests.size());
  find<QPushButton>("admin_balance_save")->click();
  // Nothing signals a request that was not sent, so a few rounds of the event loop give a wrong
  // one the chance to show up.
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
  for (qsizetype i = before; i < server.requests.size(); ++i)
    EXPECT_FALSE(server.requests[i].path.endsWith("adminSetAiBalance"));
  // The button is looked up again, so the test does not rely on the earlier pointer outliving the
  // first dialog.
  window->findChildren<QPushButton*>("admin_ai_set_balance").front()->click();
  ASSERT_TRUE(runUntil([&] { return find<QLineEdit>("admin_balance_field") != nullptr; }, 5000));
  find<QLineEdit>("admin_balance_field")->setText(" 250 ");
  find<QPushButton>("admin_balance_save")->click();
  ASSERT_TRUE(runUntil(
      [&] {
        for (const auto& r : server.requests)
          if (r.path.endsWith("adminSetAiBalance")) return true;
        return false;
      },
      5000));
  for (const auto& r : server.requests)
    if (r.path.endsWith("adminSetAiBalance")) {
      // Both sides are compared as parsed JSON, so spacing in the body does not matter. The spaces
      // typed around 250 are gone and it is sent as a number.
      EXPECT_EQ(*json::parse(QString::fromUtf8(r.body)),
                *json::parse(R"({"provider": "deepseek", "balanceUsd": 250.0})"));
    }
  // The list loads again after the save, and that load ends before the test does.
  ASSERT_TRUE(runUntil(
      [&] {
        int loads = 0;
        for (const auto& r : server.requests) loads += r.path.endsWith("adminAiUsage") ? 1 : 0;
        // The server records the second request before the tab has its answer, so the count alone
        // would let the test end in the middle of a load.
        return loads >= 2 && !tab->isLoading();
      },
      10000));
}

TEST_F(AiUsageTab, ARefusedLoadKeepsTheCardsUnderTheError) {
  AdminAiUsageTab* tab = open();
  ASSERT_TRUE(tab->providers());
  // This replaces the answer for the second load only; the first one has already filled the tab
  // with two cards.
  usage = {503, "text/html", "<html>busy</html>", {}};
  startDetached(tab->load(), "test");
  ASSERT_TRUE(runUntil([&] { return !tab->errorText().isEmpty() && !tab->isLoading(); }, 10000));
  EXPECT_EQ(tab->errorText(), "Could not load usage: HTTP 503");
  EXPECT_EQ(window->findChildren<QWidget*>("admin_ai_provider").size(), 2);
}

}  // namespace
