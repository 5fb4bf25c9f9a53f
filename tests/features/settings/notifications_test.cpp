#include "core/diagnostics/detached_task.h"
#include "core/l10n/app_strings.h"
#include "core/notifications/notification_inbox.h"
#include "core/routing/navigator.h"
#include "core/cloud/cloud_user_streams.h"
#include "core/utils/json.h"
#include "fakes/data_layer_env.h"
#include "fakes/screen_shots.h"
#include "fakes/window_navigator.h"
#include "features/settings/screens/notifications_screen.h"
#include "l10n/app_localizations_fwd.h"
#include "support/event_loop.h"
#include "support/record_texts.h"
#include "support/settle_events.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

namespace {

// The fake clock stands at 2026-03-01 14:05 UTC; local times below are read in UTC.
class Notifications : public ::testing::Test {
 protected:
  void SetUp() override {
    qputenv("TZ", "UTC");
    NotificationInbox::instance().resetForTesting();
    cloud = env.signIn("a");
    NotificationInbox::instance().start();
    emit CloudUserEvents::events().authStateChanged(cloud.session->user);
    nav = fillWithNavigator(window, {600, 900});
    nav->setRoutes({{"/trip_sheet", [](const RouteSettings&) -> QWidget* { return new QLabel("trip"); }},
                    {"/notifications", [](const RouteSettings&) -> QWidget* { return new NotificationsScreen; }}});
    startDetached(nav->push(std::make_unique<Route>(RouteSettings{"/", {}}, new QLabel("home"))), "t");
    window.show();
  }
  void TearDown() override { NotificationInbox::instance().resetForTesting(); }

  void send(const QString& id, const QDateTime& at, Json extra = Json::object(), bool personal = false) {
    Json m = extra;
    if (personal) m["uid"] = "a";
    else m["audience"] = "all";
    m["sentAt"] = DocumentStore::timestamp(at);
    if (!m.contains("title")) m["title"] = id.toStdString();
    if (!m.contains("body")) m["body"] = "Body of " + id.toStdString();
    cloud.store->put("notifications/" + id, m);
  }
  NotificationsScreen* open() {
    startDetached(nav->pushNamed("/notifications"), "t");
    settleEvents();
    return qobject_cast<NotificationsScreen*>(nav->top()->widget());
  }
  QStringList shown(NotificationsScreen* s) const {
    QStringList out;
    for (QObject* o : s->findChild<QWidget*>("notificationsList")->children()) {
      auto* w = qobject_cast<QWidget*>(o);
      if (!w || w->isHidden()) continue;
      if (w->objectName() == "notificationsDay") out << "# " + static_cast<QLabel*>(w)->text();
      else if (w->objectName().startsWith("notification-")) out << w->findChild<QLabel*>("notificationTitle")->text();
    }
    return out;
  }
  QDateTime at(int y, int mo, int d, int h, int mi) const { return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC); }

  DataLayerEnv env;
  DataLayerEnv::Cloud cloud;
  QWidget window;
  Navigator* nav = nullptr;
};

}  // namespace

TEST_F(Notifications, DayHeadingsByLocalMidnight) {
  const AppLocalizations& en = AppStrings::english();
  const QDateTime now = at(2026, 3, 1, 0, 20);
  struct Case {
    QDateTime time;
    QString label;
  };
  const Case cases[] = {
      {at(2026, 3, 1, 0, 10), "Today"},
      {at(2026, 2, 28, 23, 50), "Yesterday"},  // twenty minutes earlier, yet the day before
      {at(2026, 2, 27, 0, 1), "Friday, February 27"},
      {at(2025, 12, 24, 9, 0), "December 24, 2025"},
  };
  for (const Case& c : cases) EXPECT_EQ(NotificationsScreen::dayLabel(c.time, now, en), c.label);
}

