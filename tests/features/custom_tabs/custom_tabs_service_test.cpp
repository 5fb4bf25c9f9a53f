#include "core/utils/json.h"
#include "features/custom_tabs/services/custom_tabs_service.h"

#include "core/config/firebase_endpoints.h"
#include "core/cloud/cloud_user_streams.h"
#include "fakes/data_layer_env.h"
#include "fakes/delivery_stand_ins.h"
#include "support/await_task.h"
#include "support/custom_tab_function.h"
#include "support/stand_in_server.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <qcoro/qcorotask.h>

namespace {

CustomTab noteTab(const QString& name) {
  CustomTab t;
  t.name = name;
  t.blocks = {NoteBlock{"Flush lines"}};
  return t;
}

QString failure(QCoro::Task<QString> task) {
  try {
    awaitTask(std::move(task));
  } catch (const CustomTabException& e) {
    return e.code() + ": " + e.message();
  }
  return {};
}

// Answers every request with a 200 whose JSON body is `size` bytes long, written as the
// client reads it, and counts what it wrote until the client hung up.
class HugeAnswer {
 public:
  explicit HugeAnswer(qint64 size) : size_(size) {
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
          request_ += s->readAll();
          if (started_ || !request_.contains("\r\n\r\n")) return;
          started_ = true;
          s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(size_) +
                   "\r\n\r\n{\"id\":\"x\",\"pad\":\"");
          sent = 17;
          more(s);
        });
        QObject::connect(s, &QTcpSocket::bytesWritten, s, [this, s] { more(s); });
        QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
      }
    });
    server_.listen(QHostAddress::LocalHost, 0);
  }
  QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }
  qint64 sent = 0;

 private:
  void more(QTcpSocket* s) {
    if (s->state() != QAbstractSocket::ConnectedState || sent >= size_ || s->bytesToWrite() > (1 << 20)) return;
    const qint64 piece = std::min<qint64>(1 << 20, size_ - 2 - sent);
    if (piece > 0) {
      s->write(QByteArray(piece, 'a'));
      sent += piece;
    }
    if (sent >= size_ - 2) {
      s->write("\"}");
      sent = size_;
    }
  }
  QTcpServer server_;
  qint64 size_;
  QByteArray request_;
  bool started_ = false;
};

void pointFunctionsAt(const QString& origin) {
  FirebaseEndpoints::Config config = FirebaseEndpoints::config();
  config.emulatorOrigin = QUrl(origin);
  FirebaseEndpoints::setConfig(config);
}

class CustomTabsServiceTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(function.start()); }
  CustomTabsService& service = CustomTabsService::instance();
  DataLayerEnv env;
  CustomTabFunction function;
};

TEST_F(CustomTabsServiceTest, CreatedTabShowsLiveAndDeletingItEndsTheView) {
  auto cloud = env.signIn("u1");
  QObject context;
  std::vector<std::vector<CustomTab>> lists;
  std::vector<std::optional<CustomTab>> views;
  service.watchTabs(&context, [&](const std::vector<CustomTab>& tabs) { lists.push_back(tabs); });
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_TRUE(lists.back().empty());

  const QString id = awaitTask(service.create(noteTab("Pumps"), true));
  EXPECT_EQ(id, "tab-1");
  EXPECT_TRUE(function.lastAuthorization.startsWith("Bearer fake-token-u1-"));
  EXPECT_EQ(function.lastBody["imported"], true);
  EXPECT_EQ(function.lastBody["tab"], noteTab("Pumps").toJson());
  ASSERT_FALSE(lists.back().empty());
  EXPECT_EQ(lists.back().front().id, id);
  EXPECT_EQ(lists.back().front().name, "Pumps");

  service.watchTab(&context, id, [&](const std::optional<CustomTab>& t) { views.push_back(t); });
  ASSERT_FALSE(views.empty());
  ASSERT_TRUE(views.back().has_value());

  // An update keeps "createdAt" and stamps "updatedAt".
  CustomTab changed = *views.back();
  changed.name = "Pumps 2";
  awaitTask(service.update(changed));
  const auto stored = cloud.store->doc("users/u1/custom_tabs/" + id);
  ASSERT_TRUE(stored.has_value());
  EXPECT_TRUE(stored->contains("createdAt"));
  EXPECT_TRUE(stored->contains("updatedAt"));
  EXPECT_EQ(views.back()->name, "Pumps 2");

  awaitTask(service.remove(id));
  EXPECT_FALSE(views.back().has_value());
  EXPECT_TRUE(lists.back().empty());
}

