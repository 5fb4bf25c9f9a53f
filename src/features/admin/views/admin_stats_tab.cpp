#include "features/admin/views/admin_stats_tab.h"

#include "core/diagnostics/detached_task.h"
#include "core/platform/document_store.h"
#include "core/runtime/clock.h"
#include "core/theme/app_style_sheet.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_feedback.h"
#include "core/widgets/clear_layout.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/progress_ring.h"
#include "features/admin/views/admin_parts.h"
#include "features/admin/views/store_load.h"
#include "features/admin/views/admin_stats_parts.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace admin;

namespace {

const QString kStatsTabDot = QStringLiteral(" \u00b7 ");

QString share(double n, double total) {
  return plain(n) + QStringLiteral(" (") +
         (total > 0 ? QString::number(n * 100.0 / total, 'f', 0) : QString(noBase())) + QStringLiteral("%)");
}

}  // namespace

AdminStatsTab::AdminStatsTab(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("admin_stats_tab"));
  column_ = tabColumn(this, 900, 16, 12);
  setDays(days_);
}

void AdminStatsTab::setDays(int days) {
  days_ = days;
  const quint64 generation = ++generation_;
  rebuild();
  startDetached(load(days, generation), QStringLiteral("Admin"));
}

QCoro::Task<void> AdminStatsTab::load(int days, quint64 generation) {
  QPointer<AdminStatsTab> self(this);
  auto loading = loadFromStore<StatsSummary>(
      [days](DocumentStore& store) { return loadStats(store, days, Clock::instance().now()); });
  StoreLoad<StatsSummary> got = co_await loading;
  if (!self || generation != self->generation_) co_return;  // closed, or a later load is the one shown
  self->summary_ = std::move(got.value);
  self->error_ = std::move(got.failure);
  self->rebuild();
}

