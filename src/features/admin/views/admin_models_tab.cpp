#include "features/admin/views/admin_models_tab.h"

#include "core/diagnostics/detached_task.h"
#include "core/platform/document_store.h"
#include "core/runtime/clock.h"
#include "core/theme/app_style_sheet.h"
#include "core/theme/app_theme.h"
#include "core/utils/json.h"
#include "core/widgets/app_feedback.h"
#include "core/widgets/card_frame.h"
#include "core/widgets/clear_layout.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/heading_label.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/tap_frame.h"
#include "features/admin/views/admin_parts.h"
#include "features/admin/views/store_load.h"
#include "features/admin/views/admin_reports_tab.h"
#include "features/admin/views/admin_stats_parts.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace admin;

namespace {

const QString kModelsTabDot = QStringLiteral(" \u00b7 ");

QString usd3(double v) { return QStringLiteral("$") + QString::number(v, 'f', 3); }

QLabel* sectionTitle(const QString& text, QWidget* parent) {
  auto* t = headingLabel(parent, text, 16, QFont::DemiBold, "admin_models_section");
  return t;
}

QLabel* nothingYet(QWidget* parent) {
  auto* l = new QLabel(QStringLiteral("Nothing yet."), parent);
  l->setObjectName(QStringLiteral("admin_models_nothing"));
  l->setProperty("tone", "outline");
  return l;
}

// A card with an icon, a title and subtitle lines.
QFrame* itemCard(const QString& icon, const QColor& colour, const QString& title, const QStringList& lines,
                 QWidget* parent, const char* name) {
  auto [card, h] = cardFrame<QHBoxLayout>(parent, QString::fromLatin1(name), {14, 10, 14, 10}, 12);
  auto* i = new QLabel(card);
  i->setPixmap(material::pixmap(icon, colour, 22));
  h->addWidget(i, 0, Qt::AlignTop);
  auto* v = new QVBoxLayout;
  v->setSpacing(2);
  auto* t = new QLabel(title, card);
  t->setObjectName(QStringLiteral("admin_models_card_title"));
  QFont f = t->font();
  f.setBold(true);
  t->setFont(f);
  t->setWordWrap(true);
  v->addWidget(t);
  auto* sub = new QLabel(lines.join(u'\n'), card);
  sub->setObjectName(QStringLiteral("admin_models_card_lines"));
  sub->setProperty("tone", "muted");
  sub->setWordWrap(true);
  v->addWidget(sub);
  h->addLayout(v, 1);
  return card;
}

QWidget* valueRow(const QString& icon, const QString& label, const QString& value, QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName(QStringLiteral("admin_models_row"));
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(4, 2, 4, 2);
  auto* i = new QLabel(row);
  i->setPixmap(material::pixmap(icon, schemeInForce().onSurfaceVariant, 18));
  h->addWidget(i);
  auto* l = new QLabel(label, row);
  l->setWordWrap(true);
  h->addWidget(l, 1);
  auto* v = new QLabel(value, row);
  v->setObjectName(QStringLiteral("admin_models_row_value"));
  h->addWidget(v);
  return row;
}

// One task: its mode, outcome and time, what it cost; a tap shows its attempts.
class TaskTile : public QFrame {
 public:
  TaskTile(const Json& task, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("admin_models_task"));
    setProperty("card", true);
    const ColorScheme& s = schemeInForce();
    const bool problem = ModelsSummary::isProblem(task);
    setProperty("problem", problem);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(14, 8, 14, 8);
    v->setSpacing(6);
    auto* head = new QPushButton(this);
    head->setObjectName(QStringLiteral("admin_models_task_head"));
    head->setProperty("flat", true);
    head->setCursor(Qt::PointingHandCursor);
    auto* hh = new QHBoxLayout(head);
    hh->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel(head);
    icon->setPixmap(material::pixmap(problem ? QStringLiteral("flag") : QStringLiteral("check_circle_outline"),
                                     problem ? s.error : s.primary, 22));
    hh->addWidget(icon);
    const double ms = json::realOr(task, "ms", 0);
    const double cost = ModelsSummary::taskCost(task);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* title = new QLabel(ModelsSummary::modeLabel(json::textOr(task, "mode")) + kModelsTabDot +
                                 json::textOr(task, "outcome") + kModelsTabDot + seconds(ms),
                             head);
    title->setObjectName(QStringLiteral("admin_models_task_title"));
    texts->addWidget(title);
    QStringList pieces;
    if (const Json* at = json::find(task, "at")) {
      const QDateTime when = DocumentStore::timestampOf(*at);
      if (when.isValid()) pieces << when.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    }
    pieces << QStringLiteral("cost ") + usd3(cost);
    const double files = json::realOr(task, "files", 0);
    if (files > 0) pieces << plain(files) + QStringLiteral(" file(s)");
    if (const auto first = json::real(task, "firstFileMs")) pieces << QStringLiteral("first file ") + seconds(*first);
    const double before = json::realOr(task, "beforeRunMs", 0);
    if (before >= 1000) pieces << QStringLiteral("first upload ") + seconds(before) + QStringLiteral(" before the run");
    auto* sub = new QLabel(pieces.join(kModelsTabDot), head);
    sub->setObjectName(QStringLiteral("admin_models_task_sub"));
    sub->setProperty("tone", "muted");
    sub->setWordWrap(true);
    texts->addWidget(sub);
    hh->addLayout(texts, 1);
    auto* chevron = new QLabel(head);
    chevron->setPixmap(material::pixmap(QStringLiteral("expand_more"), s.onSurfaceVariant, 20));
    hh->addWidget(chevron);
    head->setMinimumHeight(48);
    v->addWidget(head);