TEST_F(CustomTabsServiceTest, TabsComeOldestFirstAndUnreadableOnesAreSkipped) {
  auto cloud = env.signIn("u1");
  cloud.store->put("users/u1/custom_tabs/b", [] {
    Json j = noteTab("Second").toJson();
    j["createdAt"] = DocumentStore::timestamp(QDateTime(QDate(2026, 2, 2), QTime(0, 0), Qt::UTC));
    return j;
  }());
  cloud.store->put("users/u1/custom_tabs/a", [] {
    Json j = noteTab("First").toJson();
    j["createdAt"] = DocumentStore::timestamp(QDateTime(QDate(2026, 2, 1), QTime(0, 0), Qt::UTC));
    return j;
  }());
  cloud.store->put("users/u1/custom_tabs/bad",
                   *json::parse(R"({"name": 12, "createdAt": {"$timestamp": "2026-02-03T00:00:00.000Z"}})"));
  LogCapture log;
  QObject context;
  std::vector<CustomTab> last;
  service.watchTabs(&context, [&](const std::vector<CustomTab>& tabs) { last = tabs; });
  ASSERT_EQ(last.size(), 2u);
  EXPECT_EQ(last[0].name, "First");
  EXPECT_EQ(last[1].name, "Second");
  EXPECT_TRUE(log.contains("Skipped unreadable custom tab bad"));
}

TEST_F(CustomTabsServiceTest, BeforeReadinessAnEmptyListThenTheTabs) {
  auto cloud = env.signIn("u1", false);
  Json j = noteTab("Stored").toJson();
  j["createdAt"] = DocumentStore::timestamp(QDateTime(QDate(2026, 2, 1), QTime(0, 0), Qt::UTC));
  cloud.store->put("users/u1/custom_tabs/s", j);
  QObject context;
  std::vector<std::vector<CustomTab>> lists;
  std::vector<std::optional<CustomTab>> views;
  service.watchTabs(&context, [&](const std::vector<CustomTab>& tabs) { lists.push_back(tabs); });
  service.watchTab(&context, "s", [&](const std::optional<CustomTab>& t) { views.push_back(t); });
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_TRUE(lists[0].empty());
  EXPECT_TRUE(views.empty());  // the single tab waits for readiness
  FirebaseReady::markReady();
  QCoreApplication::processEvents();
  ASSERT_GE(lists.size(), 2u);
  EXPECT_EQ(lists.back().size(), 1u);
  ASSERT_FALSE(views.empty());
  EXPECT_EQ(views.back()->name, "Stored");
}

TEST_F(CustomTabsServiceTest, NobodySignedIn) {
  FirebaseReady::markReady();
  QObject context;
  std::vector<std::vector<CustomTab>> lists;
  std::vector<std::optional<CustomTab>> views;
  service.watchTabs(&context, [&](const std::vector<CustomTab>& tabs) { lists.push_back(tabs); });
  service.watchTab(&context, "x", [&](const std::optional<CustomTab>& t) { views.push_back(t); });
  EXPECT_EQ(lists.size(), 1u);
  ASSERT_EQ(views.size(), 1u);
  EXPECT_FALSE(views[0].has_value());
  EXPECT_EQ(failure(service.create(noteTab("A"))), "error: Sign in to use custom tabs.");
  awaitTask(service.remove("x"));
}

