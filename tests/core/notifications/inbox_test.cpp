#include "core/notifications/notification_inbox.h"
#include "core/cloud/cloud_user_streams.h"
#include "core/utils/json.h"
#include "fakes/data_layer_env.h"
#include "support/event_loop.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace {

Json message(const char* audienceKey, const QString& to, int minute, const Json& extra = Json::object()) {
  Json m = extra;
  m[audienceKey] = to.toStdString();
  if (!m.contains("sentAt"))
    m["sentAt"] = DocumentStore::timestamp(QDateTime(QDate(2026, 2, 1), QTime(0, 0), Qt::UTC).addSecs(60 * minute));
  if (!m.contains("title")) m["title"] = QString("m%1").arg(minute).toStdString();
  return m;
}

class Inbox : public ::testing::Test {
 protected:
  void SetUp() override {
    NotificationInbox::instance().resetForTesting();
    cloud = env.signIn("a");
  }
  void TearDown() override { NotificationInbox::instance().resetForTesting(); }
  NotificationInbox& inbox() { return NotificationInbox::instance(); }
  void signInAs(std::optional<CloudUser> user) {
    cloud.session->user = user;
    emit CloudUserEvents::events().authStateChanged(user);
  }
  QStringList titles() const {
    QStringList out;
    for (const auto& n : NotificationInbox::instance().items()) out << n.title;
    return out;
  }
  DataLayerEnv env;
  DataLayerEnv::Cloud cloud;
};

// A store whose listeners answer only when the test says so, and whose answers already
// on their way still arrive after the listener was stopped (a poll in flight).
class HeldStore final : public DocumentStore {
 public:
  struct Held {
    Query query;
    QueryListener onQuery;
    DocumentListener onDoc;
    QString path;
  };
  std::vector<Held> held;
  QCoro::Task<std::optional<Json>> getDocument(QString) override { co_return std::nullopt; }
  QCoro::Task<void> setDocument(QString, Json, bool) override { co_return; }
  QCoro::Task<void> updateDocument(QString, Json) override { co_return; }
  QCoro::Task<void> deleteDocument(QString) override { co_return; }
  QCoro::Task<std::vector<StoredDocument>> queryCollection(QString) override {
    co_return std::vector<StoredDocument>{};
  }
  QCoro::Task<QString> addDocument(QString, Json) override { co_return QString(); }
  QCoro::Task<std::vector<StoredDocument>> runQuery(Query) override { co_return std::vector<StoredDocument>{}; }
  QCoro::Task<std::vector<std::optional<StoredDocument>>> batchGet(std::vector<QString>) override {
    co_return std::vector<std::optional<StoredDocument>>{};
  }
  QCoro::Task<void> commit(WriteBatch) override { co_return; }
  QCoro::Task<void> runTransaction(std::function<QCoro::Task<void>(DocumentTransaction&)>, int) override { co_return; }
  ListenerId listenDocument(QString path, QObject*, DocumentListener onSnapshot, ErrorListener) override {
    held.push_back({Query{}, {}, std::move(onSnapshot), path});
    return held.size();
  }
  ListenerId listenQuery(Query query, QObject*, QueryListener onSnapshot, ErrorListener) override {
    held.push_back({std::move(query), std::move(onSnapshot), {}, {}});
    return held.size();
  }
  void stopListening(ListenerId) override {}
};

}  // namespace

TEST_F(Inbox, TheFiftyNewestOfEachKindNewestFirstAndOnlyWithATimestamp) {
  for (int i = 0; i < 60; ++i) cloud.store->put(QString("notifications/b%1").arg(i), message("audience", "all", i));
  cloud.store->put("notifications/p1", message("uid", "a", 100));
  cloud.store->put("notifications/other", message("uid", "b", 200));  // someone else's
  cloud.store->put(
      "notifications/odd",
      message(
          "uid", "a", 99,
          Json::parse(
              R"({"title": 7, "body": {"x": 1}, "target": {"route": "/admin_dashboard", "tab": "reports", "id": 42}})")));
  inbox().start();
  const auto items = inbox().items();
  ASSERT_EQ(items.size(), 52u);  // 50 broadcasts (60 sent, the newest kept) and 2 personal
  EXPECT_EQ(items[0].title, "m100");
  EXPECT_TRUE(items[0].personal);
  EXPECT_EQ(items[1].title, "");  // a title that is not a text reads as empty
  EXPECT_EQ(items[1].body, "");
  EXPECT_EQ(items[1].target.value("id"), "42");
  EXPECT_EQ(items[2].title, "m59");
  EXPECT_EQ(items.back().title, "m10");
  EXPECT_FALSE(titles().contains("m200"));
  EXPECT_EQ(inbox().unreadCount(), 52);  // no seen time: all unread
}