    // The attempts, built with the tile and shown on a tap.
    auto* parts = new QWidget(this);
    parts->setObjectName(QStringLiteral("admin_models_task_parts"));
    auto* g = new QGridLayout(parts);
    g->setContentsMargins(34, 0, 0, 4);
    g->setHorizontalSpacing(10);
    int r = 0;
    for (const TaskPart& p : ModelsSummary::partsOf(task)) {
      auto* mark = new QLabel(parts);
      mark->setPixmap(
          material::pixmap(p.ok ? QStringLiteral("check") : QStringLiteral("close"), p.ok ? s.primary : s.error, 16));
      g->addWidget(mark, r, 0);
      auto* role = new QLabel(p.role, parts);
      role->setFixedWidth(96);
      g->addWidget(role, r, 1);
      auto* model = new QLabel(p.reason ? p.model + QStringLiteral(" \u2014 ") + *p.reason : p.model, parts);
      model->setWordWrap(true);
      g->addWidget(model, r, 2);
      auto* secs = new QLabel(seconds(p.ms), parts);
      secs->setFixedWidth(64);
      secs->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
      g->addWidget(secs, r, 3);
      auto* usd = new QLabel(usd3(p.usd), parts);
      usd->setObjectName(QStringLiteral("admin_models_part_cost"));
      usd->setFixedWidth(72);
      usd->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
      g->addWidget(usd, r, 4);
      ++r;
    }
    auto* line = new QFrame(parts);
    line->setFrameShape(QFrame::HLine);
    line->setProperty("tone", "outlineVariant");
    g->addWidget(line, r++, 0, 1, 5);
    g->addWidget(new QLabel(QStringLiteral("Total"), parts), r, 0, 1, 2);
    auto* total = new QLabel(seconds(ms) + QStringLiteral("   ") + usd3(cost), parts);
    total->setObjectName(QStringLiteral("admin_models_task_total"));
    total->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    g->addWidget(total, r, 2, 1, 3);
    g->setColumnStretch(2, 1);
    parts->hide();
    v->addWidget(parts);
    connect(head, &QPushButton::clicked, this, [parts, chevron, s] {
      parts->setVisible(!parts->isVisible());
      chevron->setPixmap(material::pixmap(
          parts->isVisible() ? QStringLiteral("expand_less") : QStringLiteral("expand_more"), s.onSurfaceVariant, 20));
    });
  }
};

}  // namespace

AdminModelsTab::AdminModelsTab(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("admin_models_tab"));
  column_ = tabColumn(this, 900, 16, 10);
  rebuild();
}

void AdminModelsTab::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (!started_) {
    started_ = true;
    setDays(days_);
  }
}