TEST_F(CustomTabsServiceTest, StreamsFollowTheAccount) {
  auto cloud = env.signIn("u1");
  Json j = noteTab("Mine").toJson();
  j["createdAt"] = DocumentStore::timestamp(QDateTime(QDate(2026, 2, 1), QTime(0, 0), Qt::UTC));
  cloud.store->put("users/u1/custom_tabs/m", j);
  j["name"] = "Theirs";
  cloud.store->put("users/u2/custom_tabs/t", j);
  QObject context;
  std::vector<CustomTab> last;
  service.watchTabs(&context, [&](const std::vector<CustomTab>& tabs) { last = tabs; });
  ASSERT_EQ(last.size(), 1u);
  EXPECT_EQ(last[0].name, "Mine");
  cloud.session->user = CloudUser{"u2", "u2@example.com"};
  emit CloudUserEvents::events().authStateChanged(cloud.session->user);
  ASSERT_EQ(last.size(), 1u);
  EXPECT_EQ(last[0].name, "Theirs");
  cloud.session->user.reset();
  emit CloudUserEvents::events().authStateChanged(std::nullopt);
  EXPECT_TRUE(last.empty());
  // The old account's writes no longer reach the stream.
  j["name"] = "Mine again";
  cloud.store->put("users/u1/custom_tabs/n", j);
  EXPECT_TRUE(last.empty());
}

TEST_F(CustomTabsServiceTest, FunctionFailures) {
  env.signIn("u1");
  function.mode = CustomTabFunction::Mode::fail500;
  EXPECT_EQ(failure(service.create(noteTab("A"))), "error: Could not save the tab.");
  function.mode = CustomTabFunction::Mode::refuse403;
  EXPECT_EQ(failure(service.create(noteTab("A"))), "quota-exceeded: You have reached the number of tabs you can keep.");

  function.mode = CustomTabFunction::Mode::hold;
  QSignalSpy arrived(&function, &CustomTabFunction::requestArrived);
  auto pending = service.create(noteTab("A"));
  ASSERT_TRUE(arrived.wait(5000));
  env.clock.advance(std::chrono::seconds(29));
  EXPECT_FALSE(pending.isReady());
  env.clock.advance(std::chrono::seconds(1));
  EXPECT_EQ(failure(std::move(pending)), "unreachable: Could not reach Kestrove.");

  // Nothing listening: the connection fails at once.
  FirebaseEndpoints::Config config = FirebaseEndpoints::config();
  config.emulatorOrigin = QUrl(QStringLiteral("http://127.0.0.1:1"));
  FirebaseEndpoints::setConfig(config);
  EXPECT_EQ(failure(service.create(noteTab("A"))), "unreachable: Could not reach Kestrove.");
}

TEST_F(CustomTabsServiceTest, InstallsASharedTabAndListsTheNewest200) {
  auto cloud = env.signIn("u1");
  for (int i = 0; i < 210; ++i) {
    Json j = noteTab(QStringLiteral("Shared %1").arg(i)).toJson();
    j["ownerName"] = "Rig 7";
    j["installed"] = i == 209;
    j["createdAt"] = DocumentStore::timestamp(QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC).addSecs(i * 60));
    cloud.store->put(QStringLiteral("shared_custom_tabs/s%1").arg(i, 3, 10, QLatin1Char('0')), j);
  }
  QObject context;
  std::vector<SharedCustomTab> shared;
  service.watchShared(&context, [&](const std::vector<SharedCustomTab>& s) { shared = s; });
  ASSERT_EQ(shared.size(), 200u);
  EXPECT_EQ(shared.front().tab.name, "Shared 209");
  EXPECT_TRUE(shared.front().installed);
  EXPECT_EQ(shared.front().ownerName, "Rig 7");
  EXPECT_EQ(shared.back().tab.name, "Shared 10");
  ASSERT_TRUE(shared.front().createdAt.has_value());

  const QString id = awaitTask(service.installShared("s005"));
  const auto copy = cloud.store->doc("users/u1/custom_tabs/" + id);
  ASSERT_TRUE(copy.has_value());
  EXPECT_EQ((*copy)["name"], "Shared 5");
  awaitTask(service.deleteShared("s005"));
  EXPECT_FALSE(cloud.store->doc("shared_custom_tabs/s005").has_value());
}