namespace {

StatsCard* attentionCard(const StatsSummary& sum, QWidget* col) {
  StatsCard* card = new StatsCard(QStringLiteral("warning"), QStringLiteral("Needs attention"), col, true);
  card->setObjectName(QStringLiteral("admin_stats_card_attention"));
  for (const QString& w : sum.warnings()) card->addLine(QStringLiteral("\u2022 ") + w);
  for (const QString& w : sum.leftOut()) card->addLine(QStringLiteral("\u2022 Left out: ") + w);
  return card;
}

StatsCard* usersCard(const StatsSummary& sum, QWidget* col) {
  const UsersSummary& u = sum.users();
  auto* card = new StatsCard(QStringLiteral("people"), QStringLiteral("Users"), col);
  card->setObjectName(QStringLiteral("admin_stats_card_users"));
  if (u.isEmpty()) {
    card->addLine(
        QStringLiteral("No users counted yet in this period. Each device, guest or account, is counted once a day "
                       "from the app update of 21 November 2026."),
        "admin_stats_users_none");
    return card;
  }
  card->addTiles({{QStringLiteral("Users (device-days)"), plain(u.total())},
                  {QStringLiteral("Average a day"), QString::number(u.averagePerDay(), 'f', 1)},
                  {QStringLiteral("Busiest day"), plain(u.peakDay())},
                  {QStringLiteral("Guests"), plain(u.of("kind", "guest"))},
                  {QStringLiteral("Accounts"), plain(u.of("kind", "account"))},
                  {QStringLiteral("Installed app"), plain(u.of("surface", "app"))},
                  {QStringLiteral("Browser"), plain(u.of("surface", "browser"))}});
  std::vector<std::pair<QString, QString>> perDay;
  for (const auto& [k, v] : u.days()) perDay.emplace_back(k, plain(v));
  card->addList(QStringLiteral("Per day"), perDay);
  auto shares = [&u](const std::vector<Entry>& g) {
    std::vector<std::pair<QString, QString>> out;
    for (const auto& [k, v] : g) out.emplace_back(k, share(v, u.total()));
    return out;
  };
  card->addList(QStringLiteral("Platforms"), shares(u.group("platform")));
  card->addList(QStringLiteral("Countries (device region)"), shares(u.group("country")));
  card->addList(QStringLiteral("Days used Kestrove"), shares(u.daysUsed()));
  return card;
}

// The server pipeline's answers.
StatsCard* answersCard(const StatsSummary& sum, QWidget* col) {
  auto a = [&sum](const char* k) { return plain(sum.answer(QString::fromLatin1(k))); };
  const double total = sum.totalAnswers();
  auto* card = new StatsCard(QStringLiteral("chat"), QStringLiteral("Vessio answers"), col);
  card->setObjectName(QStringLiteral("admin_stats_card_answers"));
  card->addTiles({{QStringLiteral("Questions"), plain(total)},
                  {QStringLiteral("Answered"), a("answered")},
                  {QStringLiteral("From memory"), a("memory")},
                  {QStringLiteral("To app screens"), a("app_task")},
                  {QStringLiteral("Failed"), a("failed")},
                  {QStringLiteral("Avg time"), seconds(sum.avgAnswerMs())},
                  {QStringLiteral("Avg cost"), QStringLiteral("$") + QString::number(sum.avgAnswerUsd(), 'f', 4)},
                  {QStringLiteral("Over 1\u00a2"), a("over_budget")},
                  {QStringLiteral("Translated"), percent(sum.answer("translated"), total)},
                  {QStringLiteral("Reviewed"), percent(sum.answer("reviewed"), total)},
                  {QStringLiteral("Web search"), percent(sum.answer("web"), total)},
                  {QStringLiteral("Fast / Deep / Accurate"), a("mode_fast") + QStringLiteral(" / ") + a("mode_deep") +
                                                                 QStringLiteral(" / ") + a("mode_accurate")}});
  card->addBars(QStringLiteral("Answer time"), sum.buckets(QStringLiteral("time_")), "admin_stats_bars_time");
  card->addBars(QStringLiteral("Answer cost"), sum.buckets(QStringLiteral("cost_")), "admin_stats_bars_cost");
  return card;
}

StatsCard* modelsCard(const StatsSummary& sum, QWidget* col) {
  auto* card = new StatsCard(QStringLiteral("hub"), QStringLiteral("Models"), col);
  card->setObjectName(QStringLiteral("admin_stats_card_models"));
  card->addCallTable(
      sum.models(),
      {QStringLiteral("Calls"), QStringLiteral("OK"), QStringLiteral("Errors"), QStringLiteral("Timeouts"),
       QStringLiteral("Refused"), QStringLiteral("Backup"), QStringLiteral("Avg")},
      [](const CallStats& c) {
        return QStringList{plain(c.calls()),   percent(c.ok(), c.calls()), plain(c.errors()), plain(c.timeouts()),
                           plain(c.refused()), plain(c.hedged()),          seconds(c.avgMs())};
      });
  return card;
}

StatsCard* stepsCard(const StatsSummary& sum, QWidget* col) {
  auto* steps = new StatsCard(QStringLiteral("account_tree"), QStringLiteral("Pipeline steps"), col);
  steps->setObjectName(QStringLiteral("admin_stats_card_steps"));
  steps->addCallTable(sum.steps(), {QStringLiteral("Calls"), QStringLiteral("OK"), QStringLiteral("Avg")},
                      [](const CallStats& c) {
                        return QStringList{plain(c.calls()), percent(c.ok(), c.calls()), seconds(c.avgMs())};
                      });
  return steps;
}

// The assistant inside the app.
StatsCard* inAppCard(const StatsSummary& sum, QWidget* col) {
  auto c = [&sum](const char* k) { return sum.count(QString::fromLatin1(k)); };
  auto p = [&](const char* k) { return plain(c(k)); };
  double started = 0;
  const auto byModel = sum.group(QStringLiteral("vz_turn_model_"));
  for (const auto& e : byModel) started += e.second;
  auto* card = new StatsCard(QStringLiteral("smartphone"), QStringLiteral("Vessio in the app"), col);
  card->setObjectName(QStringLiteral("admin_stats_card_in_app"));
  card->addTiles(
      {{QStringLiteral("Messages"), p("vz_message")},
       {QStringLiteral("With files"), p("vz_message_with_files")},
       {QStringLiteral("Instant (local)"),
        plain(c("vz_local_command") + c("vz_cache_hit") + c("vz_direct_conversion"))},
       {QStringLiteral("Avg answer"), seconds(sum.avgTiming(QStringLiteral("vz_answer")))},
       {QStringLiteral("App tasks"), plain(started)},
       {QStringLiteral("Retries"), p("vz_turn_retry")},
       {QStringLiteral("All refused"), p("vz_turn_all_refused")},
       {QStringLiteral("Task failed"), p("vz_turn_failed")},
       {QStringLiteral("\U0001F44D / \U0001F44E"), p("vz_rating_up") + QStringLiteral(" / ") + p("vz_rating_down")},
       {QStringLiteral("Next-step taps"), p("vz_next_step_tap")},
       {QStringLiteral("Nudges tapped"), p("vz_nudge_tap") + QStringLiteral(" of ") + p("vz_nudge_shown")},
       {QStringLiteral("Numbers checked"),
        p("vz_check_done") + QStringLiteral(" (") + p("vz_check_mismatch") + QStringLiteral(" wrong)")},
       {QStringLiteral("Files delivered"),
        p("vz_files_delivered") + QStringLiteral(" of ") + p("vz_files_expected") + QStringLiteral(" asked")},
       {QStringLiteral("Avg first file"), seconds(sum.avgTiming(QStringLiteral("vz_first_file")))},
       {QStringLiteral("Questions asked"), p("vz_task_question")},
       {QStringLiteral("Questions avoided"), plain(c("vz_question_blocked") + c("vz_question_limited"))},
       {QStringLiteral("Deliver nudges"), p("vz_delivery_nudge")},
       {QStringLiteral("Deep plan / audit fixes"), p("vz_deep_plan") + QStringLiteral(" / ") + p("vz_deep_audit_fix")},
       {QStringLiteral("Cache share"), percent(c("vz_cache_read_k"), c("vz_tokens_in_k"))}});
  std::vector<std::pair<QString, QString>> tasks;
  for (const auto& [model, n] : byModel)
    tasks.emplace_back(model, plain(n) + QStringLiteral(" started") + kStatsTabDot +
                                  plain(sum.count(QStringLiteral("vz_turn_done_") + model)) + QStringLiteral(" done") +
                                  kStatsTabDot + plain(sum.count(QStringLiteral("vz_turn_error_") + model)) +
                                  QStringLiteral(" errors") + kStatsTabDot +
                                  plain(sum.count(QStringLiteral("vz_turn_refused_") + model)) +
                                  QStringLiteral(" refused") + kStatsTabDot + QStringLiteral("avg ") +
                                  seconds(sum.avgTiming(QStringLiteral("vz_turn_") + model)));
  card->addList(QStringLiteral("App tasks by model"), tasks);
  card->addList(QStringLiteral("Tools used"), plainRows(sum.group(QStringLiteral("vz_tool_"))));
  return card;
}

StatsCard* efficiencyCard(const StatsSummary& sum, QWidget* col) {
  auto* card = new StatsCard(QStringLiteral("speed"), QStringLiteral("Efficiency and accuracy"), col);
  card->setObjectName(QStringLiteral("admin_stats_card_efficiency"));
  std::vector<std::pair<QString, QString>> modes;
  for (const ModeEfficiency& m : sum.efficiency())
    modes.emplace_back(m.mode, plain(m.answers) + QStringLiteral(" answers") + kStatsTabDot + m.roundsPerAnswer() +
                                   QStringLiteral(" rounds") + kStatsTabDot + m.tokensInPerAnswer() +
                                   QStringLiteral("k tokens in") + kStatsTabDot + m.cacheShare() +
                                   QStringLiteral(" from cache") + kStatsTabDot + m.followUpsPer100() +
                                   QStringLiteral(" follow-ups per 100"));
  card->addList(QStringLiteral("Per mode"), modes);
  card->addList(QStringLiteral("Per 100 answers"), sum.accuracyPer100());
  std::vector<std::pair<QString, QString>> no;
  for (const QString& t : sum.estimateNo())
    no.emplace_back(t.section(u':', 0, 0), t.mid(t.lastIndexOf(QStringLiteral(": ")) + 2));
  card->addList(QStringLiteral("A no after an estimate"), no);
  return card;
}

StatsCard* usageCard(const StatsSummary& sum, QWidget* col) {
  auto* card = new StatsCard(QStringLiteral("insights"), QStringLiteral("App usage"), col);
  card->setObjectName(QStringLiteral("admin_stats_card_usage"));
  std::vector<std::pair<QString, QString>> tiles{
      {QStringLiteral("App opens"), plain(sum.count(QStringLiteral("app_open")))}};
  for (const auto& [name, n] : sum.platforms()) tiles.emplace_back(name, plain(n));
  tiles.emplace_back(QStringLiteral("Errors"), plain(sum.count(QStringLiteral("errors"))));
  card->addTiles(tiles);
  card->addList(QStringLiteral("Screens opened"), plainRows(sum.group(QStringLiteral("screen_"))));
  card->addList(QStringLiteral("Errors by feature"), plainRows(sum.group(QStringLiteral("error_"))));
  return card;
}

}  // namespace