TEST_F(Notifications, NewOnesAreMarkedSeenAtOnceButStayNewWhileOpen) {
  send("n1", at(2026, 3, 1, 9, 0));
  send("n2", at(2026, 2, 27, 8, 0), Json::object(), true);
  send("n3", at(2026, 2, 27, 7, 0));
  send("n4", at(2025, 12, 24, 9, 0));
  cloud.store->put("users/a", Json{{"notificationsSeenAt", DocumentStore::timestamp(at(2026, 1, 1, 0, 0))}});
  ASSERT_TRUE(loop::until([] { return NotificationInbox::instance().items().size() == 4; }));
  ASSERT_EQ(NotificationInbox::instance().unreadCount(), 3);

  NotificationsScreen* s = open();
  EXPECT_EQ(shown(s), QStringList({"# Today", "n1", "# Friday, February 27", "n2", "n3", "# December 24, 2025", "n4"}));
  ASSERT_TRUE(loop::until([] { return NotificationInbox::instance().unreadCount() == 0; }));
  const auto userDoc = cloud.store->doc("users/a");
  ASSERT_TRUE(userDoc);
  EXPECT_EQ((*userDoc)["notificationsSeenAt"], DocumentStore::timestamp(at(2026, 3, 1, 9, 0)));
  settleEvents();
  EXPECT_EQ(s->newOnOpen(), (QSet<QString>{"n1", "n2", "n3"}));
  auto* personal = s->findChild<QWidget*>("notification-n2");
  ASSERT_TRUE(personal);
  QStringList tags;
  for (auto* l : personal->findChildren<QLabel*>())
    if (l->objectName().endsWith("Tag")) tags << l->text();
  EXPECT_EQ(tags, QStringList({"New", "Just for you"}));  // new first
  EXPECT_FALSE(s->findChild<QWidget*>("notification-n4")->property("fresh").toBool());

  nav->pop();
  settleEvents();
  NotificationsScreen* again = open();
  EXPECT_TRUE(again->newOnOpen().isEmpty());
  EXPECT_FALSE(again->findChild<QWidget*>("notification-n1")->property("fresh").toBool());

  shots::capture(
      "notifications", [] { return new NotificationsScreen; }, QSize(600, 800));
}

// A message's title and body are the sender's text, shown as written.
TEST_F(Notifications, AMessageShowsAsWritten) {
  record_texts::useAppRules();
  send("m", at(2026, 3, 1, 9, 0),
       Json{{"title", json::toStd(record_texts::kMarkup)}, {"body", json::toStd(record_texts::kMarkup)}});
  ASSERT_TRUE(loop::until([] { return NotificationInbox::instance().items().size() == 1; }));
  NotificationsScreen* s = open();
  EXPECT_GE(record_texts::expectShownAsText(s), 2);
}

TEST_F(Notifications, AnEmptyInboxSaysSoAndMarksNothing) {
  NotificationsScreen* s = open();
  settleEvents();
  EXPECT_TRUE(s->findChild<QWidget*>("notificationsEmpty"));
  EXPECT_EQ(s->findChild<QLabel*>("notificationsEmptyTitle")->text(), "No notifications yet");
  EXPECT_FALSE(cloud.store->doc("users/a"));
  shots::capture(
      "notifications-empty", [] { return new NotificationsScreen; }, QSize(600, 600));
}

TEST_F(Notifications, OnlyPagesOfTheAppOpenFromACard) {
  struct Case {
    const char* route;
    bool opens;
  };
  const Case cases[] = {
      {"/trip_sheet", true},         {"/brain/abc", true}, {"/brain/", false},    {"https://evil.example", false},
      {"file:///etc/passwd", false}, {"/nowhere", false},  {"trip_sheet", false}, {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(NotificationsScreen::opensRoute(c.route), c.opens) << c.route;

  send("go", at(2026, 3, 1, 9, 0), Json{{"target", {{"route", "/trip_sheet"}}}});
  send("bad", at(2026, 3, 1, 8, 0), Json{{"target", {{"route", "javascript:alert(1)"}}}});
  send("odd", at(2026, 3, 1, 7, 0), Json{{"title", 42}, {"body", "line\u0007\nnext"}, {"target", "nope"}});
  ASSERT_TRUE(loop::until([] { return NotificationInbox::instance().items().size() == 3; }));
  NotificationsScreen* s = open();
  EXPECT_EQ(s->findChild<QWidget*>("notification-odd")->findChild<QLabel*>("notificationBody")->text(), "line\nnext");
  QTest::mouseClick(s->findChild<QWidget*>("notification-bad"), Qt::LeftButton);
  QTest::mouseClick(s->findChild<QWidget*>("notification-odd"), Qt::LeftButton);
  settleEvents();
  EXPECT_EQ(nav->top()->name(), "/notifications");
  QTest::mouseClick(s->findChild<QWidget*>("notification-go"), Qt::LeftButton);
  settleEvents();
  EXPECT_EQ(nav->top()->name(), "/trip_sheet");
}
