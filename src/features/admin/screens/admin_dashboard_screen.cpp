/*
 * Shows the staff console: a title bar that is always there and, below it, tabs and pages built
 * only once AdminAccess reports an admin. follow() runs at construction and at each change of that
 * state; build() fills the page stack with placeholders, and openPage() swaps one for the real
 * page when its tab is first chosen. The route argument picks the first tab and may name one
 * report, which openReportOnce() pushes above the console. The tab bar, the page stack, kTabs and
 * the AdminTab values share one numbering, on which the index lookups rest.
 */
#include "features/admin/screens/admin_dashboard_screen.h"
#include "features/admin/views/admin_parts.h"

#include "core/auth/admin_access.h"
#include "core/diagnostics/detached_task.h"
#include "core/notifications/notification_inbox.h"
#include "core/routing/navigator.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/page_bar.h"
#include "core/theme/app_theme.h"
#include "features/admin/services/admin_api.h"
#include "features/admin/views/admin_ai_usage_tab.h"
#include "features/settings/screens/notifications_screen.h"
#include "features/admin/views/admin_cache_tabs.h"
#include "features/admin/views/provider_health_banner.h"
#include "features/admin/views/admin_feedback_tab.h"
#include "features/admin/views/admin_messaging_tab.h"
#include "features/admin/views/admin_report_session_screen.h"
#include "features/admin/views/admin_school_tab.h"
#include "features/admin/views/admin_shared_tabs_tab.h"
#include "features/admin/views/admin_file_check_tab.h"
#include "features/admin/views/admin_models_tab.h"
#include "features/admin/views/admin_problems_tab.h"
#include "features/admin/views/admin_stats_tab.h"
#include "features/admin/views/admin_user_detail_screen.h"
#include "features/admin/views/admin_users_tab.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

struct TabInfo {
  AdminTab tab;
  const char* text;
  const char* icon;
  const char* name;
};

// The row order must match the numeric values of AdminTab, counted from 0: openPage reads kTabs by
// tab index, while page, showBadge and build turn an AdminTab into an index. A row moved on its
// own would open the wrong page under a label.
constexpr TabInfo kTabs[] = {
    {AdminTab::users, "Users", "people", "users"},
    {AdminTab::feedback, "Feedback", "feedback", "feedback"},
    {AdminTab::aiUsage, "AI usage", "payments", "ai_usage"},
    {AdminTab::messaging, "Messaging", "campaign", "messaging"},
    {AdminTab::problems, "Problems", "warning", "problems"},
    {AdminTab::vessio, "Vessio", "hub", "vessio"},
    {AdminTab::flaggedQa, "Flagged Q&A", "flag", "flagged_qa"},
    {AdminTab::cacheSavings, "Cache Savings", "savings", "cache_savings"},
    {AdminTab::sharedTabs, "Shared tabs", "dashboard_customize", "shared_tabs"},
    {AdminTab::statistics, "Statistics", "insights", "statistics"},
    {AdminTab::fileCheck, "File check", "checklist", "file_check"},
    {AdminTab::notifications, "Notifications", "notifications", "notifications"},
    {AdminTab::school, "School", "school", "school"},
};

// The bell with the unread count in a small badge at its corner; no badge at 0.
QIcon bellWithCount(int unread) {
  const QColor ink = schemeInForce().onSurfaceVariant;
  QPixmap bell = material::pixmap(QStringLiteral("notifications"), ink, 20);
  if (unread <= 0) return QIcon(bell);
  const qreal dpr = bell.devicePixelRatio();
  const QString label = QString::number(unread);
  QFont f;
  f.setPixelSize(9);
  f.setBold(true);
  // The badge grows with the number, with 6 pixels added to the text width, but is never narrower
  // than 14.
  const int w = std::max(14, QFontMetrics(f).horizontalAdvance(label) + 6);
  // The pixmap is allocated in device pixels and then told its ratio, so the drawing below works
  // in logical ones. With a 14-wide badge it is 20 + 7 + 2 = 29 wide, and the badge starts at 29 -
  // 14 = 15, over the bell's right edge.
  QPixmap out(QSize(20 + w / 2 + 2, 20) * dpr);
  out.setDevicePixelRatio(dpr);
  out.fill(Qt::transparent);
  QPainter p(&out);
  p.setRenderHint(QPainter::Antialiasing);
  p.drawPixmap(0, 0, bell);
  const QRectF badge(out.width() / dpr - w, 0, w, 12);
  p.setPen(Qt::NoPen);
  p.setBrush(schemeInForce().error);
  p.drawRoundedRect(badge, 6, 6);
  p.setPen(ColorScheme::or_(schemeInForce().onError, Qt::white));
  p.setFont(f);
  p.drawText(badge, Qt::AlignCenter, label);
  return QIcon(out);
}