TEST_F(CustomTabsServiceTest, ExportWritesAFileThatReadsBack) {
  EXPECT_EQ(CustomTabsService::exportFileName("Mud/weight new!"), "Mudweight new.kestrove-tab.json");
  EXPECT_EQ(CustomTabsService::exportFileName("!!!"), "custom-tab.kestrove-tab.json");
  env.signIn("u1");  // taking files out of the app needs an account
  AppOwner::set("u1");
  DeliveryStandIns standIns;
  QTemporaryDir dir;
  standIns.dialogs->answer = dir.filePath("tab.kestrove-tab.json");
  CustomTab tab = noteTab("Mud/weight new!");
  tab.id = "kept-out";
  const DeliveryResult result = awaitTask(service.exportTab(tab));
  ASSERT_TRUE(std::holds_alternative<Delivered>(result))
      << (std::holds_alternative<DeliveryFailed>(result) ? std::get<DeliveryFailed>(result).errorText().toStdString()
                                                         : "cancelled");
  EXPECT_EQ(standIns.dialogs->lastSuggested, "Mudweight new.kestrove-tab.json");
  QFile f(dir.filePath("tab.kestrove-tab.json"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  EXPECT_FALSE(bytes.contains("kept-out"));
  tab.id.clear();
  EXPECT_EQ(service.parseFile(bytes), tab);
}

TEST_F(CustomTabsServiceTest, FilesThatAreNoTab) {
  const QByteArray big(CustomTabsService::kMaxFileBytes + 1, ' ');
  for (const QByteArray& bytes : {big, QByteArray("\xff\xfe{}"), QByteArray("{\"format\":"), QByteArray("[]"),
                                  QByteArray(R"({"format":"kestrove-custom-tab","tab":{"name":3}})")})
    EXPECT_THROW(service.parseFile(bytes), CustomTabFormatError) << bytes.left(40).toStdString();
}

}  // namespace

// The function call goes through the app's one HTTP path: a redirect is never followed
// (the ID token never reaches another origin), and an answer past the cap is refused as
// it arrives instead of being held whole.
TEST_F(CustomTabsServiceTest, RedirectsAreNotFollowedAndHugeAnswersAreCut) {
  env.signIn("u1");
  StandInServer elsewhere;
  elsewhere.handler = [](const StandInServer::Request&) {
    return StandInServer::Reply{200, "application/json", R"({"id":"taken elsewhere"})", {}};
  };
  StandInServer redirecting;
  for (int status : {302, 307}) {
    SCOPED_TRACE(status);
    redirecting.handler = [&](const StandInServer::Request&) {
      const QByteArray to = (elsewhere.origin() + "/demo-kestrove/us-central1/customTabCreate").toUtf8();
      return StandInServer::Reply{status, "application/json", "{}", {{"Location", to}}};
    };
    pointFunctionsAt(redirecting.origin());
    EXPECT_EQ(failure(service.create(noteTab("A"))), "error: Could not save the tab.");
    EXPECT_EQ(redirecting.requests.size(), status == 302 ? 1 : 2);
    EXPECT_TRUE(elsewhere.requests.isEmpty()) << "the call followed the redirect";
  }
  HugeAnswer huge(300ll << 20);
  pointFunctionsAt(huge.origin());
  EXPECT_EQ(failure(service.create(noteTab("A"))), "error: Could not save the tab.");
  EXPECT_LT(huge.sent, 64ll << 20);
}