TEST_F(Inbox, AMessageWithoutATimestampIsNeitherShownNorCounted) {
  cloud.store->put("notifications/ok", message("audience", "all", 1));
  cloud.store->put("notifications/noTime", message("audience", "all", 0, Json::parse(R"({"sentAt": null})")));
  cloud.store->put("notifications/textTime", message("audience", "all", 0, Json::parse(R"({"sentAt": "2026-02-01"})")));
  cloud.store->put("notifications/noField", Json::parse(R"({"audience": "all", "title": "x"})"));
  inbox().start();
  EXPECT_EQ(titles(), QStringList({"m1"}));
  EXPECT_EQ(inbox().unreadCount(), 1);
}

TEST_F(Inbox, SeenTimeCountsAndMarkAllSeenWritesOnlyWhenThereIsSomethingNew) {
  for (int i = 1; i <= 3; ++i) cloud.store->put(QString("notifications/b%1").arg(i), message("audience", "all", i));
  Json seen = Json::object();
  seen["notificationsSeenAt"] = DocumentStore::timestamp(QDateTime(QDate(2026, 2, 1), QTime(0, 2), Qt::UTC));
  cloud.store->put("users/a", seen);
  inbox().start();
  EXPECT_EQ(inbox().unreadCount(), 1);
  QSignalSpy changed(&inbox(), &ChangeNotifier::changed);
  loop::run(inbox().markAllSeen());
  EXPECT_GE(changed.count(), 1);
  EXPECT_EQ(inbox().unreadCount(), 0);
  EXPECT_EQ(DocumentStore::timestampOf((*cloud.store->doc("users/a"))["notificationsSeenAt"]),
            QDateTime(QDate(2026, 2, 1), QTime(0, 3), Qt::UTC));
  const int writes = cloud.store->writes;
  loop::run(inbox().markAllSeen());  // the seen time is the newest already
  EXPECT_EQ(cloud.store->writes, writes);
  cloud.store->put("notifications/b4", message("audience", "all", 4));
  EXPECT_EQ(inbox().unreadCount(), 1);
}

TEST_F(Inbox, SigningOutEmptiesAtOnceAndAnotherUserStartsOver) {
  cloud.store->put("notifications/pa", message("uid", "a", 1));
  cloud.store->put("notifications/pb", message("uid", "b", 2));
  inbox().start();
  EXPECT_EQ(titles(), QStringList({"m1"}));
  signInAs(std::nullopt);
  EXPECT_TRUE(inbox().items().empty());
  EXPECT_EQ(inbox().unreadCount(), 0);
  EXPECT_EQ(cloud.store->listenerCount(), 0);
  signInAs(CloudUser{"b", "b@example.com"});
  EXPECT_EQ(titles(), QStringList({"m2"}));
  EXPECT_EQ(cloud.store->listenerCount(), 3);
}

TEST_F(Inbox, AnAnswerForThePreviousUserThatLandsAfterTheSwitchIsDropped) {
  auto held = std::make_shared<HeldStore>();
  PluginRegistry::instance().add<DocumentStore>("cloud_firestore", held);
  inbox().start();
  ASSERT_EQ(held->held.size(), 3u);
  signInAs(CloudUser{"b", "b@example.com"});
  ASSERT_EQ(held->held.size(), 6u);
  // User a's personal poll answers now, after the switch.
  QuerySnapshot late;
  StoredDocument d;
  d.id = "pa";
  d.data = message("uid", "a", 5);
  late.documents.push_back(d);
  held->held[1].onQuery(late);
  DocumentSnapshot lateSeen;
  lateSeen.data = Json::parse(R"({"notificationsSeenAt": {"$timestamp": "2030-01-01T00:00:00.000Z"}})");
  held->held[2].onDoc(lateSeen);
  EXPECT_TRUE(inbox().items().empty());
  EXPECT_FALSE(inbox().seenAt());
  // User b's own answer lands.
  QuerySnapshot mine;
  d.id = "pb";
  d.data = message("uid", "b", 6);
  mine.documents.push_back(d);
  held->held[4].onQuery(mine);
  EXPECT_EQ(titles(), QStringList({"m6"}));
}

TEST(PushNotifications, AdminArgumentByTab) {
  using T = QMap<QString, QString>;
  EXPECT_EQ(PushNotificationService::adminArgument(T{{"tab", "ai_usage"}}), "ai_usage");
  EXPECT_EQ(PushNotificationService::adminArgument(T{{"tab", "errors"}}), "errors");
  EXPECT_EQ(PushNotificationService::adminArgument(T{{"tab", "reports"}, {"id", "r9"}}), "report:r9");
  EXPECT_EQ(PushNotificationService::adminArgument(T{{"tab", "reports"}, {"id", ""}}), "reports");
  EXPECT_EQ(PushNotificationService::adminArgument(T{{"tab", "feedback"}}), "feedback");
  EXPECT_EQ(PushNotificationService::adminArgument(T{{"route", "/admin_dashboard"}}), "feedback");
}