void AdminModelsTab::setDays(int days) {
  started_ = true;
  days_ = days;
  const quint64 generation = ++generation_;
  rebuild();
  startDetached(load(days, generation), QStringLiteral("Admin"));
}

QCoro::Task<void> AdminModelsTab::load(int days, quint64 generation) {
  QPointer<AdminModelsTab> self(this);
  auto loading = loadFromStore<ModelsLoad>(
      [days](DocumentStore& store) { return loadModels(store, days, Clock::instance().now()); });
  StoreLoad<ModelsLoad> got = co_await loading;
  if (!self || generation != self->generation_) co_return;
  self->loaded_ = std::move(got.value);
  self->error_ = std::move(got.failure);
  self->rebuild();
}

QString AdminModelsTab::reportText() const {
  if (!loaded_) return {};
  std::vector<Json> problems;
  for (const Json& t : loaded_->tasks)
    if (ModelsSummary::isProblem(t)) problems.push_back(t);
  return loaded_->summary.report(days_, problems);
}

void AdminModelsTab::rebuild() {
  clearLayout(column_);
  QWidget* col = column_->parentWidget();
  if (!loaded_ && error_.isEmpty()) {
    centred(column_, new ProgressRing(col));
    return;
  }
  const ColorScheme& s = schemeInForce();
  auto* bar = new QWidget(col);
  auto* row = new FlowLayout(bar, 8);
  row->setContentsMargins(0, 0, 0, 0);
  for (int d : {1, 7, 30}) {
    auto* chip = choiceChip(d == 1 ? QStringLiteral("Today") : QStringLiteral("Last %1 days").arg(d), d == days_, bar);
    chip->setObjectName(QStringLiteral("admin_models_days_%1").arg(d));
    connect(chip, &QPushButton::clicked, this, [this, d] { setDays(d); });
    row->addWidget(chip);
  }
  auto* refresh = admin::iconButton(QStringLiteral("refresh"), s.onSurfaceVariant, QStringLiteral("Refresh"), 36,
                                    QStringLiteral("admin_models_refresh"), bar);
  connect(refresh, &QPushButton::clicked, this, [this] { setDays(days_); });
  row->addWidget(refresh);
  if (loaded_) {
    auto* copy = new QPushButton(material::icon(QStringLiteral("content_copy"), s.onSecondaryContainer, 18),
                                 QStringLiteral("Copy report"), bar);
    copy->setObjectName(QStringLiteral("admin_models_copy"));
    copy->setProperty("tonal", true);
    connect(copy, &QPushButton::clicked, this, [this] {
      QApplication::clipboard()->setText(reportText());
      AppFeedback::showInfo(this, QStringLiteral("Report copied"));
    });
    row->addWidget(copy);
  }
  column_->addWidget(bar);
  if (!loaded_) {
    auto* e = new QLabel(QStringLiteral("Could not load: ") + error_, col);
    e->setObjectName(QStringLiteral("admin_models_error"));
    e->setProperty("tone", "error");
    e->setWordWrap(true);
    column_->addWidget(e);
    column_->addStretch(1);
    return;
  }
  const ModelsSummary& sum = loaded_->summary;
  for (const QString& w : loaded_->leftOut) {
    auto* l = new QLabel(QStringLiteral("Left out: ") + w, col);
    l->setObjectName(QStringLiteral("admin_models_left_out"));
    l->setProperty("tone", "error");
    l->setWordWrap(true);
    column_->addWidget(l);
  }

  auto section = [&](const QString& title, const std::vector<QWidget*>& items) {
    column_->addSpacing(6);
    column_->addWidget(sectionTitle(title, col));
    if (items.empty()) column_->addWidget(nothingYet(col));
    for (QWidget* w : items) column_->addWidget(w);
  };
  std::vector<QWidget*> modes;
  for (const ModeTotals& m : sum.engineModes())
    modes.push_back(
        itemCard(QStringLiteral("psychology"), s.primary, m.label(),
                 {plain(m.value("tasks")) + QStringLiteral(" tasks") + kModelsTabDot + plain(m.value("done")) +
                  QStringLiteral(" done") + kModelsTabDot + plain(m.value("stopped")) + QStringLiteral(" stopped") +
                  kModelsTabDot + plain(m.value("failed")) + QStringLiteral(" failed (") + m.failureShare() +
                  QStringLiteral(")") + kModelsTabDot + QStringLiteral("avg ") + seconds(m.averageMs())},
                 col, "admin_models_mode"));
  section(QStringLiteral("Deeper and Accurate +"), modes);
  auto modelCards = [&](const std::vector<ModelRecord>& records) {
    std::vector<QWidget*> out;
    for (const ModelRecord& r : records) {
      QString second = usd3(sum.costOf(r.name)) + QStringLiteral(" spent");
      if (r.averageMs() > 0) second += kModelsTabDot + QStringLiteral("avg ") + seconds(r.averageMs());
      const bool bad = r.notOk() > 0;
      out.push_back(itemCard(bad ? QStringLiteral("warning") : QStringLiteral("check_circle"),
                             bad ? s.error : s.primary, r.name,
                             {plain(r.calls()) + QStringLiteral(" calls") + kModelsTabDot + percent(r.ok(), r.calls()) +
                                  QStringLiteral(" ok") + kModelsTabDot + plain(r.notOk()) + QStringLiteral(" failed") +
                                  kModelsTabDot + plain(r.fallbacks()) + QStringLiteral(" times its backup answered"),
                              second, r.extras().join(kModelsTabDot)},
                             col, "admin_models_model"));
    }
    return out;
  };
  section(QStringLiteral("Models in Deeper and Accurate +"), modelCards(sum.engineModels()));
  section(QStringLiteral("Models in Fast"), modelCards(sum.fastModels()));
  std::vector<QWidget*> costs;
  for (const auto& [model, usd] : sum.costs())
    costs.push_back(valueRow(QStringLiteral("payments"), model, usd3(usd), col));
  section(QStringLiteral("Cost by model ($%1 in all)").arg(QString::number(sum.totalCost(), 'f', 2)), costs);
  std::vector<QWidget*> reasons;
  for (const auto& [reason, n] : sum.reasons())
    reasons.push_back(valueRow(QStringLiteral("info_outline"), reason, plain(n), col));
  section(QStringLiteral("Why models failed"), reasons);
  std::vector<QWidget*> tiles;
  for (size_t i = 0; i < loaded_->tasks.size() && i < size_t(kTiles); ++i)
    tiles.push_back(new TaskTile(loaded_->tasks[i], col));
  section(QString::fromUtf8("Recent answers (newest first; flagged = failed, over 10 min or over 50\u00a2)"), tiles);
  column_->addStretch(1);
}