// A tab whose tool comes in a later build: its name and nothing else.
QWidget* emptyPage(const QString& name) {
  auto* w = new QWidget;
  w->setObjectName(QStringLiteral("admin_page_") + name);
  return w;
}

}  // namespace

// An argument that is not a string, or a word not listed here, leaves the default opening.
AdminOpening adminOpeningFor(const QVariant& argument) {
  AdminOpening out;
  // Tests the stored type without converting, so a number is not read as text.
  if (argument.typeId() != QMetaType::QString) return out;
  const QString a = argument.toString();
  // The words differ from the tab names in places: "errors" opens Problems, and both "models" and
  // "reports" open Vessio, the latter on its reports. "report:" is 7 characters long, so
  // "report:abc" gives the id "abc".
  if (a == QLatin1String("feedback")) out.tab = AdminTab::feedback;
  else if (a == QLatin1String("ai_usage")) out.tab = AdminTab::aiUsage;
  else if (a == QLatin1String("errors")) out.tab = AdminTab::problems;
  else if (a == QLatin1String("reports")) out = {AdminTab::vessio, true, std::nullopt};
  else if (a == QLatin1String("stats")) out.tab = AdminTab::statistics;
  else if (a == QLatin1String("notifications")) out.tab = AdminTab::notifications;
  else if (a == QLatin1String("school")) out.tab = AdminTab::school;
  else if (a == QLatin1String("models")) out.tab = AdminTab::vessio;
  else if (a.startsWith(QLatin1String("report:"))) out = {AdminTab::vessio, true, a.mid(7)};
  return out;
}

// Gives the plain label, with a single "&" where the tab bar needs it doubled, and empty text for
// a tab that is not in the table.
QString adminTabText(AdminTab tab) {
  for (const TabInfo& t : kTabs)
    if (t.tab == tab) return QString::fromLatin1(t.text);
  return {};
}

// opening_ is worked out from the member argument_, as the parameter has been moved from by then;
// argument_ must therefore stay declared before opening_.
AdminDashboardScreen::AdminDashboardScreen(QVariant argument, QWidget* parent)
    : QWidget(parent), argument_(std::move(argument)), opening_(adminOpeningFor(argument_)) {
  setObjectName(QStringLiteral("admin_dashboard"));
  admin::followReadingDirection(this);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  bar_ = new PageBar(this);
  bar_->setTitle(QStringLiteral("Admin Dashboard"));
  v->addWidget(bar_);
  connect(&AdminAccess::isAdmin(), &ChangeNotifier::changed, this, [this] { follow(); });
  // The signal above tells only of changes, so the present state has to be applied once by hand.
  follow();
}

// The console is built at most once. Losing admin access hides it, and regaining access shows the
// same pages again with their state.
void AdminDashboardScreen::follow() {
  const bool admin = AdminAccess::isAdmin().value();
  if (admin && !console_) build();
  if (console_) console_->setVisible(admin);
  if (admin) openReportOnce();
}

void AdminDashboardScreen::build() {
  console_ = new QWidget(this);
  console_->setObjectName(QStringLiteral("admin_console"));
  auto* v = new QVBoxLayout(console_);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  tabs_ = new QTabBar(console_);
  tabs_->setObjectName(QStringLiteral("admin_tabs"));
  tabs_->setUsesScrollButtons(true);
  tabs_->setExpanding(false);
  tabs_->setDrawBase(true);
  tabs_->setIconSize(QSize(20, 20));
  pages_ = new QStackedWidget(console_);
  pages_->setObjectName(QStringLiteral("admin_pages"));
  for (const TabInfo& t : kTabs) {
    // "&" would mark a shortcut letter in a tab's text.
    tabs_->addTab(material::icon(QString::fromLatin1(t.icon), schemeInForce().onSurfaceVariant, 20),
                  QString::fromLatin1(t.text).replace(QLatin1Char('&'), QStringLiteral("&&")));
    // Its empty object name marks the tab as not yet opened; page() and openPage() both test for
    // that.
    pages_->addWidget(new QWidget);  // a stand-in until the tab is first opened
  }
  v->addWidget(tabs_);
  v->addWidget(new ProviderHealthBanner(console_));
  v->addWidget(pages_, 1);
  layout()->addWidget(console_);
  // Connected only after the tabs are added, because QTabBar makes the first added tab current and
  // signals it, which would load the Users page even when another tab is to open first.
  connect(tabs_, &QTabBar::currentChanged, this, [this](int i) { openPage(i); });
  connect(&NotificationInbox::instance(), &ChangeNotifier::changed, this, [this] { showBadge(); });
  showBadge();
  const int first = int(opening_.tab);
  // Tab 0 is already current, so setCurrentIndex(0) would signal nothing and the page must be
  // opened directly. For another tab, say 4, the signal from setCurrentIndex does it.
  if (first == 0) openPage(0);
  tabs_->setCurrentIndex(first);
}