void AdminStatsTab::rebuild() {
  clearLayout(column_);
  QWidget* col = column_->parentWidget();
  addBar(col);

  if (!error_.isEmpty() && !summary_) {
    auto* e = new QLabel(QStringLiteral("Could not load statistics: ") + error_, col);
    e->setObjectName(QStringLiteral("admin_stats_error"));
    e->setProperty("tone", "error");
    e->setWordWrap(true);
    e->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column_->addWidget(e);
    column_->addStretch(1);
    return;
  }
  if (!summary_) {
    centred(column_, new ProgressRing(col));
    return;
  }
  const StatsSummary& sum = *summary_;
  // Warnings first, then the users, the answers, the models and pipeline steps, the
  // assistant in the app, efficiency and accuracy, and app usage.
  if (!sum.warnings().isEmpty() || !sum.leftOut().isEmpty()) column_->addWidget(attentionCard(sum, col));
  for (StatsCard* (*card)(const StatsSummary&, QWidget*) :
       {usersCard, answersCard, modelsCard, stepsCard, inAppCard, efficiencyCard, usageCard})
    column_->addWidget(card(sum, col));
  column_->addStretch(1);
}

// The bar: the three periods, refresh, and the copy while figures are at hand.
void AdminStatsTab::addBar(QWidget* col) {
  auto* bar = new QWidget(col);
  bar->setObjectName(QStringLiteral("admin_stats_bar"));
  auto* row = new FlowLayout(bar, 8);
  row->setContentsMargins(0, 0, 0, 0);
  const std::pair<int, const char*> periods[] = {{1, "Today"}, {7, "Last 7 days"}, {30, "Last 30 days"}};
  for (const auto& [d, label] : periods) {
    auto* chip = choiceChip(QString::fromLatin1(label), d == days_, bar);
    chip->setObjectName(QStringLiteral("admin_stats_days_%1").arg(d));
    connect(chip, &QPushButton::clicked, this, [this, d = d] { setDays(d); });
    row->addWidget(chip);
  }
  const ColorScheme& s = schemeInForce();
  auto* refresh = admin::iconButton(QStringLiteral("refresh"), s.onSurfaceVariant, QStringLiteral("Refresh"), 36,
                                    QStringLiteral("admin_stats_refresh"), bar);
  connect(refresh, &QPushButton::clicked, this, [this] { setDays(days_); });
  row->addWidget(refresh);
  if (summary_) {
    auto* copy = new QPushButton(material::icon(QStringLiteral("content_copy"), s.onSecondaryContainer, 18),
                                 QStringLiteral("Copy report"), bar);
    copy->setObjectName(QStringLiteral("admin_stats_copy"));
    copy->setProperty("tonal", true);
    connect(copy, &QPushButton::clicked, this, [this] {
      if (!summary_) return;
      QApplication::clipboard()->setText(summary_->report());
      AppFeedback::showInfo(this, QStringLiteral("Report copied. Paste it into a chat to get it analysed."));
    });
    row->addWidget(copy);
  }
  column_->addWidget(bar);
}