AdminVessioTab::AdminVessioTab(bool openOnReports, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("admin_vessio_tab"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  bar_ = new QTabBar(this);
  bar_->setObjectName(QStringLiteral("admin_vessio_tabs"));
  bar_->setExpanding(false);
  bar_->setDrawBase(false);
  bar_->addTab(QStringLiteral("Models && cost"));  // "&&": one ampersand, not a shortcut mark
  bar_->addTab(QStringLiteral("Reports"));
  auto* barRow = new QHBoxLayout;
  barRow->setContentsMargins(16, 4, 16, 0);
  barRow->addWidget(bar_);
  barRow->addStretch(1);
  v->addLayout(barRow);
  pages_ = new QStackedWidget(this);
  pages_->addWidget(new QWidget);
  pages_->addWidget(new QWidget);
  v->addWidget(pages_, 1);
  const int first = openOnReports ? 1 : 0;
  bar_->setCurrentIndex(first);
  open(first);
  connect(bar_, &QTabBar::currentChanged, this, [this](int i) { open(i); });
}

QWidget* AdminVessioTab::page(int index) const { return pages_->widget(index); }
int AdminVessioTab::currentIndex() const { return pages_->currentIndex(); }

void AdminVessioTab::open(int index) {
  QWidget* current = pages_->widget(index);
  if (current->objectName().isEmpty()) {
    QWidget* made = index == 0 ? static_cast<QWidget*>(new AdminModelsTab) : makeReportsPage();
    pages_->insertWidget(index, made);
    pages_->removeWidget(current);
    current->deleteLater();
  }
  pages_->setCurrentIndex(index);
}