// Null before the console is built and for a tab not opened yet; asking does not create the page.
QWidget* AdminDashboardScreen::page(AdminTab tab) const {
  if (!pages_) return nullptr;
  QWidget* w = pages_->widget(int(tab));
  return w && !w->objectName().isEmpty() ? w : nullptr;
}

void AdminDashboardScreen::openPage(int index) {
  // QTabBar signals -1 when it has no current tab.
  if (index < 0 || index >= pages_->count()) return;
  QWidget* current = pages_->widget(index);
  // A real page needs a non-empty object name, or it would be taken for a placeholder and built
  // anew at each visit.
  if (current->objectName().isEmpty()) {
    const TabInfo& t = kTabs[index];
    QWidget* made = nullptr;
    if (t.tab == AdminTab::users) {
      auto* users = new AdminUsersTab(AdminApi::instance());
      // One account's page above the console; the tab loads again once it is closed.
      users->setAccountOpener([](QWidget* context, QString email) -> QCoro::Task<void> {
        // The lambda captures nothing, and its parameters are held by value in the coroutine, so
        // they stay valid while it waits.
        Navigator* nav = Navigator::of(context);
        if (!nav) co_return;
        auto showing = nav->push(std::make_unique<Route>(RouteSettings{QStringLiteral("/admin_user"), email},
                                                         new AdminUserDetailScreen(email)));
        // Holds the task open until the account's page is closed, so that whoever awaits the
        // opener goes on only then.
        co_await showing;
      });
      made = users;
    } else if (t.tab == AdminTab::messaging) made = new AdminMessagingTab;
    else if (t.tab == AdminTab::feedback) made = new AdminFeedbackTab;
    else if (t.tab == AdminTab::flaggedQa) made = new AdminFlaggedQaTab;
    else if (t.tab == AdminTab::aiUsage) made = new AdminAiUsageTab;
    else if (t.tab == AdminTab::notifications) {
      // The app's own inbox list; the console's bar stands above it, so not its own.
      auto* inbox = new NotificationsScreen;
      if (auto* own = inbox->findChild<PageBar*>()) own->hide();
      made = inbox;
    } else if (t.tab == AdminTab::cacheSavings) made = new AdminCacheSavingsTab;
    else if (t.tab == AdminTab::statistics) made = new AdminStatsTab;
    else if (t.tab == AdminTab::vessio) made = new AdminVessioTab(opening_.vessioOnReports);
    else if (t.tab == AdminTab::problems) made = new AdminProblemsTab;
    else if (t.tab == AdminTab::school) made = new AdminSchoolTab;
    else if (t.tab == AdminTab::sharedTabs) made = new AdminSharedTabsTab;
    else if (t.tab == AdminTab::fileCheck) made = new AdminFileCheckTab;
    else made = emptyPage(QString::fromLatin1(t.name));
    // Inserting at 4 pushes the placeholder to 5, and removing it brings the later pages back to
    // their own numbers, so stack and tab bar stay in step. removeWidget does not delete, hence
    // the deleteLater.
    pages_->insertWidget(index, made);
    pages_->removeWidget(current);
    current->deleteLater();
  }
  pages_->setCurrentIndex(index);
}

void AdminDashboardScreen::showBadge() {
  if (!tabs_) return;
  tabs_->setTabIcon(int(AdminTab::notifications), bellWithCount(NotificationInbox::instance().unreadCount()));
}

// Covers the case where admin access was known before the screen was shown: follow() in the
// constructor then finds the screen not visible and opens no report.
void AdminDashboardScreen::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (AdminAccess::isAdmin().value()) openReportOnce();
}

// Called from both follow() and showEvent(), as either access or visibility may come last; it acts
// once both hold.
void AdminDashboardScreen::openReportOnce() {
  if (reportOpened_ || !opening_.report || !isVisible()) return;
  // Set before the timer fires, so a second call in between cannot queue the same report again.
  reportOpened_ = true;
  const QString id = *opening_.report;
  QPointer<AdminDashboardScreen> self(this);
  // After the frame: the console is drawn first, the report's page above it.
  QTimer::singleShot(0, this, [self, id] {
    // This runs later from the event loop, when the screen may already be hidden or gone; the
    // QPointer reads null once it is destroyed.
    if (!self || !self->isVisible()) return;
    if (Navigator* nav = Navigator::of(self))
      startDetached(nav->push(std::make_unique<Route>(RouteSettings{QStringLiteral("/admin_report"), id},
                                                      new AdminReportSessionScreen(id))),
                    QStringLiteral("Admin"));
  });
}
